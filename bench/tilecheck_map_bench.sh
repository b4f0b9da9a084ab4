#!/bin/sh
# tilecheck --map, whole process: a 1000x1000-cell layer (.csv, as `tiled
# --export-map csv` writes it) checked against a plain C loop that takes the
# file's numbers with strtol (bench/csv_floor.c, the map reader's floor in
# bench/tiledmap_bench.sh too), and the peak memory
# against a check of a one-cell map, all in the same interleaved rounds
# (bench/proctime.c).
#
#   bench/tilecheck_map_bench.sh [-r rounds] [build-dir]
#
# The level: every tile of samples/demo.set in every flip, drawn from a
# linear congruential sequence, so that most of the 51200 pairs that can
# occur do, each many times (a pair's score is worked out once). The marks:
# the check within twice the floor's time, and at most 16 bytes a cell of
# peak memory above the one-cell check. Absolute times drift with the
# machine; the ratios in the same rounds hold. Needs cc.
set -eu

rounds=15
. "$(dirname "$0")/common.sh"
tilecheck=$build/tilecheck/tilecheck
bench_prepare tilecheck-map-bench "$tilecheck"
cc -O2 -o "$work/csv_floor" "$here/bench/csv_floor.c"
cd "$work"
cp "$here/samples/demo.set" demo.set
side=1000
# Each number the tile in its tileset, 0 to 19, with Tiled's three flip bits
# on top, as a signed 32-bit number; one in sixteen -1, no tile.
awk -v side=$side 'BEGIN { x = 7
    for (y = 0; y < side; y++) { line = ""
        for (c = 0; c < side; c++) { x = (x * 1103515245 + 12345) % 2147483648; r = int(x / 65536)
            n = (r % 16 == 0) ? -1 : (r % 20) + int(r / 20) % 8 * 536870912
            if (n >= 2147483648) n -= 4294967296
            line = line (c ? "," : "") n }
        print line } }' >big.csv
echo 0 >one.csv
[ "$(wc -l <big.csv)" -eq $side ] || { echo "big.csv is not $side lines" >&2; exit 1; }
./csv_floor big.csv >/dev/null

echo "machine: $(nproc) cores, $(uname -r); $rounds interleaved rounds, times in ms; big.csv $(wc -c <big.csv) bytes"
./proctime "$rounds" 2 \
    floor="./csv_floor big.csv" \
    report="$tilecheck --map big.csv demo.set" \
    pairs="$tilecheck --map big.csv --pairs demo.set" \
    one-cell="$tilecheck --map one.csv demo.set" | tee times.txt
awk -v cells=$((side * side)) 'NR == 1 {next} {t[$1] = $2; rss[$1] = $6}
     END {printf "against the floor: report %.2fx, --pairs %.2fx; ", t["report"] / t["floor"], t["pairs"] / t["floor"]
          per = (rss["report"] - rss["one-cell"]) * 1024 / cells
          printf "peak memory above the one-cell check: %.1f bytes a cell\n", per
          verdict = (t["report"] <= 2 * t["floor"] && t["pairs"] <= 2 * t["floor"]) ? "within" : "NOT within"
          print "report and --pairs " verdict " twice the floor; memory " (per <= 16 ? "within" : "NOT within") " 16 bytes a cell"}' times.txt
