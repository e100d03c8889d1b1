#!/usr/bin/env bash
# The deliverable Linux tool (a Release build with Zig's libc++) writes the
# same bytes as the tool of the sanitized host build, for the same input:
#   same-output.sh WORKDIR HOST-TOOL DELIVERABLE-TOOL LAUNCHER ICON
# Exits with 77 (skipped) when the deliverable has not been built.
set -euo pipefail
work=$1 host=$2 deliverable=$3 launcher=$4 icon=$5
if [[ ! -x $deliverable ]]; then
  echo "SKIP: $deliverable is not built"
  exit 77
fi
rm -rf "$work"; mkdir -p "$work"
values=(--app-icon "$icon" --app-name "Same Output" --app-version 4.5.6 --app-vendor "Ü GmbH")
"$host" "${values[@]}" "$launcher" "$work/host.exe"
"$deliverable" "${values[@]}" "$launcher" "$work/deliverable.exe"
cmp "$work/host.exe" "$work/deliverable.exe"
"$deliverable" --app-version 1.2.3.4.5 "$launcher" "$work/refused.exe" 2>"$work/err.txt" && exit 1
[[ ! -e $work/refused.exe ]] || { echo "FAIL: a refused stamp wrote a file"; exit 1; }
echo "OK: the deliverable writes what the host tool writes; $(cat "$work/err.txt")"
