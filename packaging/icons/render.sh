#!/usr/bin/env bash
# Re-renders the program icon's PNG sizes from evalq74.svg. The PNGs are committed, so a
# build never needs this; run it after changing the artwork. Needs ImageMagick's `convert`.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 32 48 128; do
    # Rasterise at four times the size, then scale down: smoother edges at the small sizes.
    density=$((72 * size * 4 / 128))
    convert -background none -density "$density" evalq74.svg -resize "${size}x${size}" \
        -strip -define png:color-type=6 -depth 8 "evalq74-$size.png"
    echo "evalq74-$size.png"
done
