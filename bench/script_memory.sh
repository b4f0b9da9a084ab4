#!/bin/sh
# Peak memory of a headless tiledit run against the length of its key script:
# the start-up key, then N bytes of a key the editor ignores, from a pipe, to
# the script's end (exit code 255). Memory should not grow with N.
#
#   bench/script_memory.sh [build-dir] [sizes in bytes...]
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$here/build-test}")
[ $# -gt 0 ] && shift
[ $# -gt 0 ] || set -- 1000000 100000000
command -v /usr/bin/time >/dev/null 2>&1 || { echo "missing: /usr/bin/time (Debian: time)" >&2; exit 1; }

work=$(mktemp -d /tmp/script-memory-XXXXXX)
trap 'rm -rf "$work"' EXIT
cp "$build/KW7X9.Fnt" "$work/"
cd "$work"

for size in "$@"; do
    { printf ' '; yes q | tr -d '\n' | head -c "$size"; } |
        SDL_VIDEODRIVER=dummy /usr/bin/time -f '%M %e' -o usage "$build/tiledit" bench >/dev/null || true
    last=$(tail -n 1 usage)  # behind time's line about the exit status
    kib=${last% *}
    seconds=${last#* }
    printf 'tiledit, a %s-byte key script from a pipe: peak %s KiB, %s s\n' "$size" "$kib" "$seconds"
done
