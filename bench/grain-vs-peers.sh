#!/usr/bin/env bash
# The grain nodes against their peers on the same raw frames, at matched thread counts.
# First our own figures: synthesis and removal in frames/s at 2048x1556 and 4096x3112, 8 and 12
# bits, 1, 2 and all processors, on a new frame and after a gain change alone. Then, at
# 2048x1556 8 bits, each pair alternated five times and the medians printed with the load
# average: removal against ffmpeg smartblur (and hqdn3d and nlmeans), each at the best of a few
# settings by PSNR against the clean frame; synthesis against ImageMagick +noise Gaussian then
# -blur (and ffmpeg noise). Peer times are per frame: ImageMagick's over one frame less the same
# command copying it, so start-up and raw input and output are left out; ffmpeg's the least of
# ten frames that its bench filters measure around the filter. On one processor our removal's
# time is processor time, which a loaded machine does not stretch. The sections to run may be
# named (ours, removal, synthesis; all by default);
# GRAIN_BENCH_BEFORE names another build's grain_bench whose removal is timed in the same rounds,
# to compare a change against the code before it.
#   bench/grain-vs-peers.sh [build dir] [section...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build}/bench/grain_bench
shift || true
sections=${*:-ours removal synthesis}
want() { [[ " $sections " == *" $1 "* ]]; }
before=${GRAIN_BENCH_BEFORE:-}
all=$(nproc)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
ms_of() { sed -E 's/.*: ([0-9.]+) ms.*/\1/'; }
cpu_of() { sed -E 's/.*cpu ([0-9.]+) ms.*/\1/'; }
now() { date +%s%N; }

if want ours; then
echo "== our nodes (best of 5 runs, ms per frame)"
for size in "2048 1556" "4096 3112"; do
  for bits in 8 12; do
    for procs in 1 2 "$all"; do
      line=""
      for mode in regrain regraingain degrain degraingain; do
        line+="$mode $("$bin" $size "$bits" "$procs" "$mode" 5 | ms_of) ms  "
      done
      echo "${size/ /x} $bits-bit $procs procs: $line load $(load)"
    done
  done
done
fi

w=2048 h=1556
"$bin" $w $h 8 "$all" dump "$tmp"
for i in $(seq 10); do cat "$tmp/grained.gray"; done > "$tmp/grained10.gray"
for i in $(seq 10); do cat "$tmp/clean.gray"; done > "$tmp/clean10.gray"
{ printf 'P6\n%d %d\n255\n' $w $h; cat "$tmp/clean.rgb"; } > "$tmp/clean.ppm"
gray() { echo "-f rawvideo -pix_fmt gray -s ${w}x$((3 * h))"; }
psnr() { /usr/bin/python3 -c "
import sys, numpy as np
a = np.fromfile(sys.argv[1], np.uint8)[:$((w * h * 3))].astype(float)
b = np.fromfile(sys.argv[2], np.uint8)[:$((w * h * 3))].astype(float)
print('%.2f' % (10 * np.log10(255 ** 2 / np.mean((a - b) ** 2))))" "$1" "$2"; }
# ffmpeg's filter over the 10 grained frames with n threads, in ms per frame: the least time
# its bench filters measure around it on one frame (the best of the ten, as ours is the best of
# its runs), so decoding, encoding and file input and output are left out.
ff_ms() {
  local filter=$1 n=$2
  ffmpeg -v info -nostats -threads "$n" -filter_threads "$n" $(gray) -i "$tmp/$3" \
    -vf "bench=start,$filter,bench=stop" -f null - 2>&1 |
    sed -nE 's/.*\[bench @ [^]]*\] t:.* min:([0-9.]+).*/\1/p' | tail -1 | awk '{print $1 * 1000}'
}
# Our time per frame: processor time on one processor, else wall time.
our_ms() { if [ "$2" = 1 ]; then "$1" $w $h 8 1 degrain 3 | cpu_of; else "$1" $w $h 8 "$2" degrain 3 | ms_of; fi; }

if want removal; then
echo "== removal at 2048x1556 8 bits: PSNR against the clean frame (grained $(psnr "$tmp/clean.gray" "$tmp/grained.gray") dB)"
echo "ours (radius 20, gain 100): $(psnr "$tmp/clean.gray" "$tmp/removed.gray") dB"
best_setting() {
  local best="" bestp=0 p
  for s in "$@"; do
    ffmpeg -v error -y $(gray) -i "$tmp/grained.gray" -vf "$s" $(gray) "$tmp/t.gray"
    p=$(psnr "$tmp/clean.gray" "$tmp/t.gray")
    if (( $(echo "$p > $bestp" | bc -l) )); then best=$s; bestp=$p; fi
  done
  echo "$best $bestp"
}
read -r sb sbp < <(best_setting smartblur=1.0:0.8:0 smartblur=2.0:0.8:0 smartblur=3.0:0.8:0 \
  smartblur=2.0:1.0:10 smartblur=3.0:1.0:20 smartblur=5.0:1.0:20)
read -r hq hqp < <(best_setting hqdn3d=2:0:3:0 hqdn3d=4:0:6:0 hqdn3d=6:0:8:0 hqdn3d=8:0:10:0 \
  hqdn3d=12:0:12:0)
read -r nl nlp < <(best_setting nlmeans=s=1.0:p=7:r=9 nlmeans=s=2.0:p=7:r=9 nlmeans=s=3.0:p=7:r=9)
echo "smartblur best $sb: $sbp dB; hqdn3d best $hq: $hqp dB; nlmeans best $nl: $nlp dB"
for procs in 1 2 "$all"; do
  ours=(); r_sb=(); r_hq=(); r_nl=(); r_bsb=()
  for round in 1 2 3 4 5; do
    o=$(our_ms "$bin" "$procs")
    s=$(ff_ms "$sb" "$procs" grained10.gray)
    q=$(ff_ms "$hq" "$procs" grained10.gray)
    ours+=("$o"); r_sb+=("$(echo "$s / $o" | bc -l)"); r_hq+=("$(echo "$q / $o" | bc -l)")
    if [ -n "$before" ]; then
      r_bsb+=("$(echo "$s / $(our_ms "$before" "$procs")" | bc -l)")
    fi
    if [ "$round" -le 1 ]; then r_nl+=("$(echo "$(ff_ms "$nl" "$procs" grained10.gray) / $o" | bc -l)"); fi
  done
  printf 'removal %2s procs: ours %8.2f ms  smartblur/ours %6.2f  hqdn3d/ours %6.2f  nlmeans/ours %7.1f (one round)  load %s\n' \
    "$procs" "$(printf '%s\n' "${ours[@]}" | median)" "$(printf '%s\n' "${r_sb[@]}" | median)" \
    "$(printf '%s\n' "${r_hq[@]}" | median)" "$(printf '%s\n' "${r_nl[@]}" | median)" "$(load)"
  if [ -n "$before" ]; then
    printf '          the build before: smartblur/before %6.2f\n' "$(printf '%s\n' "${r_bsb[@]}" | median)"
  fi
done
fi

want synthesis || exit 0
echo "== synthesis at 2048x1556 8 bits"
# ImageMagick: Gaussian noise then a blur of about the grain's width, less a plain conversion.
im_ms() {
  local n=$1 t0 t1 t2
  t0=$(now)
  MAGICK_THREAD_LIMIT=$n /usr/bin/convert "$tmp/clean.ppm" -attenuate 0.3 +noise Gaussian \
    -blur 0x1.2 "$tmp/im.ppm"
  t1=$(now)
  MAGICK_THREAD_LIMIT=$n /usr/bin/convert "$tmp/clean.ppm" "$tmp/im.ppm"
  t2=$(now)
  echo "scale=3; (($t1 - $t0) - ($t2 - $t1)) / 1000000" | bc -l
}
for procs in 1 2 "$all"; do
  ours=(); r_im=(); r_ff=()
  for round in 1 2 3 4 5; do
    o=$("$bin" $w $h 8 "$procs" regrain 3 | ms_of)
    i=$(im_ms "$procs")
    f=$(ff_ms "noise=alls=6:allf=t" "$procs" clean10.gray)
    ours+=("$o"); r_im+=("$(echo "$i / $o" | bc -l)"); r_ff+=("$(echo "$f / $o" | bc -l)")
  done
  printf 'synthesis %2s procs: ours %8.2f ms  imagemagick/ours %6.2f  ffmpeg-noise/ours %6.2f  load %s\n' \
    "$procs" "$(printf '%s\n' "${ours[@]}" | median)" "$(printf '%s\n' "${r_im[@]}" | median)" \
    "$(printf '%s\n' "${r_ff[@]}" | median)" "$(load)"
done
