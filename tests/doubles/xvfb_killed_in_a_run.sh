#!/bin/sh
# Xvfb, but the first that a shared run of checks starts is killed with
# SIGKILL as its second check begins (its record appears among the run's),
# as by the kernel's out-of-memory killer; every later one is Xvfb.
# STAND_IN_MARK names a folder that the kill makes.
case $(cat /proc/$PPID/comm 2>/dev/null) in
exercicio1_chec*)
    if [ -d "$EXERCICIO1_VERDICTS" ] && mkdir "$STAND_IN_MARK" 2>/dev/null; then
        (
            tries=0
            while [ "$(ls "$EXERCICIO1_VERDICTS" | wc -l)" -lt 2 ] && [ $tries -lt 600 ]; do
                sleep 0.05
                tries=$((tries + 1))
            done
            kill -KILL $$
        ) &
    fi ;;
esac
exec Xvfb "$@"
