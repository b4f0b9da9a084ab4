"""What the script tests share: their arguments, the check list and its
report, skipping, work folders, the programs on a pseudo-terminal, and
Xvfb with the window helpers (finding it, the frame's place in it, a
screenshot, a close request).

The scripts run from CTest as `<name>_test.py tiledit pcx2btm build-dir`.
"""
import array
import contextlib
import ctypes
import ctypes.util
import inspect
import fcntl
import os
import select
import shutil
import subprocess
import sys
import tempfile
import termios
import time

SKIP = 77  # CTest's SKIP_RETURN_CODE for the script tests
W, H = 320, 200
# The project's own folder, where the samples and the packaging files are.
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
IMPORT = "/usr/bin/import"  # ImageMagick's; a bare "import" could be something else on PATH
# The set the runs start from, its every byte a colour of the editor's own
# and no two tiles alike; the same after Fill on tile 0 with DrawColour 100;
# and the keys that do that Fill: the start-up key, Fill and its question.
SET = bytes((k * 7 + 3) % 125 + 64 for k in range(8000))
FILLED_SET = bytes([100] * 400) + SET[400:]
FILL_KEYS = [b" ", b"F", b"y"]


def project_version(build):
    """The project's version (CMakeLists.txt), as the build configured it
    into the programs' header."""
    with open(os.path.join(build, "generated", "platform", "host", "version.h")) as f:
        return f.read().split('Version[] = "', 1)[1].split('"', 1)[0]


def arguments():
    """The tiledit and pcx2btm binaries and the build folder, as absolute paths."""
    return [os.path.abspath(arg) for arg in sys.argv[1:4]]


# --- Checks, and skipping ----------------------------------------------------------

failures = []


def check(condition, what):
    """A failed check is reported and the run goes on, so one run shows every fault."""
    if not condition:
        failures.append(what)
        print("FAIL: " + what)


def report(passed):
    if failures:
        print("%d failed" % len(failures))
        sys.exit(1)
    print(passed)


def run_tests(tests, passed="all passed"):
    """Runs the test functions in order, or with TEST_FUNCTION=name only that
    one, so that CTest can run a script's functions side by side. A function
    `test_x(part, parts=N)` goes through a table in N chunks; name:k runs
    chunk k alone. CTest names in TEST_FUNCTIONS every function it found in
    the script: a function it missed would never run, so that fails."""
    found = os.environ.get("TEST_FUNCTIONS")
    if found is not None:
        listed = [test.__name__ for test in tests]
        check(found.split(",") == listed,
              "CTest registered %s, the script runs %s" % (found.split(","), listed))
    only = os.environ.get("TEST_FUNCTION")
    if only:
        name, _, chunk = only.partition(":")
        tests = [test for test in tests if test.__name__ == name]
        check(tests != [], "no test function %s in this script" % name)
    for test in tests:
        parts = inspect.signature(test).parameters.get("parts")
        chunks = range(parts.default) if parts is not None else [None]
        if only and chunk:
            chunks = [int(chunk) - 1]
        for part in chunks:
            if part is None:
                print("--", test.__name__)
                test()
            else:
                print("--", test.__name__, "part %d of %d" % (part + 1, parts.default))
                test(part)
    report(passed)


def skip(why):
    """A skip that comes after a failed check reports the failure instead."""
    if failures:
        report("")
    print("SKIP: " + why)
    sys.exit(SKIP)


def need_pillow():
    try:
        import PIL.Image  # noqa: F401
    except ImportError:
        skip("Pillow is not installed for /usr/bin/python3 (Debian: python3-pil)")


def need_tools(tools, packages):
    for tool in tools:
        if shutil.which(tool) is None:
            skip("%s is missing (Debian: %s)" % (tool, packages))


def need_window_tools():
    need_pillow()
    need_tools(("Xvfb", "xdotool", IMPORT), "xvfb, xdotool, imagemagick")


# --- Files ----------------------------------------------------------------------------

def module_folder(build):
    """Where the build installs the window module, below the prefix
    (lib/<triplet>/tiledit on Debian)."""
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("TILEDIT_MODULE_DIR:"):
                return line.split("=", 1)[1].strip()
    raise SystemExit("TILEDIT_MODULE_DIR is not in the build's cache")


def work_folder(prefix, build=None):
    """A fresh folder to run a program in. With `build`, it holds the font,
    which tiledit reads from the folder it works in."""
    folder = tempfile.mkdtemp(prefix=prefix)
    if build is not None:
        shutil.copy(os.path.join(build, "KW7X9.Fnt"), folder)
    return folder


def dac_to_rgb(entry):
    """What a window shows for a 6-bit DAC entry."""
    return tuple(round(v * 255 / 63) for v in entry)


# --- Processes -------------------------------------------------------------------------

def kill_if_running(proc):
    """For `finally`: a program left running by a failed step must not outlive the test."""
    if proc.poll() is None:
        proc.kill()
        proc.wait()


class Pty:
    """A program with a pseudo-terminal as its standard input and output;
    standard error is kept apart. The slave side is open from the start so
    that a test can set it up before the program runs."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        self.out = b""
        self.err = b""

    def start(self, command, folder, env, keep_slave=False, **popen_args):
        """With `keep_slave` the test holds the slave side open, to read the
        settings after the program has gone. The program runs in a session
        of its own unless `popen_args` say otherwise."""
        popen_args.setdefault("start_new_session", True)
        self.proc = subprocess.Popen(command, cwd=folder, stdin=self.slave, stdout=self.slave,
                                     stderr=subprocess.PIPE, env=env, **popen_args)
        if not keep_slave:
            os.close(self.slave)
            self.slave = None

    def read_for(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            ready, _, _ = select.select([self.master], [], [], max(0.0, end - time.monotonic()))
            if not ready:
                continue
            try:
                chunk = os.read(self.master, 4096)
            except OSError:  # the other side closed
                return
            if not chunk:
                return
            self.out += chunk

    def wait_for(self, text, seconds=10):
        end = time.monotonic() + seconds
        while text not in self.out and time.monotonic() < end and self.proc.poll() is None:
            self.read_for(0.05)
        return text in self.out

    def type(self, steps, pause=0.3):
        """Keys (bytes) one at a time, as a person types, so that a box that
        empties the keyboard buffer takes only the key meant for it; signals
        (ints) go to the program."""
        for step in steps:
            if self.proc.poll() is not None:
                break
            if isinstance(step, bytes):
                os.write(self.master, step)
            else:
                os.kill(self.proc.pid, step)
            self.read_for(pause)

    def settled(self, seconds=10):
        """Waits until the program has read every key typed and its screen
        has been quiet a moment, so that a signal sent next comes after the
        keys' work however slowly a busy machine ran it."""
        end = time.monotonic() + seconds
        quiet = 0
        while quiet < 4 and time.monotonic() < end and self.proc.poll() is None:
            seen = len(self.out)
            self.read_for(0.05)
            quiet = quiet + 1 if len(self.out) == seen and not self._keys_waiting() else 0
        return quiet >= 4 or self.proc.poll() is not None

    def _keys_waiting(self):
        if self.slave is None:
            return False
        waiting = array.array("i", [0])
        fcntl.ioctl(self.slave, termios.FIONREAD, waiting)
        return waiting[0] > 0

    def running(self):
        self.read_for(0.05)
        return self.proc.poll() is None

    def end(self, seconds=10):
        """Waits for the program to end (killing it after `seconds`) and
        returns its exit code; the output read so far is in `out` and `err`.
        The terminal is still open."""
        end = time.monotonic() + seconds
        while self.proc.poll() is None and time.monotonic() < end:
            self.read_for(0.05)
        if self.proc.poll() is None:
            self.proc.kill()
        code = self.proc.wait()
        self.read_for(0.2)
        self.err = self.proc.stderr.read()
        return code

    def close(self):
        os.close(self.master)
        if self.slave is not None:
            os.close(self.slave)
            self.slave = None

    def finish(self, seconds=10):
        code = self.end(seconds)
        self.close()
        return code


# --- Xvfb and the window ----------------------------------------------------------------

@contextlib.contextmanager
def xvfb(screen="1600x1200"):
    """A private X server for the test; yields its display name. Xvfb picks
    the display number itself, so tests running side by side cannot take
    the same one."""
    ready_r, ready_w = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(ready_w), "-screen", "0", screen + "x24",
                               "-nolisten", "tcp"], pass_fds=(ready_w,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(ready_w)
    try:
        # The number comes once the server takes connections; a server that
        # dies closes the pipe instead.
        ready, _, _ = select.select([ready_r], [], [], 10)
        number = os.read(ready_r, 32).strip() if ready else b""
        if not number:
            raise RuntimeError("Xvfb did not start")
        yield ":" + number.decode()
    finally:
        os.close(ready_r)
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


def x_env(display, state=None):
    """The environment for a program that must open its window on `display`,
    with a state folder of its own (`state`, or a fresh one), so that no
    window size kept by another run is taken."""
    env = {k: v for k, v in os.environ.items() if k != "SDL_VIDEODRIVER"}
    env["DISPLAY"] = display
    env["XDG_STATE_HOME"] = state or tempfile.mkdtemp(prefix="state-")
    return env


def xdotool(env, *args):
    return subprocess.run(["xdotool", *args], env=env, check=True, timeout=20, capture_output=True,
                          text=True).stdout


def find_window(env, pid, name):
    ids = xdotool(env, "search", "--sync", "--onlyvisible", "--pid", str(pid)).split()
    if not ids:
        raise RuntimeError("no window of %s appeared" % name)
    return ids[-1]


class Place:
    """Where the 320x200 frame lies in a window of ww x wh, as the window's
    own placement puts it (build/placement): 4:3, as large as fits, centred."""

    def __init__(self, ww, wh, scaling="sharp"):
        tool = os.path.join(os.path.abspath(sys.argv[3]), "placement")
        out = subprocess.run([tool, str(ww), str(wh), scaling], check=True, timeout=20, capture_output=True,
                             text=True).stdout.splitlines()
        self.ww, self.wh = ww, wh
        self.left, self.top, self.w, self.h = (int(v) for v in out[0].split()[1:])
        self.columns = [int(v) for v in out[1].split()[1:]]
        self.rows = [int(v) for v in out[2].split()[1:]]

    def window_point(self, fx, fy):
        """The window pixel at the middle of frame pixel (fx, fy)."""
        return self.columns[fx], self.rows[fy]


def window_place(env, window):
    out = xdotool(env, "getwindowgeometry", "--shell", window)
    values = dict(line.split("=") for line in out.split())
    return Place(int(values["WIDTH"]), int(values["HEIGHT"]))


def screenshot(env, window, path):
    from PIL import Image
    subprocess.run([IMPORT, "-window", window, "png:" + path], env=env, check=True, timeout=20,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return Image.open(path).convert("RGB")


def until_settled(look, seconds=15, pause=0.2):
    """Calls `look` until every list of faults it returns is empty or time
    is up, and returns its last lists: the window shows a change some frames
    after it was made."""
    deadline = time.time() + seconds
    while True:
        found = look()
        if not any(found) or time.time() > deadline:
            return found
        time.sleep(pause)


def send_close(display, window):
    """The window manager's close request (WM_DELETE_WINDOW), as a close button sends it."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError("cannot open display " + display)
    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = int(window)
    event.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.l[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(dpy, int(window), 0, 0, ctypes.byref(event))
    x11.XFlush(dpy)
    x11.XCloseDisplay(dpy)
