#!/bin/sh
# Xvfb, but the first that a check starts kills that check's process with
# SIGKILL first, as the kernel's out-of-memory killer would on a machine
# short of memory; every later one is Xvfb. STAND_IN_MARK names a
# folder that the kill makes.
case $(cat /proc/$PPID/comm 2>/dev/null) in
exercicio1_chec*)
    if mkdir "$STAND_IN_MARK" 2>/dev/null; then
        kill -KILL "$PPID"
        exit 1
    fi ;;
esac
exec Xvfb "$@"
