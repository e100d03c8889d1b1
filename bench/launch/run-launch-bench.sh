#!/usr/bin/env bash
# Wall time of a launch against the bare baseline, side by side in one
# hyperfine run on the same emulator:
#   run-launch-bench.sh [--smoke] BIN_DIR EMULATOR...
# BIN_DIR holds halyard.exe, standin_jli.dll and halyard_bench_bare.exe.
# Three commands: the launcher on the in-process road (its application
# directory on PATH), the launcher on the child-process road, and the bare
# program calling JLI_Launch with the same argument vector. --smoke runs each
# once and checks that it succeeds, without timing.
set -euo pipefail

smoke=0
if [[ ${1:-} == --smoke ]]; then smoke=1; shift; fi
bin=$(cd "$1" && pwd); shift
emulator=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
image="$work/image"
mkdir -p "$image/app" "$image/runtime/bin"
cp "$bin/halyard.exe" "$image/Bench App.exe"
cp "$bin/standin_jli.dll" "$image/runtime/bin/jli.dll"
printf '[Application]\napp.mainclass=com.example.Main\n' >"$image/app/Bench App.cfg"

winpath() { printf 'Z:%s' "${1//\//\\}"; }
exe_win=$(winpath "$image/Bench App.exe")
app_win=$(winpath "$image/app")
jli_win=$(winpath "$image/runtime/bin/jli.dll")

q() { printf '%q ' "$@"; }
# Wine puts WINEPATH in front of the Windows PATH.
in_process="cd $(q "$image") && WINEPATH=$(q "$app_win") $(q "${emulator[@]}" "$image/Bench App.exe")"
child_process="cd $(q "$image") && WINEPATH= $(q "${emulator[@]}" "$image/Bench App.exe")"
bare="cd $(q "$image") && $(q "${emulator[@]}" "$bin/halyard_bench_bare.exe" "$jli_win" \
    "$exe_win" "-Dorvane.app-path=$exe_win" com.example.Main)"

unset ORVANE_DEBUG STANDIN_JLI_RECORD DISPLAY
if ((smoke)); then
  for command in "$in_process" "$child_process" "$bare"; do
    bash -c "$command" || { echo "failed: $command" >&2; exit 1; }
  done
  echo "launch benchmark commands run"
  exit 0
fi

hyperfine --warmup 5 --runs "${HALYARD_BENCH_RUNS:-40}" --shell=bash \
  --export-markdown "$work/result.md" \
  -n bare "$bare" -n in-process "$in_process" -n child-process "$child_process"
cat "$work/result.md"
