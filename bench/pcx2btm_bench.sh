#!/bin/sh
# Whole-process time and peak memory of one headless pcx2btm conversion of a
# 320x200 picture, side by side with netpbm's pcxtoppm and ImageMagick's
# convert reading the same file.
#
#   bench/pcx2btm_bench.sh [pcx2btm-binary] [runs]
#
# Two pictures: samples/sunset.PCX (gradients, compresses well) and a noise
# picture of 256 colours (nearly every pixel a run of one: the decoder's
# slowest case). "start-up" is pcx2btm --version: loading the program and
# its shared libraries, without any conversion. Needs hyperfine, jq, netpbm, ImageMagick and /usr/bin/time.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
pcx2btm=$(realpath "${1:-$here/build/pcx2btm}")
runs=${2:-30}
convert=/usr/bin/convert  # ImageMagick itself, not a wrapper earlier on PATH

for tool in hyperfine jq pcxtoppm ppmtopcx "$convert" /usr/bin/time; do
    command -v "$tool" >/dev/null 2>&1 || { echo "missing: $tool" >&2; exit 1; }
done
[ -x "$pcx2btm" ] || { echo "no pcx2btm binary at $pcx2btm" >&2; exit 1; }

work=$(mktemp -d /tmp/pcx2btm-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

cp "$here/samples/sunset.PCX" sunset.PCX
# 320x200 noise in 256 colours, through netpbm's own encoder.
pgmnoise 320 200 2>/dev/null | pgmtoppm white 2>/dev/null | pnmquant 256 2>/dev/null | ppmtopcx -8bit >noise.PCX 2>/dev/null
printf k >key

export SDL_VIDEODRIVER=dummy

echo "pcx2btm: $pcx2btm"
echo "runs: $runs (median wall time; peak RSS from /usr/bin/time -v, one run)"
echo
printf '%-14s %-9s %10s %11s\n' picture program median_ms max_rss_kb
for picture in sunset noise; do
    size=$(wc -c <"$picture.PCX")
    hyperfine --style none --warmup 3 --runs "$runs" --export-json "$picture.json" \
        -n pcx2btm "$pcx2btm $picture <key >/dev/null" \
        -n start-up "$pcx2btm --version >/dev/null" \
        -n pcxtoppm "pcxtoppm $picture.PCX >out.ppm" \
        -n convert "$convert $picture.PCX ppm:out.ppm" 2>/dev/null >/dev/null
    for program in pcx2btm start-up pcxtoppm convert; do
        median=$(jq -r --arg n "$program" '.results[] | select(.command == $n) | .median * 1000 | . * 100 | round / 100' "$picture.json")
        case $program in
            pcx2btm) cmd="$pcx2btm $picture <key >/dev/null" ;;
            start-up) cmd="$pcx2btm --version >/dev/null" ;;
            pcxtoppm) cmd="pcxtoppm $picture.PCX >out.ppm" ;;
            convert) cmd="$convert $picture.PCX ppm:out.ppm" ;;
        esac
        rss=$(/usr/bin/time -v sh -c "$cmd" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}')
        printf '%-14s %-9s %10s %11s\n' "$picture($size)" "$program" "$median" "$rss"
    done
done
