#!/usr/bin/python3
"""The lines on standard error that tell a new user what to type: both real
binaries, headless, in a prepared folder, with the names people type (the
name with its extension, the name in another case, a long name).

The console lines stay exactly as they were; only standard error gains a
line. A name in another case is found as the PC's file system found it, so
a hint is only needed where that rule does not reach. A hint names a
command that opens the file: "./" before a name that starts with "-", and
control bytes quoted as a shell gives them back.

Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check  # noqa: E402

TILEDIT, PCX2BTM, BUILD = harness.arguments()
SOURCE = harness.SOURCE
ENV = dict(os.environ, SDL_VIDEODRIVER="dummy")

TAB = "t\tx"  # a tab in the name: the hint quotes it as a shell gives it back


def tab_word(rest=""):
    """The name with a tab, and `rest` after it, as the hint types it."""
    return "'t'$'\\t''x" + rest + "'"



# The arguments (after any options), the whole of standard error, and
# whether the set is found. The folder holds mytiles.set, Upper.set,
# CAPS.SET, grassland.set, BIGLONGNAME.SET, sub/UP.set, --help.set, a set named with a tab, a
# read-only locked.set (which is read) and a folder folder.set. A name in
# another case is found as the PC found it, when it is the one such file.
TILEDIT_CASES = [
    (["mytiles"], "", True),
    ([""], "", False),
    (["fresh"], "", False),
    (["mytiles.set"],
     "tiledit: a set name has at most 8 characters: using mytiles. (the file mytiles..set)\n"
     "tiledit: mytiles..set not found; to edit mytiles.set, type: tiledit mytiles\n", False),
    (["MYTILES.SET"],
     "tiledit: a set name has at most 8 characters: using MYTILES. (the file MYTILES..set)\n"
     "tiledit: MYTILES..set not found; to edit mytiles.set, type: tiledit mytiles\n", False),
    (["new.set"], "tiledit: new.set.set not found; tiledit adds \".set\" itself: type tiledit new\n", False),
    (["new.SeT"], "tiledit: new.SeT.set not found; tiledit adds \".set\" itself: type tiledit new\n", False),
    (["upper"], "", True),
    (["caps"], "", True),
    (["caps.set"],
     "tiledit: caps.set.set not found; to edit CAPS.SET, type: tiledit CAPS\n", False),
    (["grassland"],
     "tiledit: a set name has at most 8 characters: using grasslan (the file grasslan.set)\n"
     "tiledit: grasslan.set not found; to edit grassland.set, type: tiledit ./grassland.set\n", False),
    # A name longer than the 8 is opened by its path.
    (["grassland.set"],
     "tiledit: a set name has at most 8 characters: using grasslan (the file grasslan.set)\n"
     "tiledit: grasslan.set not found; to edit grassland.set, type: tiledit ./grassland.set\n", False),
    (["biglongname"],
     "tiledit: a set name has at most 8 characters: using biglongn (the file biglongn.set)\n"
     "tiledit: biglongn.set not found; to edit BIGLONGNAME.SET, type: tiledit ./BIGLONGNAME.SET\n", False),
    (["longer.names"],
     "tiledit: a set name has at most 8 characters: using longer.n (the file longer.n.set)\n", False),
    (["locked"], "", True),
    (["folder"], "tiledit: folder.set is there but was not opened: it is a folder\n", False),
    (["sub/up"], "", True),
    (["it's.set"],
     "tiledit: 'it'\\''s.set.set' not found; tiledit adds \".set\" itself: type tiledit 'it'\\''s'\n", False),
    (["--", "--help.set"],
     "tiledit: a set name has at most 8 characters: using --help.s (the file --help.s.set)\n"
     "tiledit: --help.s.set not found; to edit --help.set, type: tiledit ./--help\n", False),
    ([TAB + ".set"],
     "tiledit: %s not found; to edit %s, type: tiledit %s\n" % (tab_word(".set.set"), tab_word(".set"), tab_word()),
     False),
]

# The arguments, the whole of standard error, and whether the picture is
# found (exit code 0, else 1). The folder holds sunset.PCX, lower.pcx,
# --help.PCX, a picture named with a tab and a folder folder.PCX.
PCX2BTM_CASES = [
    (["sunset"], "", True),
    (["sunset.PCX"], "pcx2btm: sunset.PCX.PCX not found; to convert sunset.PCX, type: pcx2btm sunset\n", False),
    (["sunset.pcx"], "pcx2btm: sunset.pcx.PCX not found; to convert sunset.PCX, type: pcx2btm sunset\n", False),
    (["Sunset"], "", True),
    (["lower"], "", True),
    (["lower.pcx"], "pcx2btm: lower.pcx.PCX not found; to convert lower.pcx, type: pcx2btm lower\n", False),
    (["none.pcx"], "pcx2btm: none.pcx.PCX not found; pcx2btm adds \".PCX\" itself: type pcx2btm none\n", False),
    (["none"], "", False),
    (["folder"], "pcx2btm: folder.PCX is there but was not opened: it is a folder\n", False),
    (["--", "--help.PCX"],
     "pcx2btm: --help.PCX.PCX not found; to convert --help.PCX, type: pcx2btm ./--help\n", False),
    ([TAB + ".PCX"],
     "pcx2btm: %s not found; to convert %s, type: pcx2btm %s\n" % (tab_word(".PCX.PCX"), tab_word(".PCX"), tab_word()),
     False),
]


# "to edit X, type: tiledit WORDS": the words, as a shell takes them.
HINTED = re.compile(r"to (?:edit|convert) .*, type: ((?:tiledit|pcx2btm) .*)$")


def check_hinted_command(folder, stderr, program, keys):
    """The command that a hint names, run by a shell, opens the file."""
    for line in stderr.splitlines():
        match = HINTED.search(line)
        if not match:
            continue
        command = match.group(1).replace(program.split("/")[-1], "\"$PROGRAM\"", 1)
        run = subprocess.run(["bash", "-c", command], cwd=folder, input=keys, capture_output=True,
                             env=dict(ENV, PROGRAM=program), timeout=60)
        opened = b"File found" in run.stdout if os.path.basename(program) == "tiledit" else run.returncode == 0
        check(opened, "the hinted %r does not open the file: %r" % (match.group(1), run))


def put(folder, name, source, read_only=False):
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    shutil.copy(source, path)
    if read_only:
        os.chmod(path, 0o444)


def test_tiledit():
    demo = os.path.join(SOURCE, "samples", "demo.set")
    folder = harness.work_folder("tiledit-hints-", BUILD)
    for name in ("mytiles.set", "Upper.set", "CAPS.SET", "grassland.set", "BIGLONGNAME.SET", "sub/UP.set",
                 "--help.set", TAB + ".set"):
        put(folder, name, demo)
    put(folder, "locked.set", demo, read_only=True)
    os.mkdir(os.path.join(folder, "folder.set"))
    for arguments, expected, found in TILEDIT_CASES:
        # A key for the start-up wait, then Esc: the editor is left at once.
        run = subprocess.run([TILEDIT] + arguments, cwd=folder, input=b" \x1b", capture_output=True, env=ENV,
                             timeout=60)
        check(run.returncode == 0, "tiledit %r: exit code %d" % (arguments, run.returncode))
        check(run.stderr.decode() == expected, "tiledit %r: standard error %r" % (arguments, run.stderr.decode()))
        check_hinted_command(folder, run.stderr.decode(), TILEDIT, b" \x1b")
        # The console is as it always was: the name as cut, found or not.
        name = (arguments[-1] or "Default")[:8]
        lines = run.stdout.decode().split("\n")
        check("Current file name-" + name.replace("\t", "?") in lines,
              "tiledit %r: the name line in %r" % (arguments, lines))
        check(("File found" if found else "File not found, creating new.") in lines,
              "tiledit %r: the found line in %r" % (arguments, lines))
    shutil.rmtree(folder)


def test_pcx2btm():
    sunset = os.path.join(SOURCE, "samples", "sunset.PCX")
    folder = harness.work_folder("pcx2btm-hints-")
    for name in ("sunset.PCX", "lower.pcx", "--help.PCX", TAB + ".PCX"):
        put(folder, name, sunset)
    os.mkdir(os.path.join(folder, "folder.PCX"))
    for arguments, expected, found in PCX2BTM_CASES:
        run = subprocess.run([PCX2BTM] + arguments, cwd=folder, input=b" ", capture_output=True, env=ENV,
                             timeout=60)
        check(run.returncode == (0 if found else 1), "pcx2btm %r: exit code %d" % (arguments, run.returncode))
        check(run.stderr.decode() == expected, "pcx2btm %r: standard error %r" % (arguments, run.stderr.decode()))
        check_hinted_command(folder, run.stderr.decode(), PCX2BTM, b" ")
        if not found:
            line = "file%s.PCX not found\n" % arguments[-1].replace("\t", "?")
            check(run.stdout.decode() == line, "pcx2btm %r: the console line %r" % (arguments, run.stdout.decode()))
    # No argument: the console line is the one for ".PCX", and the hint says
    # how the program is called.
    run = subprocess.run([PCX2BTM], cwd=folder, input=b" ", capture_output=True, env=ENV, timeout=60)
    check(run.returncode == 1 and run.stdout == b"file.PCX not found\n", "pcx2btm without a name: %r" % (run,))
    check(run.stderr == b"pcx2btm: no picture named; type: pcx2btm NAME, for NAME.PCX\n",
          "pcx2btm without a name: standard error %r" % run.stderr)
    shutil.rmtree(folder)


harness.run_tests([test_tiledit, test_pcx2btm])
