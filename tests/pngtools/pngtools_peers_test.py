#!/usr/bin/python3
"""The four PNG tools as programs, against other encoders and decoders:
round trips of the samples and of random files through the binaries; our
PNGs read by Pillow, by netpbm's pngtopam and checked by libpng's pngfix
with the same indices and palette; palette PNGs written by Pillow and by
ImageMagick read with the indices they hold; every bad input a failure
code, one line on stderr naming the file, and no output file.

Called by CTest with: tiledit pcx2btm build-dir tools-dir samples-dir.
Exits 77 with a message when a peer tool is missing.
"""
import functools
import os
import random
import shutil
import stat
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
import peers  # noqa: E402
from harness import H, W, check  # noqa: E402
from peers import ppm_pixels, read, to8, write  # noqa: E402

harness.need_pillow()
harness.need_tools(("convert",), "imagemagick")
harness.need_tools(("pngtopam",), "netpbm")
harness.need_tools(("pngfix",), "libpng-tools")
from PIL import Image  # noqa: E402

_, PCX2BTM, BUILD = harness.arguments()
TOOLS = os.path.abspath(sys.argv[4])
SAMPLES = os.path.abspath(sys.argv[5])
SET_BYTES, BTM_BYTES = 8000, 64769


def to6(v):
    return v >> 2  # the top six bits


PROGRAMS = peers.Programs(TOOLS)
run, written = PROGRAMS.run, PROGRAMS.written
folder = functools.partial(peers.folder, "pngtools-")


def sheet_place(i, columns):
    """Where byte i of a set lies in a sheet: (x, y)."""
    tile, p = divmod(i, 400)
    return (tile % columns) * 20 + p % 20, (tile // columns) * 20 + p // 20


def random_set(seed):
    return bytes(random.Random(seed).randrange(256) for _ in range(SET_BYTES))


def random_btm(seed):
    r = random.Random(seed)
    return bytes(r.randrange(64) for _ in range(768)) + bytes(r.randrange(256) for _ in range(W * H + 1))


def sunset_btm(work):
    """The sample picture through pcx2btm."""
    shutil.copy(os.path.join(SAMPLES, "sunset.PCX"), work)
    result = subprocess.run([PCX2BTM, "sunset"], cwd=work, input=b"k", capture_output=True,
                            env=dict(os.environ, SDL_VIDEODRIVER="dummy"), timeout=60)
    check(result.returncode == 0, "pcx2btm sunset: exit %d" % result.returncode)
    return read(os.path.join(work, "sunset.btm"))


def libpng_agrees(path, indices, palette):
    """pngfix (libpng's own checker) passes the file, and netpbm's pngtopam,
    another libpng reader, shows each pixel in its palette colour."""
    fix = subprocess.run(["pngfix", path], capture_output=True, timeout=60)
    check(fix.returncode == 0, "%s: pngfix exit %d: %r" % (path, fix.returncode, fix.stdout + fix.stderr))
    pam = subprocess.run(["pngtopam", path], capture_output=True, timeout=60)
    check(pam.returncode == 0, "%s: pngtopam exit %d" % (path, pam.returncode))
    _, pixels = ppm_pixels(pam.stdout)
    want = [tuple(palette[3 * i:3 * i + 3]) for i in indices]
    check(pixels == want, "%s: pngtopam shows other colours than index and palette" % path)


# --- Round trips -------------------------------------------------------------------

def test_sets_round_trip_through_the_programs():
    with folder() as work:
        sets = {"demo": read(os.path.join(SAMPLES, "demo.set"))}
        for seed in range(3):
            sets["random%d" % seed] = random_set(seed)
        for name, data in sets.items():
            write(os.path.join(work, name + ".set"), data)
            for columns in (1, 4, 5, 7, 20):
                written("set2png", "--columns", str(columns), name + ".set", cwd=work)
                written("png2set", name + ".png", "back.set", cwd=work)
                check(read(os.path.join(work, "back.set")) == data, "%s, %d columns: set changed" % (name, columns))
        written("set2png", "--transparent", "demo.set", cwd=work)
        written("png2set", "demo.png", cwd=work)  # OUT defaults to demo.set: the same bytes again
        check(read(os.path.join(work, "demo.set")) == sets["demo"], "demo.set replaced by other bytes")


def test_btms_round_trip_through_the_programs():
    with folder() as work:
        btms = {"sunset": sunset_btm(work)}
        for seed in range(3):
            btms["random%d" % seed] = random_btm(seed)
        for name, data in btms.items():
            write(os.path.join(work, name + ".btm"), data)
            written("btm2png", name + ".btm", cwd=work)
            written("png2btm", name + ".png", "back.btm", cwd=work)
            check(read(os.path.join(work, "back.btm")) == data, name + ": btm changed")


# --- Ours, read by others -------------------------------------------------------------

def test_our_sheets_read_by_pillow_and_libpng():
    with folder() as work:
        data = read(os.path.join(SAMPLES, "demo.set"))
        write(os.path.join(work, "demo.set"), data)
        for columns, transparent in ((5, False), (3, True), (20, False)):
            args = ["--columns=%d" % columns] + (["--transparent"] if transparent else []) + ["demo.set", "s.png"]
            written("set2png", *args, cwd=work)
            path = os.path.join(work, "s.png")
            image = Image.open(path)
            rows = -(-20 // columns)
            check(image.mode == "P" and image.size == (20 * columns, 20 * rows),
                  "Pillow reads %s %s" % (image.mode, image.size))
            pixels = list(image.getdata())
            indices = [0] * (20 * columns * 20 * rows)
            for i, value in enumerate(data):
                x, y = sheet_place(i, columns)
                indices[y * 20 * columns + x] = value
            check(pixels == indices, "%d columns: Pillow reads other indices" % columns)
            palette = image.getpalette()
            check(len(palette) == 768, "palette of %d entries" % (len(palette) // 3))
            # Entries as the editor shows them, 6-bit to 8-bit.
            for entry, rgb in ((0, (0, 0, 0)), (1, (1, 50, 60)), (31, (63, 45, 63)), (64, (17, 17, 17)),
                               (113, (63, 63, 63)), (127, (6, 50, 53)), (128, (0, 0, 0)), (241, (30, 5, 5)),
                               (253, (35, 20, 8)), (255, (55, 30, 10))):
                check(tuple(palette[3 * entry:3 * entry + 3]) == tuple(map(to8, rgb)),
                      "entry %d is %r" % (entry, palette[3 * entry:3 * entry + 3]))
            check(image.info.get("transparency") == (0 if transparent else None),
                  "transparency %r" % image.info.get("transparency"))
            libpng_agrees(path, indices, palette)


def test_our_pictures_read_by_pillow_and_libpng():
    with folder() as work:
        btm = bytearray(random_btm(11))
        # Duplicate entries: an RGB round trip would merge them.
        btm[3 * 200:3 * 256] = btm[0:3 * 56]
        btm[-1] = 42
        write(os.path.join(work, "p.btm"), bytes(btm))
        written("btm2png", "p.btm", cwd=work)
        path = os.path.join(work, "p.png")
        image = Image.open(path)
        check(image.mode == "P" and image.size == (W, H), "Pillow reads %s %s" % (image.mode, image.size))
        check(list(image.getdata()) == list(btm[768:768 + W * H]), "Pillow reads other indices")
        palette = image.getpalette()
        check(palette == [to8(v) for v in btm[:768]], "Pillow reads another palette")
        check(image.info.get("btm spare byte") == "42", "spare byte text %r" % image.info.get("btm spare byte"))
        libpng_agrees(path, btm[768:768 + W * H], palette)


def test_components_above_63_are_said_once():
    with folder() as work:
        btm = bytearray(random_btm(12))
        btm[0], btm[100], btm[767] = 64, 200, 255
        write(os.path.join(work, "hot.btm"), bytes(btm))
        result = run("btm2png", "hot.btm", cwd=work)
        lines = result.stderr.decode().splitlines()
        check(result.returncode == 0, "exit %d" % result.returncode)
        check(len(lines) == 1 and lines[0].startswith("btm2png: hot.btm: ") and "63" in lines[0], repr(lines))
        palette = Image.open(os.path.join(work, "hot.png")).getpalette()
        check(palette[0] == palette[100] == palette[767] == 255, "not taken as 63")


# --- Others', read by ours --------------------------------------------------------------

def pillow_palette_image(size, entries, seed, duplicate=True):
    r = random.Random(seed)
    image = Image.new("P", size)
    palette = [r.randrange(256) for _ in range(3 * entries)]
    if duplicate and entries >= 8:
        palette[3:6] = palette[0:3]  # entries 0 and 1 the same colour
        palette[-3:] = palette[0:3]
    image.putpalette(palette)
    image.putdata([r.randrange(entries) for _ in range(size[0] * size[1])])
    return image, palette


def test_pillow_palette_pngs_read_with_their_indices():
    with folder() as work:
        for entries, bits in ((256, 8), (16, 4), (4, 2), (2, 1), (100, 8)):
            image, palette = pillow_palette_image((W, H), entries, entries)
            path = os.path.join(work, "pil.png")
            image.save(path, bits=bits) if bits < 8 else image.save(path)
            written("png2btm", "pil.png", cwd=work)
            btm = read(os.path.join(work, "pil.btm"))
            check(btm[768:768 + W * H] == bytes(image.getdata()), "%d entries: other indices" % entries)
            want = bytes(to6(v) for v in palette) + bytes(768 - len(palette))
            check(btm[:768] == want, "%d entries: other palette" % entries)
            check(btm[-1] == 0, "spare byte %d without a text chunk" % btm[-1])

            sheet, _ = pillow_palette_image((100, 80), entries, entries + 1)
            sheet.save(os.path.join(work, "sheet.png"))
            result = run("png2set", "sheet.png", cwd=work)
            lines = result.stderr.decode().splitlines()
            check(result.returncode == 0 and len(lines) == 1 and
                  lines[0].startswith("png2set: sheet.png: its palette differs from tiledit's at "),
                  "%d entries: png2set exit %d, %r" % (entries, result.returncode, lines))
            data = read(os.path.join(work, "sheet.set"))
            pixels = list(sheet.getdata())
            check(all(data[i] == pixels[y * 100 + x] for i in range(SET_BYTES) for x, y in [sheet_place(i, 5)]),
                  "%d entries: sheet indices" % entries)


def test_imagemagick_palette_pngs_read_with_their_indices():
    """ImageMagick builds a palette of its own for PNG8 (its preserve-colormap
    option fails for palette output in the version that Debian ships), so
    the indices to expect are the ones its file holds, as Pillow reads them;
    the colours they show are the picture's."""
    with folder() as work:
        image, palette = pillow_palette_image((W, H), 40, 3, duplicate=False)
        image.convert("RGB").save(os.path.join(work, "drawn.png"))
        for options in ([], ["-colors", "16"]):
            result = subprocess.run(["convert", "drawn.png"] + options + ["PNG8:im.png"], cwd=work,
                                    capture_output=True, timeout=60)
            check(result.returncode == 0, "convert: %r" % result.stderr)
            theirs = Image.open(os.path.join(work, "im.png"))
            check(theirs.mode == "P", "ImageMagick wrote %s" % theirs.mode)
            written("png2btm", "im.png", cwd=work)
            btm = read(os.path.join(work, "im.btm"))
            check(btm[768:768 + W * H] == bytes(theirs.getdata()), "%r: other indices than the file's" % options)
            their_palette = theirs.getpalette()
            want = bytes(to6(v) for v in their_palette) + bytes(768 - len(their_palette))
            check(btm[:768] == want, "%r: other palette than the file's" % options)
            if not options:
                drawn = list(image.convert("RGB").getdata())
                shown = [tuple(btm[3 * i:3 * i + 3]) for i in btm[768:768 + W * H]]
                check(shown == [tuple(to6(v) for v in rgb) for rgb in drawn], "the picture's colours changed")


def test_nearest_maps_rgb_to_the_editors_colours():
    with folder() as work:
        written("set2png", os.path.join(SAMPLES, "demo.set"), os.path.join(work, "demo.png"), cwd=work)
        Image.open(os.path.join(work, "demo.png")).convert("RGB").save(os.path.join(work, "rgb.png"))
        result = run("png2set", "rgb.png", cwd=work)
        lines = result.stderr.decode().splitlines()
        check(result.returncode == 1 and len(lines) == 1 and "rgb.png: not a palette image but an RGB image" in lines[0]
              and "--nearest" in lines[0], "refusal: %d %r" % (result.returncode, lines))
        check(not os.path.exists(os.path.join(work, "rgb.set")), "rgb.set written on a refusal")
        written("png2set", "--nearest", "rgb.png", cwd=work)
        # The demo's colours are the editor's own, each the nearest of itself
        # where it is a candidate (0 and the chooser's 64..188).
        demo = read(os.path.join(SAMPLES, "demo.set"))
        got = read(os.path.join(work, "rgb.set"))
        chooser = [i for i in range(SET_BYTES) if demo[i] == 0 or 64 <= demo[i] <= 127]
        check(chooser and all(got[i] == demo[i] for i in chooser), "--nearest: chooser colours moved")


# --- Bad input ---------------------------------------------------------------------------

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def header_only(width, height):
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))


def expect_failure(tool, name, out, work, what):
    """Exit 1, one line naming the file, no output and nothing left beside it."""
    before = sorted(os.listdir(work))
    result = run(tool, name, out, cwd=work)
    lines = result.stderr.decode(errors="replace").splitlines()
    check(result.returncode == 1, "%s %s (%s): exit %d" % (tool, name, what, result.returncode))
    check(len(lines) == 1 and lines[0].startswith("%s: %s: " % (tool, name)),
          "%s %s (%s): stderr %r" % (tool, name, what, lines))
    check(result.stdout == b"", "%s (%s): stdout %r" % (tool, what, result.stdout))
    check(sorted(os.listdir(work)) == before, "%s (%s): files left: %r" % (tool, what, os.listdir(work)))


def test_bad_input_is_one_line_and_no_file():
    with folder() as work:
        write(os.path.join(work, "demo.set"), read(os.path.join(SAMPLES, "demo.set")))
        written("set2png", "demo.set", cwd=work)
        write(os.path.join(work, "p.btm"), random_btm(4))
        written("btm2png", "p.btm", cwd=work)
        sheet, picture = read(os.path.join(work, "demo.png")), read(os.path.join(work, "p.png"))
        rgba = Image.new("RGBA", (W, H), (0, 0, 0, 255))
        rgba.putpixel((7, 3), (0, 0, 0, 128))
        rgba.save(os.path.join(work, "rgba320.png"))
        Image.new("P", (W, H + 1)).save(os.path.join(work, "tall.png"))
        for name, data in (("cut.png", sheet[:len(sheet) // 2]), ("corrupt.png", sheet[:200] + b"X" + sheet[201:]),
                           ("huge.png", header_only(1 << 30, 1 << 30)), ("set.png", read(os.path.join(work, "demo.set"))),
                           ("empty.png", b""), ("picture.png", picture)):
            write(os.path.join(work, name), data)
            expect_failure("png2set", name, "out.set", work, name)
        for name, data in (("pcut.png", picture[:-20]), ("pcorrupt.png", picture[:-30] + b"\0" + picture[-29:]),
                           ("phuge.png", header_only(320, 1 << 20))):
            write(os.path.join(work, name), data)
        for name in ("pcut.png", "pcorrupt.png", "phuge.png", "rgba320.png", "tall.png", "demo.png", "set.png"):
            expect_failure("png2btm", name, "out.btm", work, name)
        write(os.path.join(work, "short.set"), bytes(7999))
        write(os.path.join(work, "short.btm"), bytes(64768))
        expect_failure("set2png", "short.set", "out.png", work, "7999 bytes")
        expect_failure("set2png", "p.btm", "out.png", work, "a .btm")
        expect_failure("btm2png", "short.btm", "out.png", work, "64768 bytes")
        expect_failure("btm2png", "missing.btm", "out.png", work, "missing")


def test_an_output_that_cannot_be_written_is_left_as_it_was():
    with folder() as work:
        write(os.path.join(work, "demo.set"), read(os.path.join(SAMPLES, "demo.set")))
        write(os.path.join(work, "keep.png"), b"old")
        os.chmod(os.path.join(work, "keep.png"), stat.S_IRUSR)
        for out in ("keep.png", "no/such/folder/x.png"):
            result = run("set2png", "demo.set", out, cwd=work)
            lines = result.stderr.decode().splitlines()
            check(result.returncode == 1 and len(lines) == 1 and lines[0].startswith("set2png: %s: not written: " % out),
                  "%s: %d %r" % (out, result.returncode, lines))
        check(read(os.path.join(work, "keep.png")) == b"old", "a read-only output was replaced")
        check(sorted(os.listdir(work)) == ["demo.set", "keep.png"], "files left: %r" % os.listdir(work))


def test_help_version_and_usage():
    with folder() as work:
        for tool in ("set2png", "png2set", "btm2png", "png2btm"):
            result = written(tool, "--help", cwd=work)
            check(result.stdout.startswith(("Usage: %s " % tool).encode()), "%s --help: %r" % (tool, result.stdout[:40]))
            result = written(tool, "--version", cwd=work)
            check(result.stdout == ("%s %s\n" % (tool, harness.project_version(BUILD))).encode(), "%s --version: %r" % (tool, result.stdout))
            # Text that cannot be written is a failure, as with the standard tools.
            for option in ("--help", "--version"):
                with open("/dev/full", "wb") as full:
                    result = subprocess.run([os.path.join(TOOLS, tool), option], cwd=work, stdout=full,
                                            stderr=subprocess.PIPE, timeout=60)
                lines = result.stderr.decode().splitlines()
                check(result.returncode == 1 and len(lines) == 1 and lines[0].startswith(tool + ": write error"),
                      "%s %s >/dev/full: %d %r" % (tool, option, result.returncode, lines))
            for args in ([], ["--bogus", "x"], ["a", "b", "c"]):
                result = run(tool, *args, cwd=work)
                lines = result.stderr.decode().splitlines()
                check(result.returncode == 2 and len(lines) == 1 and lines[0].startswith(tool + ": "),
                      "%s %r: %d %r" % (tool, args, result.returncode, lines))
        for columns in ("0", "21", "x"):
            result = run("set2png", "--columns", columns, "a.set", cwd=work)
            check(result.returncode == 2, "--columns %s: exit %d" % (columns, result.returncode))
        check(os.listdir(work) == [], "files written: %r" % os.listdir(work))


def test_install_puts_programs_and_pages_in_place():
    with folder() as prefix:
        result = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], capture_output=True, timeout=120)
        check(result.returncode == 0, "cmake --install: %r" % result.stderr[-400:])
        for tool in ("set2png", "png2set", "btm2png", "png2btm"):
            check(os.access(os.path.join(prefix, "bin", tool), os.X_OK), tool + " not installed")
            check(os.path.exists(os.path.join(prefix, "share", "man", "man1", tool + ".1")), tool + ".1 not installed")


harness.run_tests([
    test_sets_round_trip_through_the_programs,
    test_btms_round_trip_through_the_programs,
    test_our_sheets_read_by_pillow_and_libpng,
    test_our_pictures_read_by_pillow_and_libpng,
    test_components_above_63_are_said_once,
    test_pillow_palette_pngs_read_with_their_indices,
    test_imagemagick_palette_pngs_read_with_their_indices,
    test_nearest_maps_rgb_to_the_editors_colours,
    test_bad_input_is_one_line_and_no_file,
    test_an_output_that_cannot_be_written_is_left_as_it_was,
    test_help_version_and_usage,
    test_install_puts_programs_and_pages_in_place,
])
