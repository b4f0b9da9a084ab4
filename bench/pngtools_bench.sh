#!/bin/sh
# The PNG tools, whole process, against their floor lines, and btm2pcx
# against btm2png: wall time, CPU time and peak memory of one run.
#
#   bench/pngtools_bench.sh [-r rounds] [-x btm2pcx] [[NAME=]folder-of-the-png-tools ...]
#
# The floor line of each tool is bench/png_floor.c: the least a C program
# does with libpng for the same job, with the same output byte for byte
# (the script checks that). Each tool runs making its output anew ("new",
# the output removed before each run, outside the time) and over the output
# of the run before ("over"; "floor-over" truncates and writes the old file,
# as fopen does). Several folders of tools can be given
# (before=old/pngtools after=build/pngtools) to see a change side by side,
# each also as NAME-over. All in the same interleaved rounds
# (bench/proctime.c). The CPU time (the child's own, user and system) is the
# figure to trust on a machine that others keep busy; the wall time there
# is mostly the wait for a core. Needs cc and libpng's headers.
#
# Before and after the last round of work on their cost (CPU time against
# the floor line, 300 rounds, 15 cores shared with other builds):
#              before   after    (over an old output: before, after)
#   set2png    1.80x    1.13x    (1.74x, 1.12x)
#   png2set    1.99x    1.23x    (2.02x, 1.21x)
#   btm2png    1.71x    1.16x    (1.63x, 1.16x)
#   png2btm    1.99x    1.22x    (1.90x, 1.19x)
#   btm2pcx             0.49x of btm2png's time (over: 0.50x)
# Then without the 45 signal handlers at start (the save holds the signals)
# and with only the used part of the C++ runtime (300 rounds, same machine):
#   set2png 1.03x (1.06x)  png2set 1.13x (1.16x)  btm2png 1.10x (1.12x)
#   png2btm 1.06x (1.11x)
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
rounds=300
btm2pcx=$here/build/pcxtools/btm2pcx
while getopts r:x: option; do
    case $option in
        r) rounds=$OPTARG ;;
        x) btm2pcx=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || set -- "$here/build/pngtools"

for tool in cc pcxtoppm; do
    command -v "$tool" >/dev/null 2>&1 || { echo "missing: $tool" >&2; exit 1; }
done

work=$(mktemp -d /tmp/pngtools-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

folders=""
for entry in "$@"; do
    case $entry in
        *=*) name=${entry%%=*} path=${entry#*=} ;;
        *) name=pngtools path=$entry ;;
    esac
    path=$(realpath "$path")
    [ -x "$path/set2png" ] || { echo "no PNG tools in $path" >&2; exit 1; }
    folders="$folders $name=$path"
done
last=${folders##* }
lastname=${last%%=*}
last=${last#*=}
btm2pcx=$(realpath "$btm2pcx")

cc -O2 -o "$work/proctime" "$here/bench/proctime.c"
cc -O2 -o "$work/png_floor" "$here/bench/png_floor.c" -lpng
cd "$work"
cp "$here/samples/demo.set" demo.set
cp "$here/samples/sunset.PCX" sunset.PCX
printf k | SDL_VIDEODRIVER=dummy "$here/build/pcx2btm" sunset >/dev/null
"$last/set2png" demo.set demo.png
"$last/btm2png" sunset.btm sunset.png
# tiledit's 256 colours, as set2png writes them: the PLTE chunk's data
# behind the signature and the header chunk.
dd if=demo.png of=editor.pal bs=1 skip=41 count=768 2>/dev/null

# The floor's outputs must be ours.
./png_floor set2png demo.set f.png editor.pal && cmp -s f.png demo.png
./png_floor btm2png sunset.btm f.png && cmp -s f.png sunset.png
"$last/png2set" demo.png o.set && ./png_floor png2set demo.png f.set && cmp -s o.set f.set
"$last/png2btm" sunset.png o.btm && ./png_floor png2btm sunset.png f.btm && cmp -s o.btm f.btm
rm -f f.png f.set f.btm o.set o.btm

echo "machine: $(nproc) cores, $(uname -r); $rounds interleaved rounds, times in ms"
for entry in $folders; do echo "${entry%%=*}: ${entry#*=}"; done

ratios() {
    awk -v base="$1" 'NR == 1 {next} {t[$1] = $2; c[$1] = $7; order[NR] = $1}
         END {printf "against %s, wall:", base; for (i = 2; i <= NR; i++) printf " %s %.2fx", order[i], t[order[i]] / t[base]; print ""
              printf "against %s, CPU: ", base; for (i = 2; i <= NR; i++) printf " %s %.2fx", order[i], c[order[i]] / c[base]; print ""}' "$2"
}

for job in "set2png demo.set out.png" "png2set demo.png out.set" "btm2png sunset.btm out.png" "png2btm sunset.png out.btm"; do
    set -- $job
    tool=$1 in=$2 out=$3
    extra=""
    [ "$tool" = set2png ] && extra=" editor.pal"
    echo
    echo "$tool $in:"
    set -- floor="./png_floor $tool $in new.$out$extra ~new.$out" floor-over="./png_floor $tool $in over-floor.$out$extra"
    for entry in $folders; do
        set -- "$@" "${entry%%=*}=${entry#*=}/$tool $in new.$out ~new.$out"
        set -- "$@" "${entry%%=*}-over=${entry#*=}/$tool $in over-${entry%%=*}.$out"
    done
    if [ "$tool" = btm2png ]; then
        set -- "$@" "btm2pcx=$btm2pcx $in new.PCX ~new.PCX" "btm2pcx-over=$btm2pcx $in over.PCX"
    fi
    ./proctime "$rounds" 20 "$@" | tee "$tool.txt"
    ratios floor "$tool.txt"
    # btm2pcx costs at most what btm2png does.
    [ "$tool" != btm2png ] || ratios "$lastname" "$tool.txt"
done
