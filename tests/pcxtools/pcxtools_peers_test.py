#!/usr/bin/python3
"""btm2pcx and set2pcx as programs: their PCX files read back by pcx2btm
byte for byte, and by netpbm's pcxtoppm, Pillow and ImageMagick with the
same pixels and colours; set2pcx's sheet the same as set2png's; the usual
command line, and bad inputs as one line, exit 1 and no file.

Called by CTest with: tiledit pcx2btm build-dir tools-dir samples-dir
png-tools-dir. Exits 77 with a message when a peer tool is missing.
"""
import functools
import os
import random
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
import peers  # noqa: E402
from harness import H, W, check  # noqa: E402
from peers import ppm_pixels, read, to8, write  # noqa: E402

harness.need_pillow()
harness.need_tools(("convert",), "imagemagick")
harness.need_tools(("pcxtoppm",), "netpbm")
from PIL import Image  # noqa: E402

_, PCX2BTM, BUILD = harness.arguments()
TOOLS = os.path.abspath(sys.argv[4])
SAMPLES = os.path.abspath(sys.argv[5])
PNG_TOOLS = os.path.abspath(sys.argv[6])
SET_BYTES, BTM_BYTES = 8000, 64769


PROGRAMS = peers.Programs(TOOLS, PNG_TOOLS)
run, written = PROGRAMS.run, PROGRAMS.written
folder = functools.partial(peers.folder, "pcxtools-")


def pcx2btm(work, base):
    result = subprocess.run([PCX2BTM, base], cwd=work, input=b"k", capture_output=True,
                            env=dict(os.environ, SDL_VIDEODRIVER="dummy"), timeout=60)
    check(result.returncode == 0 and result.stderr == b"",
          "pcx2btm %s: exit %d, %r" % (base, result.returncode, result.stderr))
    return read(os.path.join(work, base + ".btm"))


def peers_agree(path, size, indices, palette):
    """pcxtoppm, Pillow and ImageMagick read the file as `size` pixels of
    these indices in these 8-bit colours."""
    want = [tuple(palette[3 * i:3 * i + 3]) for i in indices]
    name = os.path.basename(path)

    ppm = subprocess.run(["pcxtoppm", path], capture_output=True, timeout=60)
    check(ppm.returncode == 0, "%s: pcxtoppm exit %d, %r" % (name, ppm.returncode, ppm.stderr))
    got_size, pixels = ppm_pixels(ppm.stdout)
    check(got_size == size and pixels == want, "%s: pcxtoppm reads other pixels (%r)" % (name, got_size))

    image = Image.open(path)
    check(image.mode == "P" and image.size == size, "%s: Pillow reads %s %s" % (name, image.mode, image.size))
    check(list(image.getdata()) == list(indices), "%s: Pillow reads other indices" % name)
    check(list(image.getpalette())[:768] == list(palette), "%s: Pillow reads another palette" % name)

    magick = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, timeout=60)
    raw = magick.stdout
    check(magick.returncode == 0 and [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)] == want,
          "%s: ImageMagick reads other colours (exit %d)" % (name, magick.returncode))


def btm_colours(btm):
    return [to8(v) for v in btm[:768]]


def pictures():
    """The sample, random pictures, one colour, no runs, and the run lengths
    and byte values at the edges of the encoding."""
    r = random.Random(24)
    palette = bytes(r.randrange(64) for _ in range(768))
    lines = {
        # 63 and 64 equal bytes, a byte of 192..255 alone and in runs, and the
        # last pixel of a line different from the one before it.
        "edges": [([7] * 63 + [9] * 64 + [200] + [255] * 63 + [192] * 2 + [191] + [3] * 127 + [250])[:W] for _ in range(H)],
        "single": [[(x + y) % 256 for x in range(W)] for y in range(H)],
    }
    picked = {
        "random": bytes(r.randrange(256) for _ in range(W * H)),
        "one-colour": bytes([201]) * (W * H),
        "no-runs": bytes((x * 7 + y) % 256 if x % 2 else (x * 3 + y + 1) % 256 for y in range(H) for x in range(W)),
    }
    for name, rows in lines.items():
        check(all(len(row) == W for row in rows), name + ": a line is not 320 bytes")
        picked[name] = bytes(v for row in rows for v in row)
    # A spare byte of 0, as pcx2btm leaves it: the round trip is exact.
    return {name: palette + pixels + b"\0" for name, pixels in picked.items()}


# --- btm2pcx ---------------------------------------------------------------------------

def test_pictures_come_back_through_pcx2btm_and_the_peers():
    with folder() as work:
        cases = pictures()
        shutil.copy(os.path.join(SAMPLES, "sunset.PCX"), os.path.join(work, "sample.PCX"))
        cases["sunset"] = pcx2btm(work, "sample")
        for name, btm in cases.items():
            write(os.path.join(work, name + ".btm"), btm)
            written("btm2pcx", name + ".btm", cwd=work)  # name.PCX, for pcx2btm
            path = os.path.join(work, name + ".PCX")
            check(os.path.exists(path), name + ": OUT is not IN with .PCX")
            peers_agree(path, (W, H), btm[768:768 + W * H], btm_colours(btm))
            shutil.copy(path, os.path.join(work, "again.PCX"))
            check(pcx2btm(work, "again") == btm, name + ": pcx2btm gives another .btm back")


def test_the_spare_byte_comes_back_as_0():
    with folder() as work:
        btm = bytearray(pictures()["random"])
        btm[-1] = 42
        write(os.path.join(work, "p.btm"), bytes(btm))
        written("btm2pcx", "p.btm", "q.PCX", cwd=work)
        back = pcx2btm(work, "q")
        check(back[:-1] == bytes(btm[:-1]) and back[-1] == 0, "spare byte: %d" % back[-1])


def test_components_above_63_are_said_and_taken_as_63():
    with folder() as work:
        btm = bytearray(pictures()["random"])
        btm[5] = 64
        btm[700] = 255
        write(os.path.join(work, "p.btm"), bytes(btm))
        result = run("btm2pcx", "p.btm", cwd=work)
        check(result.returncode == 0 and result.stderr == b"btm2pcx: p.btm: palette components above 63 were taken as 63\n",
              "exit %d, %r" % (result.returncode, result.stderr))
        btm[5] = btm[700] = 63
        check(pcx2btm(work, "p") == bytes(btm), "components above 63 not taken as 63")


# --- set2pcx ---------------------------------------------------------------------------

def test_sheets_are_set2pngs_and_read_by_the_peers():
    with folder() as work:
        sets = {"demo": read(os.path.join(SAMPLES, "demo.set")),
                "random": bytes(random.Random(5).randrange(256) for _ in range(SET_BYTES))}
        for name, data in sets.items():
            write(os.path.join(work, name + ".set"), data)
            for columns in (1, 3, 5, 20):
                written("set2pcx", "--columns", str(columns), name + ".set", cwd=work)
                written("set2png", "--columns=%d" % columns, name + ".set", cwd=work)
                sheet = Image.open(os.path.join(work, name + ".png"))
                peers_agree(os.path.join(work, name + ".PCX"), sheet.size, list(sheet.getdata()),
                            list(sheet.getpalette())[:768])


# --- The command line and bad input ----------------------------------------------------

def test_bad_input_is_one_line_and_no_file():
    with folder() as work:
        write(os.path.join(work, "short.btm"), bytes(BTM_BYTES - 1))
        write(os.path.join(work, "short.set"), bytes(SET_BYTES - 1))
        write(os.path.join(work, "long.set"), bytes(SET_BYTES + 1))
        os.mkdir(os.path.join(work, "folder.btm"))
        for tool, args, why in (
                ("btm2pcx", ["short.btm"], b"short.btm: 64768 bytes, not the 64769 of a .btm file"),
                ("btm2pcx", ["missing.btm"], b"missing.btm: No such file or directory"),
                ("btm2pcx", ["folder.btm"], b"folder.btm: "),
                ("set2pcx", ["short.set"], b"short.set: 7999 bytes, not the 8000 of a set file"),
                ("set2pcx", ["long.set"], b"long.set: 8001 bytes, not the 8000 of a set file")):
            result = run(tool, *args, cwd=work)
            lines = result.stderr.splitlines()
            check(result.returncode == 1 and len(lines) == 1 and lines[0].startswith(tool.encode() + b": " + why),
                  "%s %r: %d %r" % (tool, args, result.returncode, lines))
        check(sorted(os.listdir(work)) == ["folder.btm", "long.set", "short.btm", "short.set"],
              "files written: %r" % os.listdir(work))


def test_an_output_that_cannot_be_written_is_left_as_it_was():
    with folder() as work:
        write(os.path.join(work, "p.btm"), pictures()["random"])
        write(os.path.join(work, "old.PCX"), b"old")
        os.chmod(os.path.join(work, "old.PCX"), 0o444)
        for out in ("no/such/folder/p.PCX", "old.PCX"):
            result = run("btm2pcx", "p.btm", out, cwd=work)
            lines = result.stderr.splitlines()
            check(result.returncode == 1 and len(lines) == 1 and lines[0].startswith(b"btm2pcx: " + out.encode() + b": not written: "),
                  "%s: %d %r" % (out, result.returncode, lines))
        check(read(os.path.join(work, "old.PCX")) == b"old", "a read-only output was changed")
        check(sorted(os.listdir(work)) == ["old.PCX", "p.btm"], "files left: %r" % os.listdir(work))


def test_help_version_and_usage():
    with folder() as work:
        for tool in ("btm2pcx", "set2pcx"):
            help_text = run(tool, "--help", cwd=work)
            check(help_text.returncode == 0 and help_text.stdout.startswith(b"Usage: " + tool.encode() + b" "),
                  tool + " --help")
            version = run(tool, "--version", cwd=work)
            check(version.returncode == 0 and version.stdout == ("%s %s\n" % (tool, harness.project_version(BUILD))).encode(), tool + " --version")
            for args in ([], ["a", "b", "c"], ["--frobnicate", "a"], ["x.PCX"]):
                result = run(tool, *args, cwd=work)
                check(result.returncode == 2 and len(result.stderr.splitlines()) == 1,
                      "%s %r: %d %r" % (tool, args, result.returncode, result.stderr))
        for columns in ("0", "21", "x"):
            result = run("set2pcx", "--columns", columns, "a.set", cwd=work)
            check(result.returncode == 2, "--columns %s: exit %d" % (columns, result.returncode))
        check(os.listdir(work) == [], "files written: %r" % os.listdir(work))


def test_install_puts_programs_and_pages_in_place():
    with folder() as prefix:
        result = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], capture_output=True, timeout=120)
        check(result.returncode == 0, "cmake --install: %r" % result.stderr[-400:])
        for tool in ("btm2pcx", "set2pcx"):
            check(os.access(os.path.join(prefix, "bin", tool), os.X_OK), tool + " not installed")
            check(os.path.exists(os.path.join(prefix, "share", "man", "man1", tool + ".1")), tool + ".1 not installed")


harness.run_tests([
    test_pictures_come_back_through_pcx2btm_and_the_peers,
    test_the_spare_byte_comes_back_as_0,
    test_components_above_63_are_said_and_taken_as_63,
    test_sheets_are_set2pngs_and_read_by_the_peers,
    test_bad_input_is_one_line_and_no_file,
    test_an_output_that_cannot_be_written_is_left_as_it_was,
    test_help_version_and_usage,
    test_install_puts_programs_and_pages_in_place,
])
