#!/usr/bin/env bash
# Pictures of every window of the Windows program, taken under Wine on a virtual X display
# at 100 %, 125 % and 150 % (96, 120 and 144 dpi): build-win/screenshots/<dpi>/*.png, the
# layout check's findings in build-win/screenshots/<dpi>/layout-problems.txt (the command
# fails when there are any), and the main window's and the zone editor's pictures copied
# to docs/windows_main_window_<dpi>.png and docs/windows_zone_editor_<dpi>.png.
# The display is the work area of the screen each scale is offered on, less a taskbar of
# 40 px grown with the scale: 1366 x 768 at 100 % and 125 %, 1920 x 1080 at 150 % (Wine
# without a window manager takes the whole display for the work area), so the pictures
# show what an installer's laptop shows. The prefix is a Chinese Windows's (code page 936,
# its UI font Microsoft YaHei UI 9 pt given to the CJK font installed here; see
# scripts/wine-run.sh), as the fit tests' Chinese runs have it.
# Needs panelcfg.exe built: cmake --build build-win --target panelcfg
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --windows

build=${BUILD_DIR:-build-win}
exe="$PWD/$build/src/app/panelcfg.exe"
if [ ! -f "$exe" ]; then
  echo "windows-screenshots: build $exe first (cmake --build $build --target panelcfg)" >&2
  exit 2
fi
out="$PWD/$build/screenshots"
export WINEPREFIX="$PWD/$build/wineprefix-screenshots"
export PANELCFG_WINE_LOCALES="$PWD/$build/locales"
run="$PWD/scripts/wine-run.sh"

# A fresh prefix, so that its font list sees the fonts installed now.
rm -rf "$WINEPREFIX"
"$run" --prefix >/dev/null
reg() { "$run" reg add "$@" /f >/dev/null 2>&1; }
# No window manager on the virtual display: Wine draws frames and captions itself.
reg 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N
reg 'HKCU\Software\Wine\X11 Driver' /v Managed /d N
wineserver -w

rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
# dpi and the work area at that scale: the taskbar grows with the scale.
for setting in 96:1366x728 120:1366x718 144:1920x1020; do
  dpi=${setting%%:*}
  screen=${setting#*:}
  mkdir -p "$out/$dpi"
  reg 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi"
  reg 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
    /v LogPixels /t REG_DWORD /d "$dpi"
  wineserver -w
  # The program makes its image in the current directory: a scratch one. The folder is
  # named as Wine's Z: drive shows it: winepath would start the prefix's desktop before
  # the display is there, and the program would then find no display to make windows on.
  shots="Z:${out//\//\\}\\$dpi"
  (cd "$work" && xvfb-run -a -s "-screen 0 ${screen}x24" \
    "$run" "$exe" --screenshots "$shots") 2>/dev/null || status=$?
  wineserver -k 2>/dev/null || true
done

# The program writes its PNG files uncompressed; they are packed here for keeping.
python3 - "$out"/*/*.png <<'PY'
import struct, sys, zlib
for path in sys.argv[1:]:
    data = open(path, "rb").read()
    pos, chunks, idat = 8, [], b""
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IDAT":
            idat += body
        else:
            chunks.append((kind, body))
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    packed = data[:8] + chunk(*chunks[0]) + chunk(b"IDAT", zlib.compress(zlib.decompress(idat), 9))
    packed += b"".join(chunk(k, b) for k, b in chunks[1:])
    open(path, "wb").write(packed)
PY
problems=0
for dir in "$out"/*/; do
  dpi=$(basename "$dir")
  for name in main_window zone_editor; do
    [ -f "$dir/$name.png" ] && cp "$dir/$name.png" "docs/windows_${name}_$dpi.png"
  done
  ls "$dir"
  if [ -s "$dir/layout-problems.txt" ]; then
    echo "windows-screenshots: layout problems at $dpi dpi:" >&2
    cat "$dir/layout-problems.txt" >&2
    problems=1
  fi
done
if [ $problems -ne 0 ] || [ $status -ne 0 ]; then
  echo "windows-screenshots: failed (exit $status)" >&2
  exit 1
fi
