#!/usr/bin/python3
"""tiledit at a terminal: the real binary on a pseudo-terminal, without a
window (SDL_VIDEODRIVER=dummy), keys typed at the terminal.

Checks the start-up and closing lines with their ANSI colours, the extended
key at the start-up wait, the exit codes of Esc (0), of the break and of an
ended key script (255), and the save that SIGTERM makes.

Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
import os
import shutil
import signal
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check  # noqa: E402

TILEDIT, _, BUILD = harness.arguments()

START = (b"\x1b[2J\x1b[H\x1b[91mFont loaded\r\n\x1b[36mPointers set up\r\n"
         b"\x1b[32mCurrent file name-\x1b[92mTiles\r\n\x1b[34mFile found\r\n")
CLOSE = b"\x1b[2J\x1b[H\x1b[36mFont disposed of.\r\n\x1b[95mPointer disposed of.\r\n"


def fresh_folder(set_bytes):
    folder = harness.work_folder("tiledit-pty-", BUILD)
    with open(os.path.join(folder, "Tiles.set"), "wb") as f:
        f.write(set_bytes)
    return folder


def terminal(folder, args=("Tiles",)):
    """tiledit with a pseudo-terminal as its standard input and output."""
    t = harness.Pty()
    t.start([TILEDIT, *args], folder, dict(os.environ, SDL_VIDEODRIVER="dummy", TERM="xterm"))
    return t


def checker_mixed(colour):
    """Tile 0 after CheckerMix on an empty set, the other tiles empty."""
    tile = bytearray(400)
    for r in range(20):
        for c in range(20):
            if (c + r) % 2 == 0:
                tile[r * 20 + c] = colour
    return bytes(tile) + bytes(7600)


def test_start_mix_save_and_leave():
    folder = fresh_folder(bytes(8000))
    t = terminal(folder)
    check(t.wait_for(b"File found\r\n"), "the four start-up lines appear")
    check(t.out == START, "start-up lines and colours: %r" % t.out)
    # The Right arrow at the wait: its scan code 0x4D reaches the loop as M,
    # whose question " Mix" the y answers.
    t.type([b"\x1b[C", b"y", b"s", b"y", b" ", b"\x1b"])
    code = t.finish()
    check(code == 0, "Esc ends with exit code 0, not %s" % code)
    check(t.out[len(START):].startswith(CLOSE), "closing lines and colours: %r" % t.out[len(START):])
    with open(os.path.join(folder, "Tiles.set"), "rb") as f:
        saved = f.read()
    check(saved == checker_mixed(100), "the set saved after the Mix has the checker pattern")
    shutil.rmtree(folder)


def test_break_ends_with_255_at_the_next_key():
    folder = fresh_folder(bytes(8000))
    t = terminal(folder)
    check(t.wait_for(b"File found\r\n"), "start-up lines before the break")
    t.type([b" ", b"\x03", b"u"])
    code = t.finish()
    check(code == 255, "Ctrl+C, then a key: exit code 255, not %s" % code)
    rest = t.out[len(START):]
    check(b"^C" in rest and b"Font disposed of." not in rest, "the break skips the shut-down: %r" % rest)
    shutil.rmtree(folder)


def test_ended_key_script_gives_255():
    folder = fresh_folder(bytes(8000))
    run = subprocess.run([TILEDIT, "Tiles"], cwd=folder, input=b" ", capture_output=True, timeout=harness.DEADLINE,
                         env=dict(os.environ, SDL_VIDEODRIVER="dummy"))
    check(run.returncode == 255, "an ended key script: exit code 255, not %s" % run.returncode)
    check(run.stdout == b"Font loaded\nPointers set up\nCurrent file name-Tiles\nFile found\n^C\n",
          "plain lines without a terminal: %r" % run.stdout)
    # Esc in the script leaves the editor normally.
    run = subprocess.run([TILEDIT, "Tiles"], cwd=folder, input=b" \x1b", capture_output=True, timeout=harness.DEADLINE,
                         env=dict(os.environ, SDL_VIDEODRIVER="dummy"))
    check(run.returncode == 0, "Esc from a key script: exit code 0, not %s" % run.returncode)
    check(run.stdout.endswith(b"Font disposed of.\nPointer disposed of.\n"), "closing lines: %r" % run.stdout)
    shutil.rmtree(folder)


def test_sigterm_saves_the_tiles_beside_the_set():
    pattern = bytes((k * 7 + 3) % 64 + 64 for k in range(8000))
    folder = fresh_folder(pattern)
    t = terminal(folder)
    check(t.wait_for(b"File found\r\n"), "start-up lines before the signal")
    t.type([b" ", b"}"])  # into the editor, and tile 0 one step darker
    t.proc.send_signal(signal.SIGTERM)
    code = t.finish()
    check(code == 128 + signal.SIGTERM, "SIGTERM: exit code 143, not %s" % code)
    with open(os.path.join(folder, "Tiles.set"), "rb") as f:
        check(f.read() == pattern, "the set file is untouched")
    save = os.path.join(folder, "Tiles.set.save")
    check(os.path.exists(save), "Tiles.set.save is written")
    if os.path.exists(save):
        with open(save, "rb") as f:
            saved = f.read()
        check(len(saved) == 8000 and saved[400:] == pattern[400:] and saved[:400] != pattern[:400],
              "the save holds the tiles in memory, the darkened tile 0 among them")
    check(b"Tiles.set.save" in t.err, "stderr says where: %r" % t.err)
    shutil.rmtree(folder)


def test_options():
    run = subprocess.run([TILEDIT, "--version"], capture_output=True, timeout=harness.DEADLINE)
    check(run.returncode == 0 and run.stdout == ("tiledit %s\n" % harness.project_version(BUILD)).encode(), "--version: %r" % run.stdout)
    run = subprocess.run([TILEDIT, "--help"], capture_output=True, timeout=harness.DEADLINE)
    check(run.returncode == 0 and run.stdout.startswith(b"Usage: tiledit [NAME]"), "--help: %r" % run.stdout)


harness.run_tests((test_start_mix_save_and_leave, test_break_ends_with_255_at_the_next_key,
                   test_ended_key_script_gives_255, test_sigterm_saves_the_tiles_beside_the_set, test_options))
