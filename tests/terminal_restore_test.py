#!/usr/bin/python3
"""Both programs at a pseudo-terminal, without a window (SDL_VIDEODRIVER=dummy):
every way out gives the terminal back as it was handed over.

The pseudo-terminal is the program's controlling terminal, as in a shell, and
starts with settings of its own (not the defaults), so that a restore to
"sane" settings would show. After each run the settings read on the slave
side must equal those from before, and the last colour sequence the program
wrote must be a reset (or there must be none).

The ways out: the normal end, the break (Ctrl+C, or SIGINT, then a key),
a runtime error, SIGTERM, SIGHUP, SIGQUIT and a crash signal. Then tiledit's
save on SIGTERM and SIGHUP, and on a hang-up of the terminal: the tiles in
memory, exactly, beside the set file, which stays as it was.

Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
import fcntl
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
import pcxfile  # noqa: E402
from harness import check  # noqa: E402

TILEDIT, PCX2BTM, BUILD = harness.arguments()


def as_controlling_terminal():
    """In the child, after setsid: standard input becomes the controlling
    terminal, and a crash leaves no core file behind."""
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def handed_over_settings(fd):
    """Cooked settings with a few choices of their own: a restore must bring
    back these, not some defaults."""
    attrs = termios.tcgetattr(fd)
    attrs[0] |= termios.IXANY
    attrs[0] &= ~termios.IMAXBEL
    attrs[3] &= ~termios.ECHOCTL
    attrs[6][termios.VERASE] = b"\x08"
    attrs[6][termios.VMIN] = b"\x05"
    attrs[6][termios.VTIME] = b"\x02"
    termios.tcsetattr(fd, termios.TCSANOW, attrs)
    return termios.tcgetattr(fd)


class Terminal:
    """A program with a pseudo-terminal as its controlling terminal, standard
    input and output; standard error is kept apart. The test keeps the slave
    side open to read the settings after the program has gone."""

    def __init__(self, program, args, folder):
        self.pty = harness.Pty()
        self.before = handed_over_settings(self.pty.slave)
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", TERM="xterm")
        self.pty.start([program, *args], folder, env, keep_slave=True, preexec_fn=as_controlling_terminal)

    def wait_for_raw_mode(self, seconds=10):
        """The program has taken the terminal: echo is off. Its signal
        handlers are in place by then."""
        end = time.monotonic() + seconds
        while time.monotonic() < end and self.pty.proc.poll() is None:
            if not termios.tcgetattr(self.pty.slave)[3] & termios.ECHO:
                return True
            self.pty.read_for(0.01)
        return False

    def finish(self, seconds=10):
        code = self.pty.end(seconds)
        try:
            self.after = termios.tcgetattr(self.pty.slave)
        except termios.error:  # the terminal was hung up
            self.after = None
        self.pty.close()
        return code

    def restored(self):
        return self.after == self.before

    def settings_shown(self):
        lflag = self.after[3]
        return "ECHO %s, ICANON %s, ISIG %s; %s" % (
            bool(lflag & termios.ECHO), bool(lflag & termios.ICANON), bool(lflag & termios.ISIG),
            [(i, b, a) for i, (b, a) in enumerate(zip(self.before, self.after)) if b != a])

    def last_colour(self):
        """The parameters of the last SGR sequence written, or None."""
        found = re.findall(rb"\x1b\[([0-9;]*)m", self.pty.out)
        return found[-1] if found else None


# --- Files for the runs -------------------------------------------------------------

def set_bytes():
    return bytes((k * 7 + 3) % 125 + 64 for k in range(8000))


def pcx_bytes():
    """A valid 320x200 picture, one colour a row, and its palette."""
    pixels = bytes(y for y in range(pcxfile.H) for _ in range(pcxfile.W))
    palette = bytes((i * 4 + c * 40) & 0xFC for i in range(256) for c in range(3))
    return pcxfile.picture(pixels, palette)


def folder_with_files():
    folder = harness.work_folder("terminal-restore-", BUILD)
    with open(os.path.join(folder, "Tiles.set"), "wb") as f:
        f.write(set_bytes())
    with open(os.path.join(folder, "Pic.PCX"), "wb") as f:
        f.write(pcx_bytes())
    with open(os.path.join(folder, "Short.PCX"), "wb") as f:
        f.write(pcx_bytes()[:600])  # no room for the palette behind the picture
    return folder


# --- Every way out, for both programs ------------------------------------------------

START = b"File found\r\n"
BREAK = b"^C\r\n"
RUNTIME_ERROR = re.compile(rb"Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n")
TERM, HUP, INT, QUIT, SEGV = signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGSEGV

# (program, name argument, steps once the program is ready, exit code,
#  text the terminal must show, .btm file written)
CASES = [
    ("tiledit", "Tiles", [b" ", b"\x1b"], 0, b"Pointer disposed of.\r\n", None),
    ("tiledit", "Tiles", [b"\x03", b"u"], 255, BREAK, None),  # at the start-up wait
    ("tiledit", "Tiles", [b" ", b"\x03", b"u"], 255, BREAK, None),  # in the editor
    ("tiledit", "Tiles", [b" ", INT, b"u"], 255, BREAK, None),
    ("tiledit", "Tiles", [INT, b"u"], 255, BREAK, None),
    ("tiledit", "Tiles", [b" ", TERM], 128 + TERM, None, None),
    ("tiledit", "Tiles", [TERM], 128 + TERM, None, None),
    ("tiledit", "Tiles", [b" ", HUP], 128 + HUP, None, None),
    ("tiledit", "Tiles", [b" ", QUIT], 128 + QUIT, None, None),
    ("tiledit", "Tiles", [b" ", SEGV], -SEGV, None, None),
    ("pcx2btm", "Pic", [b" "], 0, b"Greets and thanks to Zentrovar....\r\n", True),
    ("pcx2btm", "Pic", [b"\x03", b" "], 255, BREAK, False),
    ("pcx2btm", "Pic", [INT, b" "], 255, BREAK, False),
    ("pcx2btm", "Short", [], 100, RUNTIME_ERROR, False),
    ("pcx2btm", "Missing", [], 1, b"fileMissing.PCX not found\r\n", False),
    ("pcx2btm", "Pic", [TERM], 128 + TERM, None, False),
    ("pcx2btm", "Pic", [HUP], 128 + HUP, None, False),
    ("pcx2btm", "Pic", [SEGV], -SEGV, None, False),
]


def describe(program, name, steps):
    shown = []
    for step in steps:
        shown.append(repr(step) if isinstance(step, bytes) else signal.Signals(step).name)
    return "%s %s [%s]" % (program, name, ", ".join(shown))


def run_case(program, name, steps, code, text, btm):
    what = describe(program, name, steps)
    folder = folder_with_files()
    t = Terminal(TILEDIT if program == "tiledit" else PCX2BTM, [name], folder)
    if program == "tiledit":
        check(t.pty.wait_for(START), "%s: the start-up lines appear" % what)
    elif steps:
        check(t.wait_for_raw_mode(), "%s: the program takes the terminal" % what)
    t.pty.type(steps)
    got = t.finish()
    check(got == code, "%s: exit code %s, not %s" % (what, code, got))
    check(t.restored(), "%s: the terminal settings are back: %s" % (what, t.settings_shown()))
    check(t.last_colour() in (None, b"", b"0"), "%s: the terminal is left in colour %r" % (what, t.last_colour()))
    if isinstance(text, bytes):
        check(text in t.pty.out, "%s: the terminal shows %r: %r" % (what, text, t.pty.out[-120:]))
    elif text is not None:
        check(text.search(t.pty.out) is not None,
              "%s: the terminal shows the runtime error: %r" % (what, t.pty.out[-120:]))
    if btm is not None:
        path = os.path.join(folder, name + ".btm")
        written = os.path.exists(path) and os.path.getsize(path) == 64769
        check(written == btm, "%s: the .btm file is %s" % (what, "written" if btm else "not written"))
    shutil.rmtree(folder)


def test_every_way_out_restores_the_terminal():
    for case in CASES:
        run_case(*case)


def test_signal_right_after_the_terminal_goes_raw():
    """A signal in the first moments of raw mode: the way back must already
    be in place. The moment is short, so the run is repeated many times."""
    folder = folder_with_files()
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", TERM="xterm")
    left_raw = []
    for attempt in range(400):
        sig = (TERM, HUP)[attempt % 2]
        master, slave = os.openpty()
        before = handed_over_settings(slave)
        proc = subprocess.Popen([PCX2BTM, "Pic"], cwd=folder, stdin=slave, stdout=slave,
                                stderr=subprocess.DEVNULL, env=env, start_new_session=True)
        end = time.monotonic() + 10
        while termios.tcgetattr(slave)[3] & termios.ECHO and time.monotonic() < end:
            pass
        os.kill(proc.pid, sig)
        try:
            code = proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            code = proc.wait()
        if code != 128 + sig or termios.tcgetattr(slave) != before:
            left_raw.append((attempt, signal.Signals(sig).name, code))
        os.close(master)
        os.close(slave)
    check(not left_raw, "a signal just after the switch to raw mode: %d of 400 runs ended otherwise "
          "or left the terminal changed, first %s" % (len(left_raw), left_raw[:3]))
    shutil.rmtree(folder)


# --- tiledit's save on a signal -------------------------------------------------------

def hang_up(t):
    """The terminal goes away (its window closed): the kernel sends SIGHUP."""
    os.close(t.pty.master)
    t.pty.master = os.open("/dev/null", os.O_RDONLY)  # finish() still has one to read and close


# (how the signal comes, exit code, whether the settings can still be read)
SAVE_CASES = [
    ("SIGHUP", lambda t: os.kill(t.pty.proc.pid, HUP), 128 + HUP, True),
    ("SIGTERM", lambda t: os.kill(t.pty.proc.pid, TERM), 128 + TERM, True),
    ("hang-up", hang_up, 128 + HUP, False),
]


def test_signal_saves_the_tiles_in_memory():
    original = set_bytes()
    # Tile 0 filled with DrawColour 100; the other tiles as in the file.
    expected = bytes([100] * 400) + original[400:]
    for how, send, code, settings_readable in SAVE_CASES:
        folder = folder_with_files()
        os.rename(os.path.join(folder, "Tiles.set"), os.path.join(folder, "Sig.set"))
        save = os.path.join(folder, "Sig.set.save")
        with open(save, "wb") as f:
            f.write(b"\xff" * 9000)  # a longer save from an earlier run
        t = Terminal(TILEDIT, ["Sig"], folder)
        check(t.pty.wait_for(START), "%s: the start-up lines appear" % how)
        t.pty.type([b" ", b"F", b"y"], pause=0.4)  # into the editor; "FILL", yes
        send(t)
        got = t.finish()
        check(got == code, "%s: exit code %s, not %s" % (how, code, got))
        with open(os.path.join(folder, "Sig.set"), "rb") as f:
            check(f.read() == original, "%s: Sig.set is unchanged" % how)
        with open(save, "rb") as f:
            saved = f.read()
        check(len(saved) == 8000, "%s: Sig.set.save has 8000 bytes, not %d" % (how, len(saved)))
        check(saved[:400] == expected[:400], "%s: tile 0 in the save is the filled one: %r" % (how, saved[:20]))
        check(saved[400:8000] == expected[400:], "%s: tiles 1..19 in the save are those of the file" % how)
        check(t.pty.err == b"tiledit: the 20 tiles in memory were saved to Sig.set.save\n",
              "%s: stderr says where: %r" % (how, t.pty.err))
        if settings_readable:
            check(t.restored(), "%s: the terminal settings are back: %s" % (how, t.settings_shown()))
            check(t.last_colour() in (None, b"", b"0"), "%s: the terminal is left in colour %r" % (how, t.last_colour()))
        shutil.rmtree(folder)


def test_quit_saves_nothing():
    folder = folder_with_files()
    t = Terminal(TILEDIT, ["Tiles"], folder)
    check(t.pty.wait_for(START), "SIGQUIT: the start-up lines appear")
    t.pty.type([b" ", b"F", b"y", QUIT], pause=0.4)
    check(t.finish() == 128 + QUIT, "SIGQUIT: exit code 131")
    check(not os.path.exists(os.path.join(folder, "Tiles.set.save")) and t.pty.err == b"",
          "SIGQUIT writes no save: %r" % t.pty.err)
    shutil.rmtree(folder)


harness.run_tests((test_every_way_out_restores_the_terminal, test_signal_right_after_the_terminal_goes_raw,
                   test_signal_saves_the_tiles_in_memory, test_quit_saves_nothing))
