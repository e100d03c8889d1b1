#!/usr/bin/env bash
# Checks the shape of a built halyard.exe with llvm-readobj:
#   check-pe-format.sh EXE MACHINE [MAX_KIB]      (MACHINE: arm64 or x64)
# The machine, the GUI subsystem, the runtime's usual 1 MiB stack, the wide
# C runtime start-up that calls wWinMain, the single export, the imported DLLs and, given MAX_KIB, that
# the file is no larger than that.
set -uo pipefail
exe=$1 arch=$2 max_kib=${3:-}
readobj=${READOBJ:-llvm-readobj-14}
fail=0
problem() { echo "FAIL: $*"; fail=1; }

headers=$("$readobj" --file-headers "$exe") || { echo "FAIL: cannot read $exe"; exit 1; }
case $arch in
  arm64) machine='IMAGE_FILE_MACHINE_ARM64 (0xAA64)' ;;
  x64)   machine='IMAGE_FILE_MACHINE_AMD64 (0x8664)' ;;
  *) echo "unknown machine '$arch'"; exit 2 ;;
esac
grep -qF "Machine: $machine" <<<"$headers" || problem "machine is not $machine"
grep -qF 'Subsystem: IMAGE_SUBSYSTEM_WINDOWS_GUI (0x2)' <<<"$headers" || problem "not a GUI-subsystem program"
# Java threads take the executable's stack size unless told otherwise.
grep -qF 'SizeOfStackReserve: 1048576' <<<"$headers" || problem "stack reserve is not 1 MiB"
grep -qE 'AddressOfEntryPoint: 0x0*[1-9A-F]' <<<"$headers" || problem "no entry point"

# Exactly one export: jvmLauncherGetAPI, ordinal 1.
exports=$("$readobj" --coff-exports "$exe")
names=$(grep -E '^\s+Name:' <<<"$exports" | awk '{print $2}' | sort)
[[ $names == jvmLauncherGetAPI ]] || problem "exports are [$(echo $names)], expected [jvmLauncherGetAPI]"
grep -A1 -E '^\s+Ordinal: 1$' <<<"$exports" | grep -q 'Name: jvmLauncherGetAPI' \
  || problem "jvmLauncherGetAPI is not ordinal 1"

# Imports: system DLLs and the Universal CRT's forwarders only. shell32 is
# not among them: it is loaded only for a command line with arguments.
imports=$("$readobj" --coff-imports "$exe")
dlls=$(grep -E '^\s+Name: ' <<<"$imports" | awk '{print tolower($2)}' | sort -u)
allowed='^(kernel32|user32|advapi32|ntdll|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\.dll$'
while read -r dll; do
  [[ -z $dll ]] && continue
  [[ $dll =~ $allowed ]] || problem "unexpected import $dll"
done <<<"$dlls"

# The C runtime's wWinMain start-up hands wWinMain the wide command line
# (__p__wcmdln); the narrow WinMain start-up would take __p__acmdln instead.
grep -qE 'Symbol: __p__wcmdln ' <<<"$imports" || problem "no wWinMain start-up (__p__wcmdln not imported)"
grep -qE 'Symbol: __p__acmdln ' <<<"$imports" && problem "narrow WinMain start-up linked (__p__acmdln imported)"

# A ceiling a little above the release build's size, so that code which
# pulls the C++ library's streams and locales back in is noticed.
size=$(stat -c %s "$exe")
kib=$(( (size + 1023) / 1024 ))
if [[ -n $max_kib ]] && (( size > max_kib * 1024 )); then
  problem "$kib KiB, more than the ceiling of $max_kib KiB"
fi

if (( fail )); then
  echo "--- $exe"; echo "$headers" | grep -E 'Machine|Subsystem|AddressOfEntryPoint'
  exit 1
fi
echo "OK: $exe ($arch, GUI, wide start-up, one export, $(wc -l <<<"$dlls") system/CRT imports, $kib KiB)"
