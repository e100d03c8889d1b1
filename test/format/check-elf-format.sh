#!/usr/bin/env bash
# Checks the shape of a built Linux launcher with llvm-readelf:
#   check-elf-format.sh EXE MACHINE      (MACHINE: x86_64 or aarch64)
# The machine, the one dynamic export, the glibc floor and the shared
# libraries it needs (the C++ library is linked in).
set -uo pipefail
exe=$1 arch=$2
readelf=${READELF:-llvm-readelf-14}
floor=2.28
fail=0
problem() { echo "FAIL: $*"; fail=1; }

headers=$("$readelf" --file-header "$exe") || { echo "FAIL: cannot read $exe"; exit 1; }
case $arch in
  x86_64)  machine='Advanced Micro Devices X86-64' ;;
  aarch64) machine='AArch64' ;;
  *) echo "unknown machine '$arch'"; exit 2 ;;
esac
grep -qE "Machine: +$machine" <<<"$headers" || problem "machine is not $machine"
grep -qE 'Type: +(EXEC|DYN)' <<<"$headers" || problem "not an executable"

# Exactly one defined dynamic symbol: jvmLauncherGetAPI, a function.
defined=$("$readelf" --wide --dyn-syms "$exe" | awk '$7 != "UND" && $8 != "" && NR > 3 {print $4, $5, $8}')
[[ $defined == "FUNC GLOBAL jvmLauncherGetAPI" ]] \
  || problem "defined dynamic symbols are [$(echo $defined)], expected [FUNC GLOBAL jvmLauncherGetAPI]"

# Nothing newer than the glibc floor.
newest=$("$readelf" --wide --version-info "$exe" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -uV | tail -1)
if [[ -n $newest && $(printf '%s\n%s\n' "$newest" "$floor" | sort -V | tail -1) != "$floor" ]]; then
  problem "needs glibc $newest, newer than $floor"
fi

# Only the C library's own parts; the C++ library is inside the program.
needed=$("$readelf" --dynamic "$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
allowed='^(libc\.so\.6|libdl\.so\.2|libpthread\.so\.0|libm\.so\.6|librt\.so\.1|ld-linux-(x86-64|aarch64)\.so\.[12])$'
while read -r lib; do
  [[ -z $lib ]] && continue
  [[ $lib =~ $allowed ]] || problem "unexpected shared library $lib"
done <<<"$needed"

((fail)) && exit 1
echo "OK: $exe ($arch, glibc <= $floor, exports jvmLauncherGetAPI only)"
