#!/usr/bin/env bash
# The row arithmetic the peer scripts share (bench/pairs.sh): processor lists counted, a row's
# medians and median ratio ours/peer, and the tab-separated copy bench/peers reads. Runs in a
# scratch directory so that a stray awk redirection would show as a file there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
export BENCH_ROWS=$scratch/rows
set -- --cores 2-5 --runs 4 build # as a script given them sources it
. "$here/pairs.sh"
fail=0
expect() { # what got wanted
  if [ "$2" != "$3" ]; then echo "FAIL $1: got '$2', wanted '$3'"; fail=1; fi
}
expect "options left" "$*" "build"
expect "--runs" "$runs" 4
expect "--cores threads" "$threads" 4
expect "--cores pin" "${pin[*]}" "taskset -c 2-5"
for c in "0 1" "3 1" "0-12 13" "0-3,8 5" "1,3,5-6 4"; do
  expect "cpu_count ${c% *}" "$(cpu_count "${c% *}")" "${c#* }"
done
expect "median odd" "$(printf '3\n1\n2\n' | median)" 2
expect "median even" "$(printf '4\n1\n2\n3\n' | median)" 2.5
# Three pairs: ratios 0.5, 2 and 1; the row shows the median times and the median ratio (not
# the ratio of the medians).
out=$(printf '1 2 10\n4 2 30\n3 3 20\n' | pair_rows "job a" peer)
expect "row" "$(echo "$out" | tr -s ' ')" "job a peer 3.000 ms 2.000 ms 1.00 load 20"
expect "tab row" "$(cat "$BENCH_ROWS")" "$(printf 'job a\tpeer\t3\t2\t1.0000\t20')"
expect "no stray files" "$(ls "$scratch")" "rows"
# A peer time of zero gives a zero ratio rather than awk's division error.
expect "zero peer" "$(printf '1 0 5\n' | pair_rows z p | tr -s ' ')" "z p 1.000 ms 0.000 ms 0.00 load 5"
exit $fail
