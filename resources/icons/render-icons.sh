#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the program's icon and the encrypted text document's icon (hicolor/scalable/*/*.svg,
# drawn by hand) into the PNG sizes of the icon theme. The PNGs are committed; run this after
# changing an SVG (needs rsvg-convert, package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for icon in apps/io.github.scrivel.Scrivel mimetypes/application-x-scrivel-document; do
    context=${icon%%/*}
    for size in 16 22 24 32 48 64 128 256; do
        mkdir -p "hicolor/${size}x${size}/$context"
        rsvg-convert -w "$size" -h "$size" "hicolor/scalable/$icon.svg" \
            -o "hicolor/${size}x${size}/$icon.png"
    done
done
