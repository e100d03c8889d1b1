#!/usr/bin/env bash
# Takes the two pictures of docs/packaging.md from the real program under
# Xvfb: the error box of a launch without a runtime (error-box.png) and the
# debug trace of a successful launch in a terminal (debug-trace.png).
#   docs/images/make-screenshots.sh [BUILD_DIR]   (default build/windows-x64)
# Needs a built windows-x64 tree, Xvfb, xdotool and ImageMagick.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build/windows-x64}" && pwd)
# A prefix of its own: its desktop process must know the display.
prefix="$build/wineprefix-docs"
run=("$root/tools/wine-run" --prefix "$prefix")
convert=/usr/bin/convert   # ImageMagick itself

work=$(mktemp -d)
cleanup() {
  "${run[@]}" --stop || true
  [[ -n ${xvfb:-} ]] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work" "${image:-}"
}
trap cleanup EXIT

# Inside the prefix's drive C:, so the texts show a familiar path. The
# prefix is made first (making it would remove the directory).
unset DISPLAY
"${run[@]}" cmd.exe /c exit </dev/null >/dev/null 2>&1
image="$prefix/drive_c/Program Files/Demo App"
rm -rf "$image"
mkdir -p "$image/app" "$image/runtime/bin"
cp "$build/bin/halyard.exe" "$image/Demo App.exe"
cp "$build/bin/standin_jli.dll" "$image/runtime/bin/jli.dll"
printf '[Application]\napp.mainclass=com.example.demo.Main\n[JavaOptions]\njava-options=-Xmx512m\n' \
  >"$image/app/Demo App.cfg"

# The debug trace of an in-process launch (the application directory on
# PATH) started from a command prompt, as the program writes it to standard
# error, rendered like a terminal window. It runs first, without a display.
( cd "$image" && WINEPATH='C:\Program Files\Demo App\app' ORVANE_DEBUG=true \
    "${run[@]}" cmd.exe /c 'Demo App.exe' </dev/null >"$work/trace.txt" 2>&1 ) || true
{ echo 'C:\Program Files\Demo App> set ORVANE_DEBUG=true'
  echo 'C:\Program Files\Demo App> "Demo App.exe"'
  tr -d '\r' <"$work/trace.txt"
} | fold -w 150 >"$work/terminal.txt"
# label: reads backslashes as escapes (doubled here) and refuses long texts
# (so a few lines at a time, stacked).
split -l 8 "$work/terminal.txt" "$work/chunk-"
for chunk in "$work"/chunk-*; do
  "$convert" -background '#101418' -fill '#d8dee4' -font DejaVu-Sans-Mono -pointsize 13 \
    -interline-spacing 2 label:"$(sed 's/\\/\\\\/g' "$chunk")" "$chunk.png"
done
"$convert" -background '#101418' "$work"/chunk-*.png -append -gravity west \
  -bordercolor '#101418' -border 14 "$here/debug-trace.png"
"${run[@]}" --stop

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" </dev/null >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 250); do [[ -s $work/display ]] && break; sleep 0.02; done
export DISPLAY=":$(head -n1 "$work/display")"
# Unmanaged windows: Wine draws the box's caption itself (no window manager).
"${run[@]}" reg.exe add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

# The error box: the runtime directory is missing.
mv "$image/runtime" "$image/runtime.off"
( cd "$image" && "${run[@]}" "$image/Demo App.exe" >/dev/null 2>&1 ) &
launcher=$!
xdotool search --sync --name '^Demo App\.exe$' >/dev/null
sleep 1
import -window root "$work/box-full.png"
xdotool search --name '^Demo App\.exe$' key --window %1 Return || true
wait "$launcher" || true
"$convert" "$work/box-full.png" -trim +repage -bordercolor '#3a6ea5' -border 12 "$here/error-box.png"
mv "$image/runtime.off" "$image/runtime"

echo "wrote $here/error-box.png and $here/debug-trace.png"
