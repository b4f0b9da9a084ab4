#!/usr/bin/python3
"""tilecheck as a program: its report, --pairs and --twins against a direct
computation of the seam score and the eight arrangements as the manual page
states them; the picture read back with Pillow; --fail-on, --palette, bad
files and bad command lines.

Called by CTest with: tiledit pcx2btm build-dir tilecheck set2png samples-dir.
Exits 77 with a message when Pillow is missing.
"""
import contextlib
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check  # noqa: E402
from seams import ARRANGEMENTS, arranged, distance, grey, made, score, to8  # noqa: E402

harness.need_pillow()
from PIL import Image  # noqa: E402

TILECHECK = os.path.abspath(sys.argv[4])
SET2PNG = os.path.abspath(sys.argv[5])
SAMPLES = os.path.abspath(sys.argv[6])
MARKERS = [(128, 128, 128), (255, 0, 255), (255, 255, 0)]  # background, seam, twin
BACKGROUND, SEAM, TWIN = MARKERS


@contextlib.contextmanager
def folder():
    path = tempfile.mkdtemp(prefix="tilecheck-")
    try:
        yield path
    finally:
        shutil.rmtree(path, ignore_errors=True)


def run(*args, cwd):
    return subprocess.run([TILECHECK] + list(args), cwd=cwd, capture_output=True, timeout=60)


def one_line(result, code, starts):
    """A failure: the exit code, nothing on standard output, one line on standard error."""
    lines = result.stderr.decode().splitlines()
    return (result.returncode == code and result.stdout == b"" and len(lines) == 1 and
            lines[0].startswith(starts))


# --- Tiles, made here ---------------------------------------------------------------

def fixture_set():
    """The tiles, and what each is for."""
    rng = random.Random(23)
    tiles = [[0] * 400 for _ in range(20)]
    tiles[0] = made(lambda c, r: grey(9 if (c // 5 + r // 5) % 2 else 2))  # tiles with itself
    tiles[1] = made(lambda c, r: grey(c // 2))                               # hard seam to the right
    tiles[2] = made(lambda c, r: rng.randint(grey(0), grey(9)))              # busy noise
    tiles[3] = made(lambda c, r: grey(0))                                    # fits 4 on the right only
    tiles[4] = made(lambda c, r: grey(0) if c == 0 else grey(9))
    base = made(lambda c, r: rng.randint(1, 127))
    for k, name in enumerate(ARRANGEMENTS[1:]):
        tiles[6 + k] = arranged(base, name)                                  # 6..12: twins of 5
    tiles[5] = base
    tiles[13] = list(base)
    tiles[13][123] = tiles[13][123] % 127 + 1                                # a near twin
    tiles[14] = made(lambda c, r: 1 + c // 4)                                # a faint seam: 1.00
    tiles[15] = made(lambda c, r: 74 + r // 2)                               # hard seam below
    return tiles                                                             # 16..19 empty


def set_bytes(tiles):
    return bytes(p for t in tiles for p in t)


def editor_palette(cwd):
    """The editor's 6-bit colours, as set2png writes them."""
    path = os.path.join(cwd, "palette.set")
    with open(path, "wb") as f:
        f.write(bytes(8000))
    subprocess.run([SET2PNG, path, os.path.join(cwd, "palette.png")], check=True)
    p = Image.open(os.path.join(cwd, "palette.png")).getpalette()[:768]
    return [tuple(v >> 2 for v in p[3 * i:3 * i + 3]) for i in range(256)]


def in_use(tiles):
    return [t for t in range(20) if any(tiles[t])]


def expected_pairs(tiles, palette):
    return {(a, b, side): score(tiles[a], tiles[b], side, palette)
            for a in in_use(tiles) for b in in_use(tiles) for side in ("right", "below")}


def expected_twins(tiles):
    found = []
    used = in_use(tiles)
    for i, a in enumerate(used):
        for b in used[i + 1:]:
            names = [n for n in ARRANGEMENTS if arranged(tiles[a], n) == tiles[b]]
            if names:
                found.append((a, b, names[0]))
    return found


def parse_pairs(out):
    pairs = {}
    for row in out.decode().splitlines():
        a, b, side, value = row.split("\t")
        whole, part = value.split(".")
        pairs[(int(a), int(b), side)] = int(whole) * 100 + int(part)
    return pairs


def hundredths(token):
    whole, part = token.rstrip("*").split(".")
    return int(whole) * 100 + int(part)


# --- The tests -------------------------------------------------------------------------

def test_pairs_and_twins():
    with folder() as cwd:
        tiles = fixture_set()
        with open(os.path.join(cwd, "fix.set"), "wb") as f:
            f.write(set_bytes(tiles))
        palette = editor_palette(cwd)
        want = expected_pairs(tiles, palette)
        result = run("--pairs", "fix.set", cwd=cwd)
        check(result.returncode == 0 and result.stderr == b"", "--pairs: %r" % result.stderr)
        got = parse_pairs(result.stdout)
        check(len(result.stdout.decode().splitlines()) == len(want) == 16 * 16 * 2,
              "--pairs: one line a pair of the 16 tiles in use")
        wrong = [(k, got.get(k), v) for k, v in want.items() if got.get(k) != v]
        check(not wrong, "--pairs against the direct computation: %r" % wrong[:5])
        # The fixtures say what they are for.
        check(want[(0, 0, "right")] == want[(0, 0, "below")] == 0, "checks tile with themselves")
        check(want[(1, 1, "right")] == 600 and want[(1, 1, "below")] == 0, "the ramp's hard seam")
        check(want[(2, 2, "right")] < 100 and want[(2, 2, "below")] < 100, "noise that wraps is not a seam")
        check(want[(3, 4, "right")] == 0 and want[(3, 4, "below")] >= 100, "a pair that fits one way")
        check(want[(14, 14, "right")] == 100, "the faint seam is at the level that shows")

        result = run("--twins", "fix.set", cwd=cwd)
        lines = result.stdout.decode().splitlines()
        twins = expected_twins(tiles)
        check(result.returncode == 0 and lines == ["%d\t%d\t%s" % t for t in twins],
              "--twins: %r, not %r" % (lines, twins))
        check({name for a, b, name in twins if a == 5} == set(ARRANGEMENTS[1:]),
              "every arrangement reached from tile 5")
        check(not any(13 in (a, b) for a, b, _ in twins), "the near twin is no twin")
        check(not any(a >= 16 or b >= 16 for a, b, _ in twins), "empty tiles are no twins")


def test_report():
    with folder() as cwd:
        tiles = fixture_set()
        with open(os.path.join(cwd, "fix.set"), "wb") as f:
            f.write(set_bytes(tiles))
        want = expected_pairs(tiles, editor_palette(cwd))
        result = run("fix.set", cwd=cwd)
        check(result.returncode == 0 and result.stderr == b"", "report: %r" % result.stderr)
        lines = result.stdout.decode().splitlines()
        check(lines[0] == "fix.set: 16 tiles in use; empty: 16 17 18 19", "first line: %r" % lines[0])
        rows = {}
        for row in lines:
            fields = row.split()
            if len(fields) == 11 and fields[0].isdigit():
                rows[int(fields[0])] = fields
        check(sorted(rows) == in_use(tiles), "a row for each tile in use: %r" % sorted(rows))
        for a, fields in rows.items():
            check([hundredths(fields[1]), hundredths(fields[2])] == [want[(a, a, "right")], want[(a, a, "below")]],
                  "tile %d's wrap scores: %r" % (a, fields[1:3]))
            for column, side in ((3, "right"), (7, "below")):
                others = [b for b in in_use(tiles) if b != a]
                best = min(others, key=lambda b: (want[(a, b, side)], b))
                worst = min(others, key=lambda b: (-want[(a, b, side)], b))
                shown = [int(fields[column]), hundredths(fields[column + 1]),
                         int(fields[column + 2]), hundredths(fields[column + 3])]
                check(shown == [best, want[(a, best, side)], worst, want[(a, worst, side)]],
                      "tile %d's best and worst %s: %r" % (a, side, shown))
            for token in fields[1:]:
                if "." in token:
                    check(token.endswith("*") == (hundredths(token) >= 100), "the mark of %s" % token)
        wraps = ", ".join("%d %s" % (a, side) for a in in_use(tiles) for side in ("right", "below")
                          if want[(a, a, side)] >= 100)
        check("wrap seams that show: %s" % wraps in lines, "the wrap seams that show: %s" % wraps)
        showing = sum(1 for v in want.values() if v >= 100)
        check("seams that show, of all pairs right and below: %d of %d" % (showing, len(want)) in lines,
              "the count of seams that show")
        twins = ["%4d %4d  %s" % t for t in expected_twins(tiles)]
        at = lines.index("twins (the second is the first after the editor's commands):")
        check(lines[at + 1:] == twins, "the twins listed: %r" % lines[at + 1:])

        with open(os.path.join(cwd, "empty.set"), "wb") as f:
            f.write(bytes(8000))
        result = run("empty.set", cwd=cwd)
        check(result.returncode == 0 and result.stdout.decode().splitlines() ==
              ["empty.set: 0 tiles in use; empty: " + " ".join(map(str, range(20))), "nothing to check"],
              "an empty set: %r" % result.stdout)
        result = run("--pairs", "empty.set", cwd=cwd)
        check(result.returncode == 0 and result.stdout == b"", "no pairs in an empty set")

        # One tile: no partners, and its wrap seams the only pairs.
        lone = [[0] * 400 for _ in range(20)]
        lone[7] = tiles[1]
        with open(os.path.join(cwd, "lone.set"), "wb") as f:
            f.write(set_bytes(lone))
        lines = run("lone.set", cwd=cwd).stdout.decode().splitlines()
        check(lines[0].startswith("lone.set: 1 tile in use; empty: 0 1 2 3 4 5 6 8 9 ") and
              lines[4].split() == ["7", "6.00*", "0.00", "-", "-", "-", "-"] and
              "wrap seams that show: 7 right" in lines and
              "seams that show, of all pairs right and below: 1 of 2" in lines, "a set of one tile: %r" % lines)


def test_sample_tiles_with_itself():
    """Every tile of the sample was drawn to tile: none of its wrap seams shows."""
    with folder() as cwd:
        result = run(os.path.join(SAMPLES, "demo.set"), "--fail-on", "seams=0.99", cwd=cwd)
        check(result.returncode == 0 and b"wrap seams that show: none" in result.stdout,
              "demo.set: %d %r" % (result.returncode, result.stderr))


def test_fail_on():
    with folder() as cwd:
        tiles = fixture_set()
        with open(os.path.join(cwd, "fix.set"), "wb") as f:
            f.write(set_bytes(tiles))
        with open(os.path.join(cwd, "calm.set"), "wb") as f:
            f.write(set_bytes([tiles[0], tiles[2]] + [[0] * 400] * 18))
        # fix.set's wrap seams: 1 right 6.00, 15 below 5.33, 14 right 1.00; twins.
        cases = [
            ("fix.set", "seams=6", 0, None),
            ("fix.set", "seams=6.000", 0, None),
            ("fix.set", "seams=5.9999", 1, "wrap seams above 5.9999: 1 right 6.00\n"),
            ("fix.set", "seams=5.99", 1, "wrap seams above 5.99: 1 right 6.00\n"),
            ("fix.set", "seams=1", 1, "wrap seams above 1.00: 1 right 6.00, 15 below 5.33\n"),
            ("fix.set", "seams=0.99", 1, "wrap seams above 0.99: 1 right 6.00, 14 right 1.00, 15 below 5.33\n"),
            ("fix.set", "twins", 1, "twins: 5 and 6, "),
            ("fix.set", "seams=100,twins", 1, "twins: 5 and 6, "),
            ("fix.set", "seams=6,twins", 1, "twins: 5 and 6, "),
            ("calm.set", "seams=0.5,twins", 0, None),
            ("calm.set", "twins", 0, None),
        ]
        for name, spec, code, reason in cases:
            result = run("--fail-on", spec, name, cwd=cwd)
            err = result.stderr.decode().splitlines(keepends=True)
            ok = result.returncode == code and result.stdout.startswith(name.encode() + b": ")
            if code:
                ok = ok and len(err) == 1 and err[0].startswith("tilecheck: %s: %s" % (name, reason))
            else:
                ok = ok and err == []
            check(ok, "--fail-on %s %s: exit %d, %r" % (spec, name, result.returncode, err))
        result = run("--fail-on=seams=5.99,twins", "--twins", "fix.set", cwd=cwd)
        check(result.returncode == 1 and result.stdout.startswith(b"5\t6\t"), "--fail-on with --twins")
        err = result.stderr.decode()
        check(err.startswith("tilecheck: fix.set: wrap seams above 5.99: 1 right 6.00; twins: 5 and 6, ") and
              err.count("\n") == 1, "both reasons on one line: %r" % err)
        # Given twice, the gates add up, in either order; of two thresholds
        # the lower holds.
        for args in (["--fail-on", "seams=5.99", "--fail-on", "twins"], ["--fail-on", "twins", "--fail-on=seams=5.99"],
                     ["--fail-on", "seams=100", "--fail-on", "seams=5.99,twins"]):
            result = run(*args, "fix.set", cwd=cwd)
            err = result.stderr.decode()
            check(result.returncode == 1 and
                  err.startswith("tilecheck: fix.set: wrap seams above 5.99: 1 right 6.00; twins: 5 and 6, ") and
                  err.count("\n") == 1, "%s: exit %d %r" % (args, result.returncode, err))


def write_gpl(path, palette):
    with open(path, "w") as f:
        f.write("GIMP Palette\nName: test\n#\n")
        for r, g, b in palette:
            f.write("%d %d %d\tentry\n" % (4 * r, 4 * g, 4 * b))  # top six bits: the 6-bit value


def test_palette():
    with folder() as cwd:
        tiles = fixture_set()
        with open(os.path.join(cwd, "fix.set"), "wb") as f:
            f.write(set_bytes(tiles))
        palette = editor_palette(cwd)
        # The ramp's shades all one colour: its seam goes.
        changed = list(palette)
        for k in range(10):
            changed[grey(k)] = palette[grey(0)]
        write_gpl(os.path.join(cwd, "flat.gpl"), changed)
        result = run("--pairs", "--palette", "flat.gpl", "fix.set", cwd=cwd)
        got = parse_pairs(result.stdout)
        want = expected_pairs(tiles, changed)
        check(result.returncode == 0 and got == want, "--palette: the scores through its colours")
        before = expected_pairs(tiles, palette)
        check(got[(1, 1, "right")] == 0 < before[(1, 1, "right")], "--palette changes the scores")

        result = run("--palette=editor", "--pairs", "fix.set", cwd=cwd)
        check(result.returncode == 0 and parse_pairs(result.stdout) == before, "--palette editor: the editor's")

        with open(os.path.join(cwd, "bad.gpl"), "w") as f:
            f.write("GIMP Palette\n1 2\n")
        for name in ("bad.gpl", "missing.gpl"):
            result = run("--palette", name, "fix.set", cwd=cwd)
            check(one_line(result, 1, "tilecheck: %s: " % name), "--palette %s: %r" % (name, result.stderr))


def test_bad_set_files():
    with folder() as cwd:
        for size in (0, 7999, 8001, 16000):
            with open(os.path.join(cwd, "s.set"), "wb") as f:
                f.write(bytes([1]) * size)
            result = run("s.set", cwd=cwd)
            check(one_line(result, 1, "tilecheck: s.set: %d bytes, not the 8000" % size),
                  "a set of %d bytes: %d %r" % (size, result.returncode, result.stderr))
        result = run("--png", "p.png", "none.set", cwd=cwd)
        check(one_line(result, 1, "tilecheck: none.set: ") and not os.path.exists(os.path.join(cwd, "p.png")),
              "a missing set: %r" % result.stderr)
        os.mkdir(os.path.join(cwd, "folder.set"))
        result = run("folder.set", cwd=cwd)
        check(one_line(result, 1, "tilecheck: folder.set: "), "a folder: %r" % result.stderr)


def test_command_line():
    with folder() as cwd:
        with open(os.path.join(cwd, "a.set"), "wb") as f:
            f.write(bytes(8000))
        result = run("--version", cwd=cwd)
        check(result.returncode == 0 and result.stdout == ("tilecheck %s\n" % harness.project_version(harness.arguments()[2])).encode(), "--version: %r" % result.stdout)
        result = run("--help", cwd=cwd)
        check(result.returncode == 0 and result.stdout.startswith(b"Usage: tilecheck "), "--help")
        for args in (["--pairs", "--twins", "a.set"], [], ["a.set", "b.set"], ["--scale", "2", "a.set"],
                     ["--png", "p.png", "--scale", "5", "a.set"], ["--png", "p.png", "--scale", "x", "a.set"],
                     ["--png=", "a.set"], ["--fail-on", "seams=x", "a.set"], ["--fail-on", "all", "a.set"],
                     ["--frobnicate", "a.set"], ["--pairs=1", "a.set"], ["a.set", "--png"]):
            result = run(*args, cwd=cwd)
            check(one_line(result, 2, "tilecheck: "), "%r: exit %d, %r" % (args, result.returncode, result.stderr))
        check(not os.path.exists(os.path.join(cwd, "p.png")), "no picture after a wrong command line")


def test_picture():
    with folder() as cwd:
        tiles = fixture_set()
        with open(os.path.join(cwd, "fix.set"), "wb") as f:
            f.write(set_bytes(tiles))
        palette = editor_palette(cwd)
        want = expected_pairs(tiles, palette)
        twinned = {t for a, b, _ in expected_twins(tiles) for t in (a, b)}
        for scale in (None, 1, 3):
            args = ["--png", "look.png"] + ([] if scale is None else ["--scale", str(scale)]) + ["fix.set"]
            result = run(*args, cwd=cwd)
            check(result.returncode == 0 and result.stderr == b"" and result.stdout.startswith(b"fix.set: "),
                  "%r: %r" % (args, result.stderr))
            s = scale or 2
            im = Image.open(os.path.join(cwd, "look.png"))
            check(im.mode == "P" and im.size == (330 * s, 264 * s), "scale %d: %s %r" % (s, im.mode, im.size))
            flat = im.getpalette()
            entries = [tuple(flat[3 * i:3 * i + 3]) for i in range(len(flat) // 3)]
            colours = {tuple(to8(v) for v in palette[p]) for t in tiles for p in t}
            check(entries[-3:] == MARKERS and set(entries[:-3]) == colours and len(entries) == len(colours) + 3,
                  "scale %d: the set's colours, then the markers" % s)
            pixels = im.load()
            bad = []
            for t in range(20):
                x0, y0 = (3 + t % 5 * 66) * s, (3 + t // 5 * 66) * s
                seam_x = {x0 + k * 20 * s + d for k in (1, 2) for d in (-1, 0)} if want.get((t, t, "right"), 0) >= 100 else set()
                seam_y = {y0 + k * 20 * s + d for k in (1, 2) for d in (-1, 0)} if want.get((t, t, "below"), 0) >= 100 else set()
                for y in range(y0, y0 + 60 * s):
                    for x in range(x0, x0 + 60 * s):
                        copy_x, copy_y = (x - x0) // (20 * s), (y - y0) // (20 * s)
                        marked = (x in seam_x and copy_y != 1) or (y in seam_y and copy_x != 1)
                        tile_colour = tuple(to8(v) for v in palette[tiles[t][(y - y0) // s % 20 * 20 + (x - x0) // s % 20]])
                        if entries[pixels[x, y]] != (SEAM if marked else tile_colour):
                            bad.append((t, x, y))
                # The frame: one tile pixel wide, one tile pixel outside the tiling.
                for k in range(60 * s + 4 * s):
                    for x, y in ((x0 - 2 * s + k, y0 - 2 * s), (x0 - 2 * s + k, y0 + 61 * s),
                                 (x0 - 2 * s, y0 - 2 * s + k), (x0 + 61 * s, y0 - 2 * s + k)):
                        if entries[pixels[x, y]] != (TWIN if t in twinned else BACKGROUND):
                            bad.append((t, "frame", x, y))
                for x, y in ((x0 - s, y0 - s), (x0 + 60 * s, y0 + 60 * s)):
                    if entries[pixels[x, y]] != BACKGROUND:
                        bad.append((t, "gap", x, y))
            check(not bad, "scale %d: pixels not as drawn: %r" % (s, bad[:5]))
            check(any(entries[pixels[x, 3 * s + 10]] == SEAM for x in range(3 * s + 66 * s, 3 * s + 126 * s)),
                  "tile 1's seam is marked")

        # 256 colours in use, no room for the markers: the three rarest
        # take the nearest of the others.
        distinct = [(i & 63, (i >> 6) * 21, 0) for i in range(256)]
        write_gpl(os.path.join(cwd, "all.gpl"), distinct)
        pixels = [i % 253 for i in range(8000)]
        pixels[401:404] = [253, 254, 255]
        with open(os.path.join(cwd, "all.set"), "wb") as f:
            f.write(bytes(pixels))
        result = run("--palette", "all.gpl", "--png", "all.png", "--scale", "1", "all.set", cwd=cwd)
        im = Image.open(os.path.join(cwd, "all.png"))
        flat = im.getpalette()
        entries = [tuple(flat[3 * i:3 * i + 3]) for i in range(len(flat) // 3)]
        kept = [tuple(to8(v) for v in distinct[i]) for i in range(253)]
        check(result.returncode == 0 and entries == kept + MARKERS, "256 colours: the 253 most used, then the markers")
        shown = im.load()
        for index in (0, 252, 253, 254, 255):
            at = pixels.index(index)
            t, c, r = at // 400, at % 20, at % 400 // 20
            nearest = min(range(253), key=lambda k: (distance(distinct[index], distinct[k]), k))
            x, y = (3 + t % 5 * 66) * 1 + 20 + c, (3 + t // 5 * 66) * 1 + 20 + r
            check(shown[x, y] == nearest, "index %d drawn as entry %d, not %d" % (index, nearest, shown[x, y]))

        # A picture that cannot be saved: nothing else is written either.
        result = run("--png", "no/such/folder.png", "fix.set", cwd=cwd)
        check(one_line(result, 1, "tilecheck: no/such/folder.png: "), "an unwritable picture: %r" % result.stderr)


harness.run_tests([test_pairs_and_twins, test_report, test_sample_tiles_with_itself, test_fail_on, test_palette,
                   test_bad_set_files, test_command_line, test_picture])
