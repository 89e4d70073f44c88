#!/usr/bin/env bash
# pixcopy against libvips (vips), GraphicsMagick (gm), OpenImageIO (oiiotool) and ImageMagick
# (convert) doing the same jobs, whole process, on a 2048x1556 and a 4096x3112 picture: TIFF to
# TIFF, TIFF to SGI, Cineon to TIFF, a fit resize to 720x576 and an enlargement from 720x576 to
# the frame size with the Mitchell filter (pixcopy's quality 4).
#
# The machine may be shared: every pair (pixcopy, then the peer) runs back to back, N times,
# and the figure is the median of the N ratios pixcopy/peer (below 1: pixcopy is faster),
# printed with the load average seen during the pairs. With "1" as third argument every
# command runs on one processor (taskset, and each peer told to use one thread).
#   bench/pixcopy-vs-peers.sh [build-dir] [runs] [1]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
runs=${2:-9}
single=${3:-}
pixcopy=$build/bin/pixcopy
convert=/usr/bin/convert
oiiotool=/usr/bin/oiiotool
vips=/usr/bin/vips
gm=/usr/bin/gm
for tool in "$pixcopy" "$convert" "$oiiotool" "$vips" "$gm"; do
  [ -x "$tool" ] || { echo "missing $tool (scripts/install-deps)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pin=()
if [ "$single" = 1 ]; then
  cpu=$(( $(nproc) - 1 ))
  pin=(taskset -c "$cpu")
  export VIPS_CONCURRENCY=1 OMP_NUM_THREADS=1 MAGICK_THREAD_LIMIT=1 OPENIMAGEIO_THREADS=1
fi

# Milliseconds (with microseconds) that one run of the command takes.
ms() {
  local t0 t1
  t0=$(date +%s%N)
  "${pin[@]}" "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  t1=$(date +%s%N)
  echo "$(( (t1 - t0) / 1000 ))" | awk '{ printf "%.3f", $1 / 1000 }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# pair NAME -- pixcopy args -- peer command: the median of the ratios, both medians and the load.
pair() {
  local name=$1 peer=$2; shift 2
  local ours=() theirs=() seen=0
  while [ "$1" != "--" ]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  "$pixcopy" "${ours[@]}" > /dev/null 2>&1 # warm the file cache
  local rs=() ps=() qs=() loads=()
  for _ in $(seq "$runs"); do
    local p q
    p=$(ms "$pixcopy" "${ours[@]}")
    q=$(ms "${theirs[@]}")
    ps+=("$p"); qs+=("$q")
    rs+=("$(awk -v p="$p" -v q="$q" 'BEGIN { printf "%.4f", p / q }')")
    loads+=("$(cut -d' ' -f1 /proc/loadavg)")
  done
  printf '%-26s %-9s %9.1f ms %9.1f ms %7.2f   load %s\n' "$name" "$peer" \
    "$(printf '%s\n' "${ps[@]}" | median)" "$(printf '%s\n' "${qs[@]}" | median)" \
    "$(printf '%s\n' "${rs[@]}" | median)" "$(printf '%s\n' "${loads[@]}" | median)"
}

printf '%-26s %-9s %12s %12s %7s\n' job peer pixcopy peer ratio
for size in 2048x1556 4096x3112; do
  w=${size%x*} h=${size#*x}
  in=$work/in$w.tif
  # A film-sized picture with detail everywhere (noise over gradients), uncompressed.
  "$convert" -size "$size" gradient:navy-orange \( -size "$size" xc: +noise Random -channel RGB \
    -evaluate multiply 0.3 \) -compose plus -composite -depth 8 -compress None "$in"
  "$pixcopy" -m def -e 10 -f cineon "$in" "$work/in$w.cin"
  "$convert" "$in" -resize '720x576!' -compress None "$work/small.tif"
  # pixcopy's fit keeps the aspect: the scale is the smaller of the two
  up=$(awk -v w="$w" -v h="$h" 'BEGIN { a = w / 720; b = h / 576; printf "%.6f", a < b ? a : b }')
  down=$(awk -v w="$w" -v h="$h" 'BEGIN { a = 720 / w; b = 576 / h; printf "%.6f", a < b ? a : b }')
  uw=$(awk -v s="$up" 'BEGIN { printf "%d", 720 * s }'); uh=$(awk -v s="$up" 'BEGIN { printf "%d", 576 * s }')
  dw=$(awk -v s="$down" -v w="$w" 'BEGIN { printf "%d", w * s }'); dh=$(awk -v s="$down" -v h="$h" 'BEGIN { printf "%d", h * s }')
  o=$work/o

  pair "tiff-to-tiff $w" vips -f tiff "$in" "$o.p.tif" -- "$vips" copy "$in" "$o.v.tif"
  pair "tiff-to-tiff $w" gm -f tiff "$in" "$o.p.tif" -- "$gm" convert "$in" -compress None "$o.g.tif"
  pair "tiff-to-tiff $w" oiiotool -f tiff "$in" "$o.p.tif" -- "$oiiotool" "$in" -o "$o.o.tif"
  pair "tiff-to-tiff $w" convert -f tiff "$in" "$o.p.tif" -- "$convert" "$in" -compress None "$o.c.tif"
  pair "tiff-to-sgi $w" gm -f sgi "$in" "$o.p.sgi" -- "$gm" convert "$in" "$o.g.sgi"
  pair "tiff-to-sgi $w" oiiotool -f sgi "$in" "$o.p.sgi" -- "$oiiotool" "$in" -o "$o.o.sgi"
  pair "tiff-to-sgi $w" convert -f sgi "$in" "$o.p.sgi" -- "$convert" "$in" "$o.c.sgi"
  pair "cineon-to-tiff $w" oiiotool -f tiff "$work/in$w.cin" "$o.p.tif" -- "$oiiotool" "$work/in$w.cin" -d uint8 -o "$o.o.tif"
  pair "cineon-to-tiff $w" gm -f tiff "$work/in$w.cin" "$o.p.tif" -- "$gm" convert "$work/in$w.cin" -depth 8 -compress None "$o.g.tif"
  pair "cineon-to-tiff $w" convert -f tiff "$work/in$w.cin" "$o.p.tif" -- "$convert" "$work/in$w.cin" -set colorspace sRGB -depth 8 "$o.c.tif"
  pair "fit-720x576 $w" vips -k fit -d 720,576 -q quality "$in" "$o.p.tif" -- "$vips" resize "$in" "$o.v.tif" "$down" --kernel mitchell
  pair "fit-720x576 $w" gm -k fit -d 720,576 -q quality "$in" "$o.p.tif" -- "$gm" convert "$in" -filter Mitchell -resize "${dw}x${dh}!" -compress None "$o.g.tif"
  pair "fit-720x576 $w" oiiotool -k fit -d 720,576 -q quality "$in" "$o.p.tif" -- "$oiiotool" "$in" --resize:filter=mitchell "${dw}x${dh}" -o "$o.o.tif"
  pair "fit-720x576 $w" convert -k fit -d 720,576 -q quality "$in" "$o.p.tif" -- "$convert" "$in" -filter Mitchell -resize "${dw}x${dh}!" -compress None "$o.c.tif"
  pair "up-720x576-to-$w" vips -k fit -d "$w,$h" -q quality "$work/small.tif" "$o.p.tif" -- "$vips" resize "$work/small.tif" "$o.v.tif" "$up" --kernel mitchell
  pair "up-720x576-to-$w" gm -k fit -d "$w,$h" -q quality "$work/small.tif" "$o.p.tif" -- "$gm" convert "$work/small.tif" -filter Mitchell -resize "${uw}x${uh}!" -compress None "$o.g.tif"
  pair "up-720x576-to-$w" oiiotool -k fit -d "$w,$h" -q quality "$work/small.tif" "$o.p.tif" -- "$oiiotool" "$work/small.tif" --resize:filter=mitchell "${uw}x${uh}" -o "$o.o.tif"
  pair "up-720x576-to-$w" convert -k fit -d "$w,$h" -q quality "$work/small.tif" "$o.p.tif" -- "$convert" "$work/small.tif" -filter Mitchell -resize "${uw}x${uh}!" -compress None "$o.c.tif"
done
