#!/usr/bin/python3
"""Palette files that are no palettes, as every program that reads one takes
them: huge files of blank or comment lines, a file just over the size of a
palette of text, a folder and a FIFO, each under a limit of address space
that a careless reader passes; a hex list of a .btm's size; a carriage
return inside a name, refused only where the output keeps names.

Called by CTest with: tiledit pcx2btm build-dir palconv tilecheck.
"""
import os
import resource
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check  # noqa: E402

TILEDIT, _, BUILD = harness.arguments()
PALCONV, TILECHECK = (os.path.abspath(arg) for arg in sys.argv[4:6])
MIB = 1 << 20
BTM_BYTES = 64769
# Far more than any of these programs needs with a palette that fits its
# limits, far less than a reader that keeps a line for each line of a huge file.
ADDRESS_SPACE = 150 * MIB


def limited():
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))


def run(args, cwd, limit=False):
    env = dict(os.environ, SDL_VIDEODRIVER="dummy")
    return subprocess.run(args, cwd=cwd, capture_output=True, stdin=subprocess.DEVNULL, env=env, timeout=120,
                          preexec_fn=limited if limit else None)


def said(result):
    return result.stderr.decode(errors="replace").splitlines()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


# Each program that takes a palette file, the exit code of a refused one, and
# the command line for it.
PROGRAMS = [
    ("tiledit", 2, lambda name: [TILEDIT, "--palette", name, "Tiles"]),
    ("palconv", 1, lambda name: [PALCONV, name, "out.act"]),
    ("tilecheck", 1, lambda name: [TILECHECK, "--palette", name, "t.set"]),
]


def test_files_that_are_no_palettes_end_in_one_line():
    work = harness.work_folder("palette-hostile-", BUILD)
    write(os.path.join(work, "t.set"), harness.SET)
    files = {
        "blank.gpl": (b"\n" * (16 * MIB), "not a palette file of a kind that these tools read"),
        "crlf.hex": (b"\r\n" * (8 * MIB), "not a palette file of a kind that these tools read"),
        "comments.gpl": (b"GIMP Palette\n" + b"#\n" * (8 * MIB - 7),
                         "16777215 bytes, more than the 1 MiB of any palette of text"),
        "names.txt": (b";paint.net Palette File\n" + b";\n" * (MIB // 2),
                      "%d bytes, more than the 1 MiB of any palette of text" % (24 + MIB)),
        "huge.gpl": (None, "%d bytes, more than any palette file" % (16 * MIB + 1)),
        "folder.gpl": (None, "Is a directory"),
        "fifo.gpl": (None, "Invalid argument"),
    }
    for name, (data, _) in files.items():
        path = os.path.join(work, name)
        if data is not None:
            write(path, data)
    with open(os.path.join(work, "huge.gpl"), "wb") as f:
        f.truncate(16 * MIB + 1)
    os.mkdir(os.path.join(work, "folder.gpl"))
    os.mkfifo(os.path.join(work, "fifo.gpl"))
    for name, (_, reason) in files.items():
        for program, code, args in PROGRAMS:
            result = run(args(name), work, limit=True)
            check(result.returncode == code and said(result) == ["%s: %s: %s" % (program, name, reason)],
                  "%s, %s: exit %d, %r" % (program, name, result.returncode, said(result)[:3]))
            check(not os.path.exists(os.path.join(work, "out.act")), "%s, %s: an output was written" % (program, name))
    shutil.rmtree(work)


def test_a_palette_of_text_just_under_the_limit_is_read():
    work = harness.work_folder("palette-hostile-", BUILD)
    write(os.path.join(work, "t.set"), harness.SET)
    entry = b"252 0 0\n"
    write(os.path.join(work, "long.gpl"), b"GIMP Palette\n" + b"#\n" * ((MIB - 13 - len(entry)) // 2) + entry)
    for program, _, args in PROGRAMS[1:]:
        result = run(args("long.gpl"), work, limit=True)
        check(result.returncode == 0, "%s: exit %d, %r" % (program, result.returncode, said(result)[:3]))
    shutil.rmtree(work)


def test_a_hex_list_of_a_btms_size_is_a_hex_list():
    work = harness.work_folder("palette-hostile-", BUILD)
    text = b"fc0000\n#00fc00\n"
    write(os.path.join(work, "list.hex"), text + b"\n" * (BTM_BYTES - len(text)))
    result = run([PALCONV, "--format", "vga", "list.hex", "out.vga"], work)
    check(result.returncode == 0 and said(result) == ["palconv: list.hex: 2 entries; the rest of the 256 written black"],
          "exit %d, %r" % (result.returncode, said(result)))
    with open(os.path.join(work, "out.vga"), "rb") as f:
        check(f.read()[:6] == bytes([63, 0, 0, 0, 63, 0]), "list.hex: other colours")
    shutil.rmtree(work)


def test_a_carriage_return_in_a_name_is_refused_where_names_are_kept():
    work = harness.work_folder("palette-hostile-", BUILD)
    write(os.path.join(work, "cr.gpl"), b"GIMP Palette\n252 0 0\tred\n0 252 0\tgr\reen\n")
    for out, refused in (("out.gpl", True), ("out.act", False), ("out.pal", False), ("out.txt", False)):
        result = run([PALCONV, "cr.gpl", out], work)
        if refused:
            check(result.returncode == 1 and said(result) == [
                "palconv: cr.gpl: line 3: an entry's name holds a carriage return, which a GIMP palette cannot keep"],
                "%s: exit %d, %r" % (out, result.returncode, said(result)))
        else:
            check(result.returncode == 0 and said(result) == ["palconv: cr.gpl: 2 entries"],
                  "%s: exit %d, %r" % (out, result.returncode, said(result)))
        check(os.path.exists(os.path.join(work, out)) != refused, "%s: written %s" % (out, not refused))
    shutil.rmtree(work)


harness.run_tests([
    test_files_that_are_no_palettes_end_in_one_line,
    test_a_palette_of_text_just_under_the_limit_is_read,
    test_a_hex_list_of_a_btms_size_is_a_hex_list,
    test_a_carriage_return_in_a_name_is_refused_where_names_are_kept,
])
