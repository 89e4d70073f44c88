#!/usr/bin/env bash
# pixcopy against libvips (vips), GraphicsMagick (gm), OpenImageIO (oiiotool) and ImageMagick
# (convert) doing the same jobs, whole process, on a 2048x1556 and a 4096x3112 picture: TIFF to
# TIFF, TIFF to SGI, SGI to TIFF (and against `cp` of the SGI file: the file's own pace),
# Cineon to TIFF, the same copies at 16 bits a sample, a fit resize to 720x576 and an
# enlargement from 720x576 to the frame size with the Mitchell filter (pixcopy's quality 4).
# Every peer writes what pixcopy writes: uncompressed files of the same channels and depth, and
# each row says whether the two outputs hold the same pixels ("equal") or how far apart they
# are (pixels that differ, PSNR), from ImageMagick's compare, outside the timing.
#
# The Mitchell 4K to 2K shrink's kernel against vips's and oiiotool's on one processor and on
# the list's, each side's start-up and file I/O left out (its resize less its crop of the same
# size from the same file).
#
# The 4K copies against vips and oiiotool again with each side's start-up left out (less the
# same command on a picture of one pixel).
#
# Then how pixcopy scales: the 4K to 2K Mitchell shrink, a 16-bit TIFF to 16-bit SGI copy and
# an 8-bit SGI to TIFF copy at 4K on the processors given (all without --cores) against the
# same on one processor; 1/6 or less is six times faster.
#
# Every run writes a new file (the last run's output removed beforehand, outside the timing).
# The machine may be shared: every pair (pixcopy, then the peer) runs back to back, --runs times,
# and the figure is the median of the ratios pixcopy/peer (below 1: pixcopy is faster), printed
# with the load average seen during the pairs. Options as bench/pairs.sh says.
#   bench/pixcopy-vs-peers.sh [--cores LIST] [--runs N] [--quick] [build-dir]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/bench/pairs.sh"
build=${1:-$top/build}
pixcopy=$build/bin/pixcopy
convert=/usr/bin/convert
oiiotool=/usr/bin/oiiotool
vips=/usr/bin/vips
gm=/usr/bin/gm
for tool in "$pixcopy" "$convert" "$oiiotool" "$vips" "$gm"; do
  [ -x "$tool" ] || { echo "missing $tool (scripts/install-deps)" >&2; exit 1; }
done
sizes="2048x1556 4096x3112"
if [ "$quick" = 1 ]; then runs=${runs:-3}; sizes=2048x1556; fi
runs=${runs:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# same OURS THEIRS: "equal" when the two files hold the same pixels, else how they differ; each
# picture turned upright first (pixcopy's TIFF files are stored bottom-up and say so).
same() {
  local ae psnr a=$work/cmp-a.miff b=$work/cmp-b.miff
  "$convert" "$1" -auto-orient "$a" && "$convert" "$2" -auto-orient "$b" || { echo "not read"; return; }
  local sa sb
  sa=$(/usr/bin/identify -format '%wx%h' "$a") sb=$(/usr/bin/identify -format '%wx%h' "$b")
  if [ "$sa" != "$sb" ]; then # a fit: pixcopy fills the frame's margins, the peer does not
    /usr/bin/convert "$a" -gravity center -crop "$sb+0+0" +repage "$a"
    sa="$sa, margins cut to $sb: "
  else
    sa=''
  fi
  ae=$(/usr/bin/compare -metric AE "$a" "$b" null: 2>&1 >/dev/null) || true
  if [ "$ae" = 0 ]; then echo "${sa}equal"; rm -f "$a" "$b"; return; fi
  psnr=$(/usr/bin/compare -metric PSNR "$a" "$b" null: 2>&1 >/dev/null) || true
  rm -f "$a" "$b"
  echo "${sa}differ: $ae px, PSNR $psnr dB"
}

# pair NAME PEER pixcopy args -- peer command. The outputs of the last pair are compared: ours
# is pixcopy's last argument, the peer's the argument that names a file of the work folder
# (any "[options]" of vips cut off), or $against where it is set (a copy's input).
pair() {
  local name=$1 peer=$2 ours=() theirs=() out='' a; shift 2
  while [ "$1" != "--" ]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  for a in "${theirs[@]}"; do [[ $a == "$work"/o.* ]] && out=${a%%\[*}; done
  "$pixcopy" "${ours[@]}" > /dev/null 2>&1 # warm the file cache
  for _ in $(seq "$runs"); do
    fresh; a=$(wall_ms "$pixcopy" "${ours[@]}")
    fresh; echo "$a $(wall_ms "${theirs[@]}") $(load)"
  done > "$work/pairs"
  "$pixcopy" "${ours[@]}" > /dev/null 2>&1 # the last pair's outputs, both there to compare
  pair_rows "$name" "$peer" "$(same "${ours[-1]}" "${against:-$out}")" < "$work/pairs"
}

# Every timed run writes a new file: the outputs of the run before are removed outside the
# timing, so that no run pays for dropping the last one's pages (a copy into an existing file
# frees its old pages first, a cost of its own that would fall on whichever side came second).
fresh() { rm -f "$work"/o.* "$work"/s.*; }

# A film-sized picture with detail everywhere (noise over gradients), uncompressed.
picture() { # size depth file
  "$convert" -size "$1" gradient:navy-orange \( -size "$1" xc: +noise Random -channel RGB \
    -evaluate multiply 0.3 \) -compose plus -composite -depth "$2" -compress None "$3"
}

printf '%-34s %-16s %13s %13s %6s\n' job peer pixcopy peer ratio
for size in $sizes; do
  w=${size%x*} h=${size#*x}
  in=$work/in$w.tif in16=$work/in16-$w.tif sgi=$work/in$w.sgi
  picture "$size" 8 "$in"
  picture "$size" 16 "$in16"
  "$pixcopy" -f sgi "$in" "$sgi"
  "$pixcopy" -m def -e 10 -f cineon "$in" "$work/in$w.cin"
  "$convert" "$in" -resize '720x576!' -compress None "$work/small.tif"
  # pixcopy's fit keeps the aspect: the scale is the smaller of the two
  up=$(awk -v w="$w" -v h="$h" 'BEGIN { a = w / 720; b = h / 576; printf "%.6f", a < b ? a : b }')
  down=$(awk -v w="$w" -v h="$h" 'BEGIN { a = 720 / w; b = 576 / h; printf "%.6f", a < b ? a : b }')
  uw=$(awk -v s="$up" 'BEGIN { printf "%d", 720 * s }'); uh=$(awk -v s="$up" 'BEGIN { printf "%d", 576 * s }')
  dw=$(awk -v s="$down" -v w="$w" 'BEGIN { printf "%d", w * s }'); dh=$(awk -v s="$down" -v h="$h" 'BEGIN { printf "%d", h * s }')
  o=$work/o
  none=(--compression none)

  pair "tiff-to-tiff $w" vips -f tiff "$in" "$o.p.tif" -- "$vips" copy "$in" "$o.v.tif[compression=none]"
  pair "tiff-to-tiff $w" gm -f tiff "$in" "$o.p.tif" -- "$gm" convert "$in" -compress None "$o.g.tif"
  pair "tiff-to-tiff $w" oiiotool -f tiff "$in" "$o.p.tif" -- "$oiiotool" "$in" "${none[@]}" -o "$o.o.tif"
  pair "tiff-to-tiff $w" convert -f tiff "$in" "$o.p.tif" -- "$convert" "$in" -compress None "$o.c.tif"
  pair "tiff-to-sgi $w" gm -f sgi "$in" "$o.p.sgi" -- "$gm" convert "$in" -compress None "$o.g.sgi"
  pair "tiff-to-sgi $w" oiiotool -f sgi "$in" "$o.p.sgi" -- "$oiiotool" "$in" "${none[@]}" -o "$o.o.sgi"
  pair "tiff-to-sgi $w" convert -f sgi "$in" "$o.p.sgi" -- "$convert" "$in" -compress None "$o.c.sgi"
  against=$sgi pair "sgi-to-tiff $w" cp -f tiff "$sgi" "$o.p.tif" -- cp "$sgi" "$o.cp.sgi"
  pair "sgi-to-tiff $w" gm -f tiff "$sgi" "$o.p.tif" -- "$gm" convert "$sgi" -compress None "$o.g.tif"
  pair "sgi-to-tiff $w" oiiotool -f tiff "$sgi" "$o.p.tif" -- "$oiiotool" "$sgi" "${none[@]}" -o "$o.o.tif"
  pair "sgi-to-tiff $w" convert -f tiff "$sgi" "$o.p.tif" -- "$convert" "$sgi" -compress None "$o.c.tif"
  pair "16-bit tiff-to-tiff $w" vips -i 12 -e 16 -f tiff "$in16" "$o.p.tif" -- "$vips" copy "$in16" "$o.v.tif[compression=none]"
  pair "16-bit tiff-to-tiff $w" gm -i 12 -e 16 -f tiff "$in16" "$o.p.tif" -- "$gm" convert "$in16" -depth 16 -compress None "$o.g.tif"
  pair "16-bit tiff-to-tiff $w" oiiotool -i 12 -e 16 -f tiff "$in16" "$o.p.tif" -- "$oiiotool" "$in16" -d uint16 "${none[@]}" -o "$o.o.tif"
  pair "16-bit tiff-to-sgi $w" gm -i 12 -e 16 -f sgi "$in16" "$o.p.sgi" -- "$gm" convert "$in16" -depth 16 -compress None "$o.g.sgi"
  pair "16-bit tiff-to-sgi $w" oiiotool -i 12 -e 16 -f sgi "$in16" "$o.p.sgi" -- "$oiiotool" "$in16" -d uint16 "${none[@]}" -o "$o.o.sgi"
  pair "16-bit tiff-to-sgi $w" convert -i 12 -e 16 -f sgi "$in16" "$o.p.sgi" -- "$convert" "$in16" -depth 16 -compress None "$o.c.sgi"
  pair "cineon-to-tiff $w" oiiotool -f tiff "$work/in$w.cin" "$o.p.tif" -- "$oiiotool" "$work/in$w.cin" -d uint8 "${none[@]}" -o "$o.o.tif"
  pair "cineon-to-tiff $w" gm -f tiff "$work/in$w.cin" "$o.p.tif" -- "$gm" convert "$work/in$w.cin" -depth 8 -compress None "$o.g.tif"
  pair "cineon-to-tiff $w" convert -f tiff "$work/in$w.cin" "$o.p.tif" -- "$convert" "$work/in$w.cin" -set colorspace sRGB -depth 8 -compress None "$o.c.tif"
  pair "fit-720x576 $w" vips -k fit -d 720,576 -q quality "$in" "$o.p.tif" -- "$vips" resize "$in" "$o.v.tif[compression=none]" "$down" --kernel mitchell
  pair "fit-720x576 $w" gm -k fit -d 720,576 -q quality "$in" "$o.p.tif" -- "$gm" convert "$in" -filter Mitchell -resize "${dw}x${dh}!" -compress None "$o.g.tif"
  pair "fit-720x576 $w" oiiotool -k fit -d 720,576 -q quality "$in" "$o.p.tif" -- "$oiiotool" "$in" --resize:filter=mitchell "${dw}x${dh}" "${none[@]}" -o "$o.o.tif"
  pair "fit-720x576 $w" convert -k fit -d 720,576 -q quality "$in" "$o.p.tif" -- "$convert" "$in" -filter Mitchell -resize "${dw}x${dh}!" -compress None "$o.c.tif"
  pair "up-720x576-to-$w" vips -k fit -d "$w,$h" -q quality "$work/small.tif" "$o.p.tif" -- "$vips" resize "$work/small.tif" "$o.v.tif[compression=none]" "$up" --kernel mitchell
  pair "up-720x576-to-$w" gm -k fit -d "$w,$h" -q quality "$work/small.tif" "$o.p.tif" -- "$gm" convert "$work/small.tif" -filter Mitchell -resize "${uw}x${uh}!" -compress None "$o.g.tif"
  pair "up-720x576-to-$w" oiiotool -k fit -d "$w,$h" -q quality "$work/small.tif" "$o.p.tif" -- "$oiiotool" "$work/small.tif" --resize:filter=mitchell "${uw}x${uh}" "${none[@]}" -o "$o.o.tif"
  pair "up-720x576-to-$w" convert -k fit -d "$w,$h" -q quality "$work/small.tif" "$o.p.tif" -- "$convert" "$work/small.tif" -filter Mitchell -resize "${uw}x${uh}!" -compress None "$o.c.tif"
done

# Scaling: pixcopy on the processors given against pixcopy on one of them.
many=("${pin[@]}") one=(taskset -c "${cores%%[,-]*}")
[ -n "$cores" ] || one=(taskset -c 0)
big=$work/big.tif big16=$work/big16.tif bigsgi=$work/big.sgi
picture 4096x3112 8 "$big"
picture 4096x3112 16 "$big16"
"$pixcopy" -f sgi "$big" "$bigsgi"
scaling() { # NAME pixcopy args (the output last): both files compared byte for byte
  local name=$1 out=${*: -1} check; shift
  "$pixcopy" "$@" > /dev/null 2>&1
  for _ in $(seq "$runs"); do
    local m s
    fresh; pin=("${many[@]}"); m=$(wall_ms "$pixcopy" "$@")
    fresh; pin=("${one[@]}"); s=$(wall_ms "$pixcopy" "$@")
    echo "$m $s $(load)"
  done > "$work/pairs"
  fresh; "${many[@]}" "$pixcopy" "$@" > /dev/null 2>&1; mv "$out" "$work/many.out"
  "${one[@]}" "$pixcopy" "$@" > /dev/null 2>&1
  if cmp -s "$out" "$work/many.out"; then check="equal (cmp)"; else check="files differ"; fi
  pair_rows "$name, $threads procs" "pixcopy on 1" "$check" < "$work/pairs"
  pin=("${many[@]}")
}
# The Mitchell shrink's kernel without each side's start-up and file I/O: the resize's time
# less that of the same command cropping the same size out of the same file (a crop reads and
# writes as much), the pairs interleaved.
kernel() { # NAME PEER ours-resize -- ours-crop -- peer-resize -- peer-crop
  local name=$1 peer=$2 i=0 a b c d; shift 2
  local -a p0=() p1=() p2=() p3=()
  for a in "$@"; do
    if [ "$a" = "--" ]; then i=$((i + 1)); continue; fi
    eval "p$i+=(\"\$a\")"
  done
  "${p0[@]}" > /dev/null 2>&1; "${p2[@]}" > /dev/null 2>&1
  for _ in $(seq "$runs"); do
    fresh; a=$(wall_ms "${p0[@]}"); fresh; b=$(wall_ms "${p1[@]}")
    fresh; c=$(wall_ms "${p2[@]}"); fresh; d=$(wall_ms "${p3[@]}")
    awk -v a="$a" -v b="$b" -v c="$c" -v d="$d" -v l="$(load)" 'BEGIN { printf "%.3f %.3f %s\n", a - b, c - d, l }'
  done > "$work/pairs"
  fresh; "${p0[@]}" > /dev/null 2>&1; "${p2[@]}" > /dev/null 2>&1
  pair_rows "$name" "$peer" "$(same "${p0[-1]}" "$(for x in "${p2[@]}"; do [[ $x == "$work"/o.* ]] && echo "${x%%\[*}"; done)")" < "$work/pairs"
}
all=$threads
for n in 1 "$all"; do
pin_procs "$n"
kernel "mitchell 4K-to-2K kernel, $threads procs" "vips kernel" \
  "$pixcopy" -k fit -d 2048,1556 -q quality -f tiff "$big" "$work/o.p.tif" -- \
  "$pixcopy" -o 0,0 -s 2048,1556 -f tiff "$big" "$work/o.p.tif" -- \
  "$vips" resize "$big" "$work/o.v.tif[compression=none]" 0.5 --kernel mitchell -- \
  "$vips" crop "$big" "$work/o.v.tif[compression=none]" 0 0 2048 1556
kernel "mitchell 4K-to-2K kernel, $threads procs" "oiiotool kernel" \
  "$pixcopy" -k fit -d 2048,1556 -q quality -f tiff "$big" "$work/o.p.tif" -- \
  "$pixcopy" -o 0,0 -s 2048,1556 -f tiff "$big" "$work/o.p.tif" -- \
  "$oiiotool" "$big" --resize:filter=mitchell 2048x1556 --compression none -o "$work/o.o.tif" -- \
  "$oiiotool" "$big" --cut 2048x1556+0+0 --compression none -o "$work/o.o.tif"
done
pin_to "$cores"

# The 4K copies against vips and oiiotool with each side's start-up left out: the copy's time
# less that of the same command on a picture of one pixel in the same format (start-up, the
# libraries, opening and writing a file), the pairs interleaved; the check is of the 4K outputs.
tiny=$work/tiny.tif tiny16=$work/tiny16.tif tinysgi=$work/tiny.sgi
picture 1x1 8 "$tiny"
picture 1x1 16 "$tiny16"
"$pixcopy" -f sgi "$tiny" "$tinysgi"
kernel "tiff-to-tiff 4096, less start-up" "vips" \
  "$pixcopy" -f tiff "$big" "$work/o.p.tif" -- "$pixcopy" -f tiff "$tiny" "$work/o.p.tif" -- \
  "$vips" copy "$big" "$work/o.v.tif[compression=none]" -- \
  "$vips" copy "$tiny" "$work/o.v.tif[compression=none]"
kernel "tiff-to-tiff 4096, less start-up" "oiiotool" \
  "$pixcopy" -f tiff "$big" "$work/o.p.tif" -- "$pixcopy" -f tiff "$tiny" "$work/o.p.tif" -- \
  "$oiiotool" "$big" --compression none -o "$work/o.o.tif" -- \
  "$oiiotool" "$tiny" --compression none -o "$work/o.o.tif"
kernel "sgi-to-tiff 4096, less start-up" "oiiotool" \
  "$pixcopy" -f tiff "$bigsgi" "$work/o.p.tif" -- "$pixcopy" -f tiff "$tinysgi" "$work/o.p.tif" -- \
  "$oiiotool" "$bigsgi" --compression none -o "$work/o.o.tif" -- \
  "$oiiotool" "$tinysgi" --compression none -o "$work/o.o.tif"
kernel "16-bit tiff-to-tiff 4096, less start-up" "vips" \
  "$pixcopy" -i 12 -e 16 -f tiff "$big16" "$work/o.p.tif" -- \
  "$pixcopy" -i 12 -e 16 -f tiff "$tiny16" "$work/o.p.tif" -- \
  "$vips" copy "$big16" "$work/o.v.tif[compression=none]" -- \
  "$vips" copy "$tiny16" "$work/o.v.tif[compression=none]"
kernel "16-bit tiff-to-tiff 4096, less start-up" "oiiotool" \
  "$pixcopy" -i 12 -e 16 -f tiff "$big16" "$work/o.p.tif" -- \
  "$pixcopy" -i 12 -e 16 -f tiff "$tiny16" "$work/o.p.tif" -- \
  "$oiiotool" "$big16" -d uint16 --compression none -o "$work/o.o.tif" -- \
  "$oiiotool" "$tiny16" -d uint16 --compression none -o "$work/o.o.tif"

scaling "pixcopy 4K-to-2K mitchell" -k fit -d 2048,1556 -q quality -f tiff "$big" "$work/s.tif"
scaling "pixcopy 16-bit tiff-to-sgi 4K" -i 12 -e 16 -f sgi "$big16" "$work/s.sgi"
scaling "pixcopy sgi-to-tiff 4K" -f tiff "$bigsgi" "$work/s.tif"
