#!/usr/bin/env bash
# The glow of a 2048x1556 12-bit frame (radius 8, three passes, screen) on 1, 2 and all
# processors against the same steps in OpenCV on as many threads (bench/glow_peers.py: luma,
# cv2.LUT ramp, cv2.blur three times, screen), with memcpy of the frame; then, once,
# ImageMagick's time for the same steps (-statistic Mean three times, -compose screen) as a
# whole command on a PPM in /dev/shm. Rounds alternate ours and OpenCV so the machine's load
# falls on both alike; prints each round's times and the median ratio per count (ours / OpenCV:
# below 1 is faster), and ours against memcpy.
# ImageMagick alone takes minutes: GLOW_NO_IMAGEMAGICK=1 leaves it out.
#   bench/glow-vs-peers.sh [rounds] [build directory]
set -euo pipefail
rounds=${1:-3}
here=$(cd "$(dirname "$0")" && pwd)
build=${2:-$here/../build}
bench=$build/bench/glow_bench
[ -x "$bench" ] || { echo "missing $bench (cmake --build build --target glow_bench)" >&2; exit 1; }
/usr/bin/python3 -c 'import cv2, numpy' 2>/dev/null ||
  { echo "missing python3-opencv (scripts/install-deps)" >&2; exit 1; }
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
declare -A ratio
for round in $(seq "$rounds"); do
  ours=$("$bench" --benchmark_repetitions=3 --benchmark_format=json 2>/dev/null |
         /usr/bin/python3 -c 'import json, sys
best = {}
for b in json.load(sys.stdin)["benchmarks"]:
    if b.get("run_type") == "iteration":
        n = b["run_name"]
        best[n] = min(best.get(n, 1e99), b["real_time"])
print(" ".join("%s=%.2f" % (k, v) for k, v in best.items()))')
  theirs=$(/usr/bin/python3 "$here/glow_peers.py" 1 2 0)
  memcpy=$(echo "$ours" | tr ' ' '\n' | sed -n 's|BM_Memcpy/real_time=||p')
  for n in 1 2 0; do
    o=$(echo "$ours" | tr ' ' '\n' | sed -n "s|BM_Glow/$n/real_time=||p")
    t=$(echo "$theirs" | awk -v n=$n '$1 == n { print $2 }')
    r=$(echo "$o / $t" | bc -l)
    ratio[$n]="${ratio[$n]:-} $r"
    printf 'round %d, %s workers: ours %.1f ms, OpenCV %.1f ms, ratio %.2f, %.1f x memcpy (%.2f ms)\n' \
      "$round" "$([ $n = 0 ] && echo all || echo $n)" "$o" "$t" "$r" "$(echo "$o / $memcpy" | bc -l)" "$memcpy"
  done
done
for n in 1 2 0; do
  printf 'median ratio, %s workers: %s\n' "$([ $n = 0 ] && echo all || echo $n)" \
    "$(echo ${ratio[$n]} | tr ' ' '\n' | sort -g | awk '{ a[NR] = $1 } END { printf "%.2f", a[int((NR + 1) / 2)] }')"
done
if [ -x /usr/bin/convert ] && [ -z "${GLOW_NO_IMAGEMAGICK:-}" ]; then
  tmp=$(mktemp -d /dev/shm/glowbench.XXXXXX)
  trap 'rm -rf "$tmp"' EXIT
  /usr/bin/python3 -c '
import sys, numpy as np
W, H = 2048, 1556
i = np.arange(W * H * 3, dtype=np.uint64)
v = ((((i * 2654435761) >> 13) & 0xFFF) << 4).astype(">u2")
sys.stdout.buffer.write(b"P6\n%d %d\n65535\n" % (W, H) + v.tobytes())' > "$tmp/in.ppm"
  t0=$(date +%s.%N)
  /usr/bin/convert "$tmp/in.ppm" \( +clone -colorspace Gray -level 75%,85% \) \
    -compose multiply -composite \( +clone -statistic Mean 17x17 -statistic Mean 17x17 \
    -statistic Mean 17x17 \) +swap -compose screen -composite "$tmp/out.ppm"
  printf 'ImageMagick, the same steps as one command: %.0f ms\n' "$(echo "($(date +%s.%N) - $t0) * 1000" | bc -l)"
fi
