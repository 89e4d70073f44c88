#!/usr/bin/env bash
# The glow of a 2048x1556 12-bit frame (radius 8, three passes, screen; build/bench/glow_bench)
# on one processor and on all (those of --cores) against the same steps in OpenCV on as many
# threads (bench/glow_peers.py: luma, cv2.LUT ramp, cv2.blur three times, screen), and against
# memcpy of the frame. Each pair runs back to back --runs times; rows as bench/pairs.sh says
# (ours/peer, below 1 ours is faster); the OpenCV rows are checked by both sides' frames.
#   bench/glow-vs-peers.sh [--cores LIST] [--runs N] [--quick] [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/pairs.sh"
bin=${1:-$here/../build}/bench/glow_bench
[ -x "$bin" ] || { echo "missing $bin (cmake --build build --target glow_bench)" >&2; exit 1; }
/usr/bin/python3 -c 'import cv2, numpy' 2>/dev/null ||
  { echo "missing python3-opencv (scripts/install-deps)" >&2; exit 1; }
[ "$quick" = 1 ] && runs=${runs:-3}
runs=${runs:-5}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for procs in "${counts[@]}"; do
  pin_procs "$procs"
  # The benchmark's 0 is every processor it may run on (the pinned ones); the peer is given
  # as many threads.
  arg=$procs; [ "$procs" = 1 ] || [ "$procs" = 2 ] || arg=0
  mem=()
  # The check: both sides' frames of one more run; 25 pixels from the edges left out, where the
  # glow's windows are clipped to the frame and OpenCV's reflect it.
  ZINTH_BENCH_OUT=$tmp/ours "${pin[@]}" "$bin" --benchmark_filter="BM_Glow/$arg/" \
    --benchmark_min_time=0.01 > /dev/null 2>&1
  ZINTH_PEER_OUT=$tmp/peer "${pin[@]}" /usr/bin/python3 "$here/glow_peers.py" "$procs" > /dev/null
  c=$(/usr/bin/python3 "$here/rawdiff.py" "$tmp/ours" "$tmp/peer" u16 4 0 "2048 1556 3 25")
  for _ in $(seq "$runs"); do
    o=$(gbench_ms "$bin" "BM_Glow/$arg/")
    p=$("${pin[@]}" /usr/bin/python3 "$here/glow_peers.py" "$procs" | awk '{ print $2 }')
    mem+=("$o $(gbench_ms "$bin" "BM_Memcpy") $(load)")
    echo "$o $p $(load)"
  done > "$tmp/pairs" # not a pipe: the loop keeps its memcpy pairs
  pair_rows "glow 2048x1556 12-bit, $procs procs" "OpenCV" "$c" < "$tmp/pairs"
  printf '%s\n' "${mem[@]}" | pair_rows "glow 2048x1556 12-bit, $procs procs" memcpy
done
pin_to "$cores"
