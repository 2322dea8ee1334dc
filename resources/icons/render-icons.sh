#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the program's icon (hicolor/scalable/apps/*.svg, drawn by hand) into the PNG sizes of
# the icon theme. The PNGs are committed; run this after changing the SVG (needs rsvg-convert,
# package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
id=io.github.scrivel.Scrivel
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "hicolor/${size}x${size}/apps"
    rsvg-convert -w "$size" -h "$size" "hicolor/scalable/apps/$id.svg" \
        -o "hicolor/${size}x${size}/apps/$id.png"
done
