#!/bin/sh
# Xvfb that never starts, as where its package is half upgraded: it says
# why and exits, every time.
echo "Xvfb stand-in: cannot load the GLX module: no such file" >&2
exit 1
