#!/usr/bin/python3
"""set2tsx as a program: its sheet is set2png's, byte for byte; its tileset
is the one Tiled itself writes for that sheet (tiled --export-tileset turns
the .tsx into our .tsj and back); a map that uses it renders in
tmxrasterizer pixel for pixel as the set's colours; names, folders, the
palette, and failures that leave nothing behind.

Called by CTest with: tiledit pcx2btm build-dir set2tsx set2png.
Exits 77 with a message when Tiled or Pillow is missing.
"""
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
from xml.sax.saxutils import quoteattr

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
import tiled  # noqa: E402
from harness import check  # noqa: E402

harness.need_pillow()
tiled.need_tiled()

SET2TSX = os.path.abspath(sys.argv[4])
SET2PNG = os.path.abspath(sys.argv[5])
SET = bytes(random.Random(7).randrange(256) for _ in range(8000))


def run(*args, cwd):
    return subprocess.run([SET2TSX] + list(args), cwd=cwd, capture_output=True, timeout=60)


def read(path, mode="rb"):
    with open(path, mode) as f:
        return f.read()


def write(path, data):
    with open(path, "wb" if isinstance(data, bytes) else "w") as f:
        f.write(data)


def to8(v):
    return (v * 255 + 31) // 63


def palette_of_sheet(path):
    from PIL import Image
    with Image.open(path) as sheet:
        p = sheet.getpalette()
    return [tuple(p[3 * i:3 * i + 3]) for i in range(256)]


def map_using(folder, name, tileset, gids, width):
    """A finite orthogonal map of one CSV layer, as Tiled writes one."""
    height = len(gids) // width
    rows = ",\n".join(",".join(str(g) for g in gids[r * width:(r + 1) * width]) for r in range(height))
    path = os.path.join(folder, name)
    if name.endswith(".tmj"):
        write(path, json.dumps({
            "compressionlevel": -1, "width": width, "height": height, "infinite": False,
            "layers": [{"data": gids, "width": width, "height": height, "id": 1, "name": "ground", "opacity": 1,
                        "type": "tilelayer", "visible": True, "x": 0, "y": 0}],
            "nextlayerid": 2, "nextobjectid": 1, "orientation": "orthogonal", "renderorder": "right-down",
            "tiledversion": "1.8.2", "tileheight": 20, "tilewidth": 20, "type": "map", "version": "1.8",
            "tilesets": [{"firstgid": 1, "source": tileset}]}))
    else:
        write(path, '<?xml version="1.0" encoding="UTF-8"?>\n'
              '<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down" '
              'width="%d" height="%d" tilewidth="20" tileheight="20" infinite="0" nextlayerid="2" '
              'nextobjectid="1">\n <tileset firstgid="1" source=%s/>\n'
              ' <layer id="1" name="ground" width="%d" height="%d">\n  <data encoding="csv">\n%s\n</data>\n'
              ' </layer>\n</map>\n' % (width, height, quoteattr(tileset), width, height, rows))
    return path


def rendered_as_set(map_path, set_bytes, colours, transparent):
    """The 20 tiles in a 5x4 map, tile t at cell t: each pixel the colour of
    the set's byte, or nothing where colour 0 is transparent."""
    image, said = tiled.rasterize(map_path)
    if image is None:
        return "tmxrasterizer drew nothing: " + said
    if image.size != (100, 80):
        return "size %s" % (image.size,)
    pixels = image.load()
    for t in range(20):
        for r in range(20):
            for c in range(20):
                index = set_bytes[t * 400 + r * 20 + c]
                got = pixels[(t % 5) * 20 + c, (t // 5) * 20 + r]
                want = (0, 0, 0, 0) if transparent and index == 0 else colours[index] + (255,)
                if (got if want[3] else got[3:]) != (want if want[3] else want[3:]):
                    return "tile %d pixel (%d,%d): %s, not %s" % (t, c, r, got, want)
    return ""


def test_sheet_and_tileset():
    """A table of command lines: the sheet is set2png's (with the same
    --transparent), and Tiled converting our tileset to the other kind
    gives exactly what set2tsx writes for that kind."""
    cases = [
        ([], "demo.tsx", "demo.png", []),
        (["--transparent"], "demo.tsx", "demo.png", ["--transparent"]),
        (["--format", "json"], "demo.tsj", "demo.png", []),
        (["demo.set", "level.tsj"], "level.tsj", "level.png", []),
        (["--format=xml", "demo.set", "level.tsj"], "level.tsj", "level.png", []),
        (["demo.set", "sub/Level.TSJ"], "sub/Level.TSJ", "sub/Level.png", []),
    ]
    for args, tileset, sheet, png_args in cases:
        folder = harness.work_folder("set2tsx-")
        try:
            os.mkdir(os.path.join(folder, "sub"))
            write(os.path.join(folder, "demo.set"), SET)
            names = args if "demo.set" in args else args + ["demo.set"]
            result = run(*names, cwd=folder)
            check(result.returncode == 0 and result.stdout == b"" and result.stderr == b"",
                  "%s: exit %d, %r" % (args, result.returncode, result.stderr))
            subprocess.run([SET2PNG] + png_args + ["demo.set", "png2.png"], cwd=folder, check=True)
            check(read(os.path.join(folder, sheet)) == read(os.path.join(folder, "png2.png")),
                  "%s: the sheet %s is not set2png's" % (args, sheet))
            text = read(os.path.join(folder, tileset), "r")
            is_json = text.startswith("{")
            check(is_json == (tileset.lower().endswith(".tsj") and "--format=xml" not in args),
                  "%s: the kind of %s" % (args, tileset))
            other = os.path.join(folder, "sub", "other" + (".tsx" if is_json else ".tsj"))
            if not sheet.startswith("sub/"):
                shutil.copy(os.path.join(folder, sheet), os.path.join(folder, "sub", os.path.basename(sheet)))
            copy = os.path.join(folder, "sub", "copy" + (".tsj" if is_json else ".tsx"))
            write(copy, text)
            said = tiled.export("tileset", copy, other)
            check(said.returncode == 0, "%s: tiled --export-tileset: %r" % (args, said.stderr))
            back = os.path.join(folder, "sub", "back" + (".tsj" if is_json else ".tsx"))
            tiled.export("tileset", other, back)
            check(os.path.exists(back) and read(back, "r") == text,
                  "%s: Tiled writes this tileset otherwise:\n%s" % (args, read(back, "r") if os.path.exists(back)
                                                                     else "nothing"))
            stem = "demo"
            check(('"name":"%s"' % stem if is_json else 'name="%s"' % stem) in text,
                  "%s: the tileset's name is not the set's stem" % args)
            image = os.path.basename(sheet)
            check(('"image":"%s"' % image if is_json else 'source="%s"' % image) in text,
                  "%s: the image is not %s" % (args, image))
        finally:
            shutil.rmtree(folder, ignore_errors=True)


def test_rendered_by_tiled():
    """Maps in both kinds, with tilesets in both kinds, with and without
    --transparent and --palette: tmxrasterizer draws the set's pixels."""
    gpl = "GIMP Palette\nName: test\n#\n" + "".join(
        "%d %d %d\tc%d\n" % (to8((i * 5) % 64), to8((i * 11 + 3) % 64), to8((i * 17 + 9) % 64), i) for i in range(256))
    for args, map_name, tileset in [([], "level.tmx", "demo.tsx"), (["--transparent"], "level.tmx", "demo.tsx"),
                                    (["--format", "json"], "level.tmj", "demo.tsj"),
                                    (["--format", "json"], "level.tmx", "demo.tsj"),
                                    (["--palette", "test.gpl"], "level.tmj", "demo.tsx")]:
        folder = harness.work_folder("set2tsx-")
        try:
            write(os.path.join(folder, "demo.set"), SET)
            write(os.path.join(folder, "test.gpl"), gpl)
            result = run(*(args + ["demo.set"]), cwd=folder)
            check(result.returncode == 0, "%s: exit %d %r" % (args, result.returncode, result.stderr))
            colours = palette_of_sheet(os.path.join(folder, "demo.png"))
            if "--palette" in args:
                want = [(to8((i * 5) % 64), to8((i * 11 + 3) % 64), to8((i * 17 + 9) % 64)) for i in range(256)]
                check(colours == want, "--palette: the sheet's colours are not the file's")
            else:
                want = [harness.dac_to_rgb(e) for e in editor_palette(folder)]
                check(colours == want, "%s: the sheet's colours are not the editor's" % args)
            path = map_using(folder, map_name, tileset, list(range(1, 21)), 5)
            fault = rendered_as_set(path, SET, colours, "--transparent" in args)
            check(fault == "", "%s %s with %s: %s" % (args, map_name, tileset, fault))
        finally:
            shutil.rmtree(folder, ignore_errors=True)


def editor_palette(folder):
    """The editor's 6-bit colours, from set2png's sheet of an empty set."""
    write(os.path.join(folder, "zero.set"), bytes(8000))
    subprocess.run([SET2PNG, "zero.set", "zero.png"], cwd=folder, check=True)
    return [tuple(v >> 2 for v in c) for c in palette_of_sheet(os.path.join(folder, "zero.png"))]


def test_names_and_folders():
    """A set whose name needs escaping, in another folder than the output:
    the tileset names the set's stem and the sheet as seen from itself, and
    Tiled finds the sheet."""
    folder = harness.work_folder("set2tsx-")
    try:
        os.mkdir(os.path.join(folder, "sets"))
        os.mkdir(os.path.join(folder, "maps"))
        stem = 'a&b "c" <d>'
        write(os.path.join(folder, "sets", stem + ".set"), SET)
        for tileset, map_name in [("maps/x & y.tsx", "level.tmx"), ("maps/x & y.tsj", "level.tmj")]:
            result = run("sets/" + stem + ".set", tileset, cwd=folder)
            check(result.returncode == 0, "%s: exit %d %r" % (tileset, result.returncode, result.stderr))
            check(os.path.exists(os.path.join(folder, "maps", "x & y.png")), "%s: no sheet beside it" % tileset)
            check(not os.path.exists(os.path.join(folder, "sets", stem + ".tsx")), "a tileset beside the set")
            said = tiled.export("tileset", os.path.join(folder, tileset), os.path.join(folder, "maps", "check.tsj"))
            got = json.loads(read(os.path.join(folder, "maps", "check.tsj"), "r")) if said.returncode == 0 else {}
            check(got.get("name") == stem and got.get("image") == "x & y.png",
                  "%s: Tiled reads name %r, image %r" % (tileset, got.get("name"), got.get("image")))
            colours = palette_of_sheet(os.path.join(folder, "maps", "x & y.png"))
            path = map_using(os.path.join(folder, "maps"), map_name, os.path.basename(tileset), list(range(1, 21)), 5)
            fault = rendered_as_set(path, SET, colours, False)
            check(fault == "", "%s: %s" % (tileset, fault))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def test_failures():
    """Each failure: its exit code, one line on standard error, and no file
    written; an old tileset of that name stays as it was."""
    cases = [
        (["missing.set"], 1, "set2tsx: missing.set: "),
        (["short.set"], 1, "set2tsx: short.set: 7999 bytes"),
        (["demo.set", "nofolder/level.tsx"], 1, "set2tsx: nofolder/level.png: "),
        (["--palette", "missing.gpl", "demo.set"], 1, "set2tsx: missing.gpl: "),
        (["--palette", "demo.set", "demo.set"], 1, "set2tsx: demo.set: "),
        (["--format", "yaml", "demo.set"], 2, "set2tsx: --format takes xml or json"),
        (["demo.set", "a.tsx", "b.tsx"], 2, "set2tsx: "),
        (["--colour", "demo.set"], 2, "set2tsx: "),
        ([], 2, "set2tsx: "),
        (["demo.set", "-"], 2, "set2tsx: the tileset and its sheet are files"),
        (["-"], 2, "set2tsx: the tileset and its sheet are files"),
        (["demo.set", "old\x01.tsx"], 1, "set2tsx: old"),
    ]
    for args, code, starts in cases:
        folder = harness.work_folder("set2tsx-")
        try:
            write(os.path.join(folder, "demo.set"), SET)
            write(os.path.join(folder, "short.set"), SET[:7999])
            write(os.path.join(folder, "demo.tsx"), "old")
            before = sorted(os.listdir(folder))
            result = run(*args, cwd=folder)
            lines = result.stderr.decode(errors="replace").splitlines()
            check(result.returncode == code and result.stdout == b"" and len(lines) >= 1 and
                  lines[0].startswith(starts) and (code == 2 or len(lines) == 1),
                  "%s: exit %d, %r" % (args, result.returncode, result.stderr))
            check(sorted(os.listdir(folder)) == before and read(os.path.join(folder, "demo.tsx")) == b"old",
                  "%s: files were written: %s" % (args, sorted(set(os.listdir(folder)) - set(before))))
        finally:
            shutil.rmtree(folder, ignore_errors=True)


harness.run_tests([test_sheet_and_tileset, test_rendered_by_tiled, test_names_and_folders, test_failures])
