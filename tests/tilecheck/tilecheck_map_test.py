#!/usr/bin/python3
"""tilecheck --map as a program: a level made here, in every form a Tiled
map takes (a layer's .csv, .tmx with CSV, XML and base64 data raw, zlib,
gzip and zstd, .tmj the same, an infinite map's chunks at negative
coordinates), with tiles in all eight flip combinations, checked against
the seam formula and Tiled's flips computed here; the picture and the copy
with the twins replaced against Tiled's own renderer (tmxrasterizer);
--fail-on's thresholds against the unrounded score.

Called by CTest with: tiledit pcx2btm build-dir tilecheck set2tsx.
Exits 77 with a message when Tiled, Pillow or zstd is missing.
"""
import base64
import gzip
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import zlib
from fractions import Fraction

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
import tiled  # noqa: E402
from harness import check  # noqa: E402
from seams import ARRANGEMENTS, arranged, exact_score, grey, made, score, text  # noqa: E402

harness.need_pillow()
tiled.need_tiled()
harness.need_tools(("zstd",), "zstd")
from PIL import Image  # noqa: E402

TILECHECK = os.path.abspath(sys.argv[4])
SET2TSX = os.path.abspath(sys.argv[5])
H, V, D = 0x80000000, 0x40000000, 0x20000000
FLIPS = [0, H, V, D, H | V, H | D, V | D, H | V | D]
SEAM = (255, 0, 255)
OTHER = 21  # the gid of the other tileset's one tile


def run(*args, cwd):
    return subprocess.run([TILECHECK] + list(args), cwd=cwd, capture_output=True, timeout=120)


def run_map(name, *args, cwd):
    """A check of a map of this test, whose tileset for the set is "fix"."""
    return run("--map", name, "--tileset", "fix", *args, cwd=cwd)


def write(path, data):
    with open(path, "wb" if isinstance(data, bytes) else "w") as f:
        f.write(data)


# --- The level -------------------------------------------------------------------------

def level_set():
    rng = random.Random(5)
    tiles = [[0] * 400 for _ in range(20)]
    tiles[0] = made(lambda c, r: grey(c // 2))                       # a ramp: seams where it meets itself
    tiles[1] = made(lambda c, r: grey(r // 3))
    tiles[2] = made(lambda c, r: rng.randint(grey(0), grey(9)))       # busy noise
    tiles[3] = made(lambda c, r: grey(9) if c < 4 or r < 2 else rng.randint(1, 40))
    tiles[4] = arranged(tiles[3], "mirror")                           # twins of 3
    tiles[5] = arranged(tiles[3], "rotate")
    tiles[7] = made(lambda c, r: grey(0))                             # flat shades: 7 | 8 shows
    tiles[8] = made(lambda c, r: grey(9))
    tiles[9] = made(lambda c, r: grey((c + r) // 5))
    tiles[10] = made(lambda c, r: 1 + c // 4)                         # a faint step
    tiles[11] = arranged(tiles[9], "rotate,flip")                     # a twin never used
    return tiles                                                      # 6: empty, placed


def level_layers():
    """Two layers of gids, 12x9: every placed tile in each of the eight
    flips somewhere, empty cells, and a tile of another tileset."""
    rng = random.Random(11)
    width, height = 12, 9
    cells = [(t, f) for t in (0, 1, 2, 3, 4, 5, 7, 8, 9, 10) for f in FLIPS]
    cells += [(rng.choice((0, 3, 4, 7, 8)), rng.choice(FLIPS)) for _ in range(width * height - len(cells))]
    rng.shuffle(cells)
    ground = [(t + 1) | f for t, f in cells]
    ground[5] = 0
    ground[17] = OTHER
    ground[30] = 7 | H  # the empty tile 6
    detail = [0] * (width * height)
    for i in rng.sample(range(width * height), 30):
        detail[i] = rng.choice((4, 5, 8, 9)) | rng.choice(FLIPS)
    return width, height, [("ground", ground), ("detail", detail)]


def tiled_drawn(tile, gid):
    """The tile as Tiled draws it with the gid's flips: the diagonal first
    (x and y swapped), then the horizontal, then the vertical."""
    def pixel(x, y):
        u, v = x, y
        if gid & V:
            v = 19 - v
        if gid & H:
            u = 19 - u
        if gid & D:
            u, v = v, u
        return tile[v * 20 + u]
    return made(pixel)


def arrangement_of(gid):
    """The editor's commands that make Tiled's flips of the gid."""
    columns, rows = made(lambda c, r: c), made(lambda c, r: r)
    for name in ARRANGEMENTS:
        if (arranged(columns, name) == tiled_drawn(columns, gid) and
                arranged(rows, name) == tiled_drawn(rows, gid)):
            return name
    raise AssertionError("no arrangement for %x" % gid)


def expected(tiles, layers, width, origin=(0, 0), palette=None):
    """The --pairs and --twins lines, and the uses, as the manual page says."""
    pairs = {}
    order = []
    uses = [0] * 20
    first_use = [None] * 20
    for name, gids in layers:
        def placed(x, y):
            if x >= width or y * width + x >= len(gids):
                return None
            g = gids[y * width + x]
            t = (g & 0x0FFFFFFF) - 1
            if t < 0 or t >= 20 or not any(tiles[t]):
                return None
            return t, arrangement_of(g)
        for y in range(len(gids) // width):
            for x in range(width):
                g = gids[y * width + x]
                t = (g & 0x0FFFFFFF) - 1
                if 0 <= t < 20:
                    uses[t] += 1
                    if first_use[t] is None:
                        first_use[t] = (origin[0] + x, origin[1] + y, name)
                a = placed(x, y)
                if a is None:
                    continue
                for side, b in (("right", placed(x + 1, y) if x + 1 < width else None), ("below", placed(x, y + 1))):
                    if b is None:
                        continue
                    key = (a, b, side)
                    if key not in pairs:
                        pairs[key] = [0, (origin[0] + x, origin[1] + y, name)]
                        order.append(key)
                    pairs[key][0] += 1
    lines, exact = [], {}
    for key in order:
        (ta, na), (tb, nb), side = key
        count, (x, y, name) = pairs[key]
        a, b = arranged(tiles[ta], na), arranged(tiles[tb], nb)
        exact[key] = exact_score(a, b, side, palette)
        lines.append("%d\t%d\t%s\t%s\t%s\t%s\t%d\t%d\t%d\t%s" % (ta, tb, side, text(score(a, b, side, palette)), na, nb,
                                                                 count, x, y, name))
    twins, taken = [], set()
    used = [t for t in range(20) if uses[t] and any(tiles[t])]
    for i, a in enumerate(used):
        for b in used[i + 1:]:
            names = [n for n in ARRANGEMENTS if arranged(tiles[a], n) == tiles[b]]
            if names and b not in taken and a not in taken:
                taken.add(b)
                twins.append((a, b, names[0]))
    twin_lines = []
    for a, b, n in sorted(twins, key=lambda w: w[1]):
        flips = [f for f in FLIPS if arrangement_of(f) == n][0]
        letters = "".join(c for c, bit in (("h", H), ("v", V), ("d", D)) if flips & bit) or "-"
        x, y, name = first_use[b]
        twin_lines.append("%d\t%d\t%s\t%s\t%d\t%d\t%d\t%s" % (a, b, n, letters, uses[b], x, y, name))
    return lines, twin_lines, exact, uses


def editor_palette(cwd):
    write(os.path.join(cwd, "zero.set"), bytes(8000))
    subprocess.run([SET2TSX, "zero.set", "zero.tsx"], cwd=cwd, check=True)
    with Image.open(os.path.join(cwd, "zero.png")) as sheet:
        p = sheet.getpalette()
    return [tuple(v >> 2 for v in p[3 * i:3 * i + 3]) for i in range(256)]


# --- The level as Tiled writes it ---------------------------------------------------------

def encoded(gids, compression):
    raw = struct.pack("<%dI" % len(gids), *gids)
    if compression == "zlib":
        raw = zlib.compress(raw)
    elif compression == "gzip":
        raw = gzip.compress(raw)
    elif compression == "zstd":
        raw = subprocess.run(["zstd", "-q", "-c"], input=raw, capture_output=True, check=True).stdout
    return base64.b64encode(raw).decode()


def tmx_data(gids, width, encoding):
    if encoding == "csv":
        rows = [",".join(str(g) for g in gids[r:r + width]) for r in range(0, len(gids), width)]
        return '<data encoding="csv">\n' + ",\n".join(rows) + "\n</data>"
    if encoding == "xml":
        return "<data>\n" + "".join("   <tile/>\n" if g == 0 else '   <tile gid="%d"/>\n' % g for g in gids) + "  </data>"
    compression = encoding.split("-")[1]
    attr = "" if compression == "none" else ' compression="%s"' % compression
    return '<data encoding="base64"%s>\n   %s\n  </data>' % (attr, encoded(gids, compression))


def write_tmx(path, width, height, layers, encoding, infinite=None):
    """infinite: the map's cell that the level's corner lies on; the level is
    then cut into chunks of 16x16 where Tiled puts them."""
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down" '
           'width="%d" height="%d" tilewidth="20" tileheight="20" infinite="%d" nextlayerid="%d" nextobjectid="1">'
           % (width, height, infinite is not None, len(layers) + 1),
           ' <tileset firstgid="1" source="fix.tsx"/>',
           ' <tileset firstgid="%d" source="other.tsx"/>' % OTHER]
    for k, (name, gids) in enumerate(layers):
        out.append(' <layer id="%d" name="%s" width="%d" height="%d">' % (k + 1, name, width, height))
        if infinite is None:
            out.append("  " + tmx_data(gids, width, encoding))
        else:
            out.append("  " + tmx_data([], 16, encoding).split(">")[0] + ">")
            for cx, cy, chunk in chunks(gids, width, height, infinite):
                body = tmx_data(chunk, 16, encoding)
                out.append('   <chunk x="%d" y="%d" width="16" height="16">%s</chunk>' %
                           (cx, cy, body[body.index(">") + 1:body.rindex("<")]))
            out.append("  </data>")
        out.append(" </layer>")
    out.append("</map>")
    write(path, "\n".join(out) + "\n")


def chunks(gids, width, height, corner):
    x0, y0 = corner
    found = {}
    for y in range(height):
        for x in range(width):
            mx, my = x0 + x, y0 + y
            cx, cy = mx // 16 * 16, my // 16 * 16
            found.setdefault((cx, cy), [0] * 256)[(my - cy) * 16 + mx - cx] = gids[y * width + x]
    return [(cx, cy, found[(cx, cy)]) for cx, cy in sorted(found, key=lambda k: (k[1], k[0]))]


def write_tmj(path, width, height, layers, encoding, infinite=None):
    def data(gids, w):
        if encoding == "array":
            return {"data": gids}
        compression = encoding.split("-")[1]
        return {"data": encoded(gids, compression), "encoding": "base64",
                "compression": "" if compression == "none" else compression}
    out_layers = []
    for k, (name, gids) in enumerate(layers):
        layer = {"id": k + 1, "name": name, "type": "tilelayer", "opacity": 1, "visible": True, "x": 0, "y": 0,
                 "width": width, "height": height}
        if infinite is None:
            layer.update(data(gids, width))
        else:
            layer["chunks"] = [dict(data(chunk, 16), x=cx, y=cy, width=16, height=16)
                               for cx, cy, chunk in chunks(gids, width, height, infinite)]
            layer["startx"], layer["starty"] = infinite
            if encoding != "array":
                layer["encoding"] = "base64"
                layer["compression"] = layer["chunks"][0].pop("compression")
                for c in layer["chunks"]:
                    c.pop("encoding", None)
                    c.pop("compression", None)
        out_layers.append(layer)
    write(path, json.dumps({
        "compressionlevel": -1, "width": width, "height": height, "infinite": infinite is not None,
        "layers": out_layers, "nextlayerid": len(layers) + 1, "nextobjectid": 1, "orientation": "orthogonal",
        "renderorder": "right-down", "tiledversion": "1.8.2", "tileheight": 20, "tilewidth": 20, "type": "map",
        "version": "1.8", "tilesets": [{"firstgid": 1, "source": "fix.tsx"}, {"firstgid": OTHER, "source": "other.tsx"}]},
        indent=1))


def write_csv(path, width, gids):
    """As tiled --export-map csv writes a layer: the tile in its tileset with
    the flip bits, as a signed 32-bit number; -1 for none."""
    def number(g):
        if g == 0:
            return -1
        n = ((g & 0x0FFFFFFF) - 1) | (g & 0xF0000000)
        return n - (1 << 32) if n >= 1 << 31 else n
    rows = [",".join(str(number(g)) for g in gids[r:r + width]) for r in range(0, len(gids), width)]
    write(path, "\n".join(rows) + "\n")


def level_folder(prefix):
    folder = harness.work_folder(prefix)
    tiles = level_set()
    write(os.path.join(folder, "fix.set"), bytes(p for t in tiles for p in t))
    subprocess.run([SET2TSX, "fix.set"], cwd=folder, check=True)
    Image.new("RGB", (20, 20), (200, 10, 10)).save(os.path.join(folder, "other.png"))
    write(os.path.join(folder, "other.tsx"),
          '<?xml version="1.0" encoding="UTF-8"?>\n<tileset version="1.8" tiledversion="1.8.2" name="other" '
          'tilewidth="20" tileheight="20" tilecount="1" columns="1">\n'
          ' <image source="other.png" width="20" height="20"/>\n</tileset>\n')
    return folder, tiles


# --- The tests -------------------------------------------------------------------------

def test_every_form_of_the_level():
    """The same level in each form: --pairs and --twins as computed here."""
    folder, tiles = level_folder("tilecheck-map-")
    try:
        palette = editor_palette(folder)
        width, height, layers = level_layers()
        want_pairs, want_twins, _, _ = expected(tiles, layers, width, palette=palette)
        corner = (-21, -5)
        want_inf_pairs, want_inf_twins, _, _ = expected(tiles, layers, width, origin=corner, palette=palette)
        forms = []
        for encoding in ("csv", "xml", "base64-none", "base64-zlib", "base64-gzip", "base64-zstd"):
            forms.append(("level-%s.tmx" % encoding, write_tmx, encoding, None))
            forms.append(("infinite-%s.tmx" % encoding, write_tmx, encoding, corner))
        for encoding in ("array", "base64-none", "base64-zlib", "base64-gzip", "base64-zstd"):
            forms.append(("level-%s.tmj" % encoding, write_tmj, encoding, None))
            forms.append(("infinite-%s.tmj" % encoding, write_tmj, encoding, corner))
        for name, writer, encoding, infinite in forms:
            path = os.path.join(folder, name)
            writer(path, width, height, layers, encoding, infinite)
            result = run_map(name, "--pairs", "fix.set", cwd=folder)
            got = result.stdout.decode().splitlines()
            want = want_pairs if infinite is None else want_inf_pairs
            check(result.returncode == 0 and got == want,
                  "%s --pairs: exit %d %r; first difference: %r" %
                  (name, result.returncode, result.stderr, next(((g, w) for g, w in zip(got + [""] * len(want), want)
                                                                 if g != w), None)))
            result = run_map(name, "--twins", "fix.set", cwd=folder)
            got = result.stdout.decode().splitlines()
            check(result.returncode == 0 and got == (want_twins if infinite is None else want_inf_twins),
                  "%s --twins: %r, not %r (%r)" % (name, got, want_twins, result.stderr))

        # A layer's .csv, as tiled exports it: its own layer, one tileset.
        ground = [g if g != OTHER else 0 for g in layers[0][1]]
        write_csv(os.path.join(folder, "ground.csv"), width, ground)
        want, _, _, _ = expected(tiles, [("ground", ground)], width, palette=palette)
        result = run("--map", "ground.csv", "--pairs", "fix.set", cwd=folder)
        check(result.returncode == 0 and result.stdout.decode().splitlines() == want,
              "ground.csv --pairs: %d %r" % (result.returncode, result.stderr))
        # ... and Tiled's own export of the map's first layer reads the same.
        write_tmx(os.path.join(folder, "one.tmx"), width, height, [("ground", ground)], "csv")
        said = tiled.export("map", os.path.join(folder, "one.tmx"), os.path.join(folder, "exported.csv"), "csv")
        check(said.returncode == 0, "tiled --export-map csv: %r" % said.stderr)
        result = run("--map", "exported.csv", "--pairs", "fix.set", cwd=folder)
        got = [line.rsplit("\t", 1)[0] for line in result.stdout.decode().splitlines()]
        check(result.returncode == 0 and got == [line.rsplit("\t", 1)[0] for line in want],
              "Tiled's own .csv: %d %r" % (result.returncode, result.stderr))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def test_report():
    folder, tiles = level_folder("tilecheck-map-")
    try:
        width, height, layers = level_layers()
        _, _, _, uses = expected(tiles, layers, width, palette=editor_palette(folder))
        write_tmx(os.path.join(folder, "level.tmx"), width, height, layers, "csv")
        result = run_map("level.tmx", "fix.set", cwd=folder)
        out = result.stdout.decode()
        lines = out.splitlines()
        check(result.returncode == 0 and lines[0] == "level.tmx: 12x9 cells, 2 layers; %d cells of fix.set" %
              sum(uses), "the report's first line: %r" % lines[:1])
        used = ", ".join("%d (%d)" % (t, uses[t]) for t in range(20) if uses[t])
        check("tiles used (cells): " + used in lines, "the tiles used: %r" % lines[1:2])
        check("tiles never used: " + " ".join(str(t) for t in range(20) if not uses[t]) in lines,
              "the tiles never used: %r" % lines[2:3])
        sentence = ("tile 4 is tile 3 mirrored: with Tiled's horizontal flip on tile 3 in its %d cells, "
                    "tile 4's slot is free" % uses[4])
        check(sentence in lines, "the twins' sentence: %r" % [line for line in lines if line.startswith("tile 4")])
        check("tile 11" not in out, "a twin that the level does not use")
        scores = [Fraction(line.split()[5].rstrip("*")) for line in lines
                  if len(line.split()) > 6 and line.split()[4] in ("right", "below")]
        check(scores == sorted(scores, reverse=True) and scores and scores[0] >= 1,
              "the pairs that show come first: %r" % scores[:5])
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def test_fail_on():
    """Thresholds just below and just above the level's highest score, in
    more decimals than scores show; the gates of two --fail-on add up."""
    folder, tiles = level_folder("tilecheck-map-")
    try:
        width, height, layers = level_layers()
        _, _, exact, _ = expected(tiles, layers, width, palette=editor_palette(folder))
        write_tmx(os.path.join(folder, "level.tmx"), width, height, layers, "base64-zlib")
        top = max(exact.values())
        below = "%d.%06d" % divmod(int(top * 10 ** 6) - (1 if top * 10 ** 6 == int(top * 10 ** 6) else 0), 10 ** 6)
        above = "%d.%06d" % divmod(int(top * 10 ** 6) + 1, 10 ** 6)
        cases = [
            (["--fail-on", "seams=" + below], 1, "seams above %s: " % below.rstrip("0")),
            (["--fail-on", "seams=" + above], 0, None),
            (["--fail-on", "seams=" + above, "--fail-on", "twins"], 1, "twins in use: 3 and 4, 3 and 5"),
            (["--fail-on", "seams=" + below, "--fail-on", "twins"], 1, "seams above"),
            (["--fail-on", "twins", "--fail-on", "seams=" + below], 1, "seams above"),
            (["--fail-on", "seams=" + above + ",twins"], 1, "twins in use"),
        ]
        # A score that a short decimal writes exactly is not above itself.
        exactly = max(v for v in exact.values() if (v * 100).denominator == 1)
        cases.append((["--fail-on", "seams=%d.%02d" % divmod(int(exactly * 100), 100)], 0 if exactly == top else 1,
                      "seams above"))
        for args, code, reason in cases:
            result = run_map("level.tmx", *args, "fix.set", cwd=folder)
            err = result.stderr.decode().splitlines()
            ok = result.returncode == code and result.stdout.startswith(b"level.tmx: ")
            ok = ok and (err == [] if code == 0 else len(err) == 1 and err[0].startswith("tilecheck: level.tmx: ") and
                         reason in err[0])
            check(ok, "%s: exit %d %r" % (args, result.returncode, err))
            if "twins" in args and "seams=" + below in args:
                check(code == 1 and "; twins in use: 3 and 4, 3 and 5" in err[0], "%s: both gates: %r" % (args, err))
        # Both reasons on the one line when both gates fail.
        result = run_map("level.tmx", "--fail-on", "seams=0", "--fail-on", "twins", "fix.set", cwd=folder)
        err = result.stderr.decode().splitlines()
        check(result.returncode == 1 and len(err) == 1 and "seams above 0.00: " in err[0] and
              "; twins in use: 3 and 4, 3 and 5" in err[0], "seams=0 and twins: %r" % err)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def cells_next_to_marks(picture, cell):
    """The cells beside a seam marked in tilecheck's picture: those that
    touch a pixel of the seam colour on their edge."""
    w, h = picture.size
    px = picture.load()
    marked = set()
    for cy in range(h // cell):
        for cx in range(w // cell):
            for k in range(cell):
                for x, y in ((cx * cell + k, cy * cell), (cx * cell + k, cy * cell + cell - 1),
                             (cx * cell, cy * cell + k), (cx * cell + cell - 1, cy * cell + k)):
                    if px[x, y][:3] == SEAM:
                        marked.add((cx, cy))
    return marked


def compare_with_tiled(folder, name, scale, others):
    """tilecheck's picture against tmxrasterizer's: equal in every cell that
    Tiled draws of this set (not the cells `others` of another tileset) and
    that lies next to no marked seam."""
    result = run_map(name, "--png", "level.png", "--scale", str(scale), "fix.set", cwd=folder)
    if result.returncode != 0:
        return "tilecheck: %r" % result.stderr
    ours = Image.open(os.path.join(folder, "level.png")).convert("RGBA")
    theirs, said = tiled.rasterize(os.path.join(folder, name), scale=scale)
    if theirs is None:
        return "tmxrasterizer: " + said
    if ours.size != theirs.size:
        return "sizes %s and %s" % (ours.size, theirs.size)
    cell = 20 * scale
    marked = cells_next_to_marks(ours, cell)
    a, b = ours.load(), theirs.load()
    compared = 0
    for cy in range(ours.size[1] // cell):
        for cx in range(ours.size[0] // cell):
            if (cx, cy) in marked or (cx, cy) in others or b[cx * cell, cy * cell][3] == 0:
                continue
            compared += 1
            for y in range(cy * cell, cy * cell + cell):
                for x in range(cx * cell, cx * cell + cell):
                    if a[x, y][:3] != b[x, y][:3]:
                        return "cell (%d,%d) pixel (%d,%d): %s, Tiled %s" % (cx, cy, x, y, a[x, y], b[x, y])
    if not marked or compared < 80:
        return "too little compared: %d cells, %d marked" % (compared, len(marked))
    return ""


def picture_layers():
    """16x22: each placed tile in each flip alone, apart from the others,
    some covered by a second layer's tiles, then two rows side by side
    whose seams show."""
    rng = random.Random(3)
    width, height = 16, 22
    ground, detail = [0] * (width * height), [0] * (width * height)
    combos = [(t, f) for t in (0, 1, 2, 3, 4, 5, 7, 8, 9, 10) for f in FLIPS]
    for k, (t, f) in enumerate(combos):
        ground[(k // 8) * 2 * width + (k % 8) * 2] = (t + 1) | f
    for k in rng.sample(range(len(combos)), 12):
        detail[(k // 8) * 2 * width + (k % 8) * 2] = rng.choice((1, 8, 9)) | rng.choice(FLIPS)
    ground[1] = OTHER
    for i in range(20 * width, 22 * width):
        ground[i] = rng.choice((1, 2, 8, 9)) | rng.choice(FLIPS)
    return width, height, [("ground", ground), ("detail", detail)]


def test_picture_against_tiled():
    folder, tiles = level_folder("tilecheck-map-")
    try:
        width, height, layers = picture_layers()
        # One layer over the other: Tiled draws the upper one over the
        # lower, and so does the picture (the sheet is opaque).
        write_tmx(os.path.join(folder, "level.tmx"), width, height, layers, "csv")
        write_tmx(os.path.join(folder, "infinite.tmx"), width, height, layers[:1], "base64-gzip", infinite=(-21, -5))
        # The cells that show the other tileset's tile, in the pictures.
        others = {(i % width, i // width) for i, g in enumerate(layers[0][1]) if g == OTHER and not layers[1][1][i]}
        corner = (-21, -5)  # in the chunk from -32, -16
        others_inf = {(x + corner[0] + 32, y + corner[1] + 16) for x, y in
                      ((i % width, i // width) for i, g in enumerate(layers[0][1]) if g == OTHER)}
        check(others, "the level has a tile of the other tileset")
        for name, scale, skip in (("level.tmx", 1, others), ("level.tmx", 2, others), ("infinite.tmx", 1, others_inf)):
            fault = compare_with_tiled(folder, name, scale, skip)
            check(fault == "", "%s at scale %d: %s" % (name, scale, fault))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def test_replace_twins():
    """The copy: the twins' cells hold the tile they repeat, Tiled draws it
    pixel for pixel as the original, and the report says what is free."""
    folder, tiles = level_folder("tilecheck-map-")
    try:
        width, height, layers = level_layers()
        _, _, _, uses = expected(tiles, layers, width, palette=editor_palette(folder))
        write_tmx(os.path.join(folder, "level.tmx"), width, height, layers, "base64-zstd")
        write_tmj(os.path.join(folder, "level.tmj"), width, height, layers, "array")
        write_tmx(os.path.join(folder, "infinite.tmx"), width, height, layers, "base64-gzip", infinite=(-21, -5))
        for name, copy in (("level.tmx", "copy.tmx"), ("level.tmj", "copy.tmj"), ("infinite.tmx", "copy-inf.tmx")):
            result = run_map(name, "--replace-twins", copy, "fix.set", cwd=folder)
            free = [t for t in range(20) if not uses[t] or t in (4, 5)]
            check(result.returncode == 0 and result.stdout.decode().endswith(
                "%s: written with the twins replaced (4 5); slots free now: %s\n" % (copy, " ".join(map(str, free)))),
                "%s: %d %r %r" % (copy, result.returncode, result.stdout[-200:], result.stderr))
            before, _ = tiled.rasterize(os.path.join(folder, name))
            after, said = tiled.rasterize(os.path.join(folder, copy))
            check(before is not None and after is not None and list(before.getdata()) == list(after.getdata()),
                  "%s: Tiled draws the copy otherwise (%s)" % (copy, said))
            again = run_map(copy, "--twins", "fix.set", cwd=folder)
            check(again.returncode == 0 and again.stdout == b"", "%s still has twins: %r" % (copy, again.stdout))
            used = run_map(copy, "fix.set", cwd=folder).stdout.decode()
            check(" 4 (" not in used and " 5 (" not in used, "%s: tiles 4 and 5 still used" % copy)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def test_wrong_command_lines_and_maps():
    folder, tiles = level_folder("tilecheck-map-")
    try:
        width, height, layers = level_layers()
        write_tmx(os.path.join(folder, "level.tmx"), width, height, layers, "csv")
        write(os.path.join(folder, "past.csv"), "0,1\n25,-1\n")
        # Two chunks far apart: a picture of the whole area would be huge.
        far = [0] * (64000 * 2)
        far[0], far[-1] = 1, 2
        write_tmx(os.path.join(folder, "far.tmx"), 64000, 2, [("ground", far)], "base64-zlib", infinite=(-32000, 0))
        cases = [
            (["--tileset", "fix", "fix.set"], 2, "tilecheck: --tileset goes with --map"),
            (["--replace-twins", "c.tmx", "fix.set"], 2, "tilecheck: --replace-twins goes with --map"),
            (["--map", "level.tmx", "--replace-twins", "c.tmj", "fix.set"], 2, "tilecheck: --replace-twins writes"),
            (["--map", "past.csv", "--replace-twins", "c.csv", "fix.set"], 2, "tilecheck: --replace-twins writes"),
            (["--map", "level.tmx", "--tileset", "fix", "--replace-twins", "level.tmx", "fix.set"], 1,
             "tilecheck: level.tmx: not written"),
            (["--map", "missing.tmx", "fix.set"], 1, "tilecheck: missing.tmx: "),
            (["--map", "far.tmx", "--tileset", "fix", "--png", "c.png", "fix.set"], 1, "tilecheck: c.png: a picture of "),
            (["--map", "past.csv", "fix.set"], 1, "tilecheck: past.csv: tile 25 at (0,1), past the 20 of the set"),
            (["--map", "level.tmx", "--tileset", "nothere", "fix.set"], 1, "tilecheck: level.tmx: "),
        ]
        before = open(os.path.join(folder, "level.tmx"), "rb").read()
        for args, code, starts in cases:
            result = run(*args, cwd=folder)
            err = result.stderr.decode().splitlines()
            check(result.returncode == code and result.stdout == b"" and len(err) == 1 and err[0].startswith(starts),
                  "%s: exit %d %r" % (args, result.returncode, err))
            check(not any(os.path.exists(os.path.join(folder, n)) for n in ("c.tmx", "c.tmj", "c.csv", "c.png")),
                  "%s: a copy was written" % args)
        check(open(os.path.join(folder, "level.tmx"), "rb").read() == before, "the map was written over")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


harness.run_tests([test_every_form_of_the_level, test_report, test_fail_on, test_picture_against_tiled,
                   test_replace_twins, test_wrong_command_lines_and_maps])
