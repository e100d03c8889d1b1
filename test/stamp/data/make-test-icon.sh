#!/bin/sh
# Draws test-icon.ico for the stamp tests: 16, 32 and 48 pixel bitmaps and a
# PNG-compressed 256 pixel image, each a different colour so a reader can
# tell which one it got. Needs ImageMagick 6 and python3.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for image in 16:#1f77b4 32:#2ca02c 48:#d62728 256:#9467bd; do
    size=${image%%:*} colour=${image#*:}
    convert -size ${size}x${size} xc:none -fill "$colour" \
        -draw "circle $((size / 2)),$((size / 2)) $((size / 2)),1" "$work/icon-$size.png"
done
# ImageMagick writes every image as a bitmap; the 256 pixel one goes in as
# its PNG stream.
convert "$work/icon-16.png" "$work/icon-32.png" "$work/icon-48.png" "$work/bitmaps.ico"
python3 - "$work/bitmaps.ico" "$work/icon-256.png" "$here/test-icon.ico" <<'PY'
import struct, sys
ico = open(sys.argv[1], 'rb').read()
png = open(sys.argv[2], 'rb').read()
count = struct.unpack_from('<H', ico, 4)[0]
entries, images = [], []
for i in range(count):
    w, h, c, r, planes, bits, size, offset = struct.unpack_from('<BBBBHHII', ico, 6 + 16 * i)
    entries.append((w, h, c, r, planes, bits)); images.append(ico[offset:offset + size])
entries.append((0, 0, 0, 0, 1, 32)); images.append(png)
out = struct.pack('<HHH', 0, 1, len(images))
offset = 6 + 16 * len(images)
for entry, image in zip(entries, images):
    out += struct.pack('<BBBBHHII', *entry, len(image), offset)
    offset += len(image)
open(sys.argv[3], 'wb').write(out + b''.join(images))
PY
