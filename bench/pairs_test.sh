#!/usr/bin/env bash
# The row arithmetic the peer scripts share (bench/pairs.sh): processor lists counted, a row's
# medians and median ratio ours/peer, and the tab-separated copy bench/peers reads; and the
# check column two raw outputs give (bench/rawdiff.py). Runs in a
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
# The check column of two raw outputs (bench/rawdiff.py): equal, how far apart (in the samples'
# own scale: 12-bit values in the top of 16-bit words shifted down first), only the samples
# away from the edges, and outputs of different sizes never compared as if equal.
raw() { /usr/bin/python3 -c 'import sys, numpy as np
np.array([int(v) for v in sys.argv[2:]], sys.argv[1]).tofile(sys.stdout.buffer)' "$@"; }
rawdiff() { /usr/bin/python3 "$here/rawdiff.py" "$@"; }
raw uint8 1 2 3 4 > a; raw uint8 1 2 3 4 > b; raw uint8 1 2 9 4 > c; raw uint8 1 2 3 > d
expect "rawdiff equal" "$(rawdiff a b u8)" "equal"
expect "rawdiff differ" "$(rawdiff a c u8)" "differ: 1 of 4 samples, at most 6, mean 1.500, PSNR 38.6 dB"
expect "rawdiff sizes" "$(rawdiff a d u8)" "not compared: 4 samples against 3"
raw uint16 16 32 48 64 > a; raw uint16 17 40 48 64 > b # a low nibble is no 12-bit difference
expect "rawdiff 12-bit" "$(rawdiff a b u16 4)" "equal"
expect "rawdiff 12-bit differ" "$(rawdiff a b u16 0 | cut -d, -f1-2)" "differ: 2 of 4 samples, at most 8"
raw uint8 9 9 9 9 9 1 9 9 9 9 9 9 > a; raw uint8 0 0 0 0 0 1 0 0 0 0 0 0 > b # 4x3, one channel
expect "rawdiff margin" "$(rawdiff a b u8 0 0 '4 3 1 1')" "differ: 1 of 2 samples, at most 9, mean 4.500, PSNR 32.1 dB, 1 pixels from the edges left out"
rm -f a b c d
expect "no stray files after rawdiff" "$(ls "$scratch")" "rows"
exit $fail
