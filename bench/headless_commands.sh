#!/bin/sh
# Headless tiledit working through a key script of real commands from a pipe
# (bench/command_mix.py: paint and index operations, shifts, both smoothings,
# tile changes, undo and redo, saves): the median time of the whole run, its
# peak memory, and a checksum of what it made (the console lines and the set
# file). Given a second build, both run in interleaved rounds on the same
# script and the same set, and the results must be the same bytes.
#
#   bench/headless_commands.sh [build-dir] [other-build-dir] [bytes] [rounds]
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build}")
other=${2:-}
[ -n "$other" ] && other=$(realpath "$other")
size=${3:-100000}
rounds=${4:-5}
command -v /usr/bin/time >/dev/null 2>&1 || { echo "missing: /usr/bin/time (Debian: time)" >&2; exit 1; }
command -v python3 >/dev/null 2>&1 || { echo "missing: python3" >&2; exit 1; }

work=$(mktemp -d /tmp/headless-commands-XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 "$here/bench/command_mix.py" "$size" 7 >"$work/keys"
# The set the commands start from: 8000 bytes of every colour.
python3 -c 'import sys; sys.stdout.buffer.write(bytes((i * 37 + i // 400) % 256 for i in range(8000)))' >"$work/start.set"

run() {  # build label round
    dir="$work/$2"
    rm -rf "$dir" && mkdir -p "$dir"
    cp "$1/KW7X9.Fnt" "$dir/"
    cp "$work/start.set" "$dir/mix.set"
    (cd "$dir" && SDL_VIDEODRIVER=dummy /usr/bin/time -f '%e %U %M' -o usage "$1/tiledit" mix <"$work/keys" >out 2>err || true)
    tail -n 1 "$dir/usage" >>"$work/$2.times"
    cat "$dir/out" "$dir/err" "$dir/mix.set" | sha256sum | cut -c1-16 >>"$work/$2.sums"
}

median() {  # file column
    cut -d' ' -f"$2" "$1" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

for i in $(seq "$rounds"); do
    run "$build" this "$i"
    [ -n "$other" ] && run "$other" other "$i"
done
for label in this other; do
    [ -f "$work/$label.times" ] || continue
    [ "$label" = this ] && dir=$build || dir=$other
    printf '%s: %s-byte command script, median of %s: %s s (%s s user), peak %s KiB, result %s\n' \
        "$dir" "$(wc -c <"$work/keys")" "$rounds" "$(median "$work/$label.times" 1)" \
        "$(median "$work/$label.times" 2)" "$(median "$work/$label.times" 3)" "$(sort -u "$work/$label.sums" | tr '\n' ' ')"
done
if [ -n "$other" ]; then
    if [ "$(sort -u "$work/this.sums" "$work/other.sums" | wc -l)" -eq 1 ]; then
        echo "the same console lines and set file from both"
    else
        echo "the results differ" >&2
        exit 1
    fi
fi
