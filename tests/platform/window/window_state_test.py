#!/usr/bin/python3
"""The window's kept size as a new account and a hostile state folder meet
it: with a fresh HOME (no ~/.local, XDG_STATE_HOME unset) the size a person
gave the window is kept for the next start, the folders made for the user
alone; a FIFO at the kept file or at its old temporary name blocks neither
the start nor the end, and a symbolic link there is never written through.
The start-up screen says in the title that it waits for a key.

Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
import os
import shutil
import stat
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check  # noqa: E402

TILEDIT, PCX2BTM, BUILD = harness.arguments()
FIRST = (1067, 800)  # the first size on the 1600x1200 screen
CHOSEN = (1100, 825)
WAITING = "tiledit - Tiles.set - press a key"
EDITING = "tiledit - Tiles.set"
DEADLINE = 60  # seconds: generous, for a busy machine


def until(what, look, seconds=DEADLINE):
    """`look()` once it is true; fails the test when time is up first."""
    end = time.monotonic() + seconds
    while True:
        got = look()
        if got or time.monotonic() > end:
            check(got, what)
            return got
        time.sleep(0.05)


def geometry(env, window):
    out = harness.xdotool(env, "getwindowgeometry", "--shell", window)
    values = dict(line.split("=") for line in out.split())
    return int(values["WIDTH"]), int(values["HEIGHT"])


def title(env, window):
    return harness.xdotool(env, "getwindowname", window).strip()


class Run:
    """tiledit on a set of its own, keys from the window only."""

    def __init__(self, env, folder, what):
        self.env, self.what = env, what
        self.proc = subprocess.Popen([TILEDIT, "Tiles"], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.window = harness.find_window(env, self.proc.pid, "tiledit")
        until("%s: the start-up screen's title says it waits for a key" % what,
              lambda: title(env, self.window) == WAITING)

    def key(self, name):
        harness.xdotool(self.env, "windowfocus", "--sync", self.window)
        harness.xdotool(self.env, "key", name)

    def resize(self, size):
        harness.xdotool(self.env, "windowsize", "--sync", self.window, *map(str, size))

    def end(self):
        """The start-up key, then Esc from the editor once it is there. The
        window's events come in order: a resize before the key is seen first."""
        self.key("space")
        until("%s: the editor's title" % self.what, lambda: title(self.env, self.window) == EDITING)
        self.key("Escape")
        try:
            self.proc.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            check(False, "%s: the run ends" % self.what)
        finally:
            harness.kill_if_running(self.proc)
            self.proc.stderr.close()
        check(self.proc.returncode == 0, "%s: exit code %s" % (self.what, self.proc.returncode))


def fresh_env(display, home):
    env = harness.x_env(display)
    shutil.rmtree(env.pop("XDG_STATE_HOME"))
    env["HOME"] = home
    return env


def mode(path):
    return stat.S_IMODE(os.lstat(path).st_mode)


def test_a_fresh_home_keeps_the_size():
    with harness.xvfb() as display:
        home = harness.work_folder("home-")
        folder = harness.work_folder("size-", BUILD)
        try:
            env = fresh_env(display, home)
            run = Run(env, folder, "a fresh home")
            check(geometry(env, run.window) == FIRST, "the first start: %s" % (geometry(env, run.window),))
            run.resize(CHOSEN)
            run.end()
            record = os.path.join(home, ".local/state/tiledit/window")
            check(os.path.isfile(record), "the size is kept in ~/.local/state/tiledit/window")
            for level in (".local", ".local/state", ".local/state/tiledit"):
                path = os.path.join(home, level)
                check(os.path.isdir(path) and mode(path) == 0o700, "%s is made for the user alone" % level)
            run = Run(env, folder, "the next start")
            check(geometry(env, run.window) == CHOSEN, "the next start opens at %s: %s"
                  % (CHOSEN, geometry(env, run.window)))
            run.end()
        finally:
            shutil.rmtree(folder)
            shutil.rmtree(home)


def fifo(path):
    os.mkfifo(path, 0o600)


def link_to_target(target):
    def plant(path):
        with open(target, "w") as f:
            f.write("700 500\n")
        os.symlink(target, path)
    return plant


# What is planted at which name in the state folder, the size the window
# opens at, and what the kept file is after a resize and the end: "kept"
# the new size in a regular file, or the kind of what was planted, left as
# it is.
CASES = (
    ("a FIFO at window", "window", fifo, FIRST, "fifo"),
    ("a FIFO at window.new", "window.new", fifo, FIRST, "kept"),
    ("a link at window", "window", "link", FIRST, "link"),
    ("a link at window.new", "window.new", "link", FIRST, "kept"),
    ("a folder at window", "window", os.mkdir, FIRST, "folder"),
)


def kind(path):
    st = os.lstat(path)
    if stat.S_ISFIFO(st.st_mode):
        return "fifo"
    if stat.S_ISLNK(st.st_mode):
        return "link"
    if stat.S_ISDIR(st.st_mode):
        return "folder"
    with open(path) as f:
        return "kept" if f.read() == "%d %d\n" % CHOSEN else "regular"


def test_hostile_kept_files():
    with harness.xvfb() as display:
        for what, name, plant, opens_at, after in CASES:
            state = harness.work_folder("state-")
            folder = harness.work_folder("size-", BUILD)
            target = os.path.join(folder, "target")
            try:
                own = os.path.join(state, "tiledit")
                os.mkdir(own, 0o700)
                (link_to_target(target) if plant == "link" else plant)(os.path.join(own, name))
                env = harness.x_env(display, state)
                run = Run(env, folder, what)
                check(geometry(env, run.window) == opens_at, "%s: opens at %s, not %s"
                      % (what, opens_at, geometry(env, run.window)))
                run.resize(CHOSEN)
                run.end()
                got = kind(os.path.join(own, "window"))
                check(got == after, "%s: the kept file is %s, not %s" % (what, got, after))
                if name != "window":
                    check(kind(os.path.join(own, name)) == ("link" if plant == "link" else "fifo"),
                          "%s: what was planted stays as it was" % what)
                if os.path.lexists(target):
                    with open(target) as f:
                        check(f.read() == "700 500\n", "%s: the link's target is not written" % what)
                left = [n for n in os.listdir(own) if n.startswith(".")]
                check(not left, "%s: no temporary left: %s" % (what, left))
            finally:
                shutil.rmtree(folder)
                shutil.rmtree(state)


harness.need_window_tools()
harness.run_tests([test_a_fresh_home_keeps_the_size, test_hostile_kept_files])
