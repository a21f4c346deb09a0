#!/usr/bin/env bash
# Regenerates the client's binary artwork from drawing commands (ImageMagick 6 `convert`):
#   client/res/icon/kavio.ico   application icon, 16 to 256 px
#   client/res/gif/loading.gif  loading spinner, 48 x 48, 12 frames
# The results are committed; run this only after changing the drawing below.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CONVERT="${CONVERT:-/usr/bin/convert}"
[[ -x "$CONVERT" ]] || CONVERT=convert
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

# Icon: a rounded blue-violet tile with a white phone outline and a play mark.
"$CONVERT" -size 256x256 -define gradient:angle=135 gradient:'#3f7cff'-'#7a4dff' "$TMP/grad.png"
"$CONVERT" -size 256x256 xc:none -fill white -draw "roundrectangle 8,8 247,247 56,56" "$TMP/mask.png"
"$CONVERT" "$TMP/grad.png" "$TMP/mask.png" -alpha off -compose CopyOpacity -composite "$TMP/tile.png"
"$CONVERT" "$TMP/tile.png" \
    -fill none -stroke white -strokewidth 14 -draw "roundrectangle 78,40 178,216 22,22" \
    -stroke none -fill white -draw "roundrectangle 112,186 144,196 5,5" \
    -fill white -draw "polygon 110,92 110,152 158,122" \
    "$TMP/icon256.png"
"$CONVERT" "$TMP/icon256.png" -define icon:auto-resize=256,128,64,48,32,16 "$ROOT/client/res/icon/kavio.ico"

# Spinner, drawn on the loading page's background (#F5F7FA) because GIF has no partial transparency:
# a light ring with a blue 100-degree arc, rotated by 30 degrees per frame; 48 x 48, shown at 16 x 16.
frames=()
for i in $(seq 0 11); do
    # The arc is a chain of discs every 2 degrees, which also gives it round ends.
    arc="$(awk -v a="$i" 'BEGIN { pi = atan2(0, -1); r = 84;
        for (d = 0; d <= 100; d += 2) { t = (a * 30 - 90 + d) * pi / 180; x = 128 + r * cos(t); y = 128 + r * sin(t);
            printf "circle %.2f,%.2f %.2f,%.2f ", x, y, x + 13, y } }')"
    f="$TMP/frame$(printf '%02d' "$i").png"
    "$CONVERT" -size 256x256 xc:'#F5F7FA' -fill none -strokewidth 26 \
        -stroke '#DCE3EE' -draw "circle 128,128 128,44" \
        -stroke none -fill '#3F7CFF' -draw "$arc" \
        -resize 48x48 "$f"
    frames+=("$f")
done
mkdir -p "$ROOT/client/res/gif"
"$CONVERT" -delay 8 -loop 0 "${frames[@]}" -layers Optimize "$ROOT/client/res/gif/loading.gif"
echo "wrote client/res/icon/kavio.ico and client/res/gif/loading.gif"
