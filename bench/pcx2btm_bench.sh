#!/bin/sh
# Headless pcx2btm against its peers, whole process: wall time and peak
# memory of one conversion, and of a shell loop over many pictures.
#
#   bench/pcx2btm_bench.sh [-r rounds] [-l pictures] [[NAME=]pcx2btm-binary ...]
#
# Peers, in the same interleaved rounds (bench/proctime.c): netpbm's
# pcxtoppm writing a .ppm file, and the floor line, bench/pcx_floor.c, the
# least a program can do to turn the .PCX into the .btm. Several pcx2btm
# binaries can be given (before=build-a/pcx2btm after=build-b/pcx2btm) to see
# a change side by side; NAME-over is each one over the .btm of its round
# before. "start-up" is the last one's --version: loading the program and
# its libraries, without any conversion.
#
# Three pictures: samples/sunset.PCX (gradients, compresses well), 320x200
# noise in 256 colours (nearly every pixel a run of one: the decoder's
# slowest case) and one of a single colour (all runs). Absolute times drift
# with the machine; the ratios against pcxtoppm in the same rounds hold. Each
# figure comes as wall time and as CPU time (the child's own, user and
# system): on a machine that others keep busy the wall time is mostly the
# wait for a core, and the CPU time is the honest one. Needs cc and netpbm.
#
# Before and after the last round of work on its cost (CPU time against
# pcxtoppm, 300 rounds, 15 cores shared with other builds):
#                          before        after
#   sunset.PCX             0.85x         0.69x   (over an old .btm: 1.00x, 0.67x)
#   noise.PCX              0.82x         0.66x   (0.95x, 0.65x)
#   one colour (runs)      0.86x         0.69x   (1.03x, 0.66x)
#   peak memory            2.6 MiB       1.7 MiB (pcxtoppm 2.2 MiB)
# The floor line is 0.52x to 0.73x, pcx2btm --version alone 0.34x to 0.43x.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
rounds=300
pictures=1000
while getopts r:l: option; do
    case $option in
        r) rounds=$OPTARG ;;
        l) pictures=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || set -- "$here/build/pcx2btm"

for tool in cc pcxtoppm pgmnoise pgmtoppm pnmquant ppmtopcx ppmmake; do
    command -v "$tool" >/dev/null 2>&1 || { echo "missing: $tool" >&2; exit 1; }
done

work=$(mktemp -d /tmp/pcx2btm-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

# NAME=path pairs for the binaries under test.
binaries=""
for spec in "$@"; do
    case $spec in
        *=*) name=${spec%%=*} path=${spec#*=} ;;
        *) name=pcx2btm path=$spec ;;
    esac
    path=$(realpath "$path")
    [ -x "$path" ] || { echo "no pcx2btm binary at $path" >&2; exit 1; }
    binaries="$binaries $name=$path"
done

cc -O2 -o "$work/proctime" "$here/bench/proctime.c"
cc -O2 -o "$work/pcx_floor" "$here/bench/pcx_floor.c"
cd "$work"
cp "$here/samples/sunset.PCX" sunset.PCX
pgmnoise -randomseed=7 320 200 2>/dev/null | pgmtoppm white 2>/dev/null | pnmquant 256 2>/dev/null |
    ppmtopcx -8bit >noise.PCX 2>/dev/null
ppmmake rgb:20/60/a0 320 200 2>/dev/null | ppmtopcx -8bit >runs.PCX 2>/dev/null
printf k >key
export SDL_VIDEODRIVER=dummy

echo "machine: $(nproc) cores, $(uname -r); $rounds interleaved rounds, times in ms"
for spec in $binaries; do
    echo "${spec%%=*}: ${spec#*=}"
    # The stream library and std::filesystem bring the locales' start-up.
    if command -v nm >/dev/null && nm -C "${spec#*=}" 2>/dev/null | grep -q 'ios_base::Init::Init\|std::filesystem'; then
        echo "  (carries <iostream> or std::filesystem: the locales' start-up)"
    fi
done

for picture in sunset noise runs; do
    echo
    echo "$picture.PCX ($(wc -c <"$picture.PCX") bytes), one conversion:"
    # Every output is made anew each round, as in a batch; "over" is the
    # same conversion replacing the .btm of the round before (the old file
    # is freed, as pcxtoppm-over truncates the .ppm of its round before).
    set -- floor="./pcx_floor $picture ~$picture.btm" pcxtoppm="pcxtoppm $picture.PCX >out.ppm ~out.ppm"
    set -- "$@" pcxtoppm-over="pcxtoppm $picture.PCX >over.ppm"
    for spec in $binaries; do
        set -- "$@" "${spec%%=*}=${spec#*=} $picture <key ~$picture.btm"
        set -- "$@" "${spec%%=*}-over=${spec#*=} $picture <key"
    done
    last=${binaries##* }
    set -- "$@" "start-up=${last#*=} --version"
    ./proctime "$rounds" 20 "$@" | tee "$picture.txt"
    awk 'NR == 1 {next} {t[$1] = $2; c[$1] = $7; order[NR] = $1}
         END {printf "against pcxtoppm, wall:"; for (i = 2; i <= NR; i++) printf " %s %.2fx", order[i], t[order[i]] / t["pcxtoppm"]; print ""
              printf "against pcxtoppm, CPU: "; for (i = 2; i <= NR; i++) printf " %s %.2fx", order[i], c[order[i]] / c["pcxtoppm"]; print ""}' \
        "$picture.txt"
done

echo
echo "a shell loop over $pictures copies of sunset.PCX (3 interleaved rounds):"
for i in $(seq "$pictures"); do cp sunset.PCX "p$i.PCX"; done
loop() { echo "sh:for i in \$(seq $pictures); do $1; done"; }
# Each round makes every output anew, as a batch over new pictures does.
set -- floor="~p*.btm $(loop './pcx_floor p$i >/dev/null')" pcxtoppm="~p*.ppm $(loop 'pcxtoppm p$i.PCX >p$i.ppm')"
for spec in $binaries; do
    set -- "$@" "${spec%%=*}=~p*.btm $(loop "${spec#*=} p\$i <key >/dev/null")"
done
./proctime 3 1 "$@" | awk 'NR == 1 {print "command         total_ms"; next} {printf "%-12s %12.0f\n", $1, $2}'
