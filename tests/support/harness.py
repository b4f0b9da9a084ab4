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
import platform
import select
import shutil
import stat
import subprocess
import sys
import tempfile
import termios
import time

SKIP = 77  # CTest's SKIP_RETURN_CODE for the script tests
# How long a wait for a condition may take: the conditions come in
# milliseconds on an idle machine, and in seconds on one whose every core is
# busy. A wait that runs out is a failure, so this is only ever spent on one.
DEADLINE = 120
# The quiet after which the terminal takes a lone Esc as the key, not the
# start of a sequence (the program's own is shorter).
LONE_ESC = 0.1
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


def install(build, prefix=None, name="tiledit-install-"):
    """The build installed as `cmake --install` does, into `prefix` or a fresh
    folder; returns the prefix. A failed install ends the script."""
    prefix = prefix or os.path.realpath(tempfile.mkdtemp(prefix=name))
    run = subprocess.run([shutil.which("cmake") or "cmake", "--install", build, "--prefix", prefix],
                         capture_output=True, timeout=DEADLINE)
    if run.returncode != 0:
        print(run.stdout.decode(errors="replace"), run.stderr.decode(errors="replace"))
        raise SystemExit("cmake --install failed")
    return prefix


def folder_contents(folder):
    """Each name in the folder with its bytes, its link text ("-> target")
    or, for anything else, its file type: what a run may not change."""
    seen = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.islink(path):
            seen[name] = "-> " + os.readlink(path)
        elif os.path.isfile(path):
            with open(path, "rb") as f:
                seen[name] = f.read()
        else:
            seen[name] = stat.S_IFMT(os.lstat(path).st_mode)
    return seen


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

# The system calls in which a program waits for input or for its next
# look (x86-64 numbers: poll, select, epoll_wait, pselect6, ppoll,
# epoll_pwait); a save's fsync or a write is none of them. Elsewhere the
# kernel's own place of the wait says it.
WAITING_CALLS = {7, 23, 232, 270, 271, 281} if platform.machine() == "x86_64" else None
WAITING_PLACES = {"do_sys_poll", "do_select", "core_sys_select", "do_epoll_wait", "ep_poll"}


def _wait_state(pid):
    """(whether the process's main thread is blocked in a wait for input,
    how many times it has given up the processor so far), or None once it
    has ended. Where the system call cannot be read (another user's
    process), every switch counts as a wait."""
    try:
        with open("/proc/%d/status" % pid) as f:
            status = dict(line.split(":", 1) for line in f if ":" in line)
        if status["State"].split()[0] in ("Z", "X"):
            return None
        switches = int(status["voluntary_ctxt_switches"])
    except (OSError, KeyError, ValueError):
        return None
    try:
        if WAITING_CALLS is None:
            with open("/proc/%d/wchan" % pid) as f:
                return f.read().strip() in WAITING_PLACES, switches
        with open("/proc/%d/syscall" % pid) as f:
            call = f.read().split()
    except OSError:
        return True, switches
    return bool(call) and call[0].isdigit() and int(call[0]) in WAITING_CALLS, switches


def idle(pid, seconds=DEADLINE, after=None, look=time.sleep):
    """Waits until the program (process `pid`) has taken what was sent to
    it and waits for more: seen blocked in its wait for input in three
    separate waits (a program that looks round often), or in one and the
    same wait for a tenth of a second (one that sleeps until input: what had
    come would have woken it). What is seen before `after` (a
    time.monotonic()) does not count; `look` passes the time between looks
    (a Pty reads what the program writes meanwhile). True once so, or once
    the program has ended; False when the deadline passed."""
    end = time.monotonic() + seconds
    seen, since = set(), None
    while time.monotonic() < end:
        state = _wait_state(pid)
        if state is None:
            return True
        now = time.monotonic()
        blocked, switches = state
        if after is not None and now < after:
            pass
        elif not blocked:
            since = None
        else:
            if since is None or since[0] != switches:
                since = (switches, now)
            seen.add(switches)
            if len(seen) >= 3 or now - since[1] >= 0.1:
                return True
        look(0.005)
    return False


def terminal_reader(pid, tty):
    """The process that reads the terminal `tty` for process `pid` (a
    program or the shell that runs it): the newest of the terminal's
    foreground job that is not a shell waiting for its child; `pid` itself
    where `tty` is not its controlling terminal."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        if int(fields[4]) != os.stat(tty).st_rdev:  # tty_nr
            return pid
        group = int(fields[5])  # tpgid
    except (OSError, ValueError, IndexError):
        return pid
    if group <= 0:
        return pid
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            if WAITING_CALLS is None:
                with open("/proc/%s/wchan" % entry) as f:
                    waits_for_child = f.read().strip() == "do_wait"
            else:
                with open("/proc/%s/syscall" % entry) as f:
                    call = f.read().split()
                waits_for_child = bool(call) and call[0] in ("61", "247")  # wait4, waitid
        except OSError:
            continue
        if int(fields[2]) == group and not waits_for_child:
            found.append((int(fields[19]), int(entry)))  # started, pid
    return max(found)[1] if found else pid


def keys_waiting(fd):
    """Whether typed bytes wait on the terminal `fd`, unread by the program."""
    waiting = array.array("i", [0])
    try:
        fcntl.ioctl(fd, termios.FIONREAD, waiting)
    except OSError:
        return False
    return waiting[0] > 0


def keys_taken(tty, fallback, seconds=DEADLINE, look=time.sleep, fd=None):
    """Waits until the program at the terminal `tty` (a path; or an open
    `fd` of it), run by process `fallback` or that process itself, has read every key typed and then waited for more, after the
    quiet that makes a lone Esc a key: whatever the keys began (a box that
    empties the keyboard buffer, a save) is done, and a key or signal that
    comes next is the program's next input. False when the deadline passed
    first."""
    end = time.monotonic() + seconds
    own = fd is None
    if own:
        try:
            fd = os.open(tty, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        except OSError:  # the terminal is gone, and the program with it
            return True
    try:
        while keys_waiting(fd) and time.monotonic() < end and _wait_state(fallback) is not None:
            look(0.005)
        reader = terminal_reader(fallback, tty)
    finally:
        if own:
            os.close(fd)
    return idle(reader, max(0.0, end - time.monotonic()), after=time.monotonic() + LONE_ESC, look=look)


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
        self.tty = os.ttyname(self.slave)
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

    def wait_for(self, text, seconds=DEADLINE):
        end = time.monotonic() + seconds
        while text not in self.out and time.monotonic() < end and self.proc.poll() is None:
            self.read_for(0.05)
        self.read_for(0)
        return text in self.out

    def type(self, steps):
        """Keys (bytes) one at a time, as a person types, so that a box that
        empties the keyboard buffer takes only the key meant for it; signals
        (ints) go to the program. Each step waits until the program has
        taken the one before."""
        for step in steps:
            if self.proc.poll() is not None:
                break
            if isinstance(step, bytes):
                os.write(self.master, step)
            else:
                os.kill(self.proc.pid, step)
            self.taken()

    def taken(self, seconds=DEADLINE):
        """Waits until the program has taken every key typed and what they
        began is done (keys_taken)."""
        if self.proc.poll() is not None:
            return True
        return keys_taken(self.tty, self.proc.pid, seconds, look=self.read_for, fd=self.slave)

    def settled(self, seconds=DEADLINE):
        """Waits until the program has done the work of every key typed, so
        that a signal sent next comes after it however slowly a busy machine
        ran it."""
        return self.taken(seconds)

    def running(self):
        self.read_for(0.05)
        return self.proc.poll() is None

    def end(self, seconds=DEADLINE):
        """Waits for the program to end (killing it after `seconds`) and
        returns its exit code; the output read so far is in `out` and `err`.
        The terminal is still open."""
        end = time.monotonic() + seconds
        while self.proc.poll() is None and time.monotonic() < end:
            self.read_for(0.05)
        if self.proc.poll() is None:
            self.proc.kill()
        code = self.proc.wait()
        self.read_rest()
        self.err = self.proc.stderr.read()
        return code

    def read_rest(self):
        """What the program wrote before it ended. The kernel hands a
        terminal's output on to the other side a moment later: with the
        slave side closed, all of it has come once the master reads its end;
        a test that holds the slave side takes what comes in a short quiet.
        (A process that the program left behind on the terminal would hold
        its end back: that wait is bounded.)"""
        if self.slave is not None:
            self.read_for(0.2)
            return
        end = time.monotonic() + 10
        while time.monotonic() < end:
            ready, _, _ = select.select([self.master], [], [], max(0.0, end - time.monotonic()))
            if not ready:
                continue
            try:
                chunk = os.read(self.master, 4096)
            except OSError:  # the end: every slave side is closed
                return
            if not chunk:
                return
            self.out += chunk

    def close(self):
        os.close(self.master)
        if self.slave is not None:
            os.close(self.slave)
            self.slave = None

    def finish(self, seconds=DEADLINE):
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
        ready, _, _ = select.select([ready_r], [], [], DEADLINE)
        number = os.read(ready_r, 32).strip() if ready else b""
        if not number:
            raise RuntimeError("Xvfb did not start")
        yield ":" + number.decode()
    finally:
        os.close(ready_r)
        server.terminate()
        try:
            server.wait(timeout=DEADLINE)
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
    return subprocess.run(["xdotool", *args], env=env, check=True, timeout=DEADLINE, capture_output=True,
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
        out = subprocess.run([tool, str(ww), str(wh), scaling], check=True, timeout=DEADLINE, capture_output=True,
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
    subprocess.run([IMPORT, "-window", window, "png:" + path], env=env, check=True, timeout=DEADLINE,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return Image.open(path).convert("RGB")


def until_settled(look, seconds=DEADLINE, pause=0.2):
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
