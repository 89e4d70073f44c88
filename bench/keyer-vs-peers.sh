#!/usr/bin/env bash
# KeyProcessMatte against the same key written with OpenCV (all its threads) and with numpy,
# and against memcpy of the same bytes: each pair alternated five times, the median ratio
# (peer time / keyer time: above 1 the keyer is faster) printed with the load average.
#   bench/keyer-vs-peers.sh [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build}/bench/keyer_bench
all=$(nproc)
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
for size in "720 486" "2048 1556"; do
  for bits in 8 12; do
    for mode in plain full; do
      for procs in 1 2 "$all"; do
        ours=(); vs_cv=(); vs_np=(); vs_mem=()
        for round in 1 2 3 4 5; do
          line=$("$bin" $size "$bits" "$procs" "$mode" 5)
          k=$(echo "$line" | sed -E 's/.*procs: ([0-9.]+) ms.*/\1/')
          m=$(echo "$line" | sed -E 's/.*memcpy ([0-9.]+) ms.*/\1/')
          cv=$(/usr/bin/python3 "$here/keyer_peers.py" opencv $size "$bits" "$mode" 5)
          np=$(/usr/bin/python3 "$here/keyer_peers.py" numpy $size "$bits" "$mode" 5)
          ours+=("$k")
          vs_cv+=("$(echo "$cv / $k" | bc -l)")
          vs_np+=("$(echo "$np / $k" | bc -l)")
          vs_mem+=("$(echo "$k / $m" | bc -l)")
        done
        printf '%s %2s-bit %-5s %2s procs: keyer %7.3f ms  opencv/keyer %5.2f  numpy/keyer %6.2f  keyer/memcpy %5.2f  load %s\n' \
          "${size/ /x}" "$bits" "$mode" "$procs" \
          "$(printf '%s\n' "${ours[@]}" | median)" "$(printf '%s\n' "${vs_cv[@]}" | median)" \
          "$(printf '%s\n' "${vs_np[@]}" | median)" "$(printf '%s\n' "${vs_mem[@]}" | median)" \
          "$(cut -d' ' -f1-3 /proc/loadavg)"
      done
    done
  done
done
