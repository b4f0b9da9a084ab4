#!/usr/bin/python3
"""The PNG tools (and pcx2btm) against inputs and surroundings that a hostile
user makes: an output that is the input by another name or a link, text
chunks that unpack to far more than the picture, the spare byte's text after
many others or given twice, memory that runs out, and signals while saving.

Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check  # noqa: E402

TILEDIT, PCX2BTM, BUILD = harness.arguments()
SOURCE = harness.SOURCE
TOOLS = os.path.join(BUILD, "pngtools")
ENV = dict(os.environ, SDL_VIDEODRIVER="dummy")
SPARE = b"btm spare byte"


def tool(name):
    return os.path.join(TOOLS, name)


def run(command, folder, limit=None, **args):
    if limit is not None:
        command = ["prlimit", "--as=%d" % limit, "--"] + command
    return subprocess.run(command, cwd=folder, capture_output=True, env=ENV, timeout=120, **args)


def one_line(result):
    err = result.stderr.decode(errors="replace")
    return err.count("\n") == 1 and err.endswith("\n")


# --- PNG chunks, as a hostile file puts them together ------------------------------------

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def chunks_of(png):
    at, found = 8, []
    while at < len(png):
        (length,) = struct.unpack(">I", png[at:at + 4])
        found.append((png[at + 4:at + 8], png[at + 8:at + 8 + length]))
        at += 12 + length
    return found


def rebuild(png, before_plte=(), after_idat=(), drop_texts=True):
    """The PNG's own chunks, without its texts when asked, and the given
    chunks placed before PLTE and after the last IDAT."""
    out = png[:8]
    parts = [c for c in chunks_of(png) if not (drop_texts and c[0] in (b"tEXt", b"zTXt", b"iTXt"))]
    last_idat = max(i for i, c in enumerate(parts) if c[0] == b"IDAT")
    for i, (kind, data) in enumerate(parts):
        if kind == b"PLTE":
            out += b"".join(before_plte)
        if kind == b"IEND":
            pass
        out += chunk(kind, data)
        if i == last_idat:
            out += b"".join(after_idat)
    return out


def text(keyword, value):
    return chunk(b"tEXt", keyword + b"\0" + value)


def ztext(keyword, value):
    return chunk(b"zTXt", keyword + b"\0\0" + zlib.compress(value, 9))


def itext(keyword, value, compressed):
    body = zlib.compress(value, 9) if compressed else value
    return chunk(b"iTXt", keyword + b"\0" + bytes([1 if compressed else 0, 0]) + b"en\0" + b"\0" + body)


def test_output_is_the_input():
    folder = harness.work_folder("tools-same-")
    shutil.copy(os.path.join(SOURCE, "samples", "demo.set"), os.path.join(folder, "a.set"))
    shutil.copy(os.path.join(SOURCE, "samples", "sunset.PCX"), os.path.join(folder, "p.PCX"))
    check(run([tool("set2png"), "a.set", "x.png"], folder).returncode == 0, "set2png for the fixture")
    check(run([tool("set2png"), "a.set", "s.png"], folder).returncode == 0, "set2png for the fixture")
    check(run([tool("btm2png"), "--help"], folder).returncode == 0, "btm2png --help")
    # A .btm and a 320x200 PNG, for the picture tools.
    convert = run([PCX2BTM, "p"], folder, input=b" ")
    check(convert.returncode == 0, "pcx2btm for the fixture: %r" % (convert,))
    os.rename(os.path.join(folder, "p.btm"), os.path.join(folder, "z.btm"))
    check(run([tool("btm2png"), "z.btm", "y.png"], folder).returncode == 0, "btm2png for the fixture")
    os.symlink("a.set", os.path.join(folder, "l.set"))
    os.symlink("y.png", os.path.join(folder, "y.btm"))
    os.link(os.path.join(folder, "z.btm"), os.path.join(folder, "hard.png"))
    os.symlink("p.PCX", os.path.join(folder, "p.btm"))
    os.mkdir(os.path.join(folder, "sub"))
    os.symlink("../s.png", os.path.join(folder, "sub", "s.png"))
    before = harness.folder_contents(folder)
    cases = [
        [tool("png2set"), "x.png", "x.png"],
        [tool("png2set"), "x.png", "./x.png"],
        [tool("png2set"), "s.png", "sub/s.png"],
        [tool("set2png"), "a.set", "a.set"],
        [tool("set2png"), "a.set", "l.set"],
        [tool("set2png"), "l.set", "a.set"],
        [tool("png2btm"), "y.png"],
        [tool("btm2png"), "z.btm", "hard.png"],
    ]
    for command in cases:
        result = run(command, folder)
        name = " ".join(os.path.basename(command[0:1][0]).split() + command[1:])
        check(result.returncode == 1, "%s: exit code %d" % (name, result.returncode))
        check(one_line(result) and b"is the input" in result.stderr, "%s: standard error %r" % (name, result.stderr))
        check(harness.folder_contents(folder) == before, "%s: the folder changed" % name)
    # pcx2btm: the picture read is never the .btm written.
    result = run([PCX2BTM, "p"], folder, input=b" ")
    check(result.returncode == 1, "pcx2btm p with p.btm -> p.PCX: exit code %d" % result.returncode)
    check(result.stderr == b"pcx2btm: p.btm: it is the picture p.PCX itself; nothing written\n",
          "pcx2btm p with p.btm -> p.PCX: standard error %r" % result.stderr)
    check(harness.folder_contents(folder) == before, "pcx2btm p with p.btm -> p.PCX: the folder changed")
    shutil.rmtree(folder)


def picture_fixture(folder):
    """y.png, a 320x200 palette PNG of the sample picture with spare byte 0,
    without text chunks; and sheet.png, a tile sheet."""
    shutil.copy(os.path.join(SOURCE, "samples", "sunset.PCX"), os.path.join(folder, "p.PCX"))
    shutil.copy(os.path.join(SOURCE, "samples", "demo.set"), os.path.join(folder, "demo.set"))
    run([PCX2BTM, "p"], folder, input=b" ")
    run([tool("btm2png"), "p.btm", "y.png"], folder)
    run([tool("set2png"), "demo.set", "sheet.png"], folder)
    with open(os.path.join(folder, "y.png"), "rb") as f:
        picture = f.read()
    with open(os.path.join(folder, "sheet.png"), "rb") as f:
        sheet = f.read()
    with open(os.path.join(folder, "p.btm"), "rb") as f:
        btm = f.read()
    return picture, sheet, btm


def test_text_chunks():
    folder = harness.work_folder("tools-texts-")
    picture, sheet, btm = picture_fixture(folder)
    mib = 1 << 20
    bomb = [ztext(b"Comment%d" % k, b"\0" * mib) for k in range(130)]
    many = [text(b"Comment", b"filler %d" % k) for k in range(130)]
    # The file, then the spare byte it gives (None: refused with one line).
    cases = [
        ("no text", rebuild(picture), 0),
        ("130 zTXt of 1 MiB each", rebuild(picture, before_plte=bomb, after_idat=[text(SPARE, b"77")]), 77),
        ("126 tEXt first", rebuild(picture, before_plte=many[:126], after_idat=[text(SPARE, b"77")]), 77),
        ("130 tEXt first", rebuild(picture, before_plte=many, after_idat=[text(SPARE, b"77")]), 77),
        ("the spare byte compressed", rebuild(picture, after_idat=[ztext(SPARE, b"78")]), 78),
        ("the spare byte international", rebuild(picture, after_idat=[itext(SPARE, b"79", False)]), 79),
        ("the spare byte international, compressed", rebuild(picture, after_idat=[itext(SPARE, b"80", True)]), 80),
        ("the same value twice", rebuild(picture, before_plte=[text(SPARE, b"77")] + many,
                                         after_idat=[ztext(SPARE, b"77")]), 77),
        ("two values", rebuild(picture, before_plte=[text(SPARE, b"77")] + many, after_idat=[text(SPARE, b"78")]),
         None),
        ("two values, the second after 130 others",
         rebuild(picture, before_plte=many + [text(SPARE, b"77")], after_idat=many + [text(SPARE, b"78")]), None),
        ("the spare byte unpacking to 1 MiB", rebuild(picture, after_idat=[ztext(SPARE, b"7" * mib)]), None),
    ]
    limit = 100 << 20
    for label, png, spare in cases:
        path = os.path.join(folder, "in.png")
        with open(path, "wb") as f:
            f.write(png)
        out = os.path.join(folder, "out.btm")
        if os.path.exists(out):
            os.remove(out)
        result = run([tool("png2btm"), "in.png", "out.btm"], folder, limit=limit)
        if spare is None:
            check(result.returncode == 1 and one_line(result), "png2btm, %s: %r" % (label, result))
            check(not os.path.exists(out), "png2btm, %s: wrote a file" % label)
            continue
        check(result.returncode == 0 and result.stderr == b"", "png2btm, %s: %r" % (label, result))
        if result.returncode == 0:
            with open(out, "rb") as f:
                written = f.read()
            check(written[:-1] == btm[:-1] and written[-1] == spare,
                  "png2btm, %s: spare byte %d, %s" % (label, written[-1], "same" if written[:-1] == btm[:-1]
                                                       else "other picture"))
    # The sheet tools need no text at all: a sheet full of them reads as itself.
    with open(os.path.join(folder, "sheet-bomb.png"), "wb") as f:
        f.write(rebuild(sheet, before_plte=bomb))
    result = run([tool("png2set"), "sheet-bomb.png", "out.set"], folder, limit=limit)
    check(result.returncode == 0, "png2set of a sheet with 130 zTXt of 1 MiB: %r" % (result,))
    with open(os.path.join(folder, "out.set"), "rb") as f, open(os.path.join(folder, "demo.set"), "rb") as g:
        check(f.read() == g.read(), "png2set of a sheet with 130 zTXt: the tiles")
    shutil.rmtree(folder)


def test_memory_that_runs_out():
    """Under every address-space limit from too small to enough, each tool
    either does its work or fails with one line and exit 1 (or the system's
    loader cannot start it): never an abort."""
    folder = harness.work_folder("tools-memory-")
    picture, sheet, btm = picture_fixture(folder)
    runs = [
        ([tool("png2btm"), "y.png", "out.btm"], "out.btm"),
        ([tool("png2set"), "sheet.png", "out.set"], "out.set"),
        ([tool("set2png"), "demo.set", "out.png"], "out.png"),
        ([tool("btm2png"), "p.btm", "out.png"], "out.png"),
    ]
    outcomes = set()
    for command, out in runs:
        for megabytes in range(2, 40, 1):
            path = os.path.join(folder, out)
            if os.path.exists(path):
                os.remove(path)
            result = run(command, folder, limit=megabytes << 20)
            name = "%s under %d MiB" % (os.path.basename(command[0]), megabytes)
            if result.returncode == 127 and b"error while loading shared libraries" in result.stderr:
                outcomes.add("loader")
                continue
            outcomes.add(result.returncode)
            check(result.returncode in (0, 1), "%s: exit code %d, %r" % (name, result.returncode, result.stderr))
            if result.returncode == 1:
                check(one_line(result), "%s: standard error %r" % (name, result.stderr))
                check(not os.path.exists(path), "%s: wrote %s" % (name, out))
            stray = [n for n in os.listdir(folder) if n.startswith(".")]
            check(not stray, "%s: stray files %r" % (name, stray))
    check(0 in outcomes, "no run had memory enough: %r" % outcomes)
    shutil.rmtree(folder)


def test_signals_while_saving():
    """SIGTERM or SIGINT a few milliseconds into a save: no new file stays
    behind, and the output is the old file or the whole new one."""
    folder = harness.work_folder("tools-signals-")
    picture, sheet, btm = picture_fixture(folder)
    with open(os.path.join(folder, "demo.set"), "rb") as f:
        tiles = f.read()
    old = bytes(8000)
    generator = random.Random(20)
    ends = {}
    for attempt in range(400):
        out = os.path.join(folder, "b.set")
        with open(out, "wb") as f:
            f.write(old)
        proc = subprocess.Popen([tool("png2set"), "sheet.png", "b.set"], cwd=folder, stderr=subprocess.DEVNULL)
        time.sleep(generator.uniform(0, 0.004))
        proc.send_signal(generator.choice([signal.SIGTERM, signal.SIGINT]))
        code = proc.wait()
        ends[code] = ends.get(code, 0) + 1
        stray = [n for n in os.listdir(folder) if n.startswith(".")]
        check(not stray, "attempt %d: stray files %r" % (attempt, stray))
        with open(out, "rb") as f:
            now = f.read()
        check(now in (old, tiles), "attempt %d: b.set holds %d other bytes" % (attempt, len(now)))
        for name in stray:
            os.remove(os.path.join(folder, name))
        if stray:
            break
    print("ends:", ends)
    shutil.rmtree(folder)


harness.run_tests([test_output_is_the_input, test_text_chunks, test_memory_that_runs_out, test_signals_while_saving])
