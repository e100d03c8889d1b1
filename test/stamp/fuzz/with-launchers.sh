#!/bin/sh
# Runs a fuzzer with the real launchers among its seeds:
#   with-launchers.sh SEED_DIR LAUNCHER... -- FUZZER ARGS...
# copies each launcher that is built into SEED_DIR (the build's own
# halyard.exe for x86_64 and ARM64), then runs the fuzzer.
set -eu
seeds=$1
shift
mkdir -p "$seeds"
found=0
while [ "$1" != "--" ]; do
    if [ -f "$1" ]; then
        cp "$1" "$seeds/$(basename "$(dirname "$1")")-$(basename "$1")"
        found=$((found + 1))
    else
        echo "with-launchers: $1 is not built; the fuzzer runs without it" >&2
    fi
    shift
done
shift
echo "with-launchers: $found real launchers among the seeds" >&2
exec "$@"
