#!/usr/bin/python3
"""Both programs in surroundings that go wrong: an endless key script, a
standard input shared with the next reader, descriptors closed at start, a
terminal that goes away without a SIGHUP, stray signals, a stop from job
control, option text that cannot be written, and a display that is lost.

One table of runs without a window (SDL_VIDEODRIVER=dummy): each row starts
a program with its standard input and output as the row says, takes its
steps and checks the exit code, standard error, the files, and that the
terminal or the pipe is handed back as it was. Then the stop and continue at
a terminal, and the runs with a window under Xvfb: descriptors closed there,
and the X connection lost (the server killed, or the client killed as a
window manager's kill does).

Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
import os
import resource
import shutil
import signal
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

ORIGINAL, FILLED = harness.SET, harness.FILLED_SET
BTM_SIZE = 64769
FILL = harness.FILL_KEYS
SAVED_TO = b"tiledit: the unsaved tiles are in Tiles.set.save; tiledit --recover Tiles opens them\n"
# Far above what a run needs, far below what an endless script read whole takes in a second.
ADDRESS_SPACE = 256 << 20


def fresh_folder():
    folder = harness.work_folder("surroundings-", BUILD)
    with open(os.path.join(folder, "Tiles.set"), "wb") as f:
        f.write(ORIGINAL)
    pixels = bytes(y for y in range(pcxfile.H) for _ in range(pcxfile.W))
    with open(os.path.join(folder, "Pic.PCX"), "wb") as f:
        f.write(pcxfile.picture(pixels, bytes(768)))
    return folder


def files_differ(folder, expected):
    """What differs from `expected`: name -> bytes, a size, or None for absent."""
    faults = []
    for name, want in expected.items():
        path = os.path.join(folder, name)
        have = None
        if os.path.exists(path):
            with open(path, "rb") as f:
                have = f.read()
        if isinstance(want, int):
            good = have is not None and len(have) == want
        else:
            good = have == want
        if not good:
            faults.append("%s is %s" % (name, "absent" if have is None else "%d bytes" % len(have)))
    return faults


# --- The table ------------------------------------------------------------------------

PTY, PIPE, ZERO, YES, CLOSED, NULL, FULL = "pty", "pipe", "/dev/zero", "yes", "closed", "/dev/null", "/dev/full"
HANG_UP = "hang up"  # the test closes its side of the terminal
READ_ON = "read on"  # the program has read this much of its endless script
SCRIPT_READ = 1 << 20
TERM, USR1, USR2, ALRM = signal.SIGTERM, signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM
ENDING = [signal.SIGXCPU, signal.SIGVTALRM, signal.SIGPROF, signal.SIGRTMIN, signal.SIGRTMIN + 5]


def option_rows():
    rows = []
    for program in ("tiledit", "pcx2btm"):
        for option in ("--help", "--version"):
            rows.append(("%s %s to a full disk" % (program, option), program, [option], NULL, FULL, [], 1,
                         b"%s: write error: No space left on device\n" % program.encode(), {}))
    rows.append(("tiledit --help with standard output closed", "tiledit", ["--help"], NULL, CLOSED, [], 1,
                 b"tiledit: write error: Bad file descriptor\n", {}))
    for program in ("tiledit", "pcx2btm"):
        rows.append(("an unknown option", program, ["-x", "Tiles"], NULL, NULL, [], 2,
                     b"%s: unknown option -x; see %s --help\n" % (program.encode(), program.encode()), {}))
    return rows


# (what, program, arguments, standard input, standard output (a pty is both),
#  steps: bytes typed or written, a signal, HANG_UP, or READ_ON: the
#  program has gone on reading its endless script a while;
#  exit code, standard error, files that differ from the folder as made)
CASES = [
    ("terminal closed (not the controlling one) after an edit", "tiledit", ["Tiles"], PTY, PTY, FILL + [HANG_UP],
     129, SAVED_TO, {"Tiles.set.save": FILLED}),
    ("terminal closed at the key wait", "pcx2btm", ["Pic"], PTY, PTY, [HANG_UP], 129, b"", {}),
    ("SIGUSR1 after an edit", "tiledit", ["Tiles"], PTY, PTY, FILL + [USR1], 128 + USR1, SAVED_TO,
     {"Tiles.set.save": FILLED}),
    ("SIGALRM at the key wait", "pcx2btm", ["Pic"], PTY, PTY, [ALRM], 128 + ALRM, b"", {}),
    ("SIGPIPE and SIGXFSZ are ignored", "tiledit", ["Tiles"], PTY, PTY,
     [b" ", signal.SIGPIPE, signal.SIGXFSZ, b"\x1b"], 0, b"", {}),
    ("an endless script of 0 bytes", "tiledit", ["Tiles"], ZERO, NULL, [READ_ON, TERM], 128 + TERM, b"", {}),
    ("an endless script from yes", "tiledit", ["Tiles"], YES, NULL, [READ_ON, USR2], 128 + USR2, b"", {}),
    ("an endless script from yes", "pcx2btm", ["Pic"], YES, NULL, [], 0, b"", {"Pic.btm": BTM_SIZE}),
    ("a script on a pipe that the next command reads", "tiledit", ["Tiles"], PIPE, NULL, [b" \x1b"], 0, b"", {}),
    ("a script on a pipe that the next command reads", "pcx2btm", ["Pic"], PIPE, NULL, [b" "], 0, b"",
     {"Pic.btm": BTM_SIZE}),
] + [("%s in the editor" % signal.Signals(sig).name if sig < signal.SIGRTMIN else "SIGRTMIN+%d in the editor"
      % (sig - signal.SIGRTMIN), "tiledit", ["Tiles"], PTY, PTY, [b" ", sig], 128 + sig, b"", {})
     for sig in ENDING] + option_rows()


def limits(closed):
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))
        for fd in closed:
            os.close(fd)
    return apply


def run_case(what, program, args, stdin, stdout, steps, code, err, changed):
    what = "%s %s: %s" % (program, " ".join(args), what)
    folder = fresh_folder()
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", TERM="xterm")
    command = [TILEDIT if program == "tiledit" else PCX2BTM, *args]
    closed = [fd for fd, kind in ((0, stdin), (1, stdout)) if kind == CLOSED]
    pty = feeder = writer = None
    opened = []
    try:
        if stdin == PTY:
            pty = harness.Pty()
            before = termios.tcgetattr(pty.slave)
            pty.start(command, folder, env, keep_slave=True, preexec_fn=limits(closed))
            proc = pty.proc
            if program == "tiledit":
                check(pty.wait_for(b"File found\r\n"), "%s: the start-up lines appear" % what)
            else:
                end = time.monotonic() + harness.DEADLINE
                while termios.tcgetattr(pty.slave)[3] & termios.ECHO and time.monotonic() < end:
                    pty.read_for(0.01)
        else:
            if stdin == PIPE:
                reader, writer = os.pipe()
                source = reader
                opened.append(reader)
            elif stdin == YES:
                feeder = subprocess.Popen(["yes"], stdout=subprocess.PIPE)
                source = feeder.stdout
            elif stdin == CLOSED:
                source = None
            else:
                source = open(stdin, "rb")
                opened.append(source)
            sink = None if stdout == CLOSED else open(stdout, "wb")
            if sink is not None:
                opened.append(sink)
            proc = subprocess.Popen(command, cwd=folder, stdin=source, stdout=sink, stderr=subprocess.PIPE,
                                    env=env, preexec_fn=limits(closed))
        for step in steps:
            if isinstance(step, bytes):
                os.write(pty.master if pty else writer, step)
            elif step == HANG_UP:
                os.close(pty.master)
                pty.master = os.open("/dev/null", os.O_RDONLY)  # the end still has one to read and close
            elif step == READ_ON:
                check(until(lambda: bytes_read(proc.pid) >= SCRIPT_READ, harness.DEADLINE),
                      "%s: the program reads on in its script" % what)
            else:
                os.kill(proc.pid, step)
            if pty:
                pty.taken()
        if pty:
            got = pty.end()
            after = termios.tcgetattr(pty.slave) if HANG_UP not in steps else before
            check(after == before, "%s: the terminal settings are back" % what)
            stderr = pty.err
        else:
            try:
                _, stderr = proc.communicate(timeout=harness.DEADLINE)
            except subprocess.TimeoutExpired:
                proc.kill()
                _, stderr = proc.communicate()
            got = proc.returncode
            if stdin == PIPE:
                check(os.get_blocking(reader), "%s: standard input is left non-blocking for the next reader" % what)
        check(got == code, "%s: exit code %s, not %s" % (what, code, got))
        check(stderr == err, "%s: standard error is %r, not %r" % (what, stderr, err))
        expected = {"Tiles.set": ORIGINAL, "Tiles.set.save": None, "Pic.btm": None}
        expected.update(changed)
        for fault in files_differ(folder, expected):
            check(False, "%s: %s" % (what, fault))
    finally:
        if pty:
            harness.kill_if_running(pty.proc)
            pty.close()
        else:
            harness.kill_if_running(proc)
        if feeder:
            feeder.kill()
            feeder.wait()
            feeder.stdout.close()
        if writer is not None:
            os.close(writer)
        for item in opened:
            item.close() if hasattr(item, "close") else os.close(item)
        shutil.rmtree(folder)


def test_each_surrounding():
    for case in CASES:
        run_case(*case)


# --- A stop from job control ----------------------------------------------------------

def process_state(pid):
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def bytes_read(pid):
    try:
        with open("/proc/%d/io" % pid) as f:
            return next(int(line.split()[1]) for line in f if line.startswith("rchar:"))
    except (OSError, StopIteration):
        return 0


def until(condition, seconds=harness.DEADLINE):
    end = time.monotonic() + seconds
    while not condition() and time.monotonic() < end:
        time.sleep(0.02)
    return condition()


def test_stop_hands_the_terminal_back():
    """SIGTSTP: the settings as handed over while stopped, raw mode again on
    SIGCONT, and the keys work. The program's own process group under the
    test's session, as a shell's job, so that the stop is not discarded."""
    folder = fresh_folder()
    t = harness.Pty()
    before = termios.tcgetattr(t.slave)
    t.start([TILEDIT, "Tiles"], folder, dict(os.environ, SDL_VIDEODRIVER="dummy", TERM="xterm"),
            keep_slave=True, start_new_session=False, process_group=0)
    try:
        check(t.wait_for(b"File found\r\n"), "stop: the start-up lines appear")
        t.type([b" "])
        os.kill(t.proc.pid, signal.SIGTSTP)
        check(until(lambda: process_state(t.proc.pid) == "T"), "stop: the program stops")
        check(termios.tcgetattr(t.slave) == before, "stop: the terminal is handed back while stopped")
        os.kill(t.proc.pid, signal.SIGCONT)
        check(until(lambda: not termios.tcgetattr(t.slave)[3] & termios.ECHO), "stop: raw mode again on SIGCONT")
        t.type([b"\x1b"])
        code = t.end()
        check(code == 0, "stop: Esc after continuing ends with 0, not %s" % code)
        check(termios.tcgetattr(t.slave) == before, "stop: the terminal settings are back at the end")
    finally:
        harness.kill_if_running(t.proc)
        t.close()
        shutil.rmtree(folder)


# --- With a window ---------------------------------------------------------------------

def own_server():
    """The test's own Xvfb: the child of this process that runs it."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read()
        except OSError:
            continue
        name, rest = fields.split("(", 1)[1].rsplit(")", 1)
        if name == "Xvfb" and int(rest.split()[1]) == os.getpid():
            return int(entry)
    raise RuntimeError("no Xvfb of this test")


def need_x():
    harness.need_tools(("Xvfb", "xdotool"), "xvfb, xdotool")


def test_closed_descriptors_with_a_window():
    """The X connection must not land on descriptor 0 or 1: with standard
    output closed a script still edits and saves. (Standard input closed is
    no script, and the window takes the keys: startup_window_test.py.)"""
    need_x()
    with harness.xvfb() as display:
        for what, closed, script, code, set_file in (
                ("standard output closed", 1, b" FySy \x1b", 0, FILLED),):
            folder = fresh_folder()
            reader, writer = os.pipe()
            proc = subprocess.Popen([TILEDIT, "Tiles"], cwd=folder, env=harness.x_env(display),
                                    stdin=reader, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                    preexec_fn=lambda fd=closed: os.close(fd))
            os.close(reader)
            try:
                if script:
                    os.write(writer, script)
                try:
                    _, err = proc.communicate(timeout=harness.DEADLINE)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    _, err = proc.communicate()
                check(proc.returncode == code, "window, %s: exit code %s, not %s" % (what, code, proc.returncode))
                for fault in files_differ(folder, {"Tiles.set": set_file, "Tiles.set.save": None}):
                    check(False, "window, %s: %s" % (what, fault))
            finally:
                harness.kill_if_running(proc)
                os.close(writer)
                shutil.rmtree(folder)


def test_lost_display_is_a_hang_up():
    """The X server killed, or the client killed (XKillClient, a window
    manager's kill): the edits are rescued, the terminal restored, and the
    exit code is the display's own."""
    need_x()
    for what, lose in (("the X server killed", lambda env, window: os.kill(own_server(), signal.SIGTERM)),
                       ("the client killed", lambda env, window: harness.xdotool(env, "windowkill", window))):
        folder = fresh_folder()
        with harness.xvfb() as display:
            env = dict(harness.x_env(display), TERM="xterm")
            t = harness.Pty()
            before = termios.tcgetattr(t.slave)
            t.start([TILEDIT, "Tiles"], folder, env, keep_slave=True)
            try:
                check(t.wait_for(b"File found\r\n"), "%s: the start-up lines appear" % what)
                t.type([b" "])
                window = harness.find_window(env, t.proc.pid, "tiledit")
                t.type(FILL[1:])
                lose(env, window)
                code = t.end()
                check(code == 251, "%s: exit code 251, not %s" % (what, code))
                lost = b"tiledit: the connection to the X display was lost\n"
                check(t.err == lost + SAVED_TO, "%s: standard error is %r" % (what, t.err))
                check(termios.tcgetattr(t.slave) == before, "%s: the terminal settings are back" % what)
                for fault in files_differ(folder, {"Tiles.set": ORIGINAL, "Tiles.set.save": FILLED}):
                    check(False, "%s: %s" % (what, fault))
            finally:
                harness.kill_if_running(t.proc)
                t.close()
        shutil.rmtree(folder)


harness.run_tests((test_each_surrounding, test_stop_hands_the_terminal_back, test_closed_descriptors_with_a_window,
                   test_lost_display_is_a_hang_up))
