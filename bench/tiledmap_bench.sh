#!/bin/sh
# The Tiled map reader, whole process: wall time and peak memory of reading
# a 1000x1000-cell .csv map (as `tiled --export-map csv` writes it), against
# a plain C loop that reads the same numbers with strtol (bench/csv_floor.c),
# in the same interleaved rounds (bench/proctime.c). The same level as a
# .tmx, CSV and zlib, for comparison.
#
#   bench/tiledmap_bench.sh [-r rounds] [build-dir]
#
# The marks: the .csv read within twice the floor's time, and its peak
# memory at most 16 bytes a cell above that of a one-cell map. Needs cc.
set -eu

rounds=40
. "$(dirname "$0")/common.sh"
reader=$build/bench/tiledmap_read
bench_prepare tiledmap-bench "$reader"
cc -O2 -o "$work/csv_floor" "$here/bench/csv_floor.c"
cd "$work"

# A reproducible level: a linear congruential sequence picks each cell, of
# which most are tiles, a fifth empty and a tenth flipped.
awk 'BEGIN { x = 11
  for (y = 0; y < 1000; y++) {
    line = ""
    for (c = 0; c < 1000; c++) {
      x = (x * 1103515245 + 12345) % 2147483648; r = int(x / 65536) % 100
      v = r < 20 ? -1 : r < 30 ? -2147483648 + r % 20 : r % 20
      line = line (c ? "," : "") sprintf("%d", v)
    }
    print line
  } }' >level.csv
echo "7" >one.csv
cells=$("$reader" level.csv)
[ "$cells" -eq 1000000 ] || { echo "level.csv read as $cells cells" >&2; exit 1; }
[ "$(./csv_floor level.csv)" -eq 1000000 ] || { echo "the floor read level.csv wrong" >&2; exit 1; }
# The same cells in a .tmx, CSV and zlib (the numbers as gids).
awk -v enc=csv 'BEGIN { print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
  print "<map version=\"1.8\" orientation=\"orthogonal\" width=\"1000\" height=\"1000\" tilewidth=\"20\" tileheight=\"20\" infinite=\"0\">"
  print " <tileset firstgid=\"1\" name=\"set\" tilewidth=\"20\" tileheight=\"20\" tilecount=\"20\" columns=\"5\"><image source=\"set.png\" width=\"100\" height=\"80\"/></tileset>"
  print " <layer id=\"1\" name=\"l\" width=\"1000\" height=\"1000\"><data encoding=\"csv\">" }
  { n = split($0, v, ","); line = ""
    for (i = 1; i <= n; i++) { g = v[i] == -1 ? 0 : v[i] < 0 ? 2147483648 + (v[i] + 2147483648) + 1 : v[i] + 1
      line = line (i > 1 ? "," : "") sprintf("%.0f", g) }
    print line (NR < 1000 ? "," : "") }
  END { print "</data></layer>"; print "</map>" }' level.csv >level.tmx
python3 - <<'PY'
import base64, re, struct, zlib
text = open("level.tmx").read()
cells = [int(n) for n in re.search(r'<data encoding="csv">(.*)</data>', text, re.S).group(1).replace("\n", "").split(",")]
packed = base64.b64encode(zlib.compress(struct.pack("<%dI" % len(cells), *cells))).decode()
open("zlib.tmx", "w").write(re.sub(r'<data encoding="csv">.*</data>',
    '<data encoding="base64" compression="zlib">' + packed + '</data>', text, flags=re.S))
PY
for map in level.tmx zlib.tmx; do
    [ "$("$reader" $map)" -eq 1000000 ] || { echo "$map read wrong" >&2; exit 1; }
done

echo "machine: $(nproc) cores, $(uname -r); $rounds interleaved rounds, times in ms"
echo "level.csv: $(wc -c <level.csv) bytes, 1000x1000 cells"
./proctime "$rounds" 3 \
    floor="./csv_floor level.csv" \
    csv="$reader level.csv" \
    one="$reader one.csv" \
    tmx-csv="$reader level.tmx" \
    tmx-zlib="$reader zlib.tmx" | tee times.txt
awk 'NR == 1 {next} {t[$1] = $2; cpu[$1] = $7; rss[$1] = $6}
     END {printf "csv against the floor: %.2fx wall, %.2fx cpu\n", t["csv"] / t["floor"], cpu["csv"] / cpu["floor"]
          per = (rss["csv"] - rss["one"]) * 1024 / 1000000
          printf "csv peak memory above a one-cell map: %.2f bytes a cell\n", per
          verdict = (t["csv"] <= 2 * t["floor"]) ? "within" : "NOT within"
          print "csv read " verdict " twice the floor"
          verdict = (per <= 16) ? "within" : "NOT within"
          print "memory " verdict " 16 bytes a cell"}' times.txt
