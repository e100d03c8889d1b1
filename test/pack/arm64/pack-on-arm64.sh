#!/usr/bin/env bash
# halyard-pack's arm64 twin, run under qemu with the arm64 root as its
# library prefix: it packs the example application for linux-arm64 from a
# manifest, with a runtime that the root's own JDK links (its jlink runs
# under qemu too), and the image it made starts the application there.
#
# Usage: pack-on-arm64.sh HALYARD_PACK ARM64_ROOT SOURCE_DIR WORK_DIR
set -euo pipefail
pack=$1 root=$2 source=$3 work=$4
jdk=$root/usr/lib/jvm/default-java
export QEMU_LD_PREFIX=$root QEMU_CPU=neoverse-n1 LC_ALL=C.UTF-8
fail() { echo "FAIL: $*" >&2; exit 1; }

[[ -x $pack ]] || fail "$pack is missing (tools/build makes it)"
[[ -x $jdk/bin/jlink ]] || fail "no arm64 JDK at $jdk (tools/setup-arm64-wine)"
file -b "$pack" | grep -q 'ARM aarch64' || fail "$pack is no arm64 program"

rm -rf "$work"
mkdir -p "$work/classes" "$work/project"
javac --release 11 -d "$work/classes" "$source/docs/example/src/example/Hello.java"
jar --create --file "$work/project/hello.jar" --main-class example.Hello -C "$work/classes" .
cp "$source/docs/example/hello.manifest" "$source/docs/example/hello.png" "$work/project/"

"$pack" --target linux-arm64 --out "$work/out" \
  --set "Runtime linux-arm64.jdk=$jdk" "$work/project/hello.manifest"

image=$work/out/hello-1.0.0-linux-arm64
file -b "$image/hello" | grep -q 'ARM aarch64' || fail "the image's launcher is no arm64 program"
file -b "$image/runtime/lib/libjli.so" | grep -q 'ARM aarch64' || fail "the image's runtime is no arm64 runtime"
out=$("$image/hello" "an argument with blanks")
grep -q 'running on Java 21' <<<"$out" || fail "the image did not start on its runtime: $out"
grep -q '\[0\] "an argument with blanks"' <<<"$out" || fail "the argument did not arrive: $out"

deb=$work/out/hello_1.0.0-1_arm64.deb
[[ $(dpkg-deb -f "$deb" Architecture) == arm64 ]] || fail "$deb is not for arm64"
tar -tzf "$work/out/hello-1.0.0-linux-arm64.tar.gz" >"$work/listing"
grep -qx 'hello-1.0.0/hello' "$work/listing" || fail "the tar.gz lacks the launcher"
echo "arm64 halyard-pack: image, tar.gz and deb for linux-arm64; the image starts on Java 21"
rm -rf "$work"
