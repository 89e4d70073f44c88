#!/usr/bin/env bash
# The grain nodes against their peers on the same raw frames, each pair on the same processors
# with the same number of threads, wall time against wall time.
# First our own figures: synthesis and removal in frames/s at 2048x1556 and 4096x3112, 8 and 12
# bits, on one processor and on all (those of --cores), on a new frame and after a gain change
# alone. Then, at 2048x1556 8 bits, each pair back to back --runs times, a row the median ratio
# ours/peer (below 1: ours faster) with the load average: removal on one processor against
# OpenCV doing the node's own work (two Gaussians of the node's taps, over the edge map and over
# the front, and the blend: bench/grain_peers.py) and against ffmpeg's smartblur and hqdn3d
# (single-threaded filters, so only there), each at the best of a few settings by PSNR against
# the clean frame; on all processors against OpenCV on as many threads, and nlmeans (one
# round). Synthesis against
# ImageMagick +noise Gaussian then -blur and ffmpeg noise. Peer times are per frame:
# ImageMagick's over one frame less the same command copying it, so start-up and raw input and
# output are left out; ffmpeg's the least of ten frames that its bench filters measure around
# the filter; ours and OpenCV's the best of their runs. The sections to run may be named (ours,
# removal, synthesis; all by default); GRAIN_BENCH_BEFORE names another build's grain_bench
# whose removal is timed in the same rounds, to compare a change against the code before it.
# Options as bench/pairs.sh says.
#   bench/grain-vs-peers.sh [--cores LIST] [--runs N] [--quick] [build dir] [section...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/pairs.sh"
bin=${1:-$here/../build}/bench/grain_bench
shift || true
sections=${*:-ours removal synthesis}
want() { [[ " $sections " == *" $1 "* ]]; }
before=${GRAIN_BENCH_BEFORE:-}
[ "$quick" = 1 ] && runs=${runs:-3}
runs=${runs:-5}
all=$threads
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
ms_of() { sed -E 's/.*: ([0-9.]+) ms.*/\1/'; }
now() { date +%s%N; }

if want ours; then
echo "== our nodes (best of 5 runs, ms per frame)"
sizes=("2048 1556" "4096 3112")
[ "$quick" = 1 ] && sizes=("2048 1556")
for size in "${sizes[@]}"; do
  for bits in 8 12; do
    for procs in 1 "$all"; do
      line=""
      pin_procs "$procs"
      for mode in regrain regraingain degrain degraingain; do
        line+="$mode $("${pin[@]}" "$bin" $size "$bits" "$procs" "$mode" 5 | ms_of) ms  "
      done
      echo "${size/ /x} $bits-bit $procs procs: $line load $(load)"
    done
  done
done
fi

w=2048 h=1556
"$bin" $w $h 8 1 dump "$tmp"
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
  "${pin[@]}" ffmpeg -v info -nostats -threads "$n" -filter_threads "$n" $(gray) -i "$tmp/$3" \
    -vf "bench=start,$filter,bench=stop" -f null - 2>&1 |
    sed -nE 's/.*\[bench @ [^]]*\] t:.* min:([0-9.]+).*/\1/p' | tail -1 | awk '{print $1 * 1000}'
}
# Our removal's wall time per frame on PROCS processors, pinned as the peers are.
our_ms() { "${pin[@]}" "$1" $w $h 8 "$2" degrain 3 | ms_of; }
cv_ms() { "${pin[@]}" /usr/bin/python3 "$here/grain_peers.py" "$tmp/grained.rgb" $w $h "$1" 5; }

if want removal; then
echo "== removal at 2048x1556 8 bits: PSNR against the clean frame (grained $(psnr "$tmp/clean.gray" "$tmp/grained.gray") dB)"
ours_p=$(psnr "$tmp/clean.gray" "$tmp/removed.gray")
echo "ours (radius 20, gain 100): $ours_p dB"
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
[ "$quick" = 1 ] || read -r nl nlp < <(best_setting nlmeans=s=1.0:p=7:r=9 nlmeans=s=2.0:p=7:r=9 nlmeans=s=3.0:p=7:r=9)
echo "smartblur best $sb: $sbp dB; hqdn3d best $hq: $hqp dB; nlmeans best ${nl:-(not run)}: ${nlp:-} dB"
for procs in 1 "$all"; do
  pin_procs "$procs"
  cv=() s_b=() h_q=() n_l=() b_cv=()
  for round in $(seq "$runs"); do
    o=$(our_ms "$bin" "$procs")
    cv+=("$o $(cv_ms "$procs") $(load)")
    if [ "$procs" = 1 ]; then
      s_b+=("$o $(ff_ms "$sb" 1 grained10.gray) $(load)")
      h_q+=("$o $(ff_ms "$hq" 1 grained10.gray) $(load)")
    elif [ "$round" = 1 ] && [ -n "${nl:-}" ]; then
      n_l+=("$o $(ff_ms "$nl" "$procs" grained10.gray) $(load)")
    fi
    [ -z "$before" ] || b_cv+=("$(our_ms "$before" "$procs") $(cv_ms "$procs") $(load)")
  done
  name="grain removal 2K 8-bit, $procs procs"
  # The OpenCV peer's frame against ours; ffmpeg's filters are other denoisers, so theirs is
  # each side's PSNR against the clean frame.
  ZINTH_PEER_OUT=$tmp/cv.rgb "${pin[@]}" /usr/bin/python3 "$here/grain_peers.py" "$tmp/grained.rgb" \
    $w $h "$procs" 1 > /dev/null
  printf '%s\n' "${cv[@]}" | pair_rows "$name" "opencv" \
    "$(/usr/bin/python3 "$here/rawdiff.py" "$tmp/removed.rgb" "$tmp/cv.rgb" u8)"
  against() { echo "other work: PSNR against the clean frame ours $ours_p dB, peer $1 dB"; }
  [ ${#s_b[@]} = 0 ] || printf '%s\n' "${s_b[@]}" | pair_rows "$name" "smartblur" "$(against "$sbp")"
  [ ${#h_q[@]} = 0 ] || printf '%s\n' "${h_q[@]}" | pair_rows "$name" "hqdn3d" "$(against "$hqp")"
  [ ${#n_l[@]} = 0 ] || printf '%s\n' "${n_l[@]}" | pair_rows "$name" "nlmeans (1 round)" "$(against "$nlp")"
  [ ${#b_cv[@]} = 0 ] || printf '%s\n' "${b_cv[@]}" | pair_rows "$name, the build before" "opencv"
done
fi

want synthesis || exit 0
echo "== synthesis at 2048x1556 8 bits"
# ImageMagick: Gaussian noise then a blur of about the grain's width, less a plain conversion.
im_ms() {
  local n=$1 t0 t1 t2
  t0=$(now)
  MAGICK_THREAD_LIMIT=$n "${pin[@]}" /usr/bin/convert "$tmp/clean.ppm" -attenuate 0.3 +noise Gaussian \
    -blur 0x1.2 "$tmp/im.ppm"
  t1=$(now)
  MAGICK_THREAD_LIMIT=$n "${pin[@]}" /usr/bin/convert "$tmp/clean.ppm" "$tmp/im.ppm"
  t2=$(now)
  echo "scale=3; (($t1 - $t0) - ($t2 - $t1)) / 1000000" | bc -l
}
for procs in 1 "$all"; do
  pin_procs "$procs"
  im=() ff=()
  for _ in $(seq "$runs"); do
    o=$("${pin[@]}" "$bin" $w $h 8 "$procs" regrain 3 | ms_of)
    im+=("$o $(im_ms "$procs") $(load)")
    ff+=("$o $(ff_ms "noise=alls=6:allf=t" "$procs" clean10.gray) $(load)")
  done
  printf '%s\n' "${im[@]}" | pair_rows "grain synthesis 2K 8-bit, $procs procs" imagemagick
  printf '%s\n' "${ff[@]}" | pair_rows "grain synthesis 2K 8-bit, $procs procs" "ffmpeg noise"
done
