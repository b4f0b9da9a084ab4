#!/usr/bin/python3
"""The build installed into a fresh prefix (cmake --install), as a user finds
it: tiledit run from another folder reads the installed font and says
nothing on standard error; a short font file, installed or in the folder, is
named in one line; the programs find their installed window module; every
installed program has its completion in bash, zsh and fish (one bash file,
links to it under the other names); the desktop entry, its metainfo, the
file types, the thumbnailers and the icon at each hicolor size are in place.

Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check  # noqa: E402

_, _, BUILD = harness.arguments()
SOURCE = harness.SOURCE
harness.need_tools(("cmake",), "cmake")
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
FONT_BYTES = 5985


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def test_font_from_another_folder(prefix):
    tiledit = os.path.join(prefix, "bin", "tiledit")
    installed_font = os.path.join(prefix, "share", "tiledit", "KW7X9.Fnt")
    with open(installed_font, "rb") as f:
        whole = f.read()
    check(len(whole) == FONT_BYTES, "the installed font has %d bytes" % len(whole))
    short = "; using the built-in font for the rest\n"
    # What is installed, what the folder tiledit runs in holds, and the whole
    # of standard error.
    cases = [
        (whole, None, ""),
        (whole[:100], None, "tiledit: the font file %s is too short (100 of 5985 bytes)%s" % (installed_font, short)),
        (whole[:100], whole, ""),
        (whole, whole[:10], "tiledit: the font file KW7X9.Fnt is too short (10 of 5985 bytes)%s" % short),
    ]
    for installed, local, expected in cases:
        with open(installed_font, "wb") as f:
            f.write(installed)
        folder = tempfile.mkdtemp(prefix="tiledit-elsewhere-")
        if local is not None:
            with open(os.path.join(folder, "KW7X9.Fnt"), "wb") as f:
                f.write(local)
        run = subprocess.run([tiledit, "demo"], cwd=folder, input=b" \x1b", capture_output=True,
                             env=dict(os.environ, SDL_VIDEODRIVER="dummy"), timeout=60)
        what = "installed %d bytes, folder %s" % (len(installed), "none" if local is None else len(local))
        check(run.returncode == 0, "%s: exit code %d" % (what, run.returncode))
        check(run.stderr.decode() == expected, "%s: standard error %r" % (what, run.stderr.decode()))
        check(b"File not found, creating new.\n" in run.stdout, "%s: console %r" % (what, run.stdout))
        shutil.rmtree(folder)
    with open(installed_font, "wb") as f:
        f.write(whole)


def test_layout(prefix):
    share = os.path.join(prefix, "share")
    programs = sorted(os.listdir(os.path.join(prefix, "bin")))
    check({"tiledit", "pcx2btm"} <= set(programs), "installed programs: %r" % programs)
    with open(os.path.join(SOURCE, "packaging", "completion", "tiledit.bash"), "rb") as f:
        completion = f.read()
    bash = os.path.join(share, "bash-completion", "completions")
    fish = os.path.join(share, "fish", "vendor_completions.d")
    path = os.path.join(bash, "tiledit")
    check(not os.path.islink(path) and open(path, "rb").read() == completion, "the bash completion file")
    check(not os.path.islink(os.path.join(fish, "tiledit.fish")), "the fish completion file")
    with open(os.path.join(share, "zsh", "vendor-completions", "_tiledit")) as f:
        compdef = f.readline().split()
    for program in programs:
        if program != "tiledit":
            link = os.path.join(bash, program)
            check(os.path.islink(link) and os.readlink(link) == "tiledit", "bash completion link for " + program)
            link = os.path.join(fish, program + ".fish")
            check(os.path.islink(link) and os.readlink(link) == "tiledit.fish", "fish completion link for " + program)
        check(program in compdef[1:], "zsh completion for %s: %r" % (program, compdef))
    for page in ("tiledit.1", "pcx2btm.1"):
        check(os.path.isfile(os.path.join(share, "man", "man1", page)), "manual page " + page)
    for path in ("applications/org.tiledit.tiledit.desktop", "metainfo/org.tiledit.tiledit.metainfo.xml",
                 "mime/packages/tiledit.xml", "thumbnailers/tiledit-set.thumbnailer",
                 "thumbnailers/tiledit-btm.thumbnailer"):
        check(os.path.isfile(os.path.join(share, path)), path)
    for size in ICON_SIZES:
        path = os.path.join(share, "icons", "hicolor", "%dx%d" % (size, size), "apps", "tiledit.png")
        check(os.path.isfile(path) and png_size(path) == (size, size), "icon %s: %r" % (path, os.path.isfile(path)
                                                                                      and png_size(path)))
    # The change log goes into the package only, signed by its maintainer.
    check(os.path.isfile(os.path.join(share, "doc", "tiledit", "copyright")), "the copyright file")


def test_window_module_found(prefix):
    # The programs find their module from their own folder: at a display
    # that nobody serves, a scripted run then goes headless without a word,
    # where a missing module would be named.
    check(os.path.isfile(os.path.join(prefix, harness.module_folder(BUILD), "tiledit-sdl.so")), "the window module")
    folder = tempfile.mkdtemp(prefix="tiledit-elsewhere-")
    try:
        env = {k: v for k, v in os.environ.items() if k not in ("SDL_VIDEODRIVER", "WAYLAND_DISPLAY")}
        env["DISPLAY"] = ":65432"
        run = subprocess.run([os.path.join(prefix, "bin", "tiledit"), "demo"], cwd=folder, input=b" \x1b",
                             capture_output=True, env=env, timeout=60)
        check(run.returncode == 0 and run.stderr == b"",
              "installed tiledit at no display: exit code %d, standard error %r" % (run.returncode, run.stderr))
    finally:
        shutil.rmtree(folder)


def main():
    prefix = harness.install(BUILD)
    try:
        for test in (test_font_from_another_folder, test_layout, test_window_module_found):
            print("--", test.__name__)
            test(prefix)
    finally:
        shutil.rmtree(prefix)
    harness.report("all passed")


main()
