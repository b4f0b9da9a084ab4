#!/usr/bin/python3
"""The file types and their previews, as a file manager uses them: the
shared-mime-info file names .set and .btm files by their extension; each
thumbnailer's Exec line, run as a file manager runs it, makes a preview of a
set and of a .btm that fits the size asked for (by whole multiples when
enlarging, the aspect kept, each pixel the one under its centre), and for a
file of the wrong size makes no picture and fails with one line.

Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
import configparser
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check  # noqa: E402

_, PCX2BTM, BUILD = harness.arguments()
harness.need_pillow()
from PIL import Image  # noqa: E402

SOURCE = harness.SOURCE
PACKAGING = os.path.join(SOURCE, "packaging")
TOOLS = os.path.join(BUILD, "pngtools")
SET_BYTES, BTM_BYTES = 8000, 64769


def entry(kind):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(os.path.join(PACKAGING, "tiledit-%s.thumbnailer" % kind))
    return parser["Thumbnailer Entry"]


def thumbnail(kind, source, size, out):
    """The entry's Exec line with its fields filled in, as a file manager runs it."""
    fields = {"%s": str(size), "%i": source, "%o": out, "%u": "file://" + source}
    command = [fields.get(word, word) for word in shlex.split(entry(kind)["Exec"])]
    return subprocess.run(command, capture_output=True, timeout=60,
                          env=dict(os.environ, PATH=TOOLS + ":" + os.environ["PATH"]))


def full_picture(kind, source, work):
    """The picture at its own size, which the preview is scaled from."""
    out = os.path.join(work, "full.png")
    run = subprocess.run([os.path.join(TOOLS, kind + "2png"), source, out], capture_output=True, timeout=60)
    check(run.returncode == 0, "%s2png %s: %r" % (kind, source, run.stderr))
    return Image.open(out)


def fitted_size(width, height, side):
    if width <= side and height <= side:
        times = min(side // width, side // height)
        return width * times, height * times
    if width >= height:
        return side, max(1, (height * side + width // 2) // width)
    return max(1, (width * side + height // 2) // height), side


def test_mime_types():
    declared = open(os.path.join(PACKAGING, "mime.xml")).read()
    for kind in ("set", "btm"):
        for mime in entry(kind)["MimeType"].split(";"):
            check(not mime or 'type="%s"' % mime in declared, "%s thumbnailer's type %r is declared" % (kind, mime))
    if not (shutil.which("update-mime-database") and shutil.which("gio")):
        print("SKIP: update-mime-database or gio is missing (Debian: shared-mime-info, libglib2.0-bin)")
        return
    data = tempfile.mkdtemp(prefix="tiledit-mime-")
    try:
        os.makedirs(os.path.join(data, "mime", "packages"))
        shutil.copy(os.path.join(PACKAGING, "mime.xml"), os.path.join(data, "mime", "packages", "tiledit.xml"))
        env = dict(os.environ, XDG_DATA_HOME=data, XDG_DATA_DIRS="/usr/share")
        run = subprocess.run(["update-mime-database", os.path.join(data, "mime")], capture_output=True, timeout=60,
                             env=env)
        check(run.returncode == 0 and run.stderr == b"", "update-mime-database: %r" % run.stderr)
        cases = [("tiles.set", SET_BYTES, "application/x-tiledit-set"),
                 ("TILES.SET", SET_BYTES, "application/x-tiledit-set"),
                 ("sunset.btm", BTM_BYTES, "image/x-tiledit-btm"),
                 ("photo.png", None, "image/png")]
        for name, size, expected in cases:
            path = os.path.join(data, name)
            if size is None:
                shutil.copy(os.path.join(SOURCE, "docs", "editor.png"), path)
            else:
                with open(path, "wb") as f:
                    f.write(bytes(size))
            run = subprocess.run(["gio", "info", "-a", "standard::content-type", path], capture_output=True,
                                 text=True, timeout=60, env=env)
            check("standard::content-type: %s\n" % expected in run.stdout, "%s: %r" % (name, run.stdout))
    finally:
        shutil.rmtree(data)


def test_previews():
    work = tempfile.mkdtemp(prefix="tiledit-thumbnail-")
    try:
        shutil.copy(os.path.join(SOURCE, "samples", "sunset.PCX"), work)
        run = subprocess.run([PCX2BTM, "sunset"], cwd=work, input=b" ", capture_output=True, timeout=60,
                             env=dict(os.environ, SDL_VIDEODRIVER="dummy"))
        check(run.returncode == 0, "pcx2btm: %r" % run.stderr)
        sources = {"set": os.path.join(SOURCE, "samples", "demo.set"), "btm": os.path.join(work, "sunset.btm")}
        for kind, source in sources.items():
            full = full_picture(kind, source, work)
            for size in (64, 128, 256, 1024):
                out = os.path.join(work, "thumbnail-%d.png" % size)
                run = thumbnail(kind, source, size, out)
                what = "%s at %d" % (kind, size)
                check(run.returncode == 0 and run.stderr == b"", "%s: exit code %d, %r" % (what, run.returncode,
                                                                                           run.stderr))
                if run.returncode != 0:
                    continue
                preview = Image.open(out)
                width, height = fitted_size(full.width, full.height, size)
                check(preview.size == (width, height), "%s: %r, expected %r" % (what, preview.size, (width, height)))
                if preview.size != (width, height):
                    continue
                big, small = full.convert("RGB").load(), preview.convert("RGB").load()
                wrong = [(x, y) for y in range(height) for x in range(width)
                         if small[x, y] != big[(2 * x + 1) * full.width // (2 * width),
                                               (2 * y + 1) * full.height // (2 * height)]]
                check(not wrong, "%s: %d pixels are not the one under their centre, first %r" % (what, len(wrong),
                                                                                                 wrong[:1]))
    finally:
        shutil.rmtree(work)


def test_wrong_sizes_give_no_picture():
    work = tempfile.mkdtemp(prefix="tiledit-thumbnail-")
    try:
        for kind, right in (("set", SET_BYTES), ("btm", BTM_BYTES)):
            for size in (0, right - 1, right + 1):
                source = os.path.join(work, "bad%d.%s" % (size, kind))
                with open(source, "wb") as f:
                    f.write(bytes(size))
                out = os.path.join(work, "out.png")
                run = thumbnail(kind, source, 128, out)
                what = "%s of %d bytes" % (kind, size)
                check(run.returncode == 1, "%s: exit code %d" % (what, run.returncode))
                check(run.stderr.count(b"\n") == 1 and source.encode() in run.stderr, "%s: %r" % (what, run.stderr))
                check(not os.path.exists(out), "%s: a picture was made" % what)
    finally:
        shutil.rmtree(work)


harness.run_tests([test_mime_types, test_previews, test_wrong_sizes_give_no_picture])
