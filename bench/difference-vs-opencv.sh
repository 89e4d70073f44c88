#!/usr/bin/env bash
# The difference matte against the same matte in OpenCV (bench/difference_peer.py, all its
# threads) and against memcpy of the same bytes: alternated five times per configuration, the
# median ratios printed (opencv/ours above 1: ours is faster; ours/memcpy the goal within 3).
#   bench/difference-vs-opencv.sh [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build}/bench/difference_bench
all=$(nproc)
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
for size in "720 486" "2048 1556"; do
  for procs in 1 2 "$all"; do
    ours=(); vs_cv=(); vs_mem=()
    for round in 1 2 3 4 5; do
      line=$("$bin" $size "$procs" 9)
      k=$(echo "$line" | sed -E 's/.*difference ([0-9.]+) ms.*/\1/')
      m=$(echo "$line" | sed -E 's/.*memcpy ([0-9.]+) ms.*/\1/')
      cv=$(/usr/bin/python3 "$here/difference_peer.py" $size 9)
      ours+=("$k"); vs_cv+=("$(echo "$cv / $k" | bc -l)"); vs_mem+=("$(echo "$k / $m" | bc -l)")
    done
    printf '%s %2s procs: difference %7.3f ms  opencv/ours %5.2f  ours/memcpy %5.2f  load %s\n' \
      "${size/ /x}" "$procs" "$(printf '%s\n' "${ours[@]}" | median)" \
      "$(printf '%s\n' "${vs_cv[@]}" | median)" "$(printf '%s\n' "${vs_mem[@]}" | median)" \
      "$(cut -d' ' -f1-3 /proc/loadavg)"
  done
done
