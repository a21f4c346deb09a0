#!/bin/sh
# Renders the hicolor PNG icons of packaging/icons/ from the scalable icon. Run it after changing
# the SVG and commit the PNGs; the build only installs them. Needs rsvg-convert (librsvg2-bin).
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
for size in 16 22 24 32 48 64 128 256 512; do
    rsvg-convert -w "$size" -h "$size" "$here/org.kavio.Kavio.svg" -o "$here/icons/org.kavio.Kavio-$size.png"
done
