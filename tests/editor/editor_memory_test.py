#!/usr/bin/python3
"""tiledit with less memory than its undo history could fill: the real
binary under an address-space limit, headless, from a key script. The
history gives way and the editing, the undo of the latest steps and the
save go on as they do with memory enough.

Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check  # noqa: E402

TILEDIT, PCX2BTM, BUILD = harness.arguments()
ENV = dict(os.environ, SDL_VIDEODRIVER="dummy")
CTRL_Z = b"\x1a"

# The start-up key, then each script's keys, then Save and Yes, then Esc.
SCRIPTS = [
    ("30000 U", b"U" * 30000),
    ("30000 U, then 5 undos", b"U" * 30000 + CTRL_Z * 5),
    ("10000 each of U, D and M", (b"U" * 10000 + b"D" * 10000 + b"MY") * 1),
]


def run(keys, limit):
    folder = harness.work_folder("tiledit-memory-", BUILD)
    command = [TILEDIT]
    if limit is not None:
        command = ["prlimit", "--as=%d" % limit, "--"] + command
    result = subprocess.run(command, cwd=folder, input=b" " + keys + b"SY\x1b", capture_output=True, env=ENV,
                            timeout=300)
    path = os.path.join(folder, "Default.set")
    saved = None
    if os.path.exists(path):
        with open(path, "rb") as f:
            saved = f.read()
    shutil.rmtree(folder)
    return result, saved


def test_history_gives_way():
    for label, keys in SCRIPTS:
        expected, tiles = run(keys, None)
        check(tiles is not None and len(tiles) == 8000, "%s without a limit: nothing saved" % label)
        for megabytes in (8, 12):
            name = "%s under %d MiB" % (label, megabytes)
            result, saved = run(keys, megabytes << 20)
            check(result.returncode == expected.returncode,
                  "%s: exit code %d, not %d; %r" % (name, result.returncode, expected.returncode,
                                                    result.stderr[-300:]))
            check(b"bad_alloc" not in result.stderr and b"Runtime error" not in result.stdout,
                  "%s: %r %r" % (name, result.stdout[-200:], result.stderr[-300:]))
            check(saved == tiles, "%s: the saved set differs" % name)
            check(result.stdout == expected.stdout, "%s: the console differs" % name)


harness.run_tests([test_history_gives_way])
