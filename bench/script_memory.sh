#!/bin/sh
# Peak memory of a headless tiledit run against the length of its key script:
# the start-up key, then N bytes of real commands (bench/command_mix.py:
# paint, shifts, smoothing, tile changes, undo and redo, saves), from a pipe,
# then X answered yes twice. Memory grows only with the undo history, which
# holds at most 8 MiB; the script itself is read as it is taken.
#
#   bench/script_memory.sh [build-dir] [sizes in bytes...]
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build-test}")
[ $# -gt 0 ] && shift
[ $# -gt 0 ] || set -- 100000 1000000
command -v /usr/bin/time >/dev/null 2>&1 || { echo "missing: /usr/bin/time (Debian: time)" >&2; exit 1; }
command -v python3 >/dev/null 2>&1 || { echo "missing: python3" >&2; exit 1; }

work=$(mktemp -d /tmp/script-memory-XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$build/KW7X9.Fnt" "$work/"
cd "$work"

for size in "$@"; do
    rm -f bench.set
    python3 "$here/bench/command_mix.py" "$size" 3 |
        SDL_VIDEODRIVER=dummy /usr/bin/time -f '%M %e' -o usage "$build/tiledit" bench >/dev/null || true
    last=$(tail -n 1 usage)  # behind time's line about the exit status
    kib=${last% *}
    seconds=${last#* }
    printf 'tiledit, a %s-byte script of commands from a pipe: peak %s KiB, %s s\n' "$size" "$kib" "$seconds"
done
