#!/usr/bin/env bash
# Stamps a launcher, signs it with a throwaway self-signed certificate made
# here, and verifies the signature; the end-to-end suite then runs the
# signed launcher and tries to stamp it again:
#   sign-stamped.sh OUTDIR LAUNCHER ICON TOOL-COMMAND...
# Leaves OUTDIR/signed.exe.
set -euo pipefail
out=$1 launcher=$2 icon=$3; shift 3
rm -rf "$out"; mkdir -p "$out"
cd "$out"
"$@" --app-icon "Z:$icon" --app-name "Signed App" --app-version 1.2.3 \
  "Z:$launcher" "Z:$out/stamped.exe"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=halyard stamp test" \
  -addext "extendedKeyUsage=codeSigning" -keyout key.pem -out cert.pem 2>/dev/null
osslsigncode sign -certs cert.pem -key key.pem -n "Signed App" -h sha256 \
  -in stamped.exe -out signed.exe >/dev/null
# The certificate signs itself, so it is its own CA.
osslsigncode verify -CAfile cert.pem -in signed.exe | tail -3
