#!/usr/bin/python3
"""tiledit's recovery file on the real binary: every way a run ends, with
edits and without, leaves the files, the line on standard error, the exit
code and the terminal's settings it must.

One table of runs at a pseudo-terminal without a window (SDL_VIDEODRIVER=
dummy; keys typed at a terminal keep real time, so the pauses count): the
ends by key, by signal and by crash, SIGKILL before and after a pause, a
second signal during the rescue, earlier and damaged recovery files,
--recover, and folders that cannot take the file (as user nobody when the
test runs as root). Then a closed terminal of a shell (interactive bash and
bash -c), tmux kill-session, the window's close button under Xvfb, and the
write that comes while the changes go on.

Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
import atexit
import fcntl
import os
import pwd
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check  # noqa: E402

TILEDIT, PCX2BTM, BUILD = harness.arguments()

ORIGINAL, FILLED = harness.SET, harness.FILLED_SET
FILLED_TWO = bytes([100] * 800) + ORIGINAL[800:]      # and tile 1
OTHER = bytes((k * 13 + 5) % 125 + 64 for k in range(8000))  # an earlier run's tiles
FILL = harness.FILL_KEYS
ESC, UNDO = b"\x1b", b"\x1a"
PAUSE = 3.0                  # longer than the editing's pause of about 2 s
KILL, HUP, TERM, USR1 = signal.SIGKILL, signal.SIGHUP, signal.SIGTERM, signal.SIGUSR1
CRASHES = [signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGABRT, signal.SIGTRAP,
           signal.SIGSYS]
STAMP = 1766570400  # 2025-12-24 10:00 UTC, an earlier run's file time


def kept(name, set_name=b"Tiles"):
    return b"tiledit: the unsaved tiles are in %s; tiledit --recover %s opens them\n" % (name, set_name)


def ignored(name, why):
    return b"tiledit: the recovery file %s is ignored: %s\n" % (name, why)


def earlier_line(name):
    when = time.strftime("%Y-%m-%d %H:%M", time.localtime(STAMP)).encode()
    return b"tiledit: %s (%s) holds unsaved tiles of Tiles; tiledit --recover Tiles opens them\n" % (name, when)


def encoded(folder, name):
    return (os.path.realpath(folder) + "/" + name).replace("/", "%")


def write(folder, name, data, when=None):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(data)
    if when is not None:
        os.utime(path, (when, when))


def files_in(folder, skip=("KW7X9.Fnt", "state", "err.txt", "tmux")):
    """name -> bytes (None for what is not a regular file), hidden files included."""
    found = {}
    for name in os.listdir(folder):
        if name in skip:
            continue
        path = os.path.join(folder, name)
        st = os.lstat(path)
        if stat.S_ISREG(st.st_mode):
            with open(path, "rb") as f:
                found[name] = f.read()
        else:
            found[name] = None
    return found


def shown(files):
    return {name: (None if data is None else len(data)) for name, data in files.items()}


def fresh_folder():
    folder = harness.work_folder("recovery-", BUILD)
    os.chmod(folder, 0o755)
    write(folder, "Tiles.set", ORIGINAL)
    os.mkdir(os.path.join(folder, "state"))
    return folder


def nobody():
    """Who runs a case that needs a folder it may not write: root writes
    everywhere, so as root the case runs as nobody."""
    if os.geteuid() != 0:
        return None
    try:
        return pwd.getpwnam("nobody")
    except KeyError:
        return None


def program_for(user):
    """The tiledit that `user` runs, and why not where none can be run. The
    build may lie where only its owner may enter (a private home, a clone in
    `mktemp -d`), so another user runs a copy, with the window module beside
    it as the program looks for it, in a folder that everyone may enter."""
    if user is None:
        return TILEDIT, None
    if user.pw_uid not in COPIES:
        folder = tempfile.mkdtemp(prefix="recovery-programs-")
        atexit.register(shutil.rmtree, folder, True)
        os.chmod(folder, 0o755)
        for built in (TILEDIT, os.path.join(os.path.dirname(TILEDIT), "tiledit-sdl.so")):
            shutil.copy2(built, folder)
        copy = os.path.join(folder, os.path.basename(TILEDIT))
        tried = subprocess.run([copy, "--version"], capture_output=True, timeout=60, preexec_fn=lambda: drop_to(user))
        why = None if tried.returncode == 0 else "%s cannot run tiledit from %s: %r" % (user.pw_name, folder, tried)
        COPIES[user.pw_uid] = (copy, why)
    return COPIES[user.pw_uid]


COPIES = {}


def drop_to(user):
    os.setgroups([])
    os.setgid(user.pw_gid)
    os.setuid(user.pw_uid)


def start_as(user):
    def begin():
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # a crash leaves no core file behind
        if user is not None:
            drop_to(user)
    return begin


# --- The table ---------------------------------------------------------------------

def nothing(folder):
    pass


def earlier(data, name="Tiles.set.save"):
    return lambda folder: write(folder, name, data, STAMP)


def read_only(folder):
    os.chmod(folder, 0o555)


def read_only_without_state(folder):
    os.chmod(folder, 0o555)
    os.chmod(os.path.join(folder, "state"), 0o555)


def has(name, data):
    """A step that looks at the folder while the run goes on."""
    def look(folder):
        there = files_in(folder).get(name)
        check(there == data, "while it runs, %s is %s" % (name, "absent" if there is None else
                                                           "%d bytes, other tiles" % len(there) if data else
                                                           "there"))
    return look


# What a run that was killed between its write and its rename left.
LEFT = ".Tiles.set.save.4242-0"

STATE = "<state>"  # the state folder's name for the set, filled in per run

# (what, arguments, prepare the folder, steps: bytes typed, seconds waited, a
#  signal, a tuple of signals sent at once, or a look at the folder; exit
#  code, standard error, the folder's files afterwards besides Tiles.set
#  (which stays ORIGINAL unless named), whether it runs as nobody)
CASES = [
    ("Esc after a change", ["Tiles"], nothing, FILL + [ESC], 0, kept(b"Tiles.set.save"),
     {"Tiles.set.save": FILLED}, False),
    ("Esc without a change", ["Tiles"], nothing, [b" ", ESC], 0, b"", {}, False),
    ("X, no to Save, yes to EXIT", ["Tiles"], nothing, FILL + [b"X", b"n", b"y"], 0, kept(b"Tiles.set.save"),
     {"Tiles.set.save": FILLED}, False),
    ("written at a pause, removed by undo at the next", ["Tiles"], nothing,
     FILL + [PAUSE, has("Tiles.set.save", FILLED), UNDO, PAUSE, has("Tiles.set.save", None), ESC], 0, b"", {},
     False),
    ("written at a pause, removed by a save", ["Tiles"], nothing,
     FILL + [PAUSE, has("Tiles.set.save", FILLED), b"S", b"y", b" ", PAUSE, has("Tiles.set.save", None), ESC], 0,
     b"", {"Tiles.set": FILLED}, False),
    ("SIGKILL after a pause", ["Tiles"], nothing, FILL + [PAUSE, KILL], -KILL, b"", {"Tiles.set.save": FILLED},
     False),
    ("SIGKILL before a pause", ["Tiles"], nothing, FILL + [KILL], -KILL, b"", {}, False),
    ("SIGKILL after a pause and more edits", ["Tiles"], nothing, FILL + [PAUSE, b"+", b"F", b"y", KILL], -KILL, b"",
     {"Tiles.set.save": FILLED}, False),
    ("SIGHUP after a pause and more edits", ["Tiles"], nothing, FILL + [PAUSE, b"+", b"F", b"y", HUP], 128 + HUP,
     kept(b"Tiles.set.save"), {"Tiles.set.save": FILLED_TWO}, False),
    ("SIGHUP, SIGTERM and SIGUSR1 at once", ["Tiles"], nothing, FILL + [(HUP, TERM, USR1)], 128 + HUP,
     kept(b"Tiles.set.save"), {"Tiles.set.save": FILLED}, False),
    ("SIGTERM without a change", ["Tiles"], nothing, [b" ", TERM], 128 + TERM, b"", {}, False),
] + [("%s after a change" % signal.Signals(sig).name, ["Tiles"], nothing, FILL + [sig], -sig,
      kept(b"Tiles.set.save"), {"Tiles.set.save": FILLED}, False) for sig in CRASHES] + [
    ("an earlier run's file there", ["Tiles"], earlier(OTHER), FILL + [ESC], 0,
     earlier_line(b"Tiles.set.save") + kept(b"Tiles.set.save.1"),
     {"Tiles.set.save": OTHER, "Tiles.set.save.1": FILLED}, False),
    ("an earlier run's file equal to the set", ["Tiles"], earlier(ORIGINAL), [b" ", ESC], 0, b"",
     {"Tiles.set.save": ORIGINAL}, False),
    ("a damaged recovery file", ["Tiles"], earlier(OTHER[:4400]), FILL + [ESC], 0,
     ignored(b"Tiles.set.save", b"it is 4400 bytes long, not 8000") + kept(b"Tiles.set.save.1"),
     {"Tiles.set.save": OTHER[:4400], "Tiles.set.save.1": FILLED}, False),
    ("a folder at the recovery name", ["Tiles"], lambda folder: os.mkdir(os.path.join(folder, "Tiles.set.save")),
     FILL + [PAUSE, ESC], 0, ignored(b"Tiles.set.save", b"it is not a regular file") + kept(b"Tiles.set.save.1"),
     {"Tiles.set.save": None, "Tiles.set.save.1": FILLED}, False),
    ("a recovery file that others may write", ["Tiles"],
     lambda folder: (earlier(OTHER)(folder), os.chmod(os.path.join(folder, "Tiles.set.save"), 0o666)), FILL + [ESC],
     0, ignored(b"Tiles.set.save", b"other users may write to it") + kept(b"Tiles.set.save.1"),
     {"Tiles.set.save": OTHER, "Tiles.set.save.1": FILLED}, False),
    ("a killed run's whole file without its name", ["Tiles"], earlier(OTHER, LEFT), FILL + [ESC], 0,
     earlier_line(b"Tiles.set.save") + kept(b"Tiles.set.save.1"),
     {"Tiles.set.save": OTHER, "Tiles.set.save.1": FILLED}, False),
    ("a killed run's file cut short", ["Tiles"], earlier(OTHER[:4400], LEFT), [b" ", ESC], 0, b"", {}, False),
    ("--recover, a killed run's whole file", ["--recover", "Tiles"], earlier(OTHER, LEFT),
     [b" ", b"S", b"y", b" ", ESC], 0, b"", {"Tiles.set": OTHER}, False),
    ("--recover, then Esc", ["--recover", "Tiles"], earlier(OTHER), [b" ", ESC], 0, kept(b"Tiles.set.save"),
     {"Tiles.set.save": OTHER}, False),
    ("--recover, then a save", ["--recover", "Tiles"], earlier(OTHER), [b" ", b"S", b"y", b" ", ESC], 0, b"",
     {"Tiles.set": OTHER}, False),
    ("--recover, undo, then a save", ["--recover", "Tiles"], earlier(OTHER), [b" ", UNDO, b"S", b"y", b" ", ESC], 0,
     b"", {}, False),
    ("--recover takes the newest", ["--recover", "Tiles"],
     lambda folder: (write(folder, "Tiles.set.save", FILLED, STAMP), write(folder, "Tiles.set.save.1", OTHER,
                                                                           STAMP - 60)),
     [b" ", b"S", b"y", b" ", ESC], 0, b"", {"Tiles.set": FILLED, "Tiles.set.save.1": OTHER}, False),
    ("--recover without a file", ["--recover", "Tiles"], nothing, [], 2,
     b"tiledit: no recovery file of Tiles holds tiles that differ from its set (looked for Tiles.set.save or in "
     b"<state>/tiledit/)\n", {}, False),
    ("a read-only folder", ["Tiles"], read_only, FILL + [PAUSE, b"+", b"F", b"y", PAUSE, ESC], 0,
     b"tiledit: the set's folder cannot take the recovery file (Permission denied); the unsaved tiles are kept in "
     b"<state>/tiledit/<encoded>\n" + kept(b"<state>/tiledit/<encoded>"), {STATE: FILLED_TWO}, True),
    ("a read-only folder and state folder", ["Tiles"], read_only_without_state,
     FILL + [PAUSE, b"+", b"F", b"y", PAUSE, ESC], 0,
     b"tiledit: the recovery file of Tiles cannot be written: Permission denied; it is tried again when the "
     b"editing pauses\ntiledit: the unsaved tiles could not be written to Tiles.set.save nor in <state>/tiledit/\n",
     {}, True),
]


def planted_by_nobody(folder):
    """A shared sticky folder where another user left a recovery file of the
    set, newer than any of the user's own."""
    os.chmod(folder, 0o1777)
    path = os.path.join(folder, "Tiles.set.save")
    write(folder, "Tiles.set.save", OTHER, time.time() + 3600)
    os.chown(path, nobody().pw_uid, nobody().pw_gid)


# Only root can give a file to another user.
if nobody() is not None:
    CASES.append(("--recover, another user's file in a shared folder", ["--recover", "Tiles"], planted_by_nobody, [],
                  2, ignored(b"Tiles.set.save", b"it belongs to another user") +
                  b"tiledit: no recovery file of Tiles holds tiles that differ from its set (looked for Tiles.set.save "
                  b"or in <state>/tiledit/)\n", {"Tiles.set.save": OTHER}, False))
else:
    print("skipped: --recover, another user's file in a shared folder (only root can give a file to another user)")


def send(proc, sig):
    try:
        os.kill(proc.pid, sig)
    except ProcessLookupError:
        pass


def run_case(what, args, prepare, steps, code, err, expected, as_nobody):
    user = nobody() if as_nobody else None
    if as_nobody and os.geteuid() == 0 and user is None:
        print("skipped: %s (no user nobody to run as)" % what)
        return
    program, why = program_for(user)
    if why is not None:
        print("skipped: %s (%s)" % (what, why))
        return
    folder = fresh_folder()
    state = os.path.join(folder, "state")
    if user is not None:
        os.chown(state, user.pw_uid, user.pw_gid)
    prepare(folder)
    for_state = encoded(folder, "Tiles.set.save")
    err = err.replace(b"<state>", state.encode()).replace(b"<encoded>", for_state.encode())
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", TERM="xterm", XDG_STATE_HOME=state)
    pty = harness.Pty()
    before = termios.tcgetattr(pty.slave)
    pty.start([program, *args], folder, env, keep_slave=True, preexec_fn=start_as(user))
    try:
        if code != 2:
            check(pty.wait_for(b"File found\r\n"), "%s: the start-up lines appear" % what)
        for step in steps:
            if isinstance(step, bytes):
                pty.type([step])
            elif isinstance(step, float):
                pty.read_for(step)
            elif isinstance(step, tuple):
                for sig in step:
                    send(pty.proc, sig)
                pty.taken()
            elif callable(step):
                step(folder)
            else:
                send(pty.proc, step)
                pty.taken()
        got = pty.end()
        check(got == code, "%s: exit code %s, not %s" % (what, code, got))
        check(pty.err == err, "%s: standard error is %r, not %r" % (what, pty.err, err))
        if code != -KILL:  # nothing is left to put them back
            check(termios.tcgetattr(pty.slave) == before, "%s: the terminal settings are back" % what)
        if code == 2:
            check(pty.out == b"", "%s: nothing on the console: %r" % (what, pty.out))
        want = {"Tiles.set": ORIGINAL}
        want.update(expected)
        if STATE in want:
            want.pop(STATE)
            there = files_in(os.path.join(state, "tiledit")) if os.path.isdir(os.path.join(state, "tiledit")) else {}
            check(shown(there) == {for_state: 8000} and there.get(for_state) == expected[STATE],
                  "%s: the state folder holds %s" % (what, shown(there)))
        have = files_in(folder)
        check(have == want, "%s: the folder holds %s, not %s" % (what, shown(have), shown(want)))
    finally:
        harness.kill_if_running(pty.proc)
        pty.close()
        os.chmod(folder, 0o755)
        shutil.rmtree(folder)


def test_every_end_keeps_the_tiles_it_must(part, parts=4):
    # Most of the time is real-time pauses: in chunks, side by side.
    for case in CASES[part::parts]:
        run_case(*case)


# --- A shell's terminal closed, tmux, the window, long edits -------------------------

def until(condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def check_rescued_beside(folder, what):
    """A run whose terminal went away with one Fill unsaved: its line in
    err.txt names the recovery file beside the set, which holds the Fill."""
    err_path = os.path.join(folder, "err.txt")
    want = {"Tiles.set": ORIGINAL, "Tiles.set.save": FILLED}

    def err():
        with open(err_path, "rb") as f:
            return f.read()

    # The rescue ends after the terminal has gone: the test waits for its end.
    until(lambda: os.path.exists(err_path) and err() == kept(b"Tiles.set.save") and files_in(folder) == want,
          harness.DEADLINE)
    check(err() == kept(b"Tiles.set.save"), "%s: standard error is %r" % (what, err()))
    have = files_in(folder)
    check(have == want, "%s: the folder holds %s" % (what, shown(have)))


def closed_shell_terminal(shell, rounds=3):
    """The terminal of a shell that runs tiledit is closed: one whole file,
    named once, however the hang-up and the shell's SIGHUP meet."""
    for n in range(rounds):
        what = "%s, terminal closed (round %d)" % (shell, n + 1)
        folder = fresh_folder()
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", TERM="xterm", XDG_STATE_HOME=os.path.join(folder, "state"),
                   PS1="$ ")
        command = "%s Tiles 2>err.txt" % TILEDIT
        if shell == "interactive bash":
            argv = ["bash", "--norc", "--noprofile", "-i"]
        else:
            argv = ["bash", "-c", command]
        pty = harness.Pty()
        pty.start(argv, folder, env, keep_slave=False, preexec_fn=start_as(None))
        try:
            if shell == "interactive bash":
                check(harness.idle(pty.proc.pid), "%s: the shell waits for its command" % what)
                os.write(pty.master, command.encode() + b"\r")
            check(pty.wait_for(b"File found\r\n"), "%s: the start-up lines appear" % what)
            pty.type(FILL)
            os.close(pty.master)
            pty.master = os.open("/dev/null", os.O_RDONLY)
            check(until(lambda: pty.proc.poll() is not None, harness.DEADLINE), "%s: the shell ends" % what)
            check_rescued_beside(folder, what)
        finally:
            harness.kill_if_running(pty.proc)
            pty.close()
            shutil.rmtree(folder)


def test_closed_terminal_of_a_shell():
    closed_shell_terminal("interactive bash")
    closed_shell_terminal("bash -c")


def test_tmux_kill_session():
    if shutil.which("tmux") is None:
        harness.skip("tmux is missing (Debian: tmux)")
    for n in range(3):
        what = "tmux kill-session (round %d)" % (n + 1)
        folder = fresh_folder()
        socket = os.path.join(folder, "tmux")
        tmux = ["tmux", "-S", socket, "-f", "/dev/null"]
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", TERM="xterm")
        command = "cd %s && SDL_VIDEODRIVER=dummy XDG_STATE_HOME=%s %s Tiles 2>err.txt" % (
            folder, os.path.join(folder, "state"), TILEDIT)
        try:
            subprocess.run(tmux + ["new-session", "-d", "-s", "edit", "-x", "80", "-y", "25", command], env=env,
                           check=True, timeout=harness.DEADLINE)
            shown_text = lambda: subprocess.run(tmux + ["capture-pane", "-p", "-t", "edit"], env=env,
                                                capture_output=True, timeout=harness.DEADLINE).stdout
            check(until(lambda: b"File found" in shown_text(), harness.DEADLINE), "%s: the start-up lines appear" % what)
            pane = subprocess.run(tmux + ["display", "-p", "-t", "edit", "#{pane_tty} #{pane_pid}"], env=env,
                                  capture_output=True, text=True, check=True, timeout=harness.DEADLINE).stdout.split()
            for key in (" ", "F", "y"):
                subprocess.run(tmux + ["send-keys", "-t", "edit", "-l", key], env=env, check=True, timeout=harness.DEADLINE)
                check(harness.keys_taken(pane[0], int(pane[1])), "%s: tiledit takes %r" % (what, key))
            subprocess.run(tmux + ["kill-session", "-t", "edit"], env=env, check=True, timeout=harness.DEADLINE)
            check_rescued_beside(folder, what)
        finally:
            subprocess.run(tmux + ["kill-server"], env=env, capture_output=True, timeout=harness.DEADLINE)
            shutil.rmtree(folder)


def test_close_button_answered_no():
    """The window's close button asks "Save" and "EXIT"; no and yes leave the
    tiles in the recovery file."""
    if shutil.which("Xvfb") is None or shutil.which("xdotool") is None:
        print("skipped: the close button (Xvfb and xdotool are needed)")
        return
    folder = fresh_folder()
    with harness.xvfb() as display:
        env = dict(harness.x_env(display), TERM="xterm", XDG_STATE_HOME=os.path.join(folder, "state"))
        pty = harness.Pty()
        pty.start([TILEDIT, "Tiles"], folder, env)
        try:
            check(pty.wait_for(b"File found"), "close button: the start-up lines appear")
            os.write(pty.master, b" ")
            window = harness.find_window(env, pty.proc.pid, "tiledit")
            harness.xdotool(env, "windowfocus", "--sync", window)
            check(harness.idle(pty.proc.pid), "close button: the window waits for input")
            for key in ("f", "y"):
                harness.xdotool(env, "key", key)
                check(harness.idle(pty.proc.pid), "close button: tiledit takes %r" % key)
            harness.send_close(display, window)
            check(harness.idle(pty.proc.pid), "close button: tiledit takes the close")
            for key in ("n", "y"):  # "Save": no; "EXIT": yes
                harness.xdotool(env, "key", key)
                check(harness.idle(pty.proc.pid), "close button: tiledit takes %r" % key)
            code = pty.finish()
        finally:
            harness.kill_if_running(pty.proc)
    check(code == 0, "close button: exit code 0, not %s" % code)
    check(pty.err == kept(b"Tiles.set.save"), "close button: standard error is %r" % pty.err)
    have = files_in(folder)
    check(have == {"Tiles.set": ORIGINAL, "Tiles.set.save": FILLED}, "close button: the folder holds %s" % shown(have))
    shutil.rmtree(folder)


def test_written_while_the_changes_go_on():
    """Changes without a pause are written all the same within about 30 s."""
    folder = fresh_folder()
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", TERM="xterm", XDG_STATE_HOME=os.path.join(folder, "state"))
    pty = harness.Pty()
    pty.start([TILEDIT, "Tiles"], folder, env, preexec_fn=start_as(None))
    try:
        check(pty.wait_for(b"File found\r\n"), "long edits: the start-up lines appear")
        # Tile 0 filled, so that the tiles never come back to the set's; then
        # tile 1 shifted left, again and again.
        pty.type(FILL + [b"+"])
        start = time.monotonic()
        first = None
        while time.monotonic() - start < 60 and first is None:
            pty.type([b"4"])
            if os.path.exists(os.path.join(folder, "Tiles.set.save")):
                first = time.monotonic() - start
        # Not before the changes have gone on for nearly the program's 30 s;
        # the upper bound leaves a busy machine time to show the write.
        check(first is not None and 25 <= first <= 45, "long edits: the first write after %s s" % first)
        pty.type([ESC])
        code = pty.finish()
    finally:
        harness.kill_if_running(pty.proc)
    check(code == 0, "long edits: exit code 0, not %s" % code)
    have = files_in(folder)
    check(sorted(have) == ["Tiles.set", "Tiles.set.save"] and len(have["Tiles.set.save"]) == 8000,
          "long edits: the folder holds %s" % shown(have))
    shutil.rmtree(folder)


harness.run_tests((test_every_end_keeps_the_tiles_it_must, test_closed_terminal_of_a_shell, test_tmux_kill_session,
                   test_close_button_answered_no, test_written_while_the_changes_go_on))
