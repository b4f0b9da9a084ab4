#!/usr/bin/python3
"""The window's size: the first one from the screen's, the one a person
chose kept for the next start (a damaged record ignored), and Alt+Enter
twice without a window manager, after which the window, its picture and
the mouse are as before: a colour picked and a cell painted land where
they were clicked.

Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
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
PICKED = 64 + 5 * 2 + 1  # chooser column 1, row 2
SWATCH = (286 + 6 * 1 + 3, 20 + 6 * 2 + 3)
CELL = (55, 55)  # the middle of grid cell (5, 5)


def geometry(env, window):
    out = harness.xdotool(env, "getwindowgeometry", "--shell", window)
    values = dict(line.split("=") for line in out.split())
    return int(values["WIDTH"]), int(values["HEIGHT"])


def size_becomes(env, window, want):
    """The window's size once it is `want`, or the last one seen."""
    end = time.monotonic() + harness.DEADLINE
    while True:
        got = geometry(env, window)
        if got == want or time.monotonic() > end:
            return got
        time.sleep(0.1)


class Run:
    """tiledit on a set of its own, keys from the window only."""

    def __init__(self, env, folder):
        self.env, self.folder = env, folder
        self.proc = subprocess.Popen([TILEDIT, "Tiles"], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.window = harness.find_window(env, self.proc.pid, "tiledit")
        self.taken("the window's start")

    def taken(self, what):
        check(harness.idle(self.proc.pid), "tiledit takes %s" % what)

    def keys(self, *names):
        harness.xdotool(self.env, "windowfocus", "--sync", self.window)
        for name in names:
            harness.xdotool(self.env, "key", name)
            self.taken(name)

    def end(self):
        """Esc: at the start-up wait it opens the editor, where the next one leaves."""
        self.keys("Escape")
        if self.proc.poll() is None:
            self.keys("Escape")
        try:
            self.proc.wait(timeout=harness.DEADLINE)
        finally:
            harness.kill_if_running(self.proc)
        return self.proc.returncode


def test_first_size_from_the_screen():
    for screen, size in (("1600x1200", (1067, 800)), ("1024x768", (533, 400)), ("3840x2160", (2133, 1600))):
        with harness.xvfb(screen) as display:
            env = harness.x_env(display)
            folder = harness.work_folder("size-", BUILD)
            try:
                run = Run(env, folder)
                got = geometry(env, run.window)
                check(got == size, "on a %s screen the first window is %s, not %s" % (screen, size, got))
                check(run.end() == 0, "%s: exit code" % screen)
            finally:
                shutil.rmtree(folder)


def test_size_kept_for_the_next_start():
    with harness.xvfb() as display:
        state = harness.work_folder("state-")
        env = harness.x_env(display, state)
        folder = harness.work_folder("size-", BUILD)
        record = os.path.join(state, "tiledit", "window")
        try:
            run = Run(env, folder)
            run.keys("space")
            harness.xdotool(env, "windowsize", "--sync", run.window, "700", "500")
            run.taken("the new size")
            check(run.end() == 0, "the first run ends")
            check(os.path.isfile(record), "the size is kept in $XDG_STATE_HOME/tiledit/window")
            run = Run(env, folder)
            check(geometry(env, run.window) == (700, 500), "the next start opens at 700x500: %s"
                  % (geometry(env, run.window),))
            run.end()
            for damaged in (b"wide and tall\n", b"100 50\n", b"700 500", b"99999 500\n", b""):
                with open(record, "wb") as f:
                    f.write(damaged)
                run = Run(env, folder)
                check(geometry(env, run.window) == (1067, 800), "with %r kept the window is the first size, "
                      "not %s" % (damaged, geometry(env, run.window)))
                check(run.end() == 0, "with %r kept the run ends" % damaged)
        finally:
            shutil.rmtree(folder)
            shutil.rmtree(state)


def test_fullscreen_twice_without_a_window_manager():
    with harness.xvfb() as display:
        env = harness.x_env(display)
        folder = harness.work_folder("size-", BUILD)
        try:
            run = Run(env, folder)
            before = geometry(env, run.window)
            run.keys("space", "alt+Return")
            check(size_becomes(env, run.window, (1600, 1200)) == (1600, 1200),
                  "full screen: %s" % (geometry(env, run.window),))
            run.keys("alt+Return")
            after = size_becomes(env, run.window, before)
            check(after == before, "back from full screen at %s, not %s" % (before, after))
            place = harness.Place(*after)
            for fx, fy in (SWATCH, CELL):
                harness.xdotool(env, "mousemove", "--window", run.window, *map(str, place.window_point(fx, fy)))
                run.taken("the motion")
                harness.xdotool(env, "click", "1")
                run.taken("the click")
            run.keys("s", "y", "space")
            check(run.end() == 0, "the run ends")
            with open(os.path.join(folder, "Tiles.set"), "rb") as f:
                tile = f.read()[:400]
            check(tile[5 * 20 + 5] == PICKED and tile.count(0) == 399,
                  "the colour picked painted cell (5, 5) alone: %r" % sorted(set(tile)))
        finally:
            shutil.rmtree(folder)


harness.need_window_tools()
harness.run_tests([test_first_size_from_the_screen, test_size_kept_for_the_next_start,
                   test_fullscreen_twice_without_a_window_manager])
