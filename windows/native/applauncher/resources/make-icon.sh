#!/bin/sh
# Draws halyard.ico: a white sail hoisted on a mast, on a rounded teal tile,
# as three images (16, 32 and 48 pixels) in one icon group. Needs ImageMagick
# 6 (Debian's imagemagick package); run it again after changing the shape.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
convert=/usr/bin/convert
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every size is drawn on a 192-pixel canvas and scaled down, so the shape
# keeps its proportions; the small sizes get a little sharpening back.
"$convert" -size 192x192 xc:none \
    -fill '#0f6e7a' -draw 'roundrectangle 8,8 183,183 36,36' \
    -fill '#f4f1e8' -draw 'polygon 100,30 100,148 42,148' \
    -fill '#f4f1e8' -draw 'polygon 112,52 112,148 156,148' \
    -fill '#e0a23a' -draw 'rectangle 102,24 110,160' \
    -fill '#0a4a52' -draw 'polygon 34,158 158,158 140,172 52,172' \
    "$work/master.png"

for size in 16 32 48; do
    "$convert" "$work/master.png" -filter Lanczos -resize ${size}x${size} \
        -unsharp 0x0.6 "$work/icon-$size.png"
done
"$convert" "$work/icon-16.png" "$work/icon-32.png" "$work/icon-48.png" \
    "$here/halyard.ico"
