#!/bin/sh
# valgrind as it fails when the C library changes under it: before the
# program runs, in its own words.
cat >&2 <<'SAID'

valgrind:  Fatal error at startup: a function redirection
valgrind:  which is mandatory for this platform-tool combination
valgrind:  cannot be set up.

SAID
exit 1
