#!/usr/bin/env bash
# Draws the PNG icons at the usual hicolor sizes from data/icons/brindlewick.svg. The PNGs are
# committed, so building needs no SVG renderer; run this after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")/../data/icons"
command -v rsvg-convert >/dev/null || { echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2; exit 1; }
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" --output "brindlewick-$size.png" brindlewick.svg
done
