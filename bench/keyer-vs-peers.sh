#!/usr/bin/env bash
# KeyProcessMatte against the same key written with OpenCV (on as many threads as the keyer has
# processors) and, for the plain key, with numpy, and against memcpy of the same bytes. Each
# pair runs back to back --runs times; a row is the median ratio keyer/peer (a time ratio: below
# 1 the keyer is faster) with the load average. With --cores the keyer and its peers run on
# those processors only, and the processor counts are 1 and the list's; without it 1, 2 and all.
# Each row's check compares the keyer's matte with the peer's. Options as bench/pairs.sh says.
#   bench/keyer-vs-peers.sh [--cores LIST] [--runs N] [--quick] [build dir]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/pairs.sh"
bin=${1:-$here/../build}/bench/keyer_bench
sizes=("720 486" "2048 1556")
[ "$quick" = 1 ] && { sizes=("2048 1556"); runs=${runs:-3}; }
runs=${runs:-5}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for size in "${sizes[@]}"; do
  for bits in 8 12; do
    for mode in plain full; do
      for procs in "${counts[@]}"; do
        pin_procs "$procs"
        cv=() np=() mem=()
        for _ in $(seq "$runs"); do
          line=$("${pin[@]}" "$bin" $size "$bits" "$procs" "$mode" 5)
          k=$(echo "$line" | sed -E 's/.*procs: ([0-9.]+) ms.*/\1/')
          m=$(echo "$line" | sed -E 's/.*memcpy ([0-9.]+) ms.*/\1/')
          cv+=("$k $("${pin[@]}" /usr/bin/python3 "$here/keyer_peers.py" opencv $size "$bits" "$mode" "$procs" 5) $(load)")
          if [ "$mode" = plain ]; then
            np+=("$k $("${pin[@]}" /usr/bin/python3 "$here/keyer_peers.py" numpy $size "$bits" "$mode" "$procs" 5) $(load)")
          fi
          mem+=("$k $m $(load)")
        done
        # The check: each side's matte of one more run, compared sample by sample.
        ZINTH_BENCH_OUT=$tmp/ours "${pin[@]}" "$bin" $size "$bits" "$procs" "$mode" 1 > /dev/null
        word=u8; [ "$bits" = 8 ] || word=u16
        shift=0; [ "$bits" = 8 ] || shift=4
        check() {
          ZINTH_PEER_OUT=$tmp/peer "${pin[@]}" /usr/bin/python3 "$here/keyer_peers.py" "$1" $size \
            "$bits" "$mode" "$procs" 1 > /dev/null
          /usr/bin/python3 "$here/rawdiff.py" "$tmp/ours" "$tmp/peer" "$word" "$shift"
        }
        name="keyer ${size/ /x} $bits-bit $mode, $procs procs"
        printf '%s\n' "${cv[@]}" | pair_rows "$name" opencv "$(check opencv)"
        [ "$mode" = plain ] && printf '%s\n' "${np[@]}" | pair_rows "$name" numpy "$(check numpy)"
        printf '%s\n' "${mem[@]}" | pair_rows "$name" memcpy
      done
    done
  done
done
pin_to "$cores"
