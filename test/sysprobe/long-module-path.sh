#!/usr/bin/env bash
# Runs a copy of the probe program from a directory whose path is longer
# than MAX_PATH and checks that getCurrentModulePath and getProcessModulePath
# return the whole path (GetModuleFileNameW's buffer doubles from 260) and
# that the arguments arrive.
#   long-module-path.sh WORKDIR PROBE.exe [EMULATOR...]
set -euo pipefail
work=$1 probe=$2
shift 2

dir=$work/long-module-path
rm -rf "$dir"
for i in $(seq 0 11); do dir=$dir/a_rather_long_directory_name_$i; done
mkdir -p "$dir"
cp "$probe" "$dir/halyard_sysprobe.exe"

out=$("$@" "$dir/halyard_sysprobe.exe" "first arg" second | tr -d '\r')
echo "$out"
module=$(sed -n 's/^module://p' <<<"$out")
process=$(sed -n 's/^process://p' <<<"$out")

fail() { echo "FAIL: $*" >&2; exit 1; }
[[ ${#module} -gt 400 ]] || fail "module path has ${#module} characters"
[[ $module == *'\a_rather_long_directory_name_11\halyard_sysprobe.exe' ]] || fail "module path: $module"
for i in $(seq 0 11); do
  [[ $module == *"\\a_rather_long_directory_name_$i\\"* ]] || fail "component $i missing"
done
[[ $process == "$module" ]] || fail "process path differs: $process"
[[ $(sed -n 's/^argc://p' <<<"$out") == 2 ]] || fail "argument count"
[[ $(sed -n 's/^arg://p' <<<"$out") == $'first arg\nsecond' ]] || fail "arguments"
rm -rf "$work/long-module-path"
echo "long module path: ${#module} characters"
