#!/usr/bin/python3
"""The speaker heard in the window: F1 (the smoothing, a tone a pixel, all
within about a millisecond) recorded with SDL's disk audio driver gives
sound, its pitch rising from the first half to the second, and silence
after it.

Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
import array
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check  # noqa: E402

TILEDIT, PCX2BTM, BUILD = harness.arguments()
RATE = 48000  # what the speaker asks for; the disk driver gives it


def crossings(samples):
    return sum(1 for a, b in zip(samples, samples[1:]) if (a < 0) != (b < 0))


def sound_then_silence(recording):
    try:
        with open(recording, "rb") as f:
            data = f.read()
    except OSError:
        return False
    samples = array.array("f", data[:len(data) // 4 * 4])
    loud = [i for i, v in enumerate(samples) if v != 0.0]
    return bool(loud) and len(samples) - loud[-1] > RATE // 2


def test_smoothing_is_heard():
    with harness.xvfb() as display:
        folder = harness.work_folder("speaker-", BUILD)
        with open(os.path.join(folder, "Tiles.set"), "wb") as f:
            f.write(harness.SET)
        recording = os.path.join(folder, "speaker.raw")
        env = dict(harness.x_env(display), SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=recording)
        proc = subprocess.Popen([TILEDIT, "Tiles"], cwd=folder, env=env, stdin=subprocess.PIPE,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            proc.stdin.write(b" \0\x3b")  # the start-up key, then F1
            proc.stdin.close()
            # The disk driver records in real time: the sweep (about a second)
            # is over once silence has followed it a while.
            end = time.monotonic() + harness.DEADLINE
            while not sound_then_silence(recording) and time.monotonic() < end and proc.poll() is None:
                time.sleep(0.1)
            window = harness.find_window(env, proc.pid, "tiledit")
            harness.xdotool(env, "windowfocus", "--sync", window)
            harness.xdotool(env, "key", "Escape")
            proc.wait(timeout=harness.DEADLINE)
            with open(recording, "rb") as f:
                samples = array.array("f", f.read())
            loud = [i for i, v in enumerate(samples) if v != 0.0]
            check(len(loud) > RATE // 2, "%d samples of sound, not half a second or more" % len(loud))
            if loud:
                sound = samples[loud[0]:loud[-1] + 1]
                half = len(sound) // 2
                first, second = crossings(sound[:half]), crossings(sound[half:])
                check(second > first * 1.5, "the pitch rises: %d then %d crossings" % (first, second))
                after = samples[loud[-1] + 1:]
                check(len(after) > RATE // 4, "silence after the sweep: %d samples" % len(after))
        finally:
            harness.kill_if_running(proc)
            shutil.rmtree(folder)


harness.need_window_tools()
harness.run_tests([test_smoothing_is_heard])
