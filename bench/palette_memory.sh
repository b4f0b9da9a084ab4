#!/bin/sh
# Peak memory of the programs that read a palette file, on palettes and on
# files that are none: a GIMP palette of 256 named entries, 16 MiB of blank
# lines, 16 MiB of GIMP comment lines, a GIMP palette of comments just under
# the size of any palette of text, a 16 MiB PCX picture and a 4096x4096
# palette PNG. Each program once a file, its peak resident set from GNU
# time; tiledit runs without a window and ends after reading the palette.
#
#   bench/palette_memory.sh [build-dir]
#
# Needs GNU time (/usr/bin/time) and python3 to make the files.
set -eu

. "$(dirname "$0")/common.sh"
palconv=$build/palette/palconv
tilecheck=$build/tilecheck/tilecheck
tiledit=$build/tiledit
for program in "$palconv" "$tilecheck" "$tiledit"; do
    [ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "missing: GNU time (Debian: time)" >&2; exit 1; }

work=$(mktemp -d /tmp/palette-memory-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 - <<'PY'
import struct, zlib
MIB = 1 << 20
with open("named.gpl", "w") as f:
    f.write("GIMP Palette\nName: bench\n" + "".join("%d %d %d\tcolour %d\n" % (e, e, e, e) for e in range(256)))
with open("blank.gpl", "wb") as f:
    f.write(b"\n" * (16 * MIB))
with open("comments.gpl", "wb") as f:
    f.write(b"GIMP Palette\n" + b"#\n" * (8 * MIB - 7))
with open("long.gpl", "wb") as f:
    f.write(b"GIMP Palette\n" + b"#\n" * ((MIB - 21) // 2) + b"1 2 3\n")
header = bytearray(128)
header[0:4] = bytes([10, 5, 1, 8])
with open("big.pcx", "wb") as f:
    f.write(bytes(header) + b"\xc1\x07" * (8 * MIB - 500) + b"\x0c" + bytes(768))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"".join(b"\0" + bytes(4096) for _ in range(4096))
with open("big.png", "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4096, 4096, 8, 3, 0, 0, 0)) +
            chunk(b"PLTE", bytes(768)) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
with open("t.set", "wb") as f:
    f.write(bytes(8000))
PY

peak() {
    SDL_VIDEODRIVER=dummy /usr/bin/time -f %M -o peak.txt "$@" </dev/null >/dev/null 2>&1 || true
    awk 'END { printf " %9.1f", $1 / 1024 }' peak.txt
}

echo "peak resident set, MiB, one run each"
printf '%-14s %9s %10s %10s %10s\n' file bytes palconv tilecheck tiledit
for file in named.gpl blank.gpl comments.gpl long.gpl big.pcx big.png; do
    printf '%-14s %9s' "$file" "$(wc -c <"$file")"
    peak "$palconv" "$file" out.act
    peak "$tilecheck" --palette "$file" t.set
    peak "$tiledit" --palette "$file" Tiles
    echo
done
