#!/usr/bin/python3
"""palconv and the PNG tools' palette rules as programs: palettes through
every kind of file and back, the kind found from the content whatever the
name, bad files and command lines (one line, no file, an old output kept),
a .btm's palette replaced; png2btm and png2set on the three common ways of
widening 6-bit values, on sheets in other palettes and on RGB pictures.
Pillow writes and reads the peers' side.

Called by CTest with: tiledit pcx2btm build-dir png-tools-dir palconv.
Exits 77 with a message when Pillow is missing.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import H, W, check  # noqa: E402

harness.need_pillow()
from PIL import Image  # noqa: E402

TILEDIT, _, BUILD = harness.arguments()
TOOLS = os.path.abspath(sys.argv[4])
PALCONV = os.path.abspath(sys.argv[5])
BTM_BYTES = 64769


def to8(v):
    return (v * 255 + 31) // 63


def folder():
    return tempfile.mkdtemp(prefix="palette-")


def run(program, *args, cwd):
    path = PALCONV if program == "palconv" else os.path.join(TOOLS, program)
    return subprocess.run([path] + list(args), cwd=cwd, capture_output=True, timeout=60)


def lines(result):
    return result.stderr.decode(errors="replace").splitlines()


def written(program, *args, cwd, said=None):
    """Runs a program that must succeed, silently or with the one line `said`."""
    result = run(program, *args, cwd=cwd)
    want = [] if said is None else [said]
    check(result.returncode == 0 and lines(result) == want,
          "%s %s: exit %d, %r" % (program, " ".join(args), result.returncode, lines(result)))
    return result


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def editor_vga(work):
    written("palconv", "--format", "vga", "editor", "editor.vga", cwd=work)
    return read(os.path.join(work, "editor.vga"))


def entries_of_gpl(text):
    return [tuple(int(v) for v in line.split()[:3]) for line in text.splitlines()
            if line and line[0].isdigit() or line.startswith(" ")]


def test_every_kind_carries_the_editors_palette():
    work = folder()
    vga = editor_vga(work)
    check(len(vga) == 768 and max(vga) <= 63, "editor.vga: %d bytes" % len(vga))
    outputs = [("e.gpl", []), ("e.pal", []), ("e.act", []), ("e.txt", []), ("e.hex", []), ("e.png", []),
               ("e.raw8", ["--format", "raw"]), ("e.dat", ["--format", "vga"]), ("E.GPL", [])]
    for name, options in outputs:
        written("palconv", *options, "editor", name, cwd=work)
        back = name + ".vga"
        in_options = ["--in-format", "raw"] if "raw" in options else []
        written("palconv", *in_options, "--format", "vga", name, back, cwd=work)
        check(read(os.path.join(work, back)) == vga, name + ": other colours read back")
    swatch = Image.open(os.path.join(work, "e.png"))
    check(swatch.mode == "P" and swatch.size == (16, 16), "swatch: %s %r" % (swatch.mode, swatch.size))
    check(list(swatch.getdata()) == list(range(256)), "swatch: entry e at column e % 16, row e / 16")
    check(swatch.getpalette()[:768] == [to8(v) for v in vga], "swatch: Pillow reads other colours")
    check(read(os.path.join(work, "e.raw8")) == bytes(to8(v) for v in vga), "raw: not round(v*255/63)")
    check(len(read(os.path.join(work, "e.act"))) == 772, "act: written without its count")
    gpl = read(os.path.join(work, "e.gpl")).decode()
    check(gpl.startswith("GIMP Palette\n") and len(entries_of_gpl(gpl)) == 256, "gpl: %r" % gpl[:40])
    # A palette PNG that another program wrote.
    image = Image.new("P", (3, 1))
    image.putpalette([252, 172, 4, 0, 255, 130])
    image.save(os.path.join(work, "pil.png"))
    written("palconv", "--format", "vga", "pil.png", "pil.vga", cwd=work, said="palconv: pil.png: 2 entries; "
            "the rest of the 256 written black")
    check(read(os.path.join(work, "pil.vga"))[:6] == bytes([63, 43, 1, 0, 63, 32]), "pil.png: other colours")
    shutil.rmtree(work)


def test_the_content_decides_the_kind():
    work = folder()
    write(os.path.join(work, "gimp.act"), "GIMP Palette\r\nName: g\r\n252 0 0\tred\r\n")
    write(os.path.join(work, "jasc.gpl"), "\ufeffJASC-PAL\n0100\n1\n252 0 0\n")
    write(os.path.join(work, "hex.pal"), "fc0000\n")
    dark = bytes(random.Random(1).randrange(64) for _ in range(768))
    write(os.path.join(work, "dark.act"), dark)
    for name in ("gimp.act", "jasc.gpl", "hex.pal"):
        written("palconv", "--format", "vga", name, name + ".vga", cwd=work,
                said="palconv: %s: 1 entry; the rest of the 256 written black" % name)
        check(read(os.path.join(work, name + ".vga"))[:3] == bytes([63, 0, 0]), name + ": other colour")
    written("palconv", "--format", "vga", "dark.act", "six.vga", cwd=work)
    check(read(os.path.join(work, "six.vga")) == dark, "768 bytes up to 63: not read as 6-bit")
    written("palconv", "--in-format", "raw", "--format", "vga", "dark.act", "eight.vga", cwd=work)
    check(read(os.path.join(work, "eight.vga")) == bytes(v >> 2 for v in dark), "--in-format raw: not 8-bit")
    written("palconv", "--in-format=act", "--format=vga", "dark.act", "act.vga", cwd=work)
    check(read(os.path.join(work, "act.vga")) == bytes(v >> 2 for v in dark), "--in-format act: not 8-bit")
    shutil.rmtree(work)


def test_a_short_palette_keeps_its_count_where_the_kind_holds_one():
    work = folder()
    write(os.path.join(work, "short.gpl"), "GIMP Palette\n" + "".join("%d 0 0\n" % (4 * e) for e in range(16)))
    for out, keeps in (("s.gpl", True), ("s.pal", True), ("s.act", True), ("s.txt", True), ("s.hex", True),
                       ("s.png", False)):
        written("palconv", "short.gpl", out, cwd=work,
                said="palconv: short.gpl: 16 entries" + ("" if keeps else "; the rest of the 256 written black"))
        written("palconv", "--format", "gpl", out, out + ".gpl", cwd=work,
                said="palconv: %s: 16 entries" % out if keeps else None)
        entries = entries_of_gpl(read(os.path.join(work, out + ".gpl")).decode())
        want = [(to8(e), 0, 0) for e in range(16)] + ([] if keeps else [(0, 0, 0)] * 240)
        check(entries == want, "%s: %d entries read back" % (out, len(entries)))
    shutil.rmtree(work)


def expect_failure(args, named, work, what, code=1):
    before = sorted(os.listdir(work))
    olds = {name: read(os.path.join(work, name)) for name in before}
    result = run("palconv", *args, cwd=work)
    said = lines(result)
    check(result.returncode == code, "%s: exit %d" % (what, result.returncode))
    check(len(said) == 1 and said[0].startswith("palconv: " + named), "%s: stderr %r" % (what, said))
    check(sorted(os.listdir(work)) == before, "%s: files %r" % (what, os.listdir(work)))
    check(all(read(os.path.join(work, name)) == old for name, old in olds.items()), what + ": a file changed")


def test_bad_files_and_command_lines():
    work = folder()
    bad = {
        "empty.gpl": b"",
        "short.vga": bytes(767),
        "long.vga": bytes(769),
        "noheader.gpl": b"255 0 0\n",
        "none.gpl": b"GIMP Palette\nName: empty\n",
        "none.pal": b"JASC-PAL\r\n0100\r\n0\r\n",
        "many.gpl": b"GIMP Palette\n" + b"1 2 3\n" * 257,
        "many.pal": b"JASC-PAL\n0100\n257\n" + b"1 2 3\n" * 257,
        "words.gpl": b"GIMP Palette\nred green blue\n",
        "range.gpl": b"GIMP Palette\n0 0 300\n",
        "cut.pal": b"JASC-PAL\n0100\n4\n1 2 3\n",
        "cut.png": b"\x89PNG\r\n\x1a\n\0\0",
    }
    for name, data in bad.items():
        write(os.path.join(work, name), data)
    write(os.path.join(work, "old.gpl"), "GIMP Palette\n1 2 3\n")
    for name in bad:
        expect_failure([name, "old.gpl"], name + ": ", work, name)
        expect_failure([name, "new.gpl"], name + ": ", work, name + " to a new file")
    expect_failure(["missing.gpl", "new.gpl"], "missing.gpl: ", work, "missing")
    write(os.path.join(work, "big.vga"), bytes([64] * 768))
    expect_failure(["--in-format", "vga", "big.vga", "new.gpl"], "big.vga: ", work, "a 6-bit value of 64")
    expect_failure(["editor", "no/such/folder/x.gpl"], "no/such/folder/x.gpl: ", work, "an unwritable output")
    for args in ([], ["editor"], ["editor", "a.gpl", "b.gpl"], ["--format", "bmp", "editor", "a.x"],
                 ["editor", "a.raw"], ["editor", "a"], ["--in-format", "editor", "editor", "a.gpl"],
                 ["--in-format", "bmp", "editor", "a.gpl"], ["--format"], ["--columns", "2", "editor", "a.gpl"]):
        expect_failure(args, "", work, "command line %r" % args, code=2)
    shutil.rmtree(work)


def test_a_btm_takes_the_palette_and_keeps_its_pixels():
    work = folder()
    r = random.Random(5)
    btm = bytes(r.randrange(64) for _ in range(768)) + bytes(r.randrange(256) for _ in range(BTM_BYTES - 768))
    write(os.path.join(work, "pic.btm"), btm)
    write(os.path.join(work, "game.gpl"), "GIMP Palette\n252 8 0\n4 4 4\n")
    written("palconv", "game.gpl", "pic.btm", cwd=work, said="palconv: game.gpl: 2 entries; "
            "the rest of the 256 written black")
    after = read(os.path.join(work, "pic.btm"))
    check(after[768:] == btm[768:], "the pixels or the spare byte changed")
    check(after[:768] == bytes([63, 2, 0, 1, 1, 1]) + bytes(762), "other palette: %r" % list(after[:6]))
    written("palconv", "pic.btm", "back.gpl", cwd=work)
    written("palconv", "--format", "vga", "back.gpl", "back.vga", cwd=work)
    check(read(os.path.join(work, "back.vga")) == after[:768], "the .btm's palette read back otherwise")
    write(os.path.join(work, "cut.btm"), btm[:-1])
    expect_failure(["game.gpl", "cut.btm"], "cut.btm: ", work, "a cut .btm")
    expect_failure(["game.gpl", "none.btm"], "none.btm: ", work, "no .btm")
    shutil.rmtree(work)


def test_help_and_version():
    work = folder()
    result = run("palconv", "--help", cwd=work)
    check(result.returncode == 0 and result.stdout.startswith(b"Usage: palconv "), "--help: %r" % result.stdout[:40])
    result = run("palconv", "--version", cwd=work)
    check(result.returncode == 0 and result.stdout == ("palconv %s\n" % harness.project_version(BUILD)).encode(), "--version: %r" % result.stdout)
    shutil.rmtree(work)


ENCODINGS = (("4v", lambda v: 4 * v), ("bits repeated", lambda v: (v << 2) | (v >> 4)), ("rounded", to8))


def test_every_widening_of_the_64_levels_comes_back():
    work = folder()
    vga = editor_vga(work)
    for name, widen in ENCODINGS:
        picture = Image.new("P", (W, H))
        picture.putpalette([widen(e % 64) for e in range(256) for _ in range(3)])
        picture.save(os.path.join(work, "x.png"))
        written("png2btm", "x.png", "x.btm", cwd=work)
        btm = read(os.path.join(work, "x.btm"))
        wrong = [e for e in range(256) if btm[3 * e] != e % 64]
        check(not wrong, "png2btm, %s: %d entries wrong, first %r" % (name, len(wrong), wrong[:1]))
        # tiledit's own colours widened so: png2set finds them tiledit's.
        sheet = Image.new("P", (100, 80))
        sheet.putpalette([widen(v) for v in vga])
        sheet.putdata([i % 256 for i in range(100 * 80)])
        sheet.save(os.path.join(work, "s.png"))
        written("png2set", "s.png", "s.set", cwd=work)
    shutil.rmtree(work)


def nearest_of_rgb(work, sheet):
    """png2set's mapping of an RGB picture, the rule that palette sheets now share."""
    sheet.convert("RGB").save(os.path.join(work, "rgb.png"))
    written("png2set", "--nearest", "rgb.png", "rgb.set", cwd=work)
    return read(os.path.join(work, "rgb.set"))


def test_a_sheet_in_another_palette_is_said_and_mapped_on_request():
    work = folder()
    vga = editor_vga(work)
    sheet = Image.new("P", (100, 80))
    palette = [v for e in range(16) for v in (e * 17, e * 17, 255)]
    sheet.putpalette(palette)
    # Entries 0..15 only; 3 keeps tiledit's colour exactly.
    palette[9:12] = [to8(v) for v in vga[9:12]]
    sheet.putpalette(palette)
    sheet.putdata([(i // 7) % 16 for i in range(100 * 80)])
    sheet.save(os.path.join(work, "s16.png"))
    differ = [e for e in range(16) if bytes(v >> 2 for v in palette[3 * e:3 * e + 3]) != vga[3 * e:3 * e + 3]]
    check(len(differ) == 15, "the fixture: %r" % differ)
    written("png2set", "s16.png", "s16.set", cwd=work,
            said="png2set: s16.png: its palette differs from tiledit's at 15 of the entries its pixels use, "
                 "the first 0; the indices are kept (--nearest maps the colours)")
    check(sorted(set(read(os.path.join(work, "s16.set")))) == list(range(16)), "the indices were not kept")
    written("png2set", "--nearest", "s16.png", "near.set", cwd=work)
    near = read(os.path.join(work, "near.set"))
    check(near == nearest_of_rgb(work, sheet), "--nearest maps a palette sheet otherwise than its RGB picture")
    check(near != read(os.path.join(work, "s16.set")), "--nearest kept the indices")
    shutil.rmtree(work)


def test_rgb_pictures_of_up_to_256_colours_convert_exactly():
    work = folder()
    two = Image.new("RGB", (W, H), (200, 100, 8))
    two.putpixel((10, 0), (255, 255, 255))
    two.save(os.path.join(work, "two.png"))
    written("png2btm", "two.png", cwd=work)
    btm = read(os.path.join(work, "two.btm"))
    check(btm[:6] == bytes([50, 25, 2, 63, 63, 63]) and btm[6:768] == bytes(762), "two colours: %r" % list(btm[:6]))
    check(btm[768 + 10] == 1 and btm.count(1, 768, 768 + W * H) == 1, "two colours: the pixels")
    full = Image.new("RGB", (W, H))
    r = random.Random(2)
    colours = [(r.randrange(256), r.randrange(256), r.randrange(256)) for _ in range(256)]
    full.putdata([colours[i % 256] for i in range(W * H)])
    grey = full.convert("L")
    full.save(os.path.join(work, "full.png"))
    full.convert("RGBA").save(os.path.join(work, "opaque.png"))
    grey.save(os.path.join(work, "grey.png"))
    for name, image in (("full", full), ("opaque", full), ("grey", grey.convert("RGB"))):
        written("png2btm", name + ".png", cwd=work)
        btm = read(os.path.join(work, name + ".btm"))
        shown = [tuple(btm[3 * i:3 * i + 3]) for i in btm[768:768 + W * H]]
        check(shown == [tuple(v >> 2 for v in rgb) for rgb in image.getdata()], name + ": the colours changed")
    more = full.copy()
    more.putpixel((319, 199), (1, 2, 3) if (1, 2, 3) not in colours else (3, 2, 1))
    more.save(os.path.join(work, "more.png"))
    clear = full.convert("RGBA")
    clear.putpixel((4, 5), (0, 0, 0, 0))
    clear.save(os.path.join(work, "clear.png"))
    for name, said in (("more.png", "png2btm: more.png: 257 colours"),
                       ("clear.png", "png2btm: clear.png: 1 pixel not opaque, the first at (4,5)")):
        result = run("png2btm", name, "out.btm", cwd=work)
        check(result.returncode == 1 and len(lines(result)) == 1 and lines(result)[0].startswith(said),
              "%s: exit %d, %r" % (name, result.returncode, lines(result)))
        check(not os.path.exists(os.path.join(work, "out.btm")), name + ": a file was written")
    shutil.rmtree(work)


def test_tiledit_refuses_a_bad_palette_before_its_console_lines():
    work = folder()
    write(os.path.join(work, "bad.gpl"), "GIMP Palette\n1 2 x\n")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy")
    for name in ("bad.gpl", "missing.gpl"):
        result = subprocess.run([TILEDIT, "--palette", name, "Tiles"], cwd=work, capture_output=True,
                                stdin=subprocess.DEVNULL, env=env, timeout=60)
        said = lines(result)
        check(result.returncode == 2, "%s: exit %d" % (name, result.returncode))
        check(len(said) == 1 and said[0].startswith("tiledit: %s: " % name), "%s: stderr %r" % (name, said))
        check(result.stdout == b"", "%s: console lines %r" % (name, result.stdout[:80]))
    check(sorted(os.listdir(work)) == ["bad.gpl"], "files: %r" % os.listdir(work))
    shutil.rmtree(work)


harness.run_tests([
    test_every_kind_carries_the_editors_palette,
    test_the_content_decides_the_kind,
    test_a_short_palette_keeps_its_count_where_the_kind_holds_one,
    test_bad_files_and_command_lines,
    test_a_btm_takes_the_palette_and_keeps_its_pixels,
    test_help_and_version,
    test_every_widening_of_the_64_levels_comes_back,
    test_a_sheet_in_another_palette_is_said_and_mapped_on_request,
    test_rgb_pictures_of_up_to_256_colours_convert_exactly,
    test_tiledit_refuses_a_bad_palette_before_its_console_lines,
])
