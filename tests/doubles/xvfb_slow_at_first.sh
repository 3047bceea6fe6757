#!/bin/sh
# Xvfb, but the first start of a run never gets ready, as on a machine so
# loaded that a server misses its deadline; every later one is Xvfb.
# STAND_IN_MARK names a folder that the first start makes.
if mkdir "$STAND_IN_MARK" 2>/dev/null; then
    exec sleep 600
fi
exec Xvfb "$@"
