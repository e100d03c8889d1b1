#!/usr/bin/env bash
# Stamps a launcher with the tool and checks the result with the launcher's
# own format check (test/format/check-pe-format.sh) and llvm-readobj's
# reading of its resources:
#   check-stamped-format.sh WORKDIR LAUNCHER MACHINE ICON TOOL-COMMAND...
# Exits with 77 (skipped) when LAUNCHER has not been built.
set -euo pipefail
work=$1 launcher=$2 machine=$3 icon=$4; shift 4
here=$(cd "$(dirname "$0")" && pwd)
if [[ ! -f $launcher ]]; then
  echo "SKIP: $launcher is not built"
  exit 77
fi
rm -rf "$work"; mkdir -p "$work"
# The Windows tool sees the host's root as Z:.
"$@" --app-icon "Z:$icon" --app-name "Format Check" --app-version 3.2.1 \
  "Z:$launcher" "Z:$work/stamped.exe"
"$here/../format/check-pe-format.sh" "$work/stamped.exe" "$machine"
listing=$(llvm-readobj-14 --coff-resources "$work/stamped.exe")
for kind in 'ICON (ID 3)' 'GROUP_ICON (ID 14)' 'VERSIONINFO (ID 16)' 'MANIFEST (ID 24)'; do
  grep -qF "Type: $kind" <<<"$listing" || { echo "FAIL: no $kind resource"; exit 1; }
done
echo "OK: stamped $machine launcher keeps its format and has every resource"
