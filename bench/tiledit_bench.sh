#!/bin/sh
# tiledit on the desktop backend in a real X server (Xvfb): CPU at rest in
# the edit loop, CPU with a button held on a preview cell (a full refresh
# every pass), start-up to the first editor frame, the delay from a picture
# change to its present, and peak memory. Each figure is the median of
# several runs.
#
#   bench/tiledit_bench.sh [build-dir] [runs]
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build-test}")
runs=${2:-5}
for tool in Xvfb xdotool /usr/bin/time; do
    command -v "$tool" >/dev/null 2>&1 || { echo "missing: $tool" >&2; exit 1; }
done

work=$(mktemp -d /tmp/tiledit-bench-XXXXXX)
display=:$((70 + $$ % 50))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
export DISPLAY="$display"
unset SDL_VIDEODRIVER
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

cp "$here/samples/demo.set" "$work/demo.set"
cp "$build/KW7X9.Fnt" "$work/"
cd "$work"

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
median() { sort -n | awk '{a[NR]=$1} END {m=int((NR+1)/2); if (NR%2) print a[m]; else printf "%.2f\n", (a[m]+a[m+1])/2}'; }

# One run: tiledit started with its start-up key on a pipe that this script
# holds open, so that the key script never ends; prints the CPU percentage
# over 10 s.
rm -f keys
mkfifo keys
cpu_run() {
    held=$1
    "$build/tiledit" demo <keys >/dev/null 2>&1 &
    pid=$!
    exec 3>keys
    printf ' ' >&3
    window=$(xdotool search --sync --onlyvisible --name '^tiledit' | head -n 1)
    sleep 1.5
    if [ "$held" = held ]; then
        # Neighbour cell 1 of the preview: frame pixel (222, 112).
        eval "$(xdotool getwindowgeometry --shell "$window")"
        sx=$(awk -v w="$WIDTH" -v h="$HEIGHT" 'BEGIN {s = (w / 320 < h / 240) ? w / 320 : h / 240; ox = (w - 320 * s) / 2; printf "%d", ox + 222.5 * s}')
        sy=$(awk -v w="$WIDTH" -v h="$HEIGHT" 'BEGIN {s = (w / 320 < h / 240) ? w / 320 : h / 240; oy = (h - 240 * s) / 2; printf "%d", oy + 112.5 * 240 * s / 200}')
        xdotool mousemove --window "$window" "$sx" "$sy" mousedown 1
        sleep 0.5
    fi
    t0=$(ticks "$pid")
    sleep 10
    t1=$(ticks "$pid")
    [ "$held" = held ] && xdotool mouseup 1
    exec 3>&-
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    awk -v a="$t0" -v b="$t1" -v hz="$hz" 'BEGIN {printf "%.2f\n", (b - a) * 100 / hz / 10}'
}

echo "tiledit under Xvfb, $runs runs each (median); machine: $(nproc) cores"
rest=$(for _ in $(seq "$runs"); do cpu_run rest; done | median)
echo "CPU at rest in the edit loop, 10 s:              $rest % of one core (mark: 1 %)"
held=$(for _ in $(seq "$runs"); do cpu_run held; done | median)
echo "CPU with a button held on a preview cell, 10 s:  $held % of one core (mark: 5 %)"

start=$(for _ in $(seq "$runs"); do "$build/bench/startup_time" demo 2>&1 >/dev/null </dev/null | awk '/first editor frame/ {print $5}'; done | median)
echo "start-up to the first shown editor frame:        $start ms"

"$build/bench/present_latency" 300 </dev/null

rss_tiledit=$(printf ' \033' | /usr/bin/time -f %M "$build/tiledit" demo 2>&1 >/dev/null | tail -n 1)
cp "$here/samples/sunset.PCX" .
rss_pcx=$(printf ' ' | /usr/bin/time -f %M "$build/pcx2btm" sunset 2>&1 >/dev/null | tail -n 1)
echo "peak memory (max RSS, desktop backend):          tiledit $rss_tiledit KiB, pcx2btm $rss_pcx KiB"
