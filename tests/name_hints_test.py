#!/usr/bin/python3
"""The lines on standard error that tell a new user what to type: both real
binaries, headless, in a prepared folder, with the names people type (the
name with its extension, the name in another case, a long name).

The console lines stay exactly as they were; only standard error gains a line.

Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check  # noqa: E402

TILEDIT, PCX2BTM, BUILD = harness.arguments()
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ENV = dict(os.environ, SDL_VIDEODRIVER="dummy")

TOO_LONG = ", which tiledit cannot open: it adds \".set\" in small letters to a name of at most 8 characters"

# argument, then the whole of standard error. The folder holds mytiles.set,
# Upper.set, CAPS.SET, grassland.set, a read-only locked.set (which is read)
# and a folder folder.set.
TILEDIT_CASES = [
    ("mytiles", ""),
    ("", ""),
    ("fresh", ""),
    ("mytiles.set",
     "tiledit: a set name has at most 8 characters: using mytiles. (the file mytiles..set)\n"
     "tiledit: mytiles..set not found; to edit mytiles.set, type: tiledit mytiles\n"),
    ("MYTILES.SET",
     "tiledit: a set name has at most 8 characters: using MYTILES. (the file MYTILES..set)\n"
     "tiledit: MYTILES..set not found; to edit mytiles.set, type: tiledit mytiles\n"),
    ("new.set", "tiledit: new.set.set not found; tiledit adds \".set\" itself: type tiledit new\n"),
    ("new.SeT", "tiledit: new.SeT.set not found; tiledit adds \".set\" itself: type tiledit new\n"),
    ("upper", "tiledit: upper.set not found; to edit Upper.set, type: tiledit Upper\n"),
    ("caps", "tiledit: caps.set not found; there is CAPS.SET" + TOO_LONG + "\n"),
    ("grassland",
     "tiledit: a set name has at most 8 characters: using grasslan (the file grasslan.set)\n"
     "tiledit: grasslan.set not found; there is grassland.set" + TOO_LONG + "\n"),
    ("longer.names",
     "tiledit: a set name has at most 8 characters: using longer.n (the file longer.n.set)\n"),
    ("locked", ""),
    ("folder", "tiledit: folder.set is there but was not opened: it is a folder\n"),
    ("sub/up",
     "tiledit: sub/up.set not found; to edit sub/UP.set, type: tiledit sub/UP\n"),
    ("it's.set",
     "tiledit: 'it'\\''s.set.set' not found; tiledit adds \".set\" itself: type tiledit 'it'\\''s'\n"),
]

# argument, then the whole of standard error; exit code 1 unless found. The
# folder holds sunset.PCX, lower.pcx and a folder folder.PCX.
PCX2BTM_CASES = [
    ("sunset", ""),
    ("sunset.PCX", "pcx2btm: sunset.PCX.PCX not found; to convert sunset.PCX, type: pcx2btm sunset\n"),
    ("sunset.pcx", "pcx2btm: sunset.pcx.PCX not found; to convert sunset.PCX, type: pcx2btm sunset\n"),
    ("Sunset", "pcx2btm: Sunset.PCX not found; to convert sunset.PCX, type: pcx2btm sunset\n"),
    ("lower",
     "pcx2btm: lower.PCX not found; there is lower.pcx, but pcx2btm adds \".PCX\" in capitals: "
     "rename it to lower.PCX and type: pcx2btm lower\n"),
    ("lower.pcx",
     "pcx2btm: lower.pcx.PCX not found; there is lower.pcx, but pcx2btm adds \".PCX\" in capitals: "
     "rename it to lower.PCX and type: pcx2btm lower\n"),
    ("none.pcx", "pcx2btm: none.pcx.PCX not found; pcx2btm adds \".PCX\" itself: type pcx2btm none\n"),
    ("none", ""),
    ("folder", "pcx2btm: folder.PCX is there but was not opened: it is a folder\n"),
]


def put(folder, name, source, read_only=False):
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    shutil.copy(source, path)
    if read_only:
        os.chmod(path, 0o444)


def test_tiledit():
    demo = os.path.join(SOURCE, "samples", "demo.set")
    folder = harness.work_folder("tiledit-hints-", BUILD)
    for name in ("mytiles.set", "Upper.set", "CAPS.SET", "grassland.set", "sub/UP.set"):
        put(folder, name, demo)
    put(folder, "locked.set", demo, read_only=True)
    os.mkdir(os.path.join(folder, "folder.set"))
    for argument, expected in TILEDIT_CASES:
        # A key for the start-up wait, then Esc: the editor is left at once.
        run = subprocess.run([TILEDIT, argument], cwd=folder, input=b" \x1b", capture_output=True, env=ENV,
                             timeout=60)
        check(run.returncode == 0, "tiledit %r: exit code %d" % (argument, run.returncode))
        check(run.stderr.decode() == expected, "tiledit %r: standard error %r" % (argument, run.stderr.decode()))
        # The console is as it always was: the name as cut, found or not.
        name = (argument or "Default")[:8]
        found = os.path.isfile(os.path.join(folder, name + ".set"))
        lines = run.stdout.decode().split("\n")
        check("Current file name-" + name in lines, "tiledit %r: the name line in %r" % (argument, lines))
        check(("File found" if found else "File not found, creating new.") in lines,
              "tiledit %r: the found line in %r" % (argument, lines))
    shutil.rmtree(folder)


def test_pcx2btm():
    sunset = os.path.join(SOURCE, "samples", "sunset.PCX")
    folder = harness.work_folder("pcx2btm-hints-")
    put(folder, "sunset.PCX", sunset)
    put(folder, "lower.pcx", sunset)
    os.mkdir(os.path.join(folder, "folder.PCX"))
    for argument, expected in PCX2BTM_CASES:
        run = subprocess.run([PCX2BTM, argument], cwd=folder, input=b" ", capture_output=True, env=ENV,
                             timeout=60)
        found = argument == "sunset"
        check(run.returncode == (0 if found else 1), "pcx2btm %r: exit code %d" % (argument, run.returncode))
        check(run.stderr.decode() == expected, "pcx2btm %r: standard error %r" % (argument, run.stderr.decode()))
        if not found:
            check(run.stdout.decode() == "file%s.PCX not found\n" % argument,
                  "pcx2btm %r: the console line %r" % (argument, run.stdout.decode()))
    # No argument: the console line is the one for ".PCX", and the hint says
    # how the program is called.
    run = subprocess.run([PCX2BTM], cwd=folder, input=b" ", capture_output=True, env=ENV, timeout=60)
    check(run.returncode == 1 and run.stdout == b"file.PCX not found\n", "pcx2btm without a name: %r" % (run,))
    check(run.stderr == b"pcx2btm: no picture named; type: pcx2btm NAME, for NAME.PCX\n",
          "pcx2btm without a name: standard error %r" % run.stderr)
    shutil.rmtree(folder)


harness.run_tests([test_tiledit, test_pcx2btm])
