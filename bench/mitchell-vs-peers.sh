#!/usr/bin/env bash
# The Mitchell shrink of a 4096x3112 film frame to 2048x1556 by pixcopy (quality "quality"),
# ImageMagick, libvips and OpenImageIO, each against the exact float resize of the same frame
# (bench/mitchell_reference.py, numpy): PSNR over the whole frame, its centre and its most
# detailed tiles. Then pixcopy's time against vips's on one processor, the pairs back to back
# (median of the ratios, below 1: pixcopy faster) with the load average seen.
# With BEFORE set to another pixcopy, its resize is measured beside (an older build).
#   [BEFORE=/path/to/pixcopy] bench/mitchell-vs-peers.sh [build-dir] [runs]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
runs=${2:-7}
pixcopy=$build/bin/pixcopy
convert=/usr/bin/convert
for tool in "$pixcopy" "$convert" /usr/bin/vips /usr/bin/oiiotool /usr/bin/python3; do
  [ -x "$tool" ] || { echo "missing $tool (scripts/install-deps)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
in=$work/in.tif
# Detail everywhere (noise over gradients), as bench/pixcopy-vs-peers.sh makes it.
"$convert" -size 4096x3112 gradient:navy-orange \( -size 4096x3112 xc: +noise Random -channel RGB \
  -evaluate multiply 0.3 \) -compose plus -composite -depth 8 -compress None "$in"
"$convert" "$in" "$work/in.ppm"
"$pixcopy" -k fit -d 2048,1556 -q quality -f tiff "$in" "$work/pixcopy.tif" > /dev/null
"$convert" "$in" -filter Mitchell -resize '2048x1556!' -depth 8 "$work/imagemagick.ppm"
/usr/bin/vips resize "$in" "$work/vips.tif" 0.5 --kernel mitchell
/usr/bin/oiiotool "$in" --resize:filter=mitchell 2048x1556 -d uint8 -o "$work/oiio.tif"
results=(pixcopy vips oiio)
if [ -n "${BEFORE:-}" ]; then
  "$BEFORE" -k fit -d 2048,1556 -q quality -f tiff "$in" "$work/before.tif" > /dev/null
  results+=(before)
fi
# pixcopy's TIFF files start at the bottom row (their orientation tag says so).
for t in "${results[@]}"; do "$convert" "$work/$t.tif" -auto-orient -depth 8 "$work/$t.ppm"; done
( cd "$work" && /usr/bin/python3 "$top/bench/mitchell_reference.py" in.ppm 2048 1556 \
    pixcopy.ppm imagemagick.ppm vips.ppm oiio.ppm ${BEFORE:+before.ppm} )

ms() {
  local t0 t1
  t0=$(date +%s%N)
  taskset -c "$(( $(nproc) - 1 ))" "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  t1=$(date +%s%N)
  echo "$(( (t1 - t0) / 1000 ))" | awk '{ printf "%.3f", $1 / 1000 }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
export VIPS_CONCURRENCY=1
ps=() qs=() rs=() loads=()
for _ in $(seq "$runs"); do
  p=$(ms "$pixcopy" -k fit -d 2048,1556 -q quality -f tiff "$in" "$work/p.tif")
  q=$(ms /usr/bin/vips resize "$in" "$work/v.tif" 0.5 --kernel mitchell)
  ps+=("$p"); qs+=("$q")
  rs+=("$(awk -v p="$p" -v q="$q" 'BEGIN { printf "%.4f", p / q }')")
  loads+=("$(cut -d' ' -f1 /proc/loadavg)")
done
printf 'shrink 4096x3112 to 2048x1556, one processor: pixcopy %.1f ms, vips %.1f ms, ratio %.2f, load %s\n' \
  "$(printf '%s\n' "${ps[@]}" | median)" "$(printf '%s\n' "${qs[@]}" | median)" \
  "$(printf '%s\n' "${rs[@]}" | median)" "$(printf '%s\n' "${loads[@]}" | median)"
