#!/bin/sh
# tilecheck, whole process: wall time and peak memory of the report, the
# lines for scripts and the picture, against the program's own --version
# (loading it and its libraries, checking nothing) and against the PNG
# tools on the same set, all in the same interleaved rounds
# (bench/proctime.c).
#
#   bench/tilecheck_bench.sh [-r rounds] [build-dir]
#
# Two sets: samples/demo.set (20 drawn tiles, no twins) and a set of noise
# in all 256 colours. The mark: the report and --pairs within twice the
# time of --version. Absolute times drift with the machine; the ratios in
# the same rounds hold. Needs cc.
set -eu

rounds=300
. "$(dirname "$0")/common.sh"
tilecheck=$build/tilecheck/tilecheck
set2png=$build/pngtools/set2png
png2set=$build/pngtools/png2set
bench_prepare tilecheck-bench "$tilecheck" "$set2png" "$png2set"
cd "$work"
cp "$here/samples/demo.set" demo.set
# A reproducible set of noise: a linear congruential sequence, one byte a step.
awk 'BEGIN { x = 7; for (i = 0; i < 8000; i++) { x = (x * 1103515245 + 12345) % 2147483648; printf "%03o\n", int(x / 65536) % 256 } }' |
    while read -r octal; do printf "\\$octal"; done >noise.set
[ "$(wc -c <noise.set)" -eq 8000 ] || { echo "noise.set is not 8000 bytes" >&2; exit 1; }

echo "machine: $(nproc) cores, $(uname -r); $rounds interleaved rounds, times in ms"
for set in demo noise; do
    "$set2png" $set.set $set.png
    echo
    echo "$set.set:"
    ./proctime "$rounds" 20 \
        version="$tilecheck --version" \
        report="$tilecheck $set.set" \
        pairs="$tilecheck --pairs $set.set" \
        twins="$tilecheck --twins $set.set" \
        png="$tilecheck --png check.png $set.set ~check.png" \
        set2png="$set2png $set.set sheet.png ~sheet.png" \
        png2set="$png2set $set.png back.set ~back.set" \
        set2png-v="$set2png --version" | tee $set.txt
    awk 'NR == 1 {next} {t[$1] = $2; order[NR] = $1}
         END {printf "against tilecheck --version:"; for (i = 3; i <= NR; i++) printf " %s %.2fx", order[i], t[order[i]] / t["version"]; print ""
              verdict = (t["report"] <= 2 * t["version"] && t["pairs"] <= 2 * t["version"]) ? "within" : "NOT within"
              print "report and --pairs " verdict " twice --version"}' $set.txt
done
