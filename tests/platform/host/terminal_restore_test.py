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
rescue on SIGTERM and SIGHUP, and on a hang-up of the terminal: the tiles in
memory, exactly, in a new file beside the set file, only when they hold
edits not stored, and never over anything that is already there.

Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
import fcntl
import os
import re
import resource
import shutil
import signal
import stat
import subprocess
import sys
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "support"))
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

    def wait_for_raw_mode(self, seconds=harness.DEADLINE):
        """The program has taken the terminal: echo is off. Its signal
        handlers are in place by then."""
        end = time.monotonic() + seconds
        while time.monotonic() < end and self.pty.proc.poll() is None:
            if not termios.tcgetattr(self.pty.slave)[3] & termios.ECHO:
                return True
            self.pty.read_for(0.01)
        return False

    def finish(self, seconds=harness.DEADLINE):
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
    return harness.SET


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
        end = time.monotonic() + harness.DEADLINE
        while termios.tcgetattr(slave)[3] & termios.ECHO and time.monotonic() < end:
            pass
        os.kill(proc.pid, sig)
        try:
            code = proc.wait(timeout=harness.DEADLINE)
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


# --- tiledit's rescue on a signal -----------------------------------------------------

def hang_up(t):
    """The terminal goes away (its window closed): the kernel sends SIGHUP."""
    os.close(t.pty.master)
    t.pty.master = os.open("/dev/null", os.O_RDONLY)  # finish() still has one to read and close


def kill_with(sig):
    return lambda t: os.kill(t.pty.proc.pid, sig)


def folder_state(folder):
    """Each name in the folder: its kind, inode and bytes (or link text)."""
    state = {}
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        st = os.lstat(path)
        content = None
        if stat.S_ISREG(st.st_mode):
            with open(path, "rb") as f:
                content = f.read()
        elif stat.S_ISLNK(st.st_mode):
            content = os.readlink(path)
        state[name] = (stat.S_IFMT(st.st_mode), st.st_ino, content)
    return state


def shown_entry(entry):
    return "absent" if entry is None else "%s, %d bytes" % (stat.filemode(entry[0]), len(entry[2] or ""))


def earlier_rescues(count):
    def make(folder):
        for n in range(count):
            with open(os.path.join(folder, "Sig.set.save" + (".%d" % n if n else "")), "wb") as f:
                f.write(bytes([0xF0 + n]) * 9000)
    return make


def link_at_rescue(target):
    def make(folder):
        if target == "victim":
            with open(os.path.join(folder, "victim"), "wb") as f:
                f.write(b"not to be overwritten")
        os.symlink(target, os.path.join(folder, "Sig.set.save"))
    return make


def nothing_there(folder):
    pass


ENTER, FILL, SAVE = [b" "], [b" ", b"F", b"y"], [b" ", b"F", b"y", b"S", b"y"]
SAVED_TO = b"tiledit: the unsaved tiles are in %s; tiledit --recover Sig opens them\n"
IGNORED = b"tiledit: the recovery file %s is ignored: %s\n"
TOO_LONG = b"it is 9000 bytes long, not 8000"
NOT_REGULAR = b"it is not a regular file"

# (what, set name, what is at the rescue name, keys, how the signal comes,
#  exit code, the rescue file's name or None, standard error, whether the
#  terminal settings can still be read afterwards)
RESCUE_CASES = [
    ("SIGHUP after an edit", "Sig", nothing_there, FILL, kill_with(HUP), 128 + HUP, "Sig.set.save",
     SAVED_TO % b"Sig.set.save", True),
    ("SIGTERM after an edit", "Sig", nothing_there, FILL, kill_with(TERM), 128 + TERM, "Sig.set.save",
     SAVED_TO % b"Sig.set.save", True),
    ("hang-up after an edit", "Sig", nothing_there, FILL, hang_up, 128 + HUP, "Sig.set.save",
     SAVED_TO % b"Sig.set.save", False),
    ("SIGTERM at the start-up wait", "Sig", nothing_there, [], kill_with(TERM), 128 + TERM, None, b"", True),
    ("SIGHUP in the editor, nothing edited", "Sig", nothing_there, ENTER, kill_with(HUP), 128 + HUP, None, b"", True),
    ("SIGTERM right after a save", "Sig", nothing_there, SAVE, kill_with(TERM), 128 + TERM, None, b"", True),
    ("an earlier rescue there", "Sig", earlier_rescues(1), FILL, kill_with(TERM), 128 + TERM, "Sig.set.save.1",
     IGNORED % (b"Sig.set.save", TOO_LONG) + SAVED_TO % b"Sig.set.save.1", True),
    ("two earlier rescues there", "Sig", earlier_rescues(2), FILL, kill_with(HUP), 128 + HUP, "Sig.set.save.2",
     IGNORED % (b"Sig.set.save", TOO_LONG) + IGNORED % (b"Sig.set.save.1", TOO_LONG) + SAVED_TO % b"Sig.set.save.2",
     True),
    ("a link at the rescue name", "Sig", link_at_rescue("victim"), FILL, kill_with(TERM), 128 + TERM,
     "Sig.set.save.1", IGNORED % (b"Sig.set.save", NOT_REGULAR) + SAVED_TO % b"Sig.set.save.1", True),
    ("a link to a missing file there", "Sig", link_at_rescue("made-by-the-rescue"), FILL, kill_with(TERM),
     128 + TERM, "Sig.set.save.1", IGNORED % (b"Sig.set.save", NOT_REGULAR) + SAVED_TO % b"Sig.set.save.1", True),
    ("a FIFO at the rescue name", "Sig", lambda folder: os.mkfifo(os.path.join(folder, "Sig.set.save")), FILL,
     kill_with(TERM), 128 + TERM, "Sig.set.save.1", IGNORED % (b"Sig.set.save", NOT_REGULAR) +
     SAVED_TO % b"Sig.set.save.1", True),
]


def test_signal_rescues_unstored_tiles_without_touching_any_file():
    """A rescue file holds the tiles in memory exactly, is made only when they
    hold edits not stored, and is always a new file: whatever already has the
    name (an earlier rescue, a link, a FIFO) is left as it is."""
    original = set_bytes()
    filled = bytes([100] * 400) + original[400:]  # tile 0 filled with DrawColour 100
    for what, name, prepare, keys, send, code, rescue, err, settings_readable in RESCUE_CASES:
        folder = folder_with_files()
        os.rename(os.path.join(folder, "Tiles.set"), os.path.join(folder, "Sig.set"))
        prepare(folder)
        before = folder_state(folder)
        t = Terminal(TILEDIT, [name], folder)
        check(t.pty.wait_for(b"File found\r\n" if name == "Sig" else b"File not found, creating new.\r\n"),
              "%s: the start-up lines appear" % what)
        t.pty.type(keys)
        check(t.pty.settled(), "%s: the keys' work is done before the signal" % what)
        send(t)
        got = t.finish()
        check(got == code, "%s: exit code %s, not %s" % (what, code, got))
        check(t.pty.err == err, "%s: stderr is %r, not %r" % (what, t.pty.err, err))
        after = folder_state(folder)
        expected = dict(before)
        if keys is SAVE:
            expected["Sig.set"] = (stat.S_IFREG, None, filled)
        if rescue is not None:
            expected[rescue] = (stat.S_IFREG, None, filled)
        for entry in set(expected) | set(after):
            want, have = expected.get(entry), after.get(entry)
            same = want is not None and have is not None and want[0] == have[0] and want[2] == have[2] and (
                want[1] is None or want[1] == have[1])
            check(same, "%s: %s is %s, where it should be %s" % (what, entry, shown_entry(have), shown_entry(want)))
        if settings_readable:
            check(t.restored(), "%s: the terminal settings are back: %s" % (what, t.settings_shown()))
            check(t.last_colour() in (None, b"", b"0"), "%s: the terminal is left in colour %r" % (what, t.last_colour()))
        shutil.rmtree(folder)


def test_quit_keeps_the_tiles_as_every_ending_signal_does():
    folder = folder_with_files()
    t = Terminal(TILEDIT, ["Tiles"], folder)
    check(t.pty.wait_for(START), "SIGQUIT: the start-up lines appear")
    t.pty.type([b" ", b"F", b"y", QUIT])
    check(t.finish() == 128 + QUIT, "SIGQUIT: exit code 131")
    check(os.path.exists(os.path.join(folder, "Tiles.set.save")) and
          t.pty.err == b"tiledit: the unsaved tiles are in Tiles.set.save; tiledit --recover Tiles opens them\n",
          "SIGQUIT keeps the tiles: %r" % t.pty.err)
    shutil.rmtree(folder)


harness.run_tests((test_every_way_out_restores_the_terminal, test_signal_right_after_the_terminal_goes_raw,
                   test_signal_rescues_unstored_tiles_without_touching_any_file,
                   test_quit_keeps_the_tiles_as_every_ending_signal_does))
