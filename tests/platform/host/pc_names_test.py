#!/usr/bin/python3
"""Set, block, font and picture files found as the PC's file system found
them, which ignored case: the real binaries, headless, in a prepared folder.

For each kind the same table: the exact name (which wins over another
case), the one file in another case (read, and a save writes it under its
own name), two files that match (neither taken, one line naming them, a
save makes the name as typed), a new name (made as typed) and a folder in
the way (never a match). The console lines stay as they were.

Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check  # noqa: E402

TILEDIT, PCX2BTM, BUILD = harness.arguments()
SOURCE = harness.SOURCE
ENV = dict(os.environ, SDL_VIDEODRIVER="dummy")
DEMO = open(os.path.join(SOURCE, "samples", "demo.set"), "rb").read()
OTHER = bytes((b * 7 + 3) % 256 for b in DEMO)  # another set, so that a read shows which file it was
FONT = "KW7X9.Fnt"


def contents(folder):
    """Each name in the folder: its bytes, or "folder"."""
    seen = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        seen[name] = "folder" if os.path.isdir(path) else open(path, "rb").read()
    return seen


def make(folder, files):
    for name, data in files.items():
        path = os.path.join(folder, name)
        if data == "folder":
            os.mkdir(path)
        else:
            with open(path, "wb") as f:
                f.write(data)


def run_in(files, command, keys, font=True):
    """Runs the command in a folder holding `files` (and the font); gives the
    run and the folder's contents afterwards, without the font."""
    folder = harness.work_folder("pc-names-", BUILD if font else None)
    make(folder, files)
    result = subprocess.run(command, cwd=folder, input=keys, capture_output=True, env=ENV, timeout=60)
    after = contents(folder)
    if font:
        after.pop(FONT, None)
    shutil.rmtree(folder)
    return result, after


# A change to the tiles (U moves the checker), a save (S, Y), then Esc.
EDIT_KEYS = b" USY\x1b"


def edited(start):
    """What EDIT_KEYS saves when the set starts as `start` (None: not found)."""
    files = {"ref.set": start} if start is not None else {}
    result, after = run_in(files, [TILEDIT, "ref"], EDIT_KEYS)
    return after["ref.set"]


TWO_LINE = "tiledit: drawn.set: DRAWN.set and Drawn.set both match it ignoring case; neither is taken\n"


def test_set():
    from_demo, from_other, from_nothing = edited(DEMO), edited(OTHER), edited(None)
    # The files, then whether "File found", the folder afterwards, and standard error.
    cases = [
        ("exact", {"drawn.set": DEMO, "DRAWN.set": OTHER}, True,
         {"drawn.set": from_demo, "DRAWN.set": OTHER}, ""),
        ("other case", {"DRAWN.set": OTHER}, True, {"DRAWN.set": from_other}, ""),
        ("other case, extension too", {"DRAWN.SET": OTHER}, True, {"DRAWN.SET": from_other}, ""),
        ("two matches", {"DRAWN.set": DEMO, "Drawn.set": OTHER}, False,
         {"DRAWN.set": DEMO, "Drawn.set": OTHER, "drawn.set": from_nothing},
         TWO_LINE + "tiledit: drawn.set not found; to edit DRAWN.set, type: tiledit DRAWN\n"),
        ("two matches, neither with the extension as typed", {"DRAWN.SET": DEMO, "Drawn.SET": OTHER}, False,
         {"DRAWN.SET": DEMO, "Drawn.SET": OTHER, "drawn.set": from_nothing},
         "tiledit: drawn.set: DRAWN.SET and Drawn.SET both match it ignoring case; neither is taken\n"
         "tiledit: drawn.set not found; there is DRAWN.SET, which other names match too: "
         "rename it to DRAWN.set and type: tiledit DRAWN\n"),
        ("new name", {}, False, {"drawn.set": from_nothing}, ""),
        ("folder in the way", {"DRAWN.set": "folder"}, False, {"DRAWN.set": "folder", "drawn.set": from_nothing}, ""),
        ("folder and file", {"Drawn.set": "folder", "DRAWN.SET": OTHER}, True,
         {"Drawn.set": "folder", "DRAWN.SET": from_other}, ""),
    ]
    for label, files, found, expected, stderr in cases:
        result, after = run_in(files, [TILEDIT, "drawn"], EDIT_KEYS)
        lines = result.stdout.decode().split("\n")
        check("Current file name-drawn" in lines, "set, %s: the name line in %r" % (label, lines))
        check(("File found" if found else "File not found, creating new.") in lines,
              "set, %s: the found line in %r" % (label, lines))
        check(after == expected, "set, %s: the folder holds %r" % (label, {k: len(v) for k, v in after.items()}))
        check(result.stderr.decode() == stderr, "set, %s: standard error %r" % (label, result.stderr.decode()))


def test_block():
    """C imports the block named in the name field, which upper-cases what
    is typed: TILE is tile.bkl when that is the one such file."""
    block, other = DEMO[:400], OTHER[:400]
    keys = b" C" + b"\b" * 5 + b"TILE\rYSY\x1b"

    def saved_with(start):
        files = {"TILE.bkl": start} if start is not None else {}
        result, after = run_in(files, [TILEDIT, "t"], keys)
        return after["t.set"]

    with_block, with_other, without = saved_with(block), saved_with(other), saved_with(None)
    check(with_block != without, "the block import changes the set")
    cases = [
        ("exact", {"TILE.bkl": block, "tile.bkl": other}, with_block, ""),
        ("other case", {"tile.bkl": block}, with_block, ""),
        ("two matches", {"tile.bkl": block, "Tile.BKL": other}, without,
         "tiledit: TILE.bkl: Tile.BKL and tile.bkl both match it ignoring case; neither is taken\n"),
        ("new name", {}, without, ""),
        ("folder in the way", {"tile.bkl": "folder"}, without, ""),
    ]
    for label, files, tiles, stderr in cases:
        result, after = run_in(files, [TILEDIT, "t"], keys)
        check(after.pop("t.set", None) == tiles, "block, %s: the saved set" % label)
        check(after == files, "block, %s: the folder changed" % label)
        check(result.stderr.decode() == stderr, "block, %s: standard error %r" % (label, result.stderr.decode()))


def test_font():
    """A short font file says its name on standard error: that is the file read."""
    short = b"\x01" * 100

    def told(name):
        return ("tiledit: the font file %s is too short (100 of " % name)

    cases = [
        ("exact", {FONT: short, "kw7x9.fnt": b"\x02" * 50}, told(FONT)),
        ("other case", {"kw7x9.fnt": short}, told("kw7x9.fnt")),
        ("two matches", {"kw7x9.fnt": short, "KW7X9.FNT": short},
         "tiledit: KW7X9.Fnt: KW7X9.FNT and kw7x9.fnt both match it ignoring case; neither is taken\n"),
        ("new name", {}, ""),
        ("folder in the way", {"kw7x9.fnt": "folder"}, ""),
    ]
    for label, files, stderr in cases:
        result, after = run_in(files, [TILEDIT, "t"], b" \x1b", font=False)
        err = result.stderr.decode()
        check(err.startswith(stderr) and (stderr or err == ""), "font, %s: standard error %r" % (label, err))
        check(result.stdout.decode().startswith("Font loaded\n") or "Font loaded" in result.stdout.decode(),
              "font, %s: the console %r" % (label, result.stdout.decode()))


def test_picture():
    sunset = open(os.path.join(SOURCE, "samples", "sunset.PCX"), "rb").read()
    folder = harness.work_folder("pc-names-ref-")
    make(folder, {"ref.PCX": sunset})
    subprocess.run([PCX2BTM, "ref"], cwd=folder, input=b" ", capture_output=True, env=ENV, timeout=60)
    btm = open(os.path.join(folder, "ref.btm"), "rb").read()
    shutil.rmtree(folder)
    bad = b"not a picture at all" * 10  # another file, so that a read shows which file it was
    old = b"old"
    cases = [
        ("exact", {"p.PCX": sunset, "P.PCX": bad}, 0, {"p.btm": btm}, ""),
        ("other case", {"P.pcx": sunset}, 0, {"p.btm": btm}, ""),
        ("other case, the .btm too", {"P.pcx": sunset, "P.BTM": old}, 0, {"P.BTM": btm}, ""),
        ("two matches", {"P.pcx": sunset, "p.pcx": sunset}, 1, {},
         "pcx2btm: p.PCX: P.pcx and p.pcx both match it ignoring case; neither is taken\n"
         "pcx2btm: p.PCX not found; there is P.pcx, which other names match too: rename it to P.PCX "
         "and type: pcx2btm P\n"),
        ("new name", {}, 1, {}, ""),
        ("folder in the way", {"P.pcx": "folder"}, 1, {}, ""),
    ]
    for label, files, code, made, stderr in cases:
        result, after = run_in(files, [PCX2BTM, "p"], b" ", font=False)
        check(result.returncode == code, "picture, %s: exit code %d" % (label, result.returncode))
        if code == 1:
            check(result.stdout == b"filep.PCX not found\n", "picture, %s: console %r" % (label, result.stdout))
        expected = {k: v for k, v in files.items() if k not in made}
        expected.update(made)
        check(after == expected, "picture, %s: the folder holds %r" % (label, sorted(after)))
        check(result.stderr.decode() == stderr, "picture, %s: standard error %r" % (label, result.stderr.decode()))


harness.run_tests([test_set, test_block, test_font, test_picture])
