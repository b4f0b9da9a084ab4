#!/usr/bin/python3
"""Bash completion: the completion function registered for each program,
called as bash calls it (COMP_WORDS, COMP_CWORD) in a prepared folder.

tiledit is offered set names without ".set" that it opens whole (at most 8
bytes), pcx2btm picture names without ".PCX", the PNG tools their input and
then their output file with its extension; folders everywhere, options where
the word begins with "-".

Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check  # noqa: E402

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "packaging", "bash-completion")
BASH = shutil.which("bash") or harness.skip("bash is missing (Debian: bash)")

FILES = ["mytiles.set", "demo.set", "grassland.set", "CAPS.SET", "my tiles.set", "notes.txt", "sets/forest.set", "s/wood.set",
         "sets/pic.PCX", "sunset.PCX", "sunset.pcx", "pic.btm", "sheet.png", "Photo.PNG", "set.png/inner",
         "x.set", "[x].set"]  # a name that is also a pattern, matching another
SETS = {"mytiles.set", "demo.set", "grassland.set", "CAPS.SET", "my tiles.set", "x.set", "[x].set"}
PNGS = {"sheet.png", "Photo.PNG"}
FOLDERS = {"sets", "s", "set.png"}
OPTIONS = {"--help", "--version"}

# The words of the command line (the last one is being completed) and what
# must be offered, exactly.
CASES = [
    (["tiledit", ""], FOLDERS | {"mytiles", "demo", "my tiles", "x", "[x]"}),
    (["tiledit", "["], {"[x]"}),
    (["tiledit", "my"], {"mytiles", "my tiles"}),
    (["tiledit", "s/"], {"s/wood"}),
    (["tiledit", "sets/"], set()),  # sets/forest is more than 8 bytes
    (["tiledit", "gr"], set()),  # grassland.set: tiledit would open grasslan.set
    (["tiledit", "CA"], set()),  # CAPS.SET: tiledit appends ".set"
    (["tiledit", "-"], OPTIONS),
    (["tiledit", "--v"], {"--version"}),
    (["tiledit", "demo", ""], set()),
    (["pcx2btm", ""], FOLDERS | {"sunset"}),
    (["pcx2btm", "sets/"], {"sets/pic"}),
    (["pcx2btm", "-"], OPTIONS),
    (["set2png", ""], FOLDERS | SETS),
    (["set2png", "demo.set", ""], FOLDERS | PNGS),
    (["set2png", "demo.set", "out.png", ""], set()),
    (["set2png", "-"], OPTIONS | {"--columns", "--transparent"}),
    (["set2png", "--columns", ""], {str(n) for n in range(1, 21)}),
    (["set2png", "--columns", "1"], {"1"} | {str(n) for n in range(10, 20)}),
    (["set2png", "--columns", "4", ""], FOLDERS | SETS),
    (["set2png", "--transparent", "demo.set", "sh"], {"sheet.png"}),
    (["png2set", ""], FOLDERS | PNGS),
    (["png2set", "sheet.png", ""], FOLDERS | SETS),
    (["png2set", "--"], OPTIONS | {"--nearest"}),
    (["btm2png", ""], FOLDERS | {"pic.btm"}),
    (["btm2png", "pic.btm", "P"], {"Photo.PNG"}),
    (["btm2png", "-"], OPTIONS),
    (["png2btm", ""], FOLDERS | PNGS),
    (["png2btm", "sheet.png", ""], FOLDERS | {"pic.btm"}),
]

PROBE = r'''
source "$1"
shift
cd "$1"
shift
COMP_WORDS=("$@")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE="${COMP_WORDS[*]}"
COMP_POINT=${#COMP_LINE}
spec=$(complete -p "$1") || exit 3
[[ $spec == *" -o filenames "* ]] || exit 4
function=${spec#* -F }
function=${function%% *}
"$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
printf '%s\0' "${COMPREPLY[@]}"
'''


def complete(folder, words):
    run = subprocess.run([BASH, "--norc", "--noprofile", "-c", PROBE, "probe", SCRIPT, folder, *words],
                         capture_output=True, timeout=30)
    check(run.returncode == 0 and run.stderr == b"",
          "%r: bash exit code %d, %r" % (words, run.returncode, run.stderr))
    return {name.decode() for name in run.stdout.split(b"\0") if name}


def test_completion():
    folder = tempfile.mkdtemp(prefix="completion-")
    for name in FILES:
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        open(path, "wb").close()
    for words, expected in CASES:
        offered = complete(folder, words)
        check(offered == expected, "%r: offered %r, expected %r" % (words, sorted(offered), sorted(expected)))
    shutil.rmtree(folder)


harness.run_tests([test_completion])
