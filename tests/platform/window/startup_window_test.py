#!/usr/bin/python3
"""Where a run takes its keys from, and the start-up in the window.

The table of standard inputs: a pipe or a file is a key script, a terminal,
/dev/null or a closed one is not; without a display, a run with none of a
window, a terminal and a script ends at once with one line and 252. With a
display the window opens at start-up on the PC's text screen with the
start-up lines, the start-up key is taken there (or at the terminal), and
the title names the set, with a star while edits are unsaved; tiledit's
start-up screen and pcx2btm's say in the title that they wait for a key.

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
import pcxfile  # noqa: E402
from harness import check  # noqa: E402

TILEDIT, PCX2BTM, BUILD = harness.arguments()

ORIGINAL, FILLED = harness.SET, harness.FILLED_SET
SCRIPT = b" FySy \x1b"  # the start-up key, Fill and yes, Save and yes, a key for the box, leave
WINDOW_KEYS = ["space", "f", "y", "s", "y", "space", "Escape"]  # the same, typed in the window
PIPE, FILE, NULL, CLOSED, PTY = "pipe", "file", "/dev/null", "closed", "terminal"
NO_KEYS = (b"tiledit: no window (%s), and standard input is neither a terminal nor a key script\n")
LIGHT_RED, CYAN = (255, 85, 85), (0, 170, 170)  # "Font loaded", "Pointers set up"


def fresh_folder():
    folder = harness.work_folder("startup-", BUILD)
    with open(os.path.join(folder, "Tiles.set"), "wb") as f:
        f.write(ORIGINAL)
    return folder


def tiles(folder):
    with open(os.path.join(folder, "Tiles.set"), "rb") as f:
        return f.read()


def start(stdin, folder, env, program=None, args=("Tiles",)):
    """The program with standard input as `stdin` says; returns (process, pty or None)."""
    command = [program or TILEDIT, *args]
    if stdin == PTY:
        pty = harness.Pty()
        pty.start(command, folder, env)
        return pty.proc, pty
    opened = {}
    if stdin == PIPE:
        opened["stdin"] = subprocess.PIPE
    elif stdin == FILE:
        path = os.path.join(folder, "keys")
        with open(path, "wb") as f:
            f.write(SCRIPT)
        opened["stdin"] = open(path, "rb")
    elif stdin == NULL:
        opened["stdin"] = subprocess.DEVNULL
    extra = {"preexec_fn": lambda: os.close(0)} if stdin == CLOSED else {}
    proc = subprocess.Popen(command, cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            **opened, **extra)
    if stdin == PIPE:
        proc.stdin.write(SCRIPT)
        proc.stdin.close()
        proc.stdin = None  # communicate() has nothing more to send
    if stdin == FILE:
        opened["stdin"].close()
    return proc, None


def finish(proc, pty, seconds=harness.DEADLINE):
    if pty:
        code = pty.finish(seconds=seconds)
        return code, pty.out, pty.err
    try:
        out, err = proc.communicate(timeout=seconds)
    except subprocess.TimeoutExpired:
        proc.kill()
        out, err = proc.communicate()
    return proc.returncode, out, err


def test_without_a_display():
    """Scripts run headless by themselves; /dev/null and closed are no script."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    env["TERM"] = "xterm"
    dummy = dict(env, SDL_VIDEODRIVER="dummy")
    why_none = b"neither DISPLAY nor WAYLAND_DISPLAY is set"
    for stdin, environment, code, err, tiles_after in (
            (PIPE, env, 0, b"", FILLED),
            (FILE, env, 0, b"", FILLED),
            (NULL, env, 252, NO_KEYS % why_none, ORIGINAL),
            (CLOSED, env, 252, NO_KEYS % why_none, ORIGINAL),
            (NULL, dummy, 252, NO_KEYS % b"SDL_VIDEODRIVER asks for none", ORIGINAL),
            (PTY, env, 250, b"tiledit: no display: %s; set SDL_VIDEODRIVER=dummy to run without a window\n"
             % why_none, ORIGINAL)):
        what = "no display, standard input %s%s" % (stdin, " (dummy)" if environment is dummy else "")
        folder = fresh_folder()
        proc, pty = start(stdin, folder, environment)
        try:
            got, out, got_err = finish(proc, pty)
            check(got == code, "%s: exit code %s, not %s" % (what, code, got))
            check(got_err == err, "%s: standard error %r" % (what, got_err))
            if code == 252:
                check(out == b"", "%s: nothing on standard output: %r" % (what, out))
            check(tiles(folder) == tiles_after, "%s: the set file" % what)
        finally:
            harness.kill_if_running(proc)
            shutil.rmtree(folder)


def colours_in(shot, box):
    return set(shot.crop(box).getdata())


def title_becomes(env, window, want, seconds=harness.DEADLINE):
    """The title once it is `want`, or the last one seen: a busy machine
    takes its time over the keys before it."""
    end = time.monotonic() + seconds
    while True:
        title = harness.xdotool(env, "getwindowname", window).strip()
        if title == want or time.monotonic() > end:
            return title
        time.sleep(0.1)


def test_with_a_display():
    """A script still edits unattended; without one the window shows the
    start-up lines and takes the key, and the terminal can give it too."""
    harness.need_window_tools()
    with harness.xvfb() as display:
        env = dict(harness.x_env(display), TERM="xterm")
        for stdin in (PIPE, FILE, NULL, CLOSED, PTY):
            what = "display, standard input %s" % stdin
            folder = fresh_folder()
            proc, pty = start(stdin, folder, env)
            try:
                if stdin in (NULL, CLOSED, PTY):
                    window = harness.find_window(env, proc.pid, "tiledit")
                    if pty:
                        check(pty.wait_for(b"File found\r\n"), "%s: the lines at the terminal" % what)

                    def look():
                        shot = harness.screenshot(env, window, os.path.join(folder, "shot.png"))
                        w, h = shot.size
                        # 25 text rows; the first two lines in their colours
                        first = colours_in(shot, (0, 0, w // 4, h // 25))
                        second = colours_in(shot, (0, h // 25, w // 4, 2 * h // 25))
                        return [[] if LIGHT_RED in first else ["no light red in the first line"],
                                [] if CYAN in second else ["no cyan in the second line"]]
                    faults = harness.until_settled(look)
                    check(not any(faults), "%s: the start-up screen shows the lines: %s" % (what, faults))
                    title = harness.xdotool(env, "getwindowname", window).strip()
                    check(title == "tiledit - Tiles.set - press a key", "%s: title %r" % (what, title))
                    harness.xdotool(env, "windowfocus", "--sync", window)
                    check(harness.idle(proc.pid), "%s: the window waits for its key" % what)
                    if pty:
                        os.write(pty.master, b" ")  # the start-up key at the terminal
                        check(pty.taken(), "%s: the start-up key is taken" % what)
                    else:
                        harness.xdotool(env, "key", WINDOW_KEYS[0])
                        check(harness.idle(proc.pid), "%s: the start-up key is taken" % what)

                    def press(key):
                        harness.xdotool(env, "key", key)
                        check(harness.idle(proc.pid), "%s: %s is taken" % (what, key))
                    keys = WINDOW_KEYS[1:]
                    for key in keys[:2]:
                        press(key)
                    title = title_becomes(env, window, "tiledit - Tiles.set *")
                    check(title == "tiledit - Tiles.set *", "%s: title after Fill %r" % (what, title))
                    for key in keys[2:4]:
                        press(key)
                    title = title_becomes(env, window, "tiledit - Tiles.set")
                    check(title == "tiledit - Tiles.set", "%s: title after the save %r" % (what, title))
                    for key in keys[4:]:
                        press(key)
                code, out, err = finish(proc, pty)
                check(code == 0, "%s: exit code %s" % (what, code))
                check(err == b"", "%s: standard error %r" % (what, err))
                if not pty:
                    check(out.startswith(b"Font loaded\nPointers set up\n"), "%s: the lines still go to standard "
                          "output: %r" % (what, out))
                check(tiles(folder) == FILLED, "%s: the set was filled and saved" % what)
            finally:
                harness.kill_if_running(proc)
                shutil.rmtree(folder)


def test_no_session_bus_of_its_own():
    """Where no session bus is named, the window starts none for the display."""
    harness.need_window_tools()
    with harness.xvfb() as display:
        folder = fresh_folder()
        tools = os.path.join(folder, "tools")
        os.mkdir(tools)
        started = os.path.join(folder, "bus-started")
        with open(os.path.join(tools, "dbus-launch"), "w") as f:
            f.write("#!/bin/sh\ntouch '%s'\nexit 1\n" % started)
        os.chmod(os.path.join(tools, "dbus-launch"), 0o755)
        env = harness.x_env(display)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env["PATH"] = tools + os.pathsep + env.get("PATH", "/usr/bin:/bin")
        proc, _ = start(PIPE, folder, env)
        try:
            code, _, err = finish(proc, None)
        finally:
            harness.kill_if_running(proc)
        check(code == 0 and err == b"", "no session bus named: exit code %s, standard error %r" % (code, err))
        check(tiles(folder) == FILLED, "no session bus named: the script's edits are saved")
        check(not os.path.exists(started), "no session bus named: dbus-launch was run to start one")
        shutil.rmtree(folder)


def test_pcx2btm_without_a_display():
    """With no window, no terminal and no script, pcx2btm still says what it
    can say without a key: a picture that is not there is its own line and
    exit 1; the line for want of keys and 252 come when a key is needed."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    dummy = dict(env, SDL_VIDEODRIVER="dummy")
    none = b"pcx2btm: no window (%s), and standard input is neither a terminal nor a key script\n"
    why_none = b"neither DISPLAY nor WAYLAND_DISPLAY is set"
    for name, stdin, environment, code, out, err in (
            ("nothere", NULL, env, 1, b"nothere.PCX not found", b""),
            ("nothere", CLOSED, env, 1, b"nothere.PCX not found", b""),
            ("nothere", NULL, dummy, 1, b"nothere.PCX not found", b""),
            ("pic", NULL, env, 252, b"", none % why_none),
            ("pic", CLOSED, dummy, 252, b"", none % b"SDL_VIDEODRIVER asks for none")):
        what = "pcx2btm %s, standard input %s%s" % (name, stdin, " (dummy)" if environment is dummy else "")
        folder = harness.work_folder("startup-")
        with open(os.path.join(folder, "pic.PCX"), "wb") as f:
            f.write(pcxfile.picture(bytes(pcxfile.W * pcxfile.H), bytes(768)))
        proc, _ = start(stdin, folder, environment, program=PCX2BTM, args=(name,))
        try:
            got, got_out, got_err = finish(proc, None)
            check(got == code, "%s: exit code %s, not %s" % (what, got, code))
            check(out in got_out if out else got_out == b"", "%s: standard output %r" % (what, got_out))
            check(got_err == err, "%s: standard error %r" % (what, got_err))
            check(not os.path.exists(os.path.join(folder, "pic.btm")), "%s: no .btm without a key" % what)
        finally:
            harness.kill_if_running(proc)
            shutil.rmtree(folder)


def test_pcx2btm_title():
    harness.need_window_tools()
    with harness.xvfb() as display:
        env = harness.x_env(display)
        folder = harness.work_folder("startup-")
        with open(os.path.join(folder, "pic.PCX"), "wb") as f:
            f.write(pcxfile.picture(bytes(pcxfile.W * pcxfile.H), bytes(768)))
        proc = subprocess.Popen([PCX2BTM, "pic"], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            window = harness.find_window(env, proc.pid, "pcx2btm")
            deadline = time.time() + harness.DEADLINE
            title = ""
            while time.time() < deadline:
                title = harness.xdotool(env, "getwindowname", window).strip()
                if title == "pcx2btm - pic.PCX - press a key":
                    break
                time.sleep(0.1)
            check(title == "pcx2btm - pic.PCX - press a key", "pcx2btm's title %r" % title)
            harness.xdotool(env, "windowfocus", "--sync", window)
            harness.xdotool(env, "key", "space")
            code, _, err = finish(proc, None)
            check(code == 0 and err == b"", "pcx2btm: exit code %s, %r" % (code, err))
            check(os.path.getsize(os.path.join(folder, "pic.btm")) == 64769, "pcx2btm wrote pic.btm")
        finally:
            harness.kill_if_running(proc)
            shutil.rmtree(folder)


harness.run_tests([test_without_a_display, test_with_a_display, test_no_session_bus_of_its_own,
                   test_pcx2btm_without_a_display, test_pcx2btm_title])
