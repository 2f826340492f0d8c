#!/usr/bin/env bash
# Sourced before the Windows tests: a private Wine prefix with a virtual desktop (so raw
# input reaches a background sink) and pointer acceleration off (so injected moves keep
# their size). Needs DISPLAY to be set already: Wine fixes its display when it starts.
export WINEPREFIX="${WINEPREFIX:-$PWD/build/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

wineserver -k 2>/dev/null || true

# Wine sees the host's fonts through fontconfig, but a colour bitmap font (Noto Color
# Emoji) crashes Qt's Windows font engine when it falls back to it for an emoji. Wine
# reads whole font folders, so it gets a folder of links to every other font.
WINE_FONTS="$(dirname "$WINEPREFIX")/wine-fonts"
rm -rf "$WINE_FONTS"
mkdir -p "$WINE_FONTS/files" "$WINE_FONTS/cache"
fc-list --format '%{file}\n' ':color=False' | sort -u | while read -r font; do
  ln -sf "$font" "$WINE_FONTS/files/$(echo "$font" | tr '/' '_')"
done
cat > "$WINE_FONTS/fonts.conf" <<EOF_CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$WINE_FONTS/files</dir>
  <cachedir>$WINE_FONTS/cache</cachedir>
</fontconfig>
EOF_CONF
export FONTCONFIG_FILE="$WINE_FONTS/fonts.conf"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1
  wineserver -w
fi
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
wine reg add 'HKCU\Control Panel\Mouse' /v MouseSpeed /d 0 /f >/dev/null 2>&1
wine reg add 'HKCU\Control Panel\Mouse' /v MouseThreshold1 /d 0 /f >/dev/null 2>&1
wine reg add 'HKCU\Control Panel\Mouse' /v MouseThreshold2 /d 0 /f >/dev/null 2>&1
# Win32 menus, title bars and dialogs draw in the system UI font, which a fresh prefix
# lacks for Chinese (boxes, and a serif face in the title bar): a CJK font stands in. So it
# does for the Chinese UI face the capsule draws in and the program asks for first.
for face in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft YaHei UI" "Microsoft YaHei"; do
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "Noto Sans CJK SC" /f >/dev/null 2>&1
done
# A crashing test ends with its backtrace instead of waiting on the crash dialog.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wineserver -w
