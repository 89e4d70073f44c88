#!/usr/bin/env bash
# The difference matte against the same matte in OpenCV (bench/difference_peer.py, on as many
# threads as ours has processors) and against memcpy of the same bytes: each pair back to back
# --runs times per configuration, a row the median ratio ours/peer (a time ratio: below 1 ours
# is faster; against memcpy the goal is within 3) with the load average. With --cores both run
# on those processors only, on 1 and on the list's count; without it on 1, 2 and all.
# Options as bench/pairs.sh says.
#   bench/difference-vs-opencv.sh [--cores LIST] [--runs N] [--quick] [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/pairs.sh"
bin=${1:-$here/../build}/bench/difference_bench
sizes=("720 486" "2048 1556")
[ "$quick" = 1 ] && { sizes=("2048 1556"); runs=${runs:-3}; }
runs=${runs:-5}
for size in "${sizes[@]}"; do
  for procs in "${counts[@]}"; do
    pin_procs "$procs"
    cv=() mem=()
    for _ in $(seq "$runs"); do
      line=$("${pin[@]}" "$bin" $size "$procs" 9)
      k=$(echo "$line" | sed -E 's/.*difference ([0-9.]+) ms.*/\1/')
      m=$(echo "$line" | sed -E 's/.*memcpy ([0-9.]+) ms.*/\1/')
      cv+=("$k $("${pin[@]}" /usr/bin/python3 "$here/difference_peer.py" $size 9 "$procs") $(load)")
      mem+=("$k $m $(load)")
    done
    printf '%s\n' "${cv[@]}" | pair_rows "difference matte ${size/ /x}, $procs procs" opencv
    printf '%s\n' "${mem[@]}" | pair_rows "difference matte ${size/ /x}, $procs procs" memcpy
  done
done
