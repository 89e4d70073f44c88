#!/usr/bin/env bash
# pixcopy against OpenImageIO's oiiotool and ImageMagick's convert doing the same jobs on a
# 2048x1556 picture: TIFF to SGI, Cineon to TIFF, and a fit resize to 720x576 with the
# Mitchell filter (pixcopy's quality 4). Prints the best of N runs of each and the ratios
# peer time / pixcopy time (above 1: pixcopy is faster).
#   bench/pixcopy-vs-peers.sh [build-dir] [runs]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
runs=${2:-5}
pixcopy=$build/bin/pixcopy
convert=/usr/bin/convert
oiiotool=/usr/bin/oiiotool
for tool in "$pixcopy" "$convert" "$oiiotool"; do
  [ -x "$tool" ] || { echo "missing $tool" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A film-sized picture with detail everywhere (noise over gradients), uncompressed.
"$convert" -size 2048x1556 gradient:navy-orange \( -size 2048x1556 xc: +noise Random -channel RGB -evaluate multiply 0.3 \) \
  -compose plus -composite -depth 8 -compress None "$work/in.tif"
"$pixcopy" -m def -e 10 -f cineon "$work/in.tif" "$work/in.cin"

source "$(dirname "$0")/best-ms.sh"

printf '%-22s %10s %10s %10s %12s %12s\n' job pixcopy oiiotool convert oiio/pixcopy convert/pixcopy
job() {
  local name=$1; shift
  local p o c
  p=$(best_ms "$pixcopy" "$@")
  case "$name" in
    tiff-to-sgi)   o=$(best_ms "$oiiotool" "$work/in.tif" -o "$work/o.sgi")
                   c=$(best_ms "$convert" "$work/in.tif" "$work/c.sgi") ;;
    cineon-to-tiff) o=$(best_ms "$oiiotool" "$work/in.cin" -d uint8 -o "$work/o.tif")
                   c=$(best_ms "$convert" "$work/in.cin" -set colorspace sRGB -depth 8 "$work/c.tif") ;;
    fit-720x576)   o=$(best_ms "$oiiotool" "$work/in.tif" --fit:filter=mitchell:pad=1 720x576 -o "$work/o.tif")
                   c=$(best_ms "$convert" "$work/in.tif" -filter Mitchell -resize 720x576 -background black \
                         -gravity center -extent 720x576 "$work/c.tif") ;;
  esac
  awk -v n="$name" -v p="$p" -v o="$o" -v c="$c" \
    'BEGIN { printf "%-22s %8d ms %7d ms %7d ms %12.2f %12.2f\n", n, p, o, c, o / (p ? p : 1), c / (p ? p : 1) }'
}
job tiff-to-sgi -f sgi "$work/in.tif" "$work/p.sgi"
job cineon-to-tiff -f tiff "$work/in.cin" "$work/p.tif"
job fit-720x576 -k fit -d 720,576 -q quality "$work/in.tif" "$work/p2.tif"
