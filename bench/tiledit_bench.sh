#!/bin/sh
# tiledit on the desktop backend in a real X server (Xvfb) of its own: CPU
# in the edit loop at rest, with a button held (the first pass paints, the
# rest change nothing), in a drag across the grid (the pointer moves from cell
# to cell while painting), and while the colours cycle (the picture changes
# every pass); the time from the exec to the first editor frame; the delay
# from a picture change to its present; peak memory. Each figure is the
# median of several runs. CPU is the time on a CPU of all of tiledit's
# threads (their schedstat nanoseconds, not the 10 ms ticks of stat), and
# apart from it the X server's over the same span. The drag is also made,
# run for run in turn with tiledit's, on a floor program (bench/drag_floor.c,
# built here when SDL's development files are there): a window of the same
# size that fills and sends only the cell under the pointer, the least a
# window-surface program does for the same moves; its figure moves with the
# host's load as tiledit's does, and the ratio of the two holds better than
# either.
#
#   bench/tiledit_bench.sh [build-dir] [runs] [cases]
#
# cases: the CPU cases to run, of "rest held drag cycle" (all by default);
# when given, only they are run, without the start-up, latency and memory
# figures.
#
# Needs Xvfb, xdotool, cc and the Xlib headers (libx11-dev, which SDL's
# development package brings); SDL's (libsdl2-dev) for the drag's floor
# line; dbus-run-session (dbus-daemon) if there.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build}")
runs=${2:-5}
cases=${3:-rest held drag cycle}
for tool in Xvfb xdotool cc /usr/bin/time; do
    command -v "$tool" >/dev/null 2>&1 || { echo "missing: $tool" >&2; exit 1; }
done
# Without the build's placement tool the drag's moves have no coordinates:
# the pointer would stay where it is, and the figure would measure nothing.
for built in tiledit placement KW7X9.Fnt; do
    [ -e "$build/$built" ] || { echo "missing: $build/$built" >&2; exit 1; }
done

work=$(mktemp -d /tmp/tiledit-bench-XXXXXX)
xvfb=
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

# tiledit keeps a window size that a person chose, and the tiles of a run
# that was killed, in its state folder: the benchmark's runs have a folder of
# their own, as on a machine where tiledit never ran. A size left in the
# user's folder would set the window's (and so the CPU, the first frame and
# the memory measured), and the runs it kills would leave files there.
mkdir "$work/state"
export XDG_STATE_HOME="$work/state"

# The server picks a free display itself and says which; a server that did
# not start is the end of the benchmark, never a reason to go on with
# whatever display happens to answer.
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
unset SDL_VIDEODRIVER

cc -O2 -o "$work/first_frame" "$here/bench/first_frame.c" -lX11
# Without SDL's development files the drag and the start have no floor line;
# the figures of tiledit itself need none.
floor=
case "$#: $cases " in
    [0-2]:* | *" drag "*)
        sdl=$(sdl2-config --cflags --libs 2>/dev/null || pkg-config --cflags --libs sdl2 2>/dev/null || true)
        # shellcheck disable=SC2086
        if [ -z "$sdl" ]; then
            echo "no SDL2 development files (sdl2-config, pkg-config sdl2): the floor lines are left out" >&2
        elif cc -O2 -o "$work/drag_floor" "$here/bench/drag_floor.c" $sdl 2>"$work/floor.log"; then
            floor=$work/drag_floor
        else
            echo "bench/drag_floor.c does not build with SDL2 ($(head -n 1 "$work/floor.log")): the floor lines are left out" >&2
        fi ;;
esac
cp "$here/samples/demo.set" "$work/demo.set"
cp "$build/KW7X9.Fnt" "$work/"
cd "$work"

# Nanoseconds on a CPU of the threads of process $1 (each thread's own
# schedstat; the measured spans end before any thread does).
cpu_ns() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ns += $1} END {printf "%.0f\n", ns}'
}
median() { sort -n | awk '{a[NR]=$1} END {m=int((NR+1)/2); if (NR%2) print a[m]; else printf "%.2f\n", (a[m]+a[m+1])/2}'; }
ratio() { awk -v t="$1" -v f="$2" 'BEGIN { if (f > 0) printf "%.2f", t / f; else printf "none (the floor measured 0)" }'; }
now() { date +%s.%N; }

# The window point at the middle of frame pixel ($1, $2), by the window's own
# placement (build/placement prints each column's and row's).
point() {
    "$build/placement" "$WIDTH" "$HEIGHT" | awk -v fx="$1" -v fy="$2" '
        $1 == "columns" { x = $(fx + 2) } $1 == "rows" { y = $(fy + 2) } END { printf "%d %d", x, y }'
}

# A drag of about ten seconds with the left button down: the pointer goes
# through all 400 grid cells, row by row and back and forth, 50 moves a
# second, and each move paints a cell.
drag_moves() {
    for r in $(seq 0 19); do
        if [ $((r % 2)) -eq 0 ]; then cols=$(seq 0 19); else cols=$(seq 19 -1 0); fi
        for c in $cols; do
            printf 'mousemove --window %s %s sleep 0.02 ' "$window" "$(point $((10 * c + 5)) $((10 * r + 5)))"
        done
    done
}

# One run: tiledit started with its start-up key on a pipe that this script
# holds open, so that the key script never ends; prints the CPU percentage
# of one core over the case, tiledit's and the X server's. With "floor" as
# $2 the floor program in tiledit's place, in a window of the size that
# tiledit's last run had, so that the same moves cross the same cells.
rm -f keys
mkfifo keys
tiledit_w=
tiledit_h=
cpu_run() {
    case_=$1
    if [ "${2:-}" = floor ]; then
        # shellcheck disable=SC2046
        "$floor" "$tiledit_w" "$tiledit_h" $("$build/placement" "$tiledit_w" "$tiledit_h" | awk '$1 == "frame" { print $2, $3, $4, $5 }') \
            >/dev/null 2>&1 &
        pid=$!
    else
        "$build/tiledit" demo <keys >/dev/null 2>&1 &
        pid=$!
        exec 3>keys
        printf ' ' >&3
    fi
    window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    if [ "${2:-}" = floor ]; then
        [ "$WIDTH" = "$tiledit_w" ] && [ "$HEIGHT" = "$tiledit_h" ] ||
            { echo "the floor program's window is ${WIDTH}x$HEIGHT, tiledit's ${tiledit_w}x$tiledit_h" >&2; exit 1; }
    else
        tiledit_w=$WIDTH
        tiledit_h=$HEIGHT
    fi
    sleep 1.5
    case $case_ in
        held)
            # Neighbour cell 1 of the preview: frame pixel (222, 112).
            xdotool mousemove --window "$window" $(point 222 112) mousedown 1
            sleep 0.5 ;;
        cycle)
            printf '~' >&3
            sleep 0.5 ;;
        drag)
            xdotool mousemove --window "$window" $(point 5 5) mousedown 1
            moves=$(drag_moves) ;;
    esac
    t0=$(cpu_ns "$pid")
    x0=$(cpu_ns "$xvfb")
    s0=$(now)
    if [ "$case_" = drag ]; then
        # shellcheck disable=SC2086
        xdotool $moves
    else
        sleep 10
    fi
    t1=$(cpu_ns "$pid")
    x1=$(cpu_ns "$xvfb")
    s1=$(now)
    case $case_ in
        held | drag) xdotool mouseup 1 ;;
        cycle) printf ' ' >&3 ;;
    esac
    [ "${2:-}" = floor ] || exec 3>&-
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    awk -v a="$t0" -v b="$t1" -v xa="$x0" -v xb="$x1" -v s0="$s0" -v s1="$s1" 'BEGIN {
        printf "%.3f %.3f\n", (b - a) / 1e7 / (s1 - s0), (xb - xa) / 1e7 / (s1 - s0) }'
}

echo "tiledit under Xvfb ($DISPLAY), $runs runs each (median); machine: $(nproc) cores"
for case_ in $cases; do
    : >"$work/cpu"
    : >"$work/floor"
    for _ in $(seq "$runs"); do
        cpu_run "$case_" >>"$work/cpu"
        if [ "$case_" = drag ] && [ -n "$floor" ]; then cpu_run drag floor >>"$work/floor"; fi
    done
    cpu=$(awk '{print $1}' "$work/cpu" | median)
    server=$(awk '{print $2}' "$work/cpu" | median)
    case $case_ in
        rest) what="at rest in the edit loop, 10 s" ;;
        held) what="button held on a preview cell, 10 s" ;;
        drag) what="drag across the grid, painting" ;;
        cycle) what="colour cycling (a change every pass)" ;;
    esac
    printf 'CPU %-40s %6s %% of one core, X server %6s %%\n' "$what:" "$cpu" "$server"
    if [ -s "$work/floor" ]; then
        floor_cpu=$(awk '{print $1}' "$work/floor" | median)
        floor_server=$(awk '{print $2}' "$work/floor" | median)
        printf 'CPU %-40s %6s %% of one core, X server %6s %%\n' "drag, the floor program (bench/drag_floor.c):" \
            "$floor_cpu" "$floor_server"
        echo "    tiledit / floor (medians): $(ratio "$cpu" "$floor_cpu")"
    fi
done
[ $# -ge 3 ] && exit 0

# Xlib keeps a compiled Compose table for a user (the window keeps it in the
# user's cache folder) but never for root. Run as root, the start-up and the
# peak memory are measured also as a user ($TILEDIT_BENCH_USER, or nobody)
# with a home of the benchmark's own: its first run compiles the table, the
# others map it, as every start after a person's first does.
user=
if [ "$(id -u)" -eq 0 ] && command -v runuser >/dev/null 2>&1; then
    user=${TILEDIT_BENCH_USER:-nobody}
    chmod 755 "$work"
    mkdir "$work/home"
    cp demo.set KW7X9.Fnt "$here/samples/sunset.PCX" "$work/home/"
    chown -R "$user" "$work/home"
fi
as_user() { (cd "$work/home" && runuser -u "$user" -- env -u XDG_STATE_HOME HOME="$work/home" "$@"); }

# SDL asks for the session bus as it starts: a desktop has one, this bare
# server has none, and libdbus then tries to launch one. Both are timed when
# dbus-run-session is there, in alternate runs so that both see the same load.
: >"$work/plain"
: >"$work/bus"
: >"$work/user"
: >"$work/floor_start"
# The floor of the start: the floor program's window grey from its first
# present. Xlib takes a compiled Compose table from the folder named, as
# tiledit names one of its own, except as root: then both parse it.
compose=$work/compose
mkdir -m 700 "$compose"
[ -n "$user" ] && first_user=$(as_user "$work/first_frame" "$build/tiledit" demo || true)
for _ in $(seq "$runs"); do
    ./first_frame "$build/tiledit" demo >>"$work/plain" || true
    if command -v dbus-run-session >/dev/null 2>&1; then
        dbus-run-session -- ./first_frame "$build/tiledit" demo >>"$work/bus" 2>/dev/null || true
    fi
    [ -n "$user" ] && { as_user "$work/first_frame" "$build/tiledit" demo >>"$work/user" || true; }
    [ -n "$floor" ] && { XCOMPOSECACHE=$compose ./first_frame "$floor" --start "$tiledit_w" "$tiledit_h" >>"$work/floor_start" || true; }
done
echo "from exec to the first editor frame:            $(median <"$work/plain") ms$([ -n "$user" ] && echo " (as root)")"
[ -s "$work/bus" ] && echo "  the same with a session bus (dbus-run-session): $(median <"$work/bus") ms"
[ -s "$work/user" ] && echo "  as $user: $(median <"$work/user") ms (its first run, compiling the Compose table: $first_user ms)"
if [ -s "$work/floor_start" ]; then
    start_floor=$(median <"$work/floor_start")
    echo "  the floor program (bench/drag_floor.c --start): $start_floor ms; tiledit / floor (medians): $(ratio "$(median <"$work/plain")" "$start_floor")"
fi

"$build/bench/present_latency" 300 </dev/null

# Peak memory, the median of the runs, each program in turn; the floor
# program shows its first frame and ends, as tiledit does on its key script.
cp "$here/samples/sunset.PCX" .
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
user_peak() { as_user /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
: >"$work/rss_tiledit"
: >"$work/rss_pcx"
: >"$work/rss_floor"
: >"$work/rss_user"
: >"$work/rss_user_pcx"
for _ in $(seq "$runs"); do
    printf ' \033' | peak "$build/tiledit" demo >>"$work/rss_tiledit"
    printf ' ' | peak "$build/pcx2btm" sunset >>"$work/rss_pcx"
    [ -n "$floor" ] && printf ' ' | peak env XCOMPOSECACHE="$compose" "$floor" --start "$tiledit_w" "$tiledit_h" >>"$work/rss_floor"
    if [ -n "$user" ]; then
        printf ' \033' | user_peak "$build/tiledit" demo >>"$work/rss_user"
        printf ' ' | user_peak "$build/pcx2btm" sunset >>"$work/rss_user_pcx"
    fi
done
echo "peak memory (max RSS, desktop backend, medians): tiledit $(median <"$work/rss_tiledit") KiB, pcx2btm $(median <"$work/rss_pcx") KiB$([ -n "$user" ] && echo " (as root)")"
[ -s "$work/rss_floor" ] && echo "  the floor program (bench/drag_floor.c --start): $(median <"$work/rss_floor") KiB"
if [ -n "$user" ]; then
    echo "  as $user:                                     tiledit $(median <"$work/rss_user") KiB, pcx2btm $(median <"$work/rss_user_pcx") KiB"
fi
