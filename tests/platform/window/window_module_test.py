#!/usr/bin/python3
"""The window is a module of its own (tiledit-sdl.so): the programs link no
SDL, and a run without a window maps none of it. The programs find the
module from their own folder, installed (../lib/<triplet>/tiledit/) or beside them;
one that is missing or does not load is named in one line on standard
error, and then a scripted run goes on headless while an interactive one
(at a terminal) ends with 250.

Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check  # noqa: E402

TILEDIT, PCX2BTM, BUILD = harness.arguments()
MODULE = os.path.join(BUILD, "tiledit-sdl.so")
PICTURE = os.path.join(harness.SOURCE, "samples", "sunset.PCX")

MODULE_FOLDER = harness.module_folder(BUILD)
# A display that nobody serves: SDL is loaded and finds nothing there.
NOBODY = ":65432"


def environment(**changes):
    env = {k: v for k, v in os.environ.items() if k not in ("SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY")}
    env.update(changes)
    return env


def test_programs_link_no_sdl():
    for program in (TILEDIT, PCX2BTM):
        libraries = subprocess.run(["ldd", program], capture_output=True, text=True, timeout=harness.DEADLINE).stdout
        check("libSDL2" not in libraries, "%s links SDL:\n%s" % (program, libraries))
    needed = subprocess.run(["ldd", MODULE], capture_output=True, text=True, timeout=harness.DEADLINE).stdout
    check("libSDL2" in needed, "the module does not link SDL:\n%s" % needed)


def loaded(command, keys, folder, env):
    """What the dynamic loader mapped for a run with the key script `keys`."""
    env = dict(env, LD_DEBUG="files", LD_DEBUG_OUTPUT=os.path.join(folder, "ld"))
    run = subprocess.run(command, cwd=folder, input=keys, capture_output=True, env=env, timeout=60)
    files = set()
    for name in os.listdir(folder):
        if name.startswith("ld."):
            with open(os.path.join(folder, name)) as f:
                files |= {line.split("file=")[1].split()[0] for line in f if "file=" in line}
            os.remove(os.path.join(folder, name))
    return run, files


def test_headless_runs_map_no_sdl():
    folder = tempfile.mkdtemp(prefix="tiledit-module-")
    try:
        shutil.copy(PICTURE, folder)
        cases = [
            ("SDL_VIDEODRIVER=dummy", environment(SDL_VIDEODRIVER="dummy", DISPLAY=NOBODY)),
            ("no display named", environment()),
        ]
        for what, env in cases:
            # pcx2btm's key after the picture; tiledit's start-up key, then Esc.
            for program, args, keys in ((PCX2BTM, ["sunset"], b" "), (TILEDIT, ["demo"], b" \x1b")):
                run, files = loaded([program] + args, keys, folder, env)
                name = os.path.basename(program)
                check(run.returncode == 0, "%s, %s: exit code %d, %r" % (what, name, run.returncode, run.stderr))
                check(run.stderr == b"", "%s, %s: standard error %r" % (what, name, run.stderr))
                check(files and not [f for f in files if "SDL" in f or "tiledit-sdl" in f],
                      "%s, %s maps %r" % (what, name, sorted(files)))
    finally:
        shutil.rmtree(folder)


def lay_out(root, module):
    """pcx2btm in root/bin, with `module` ("installed", "beside", "missing"
    or "broken") where it looks for the window module."""
    os.makedirs(os.path.join(root, "bin"))
    program = os.path.join(root, "bin", "pcx2btm")
    shutil.copy(PCX2BTM, program)
    if module == "installed":
        os.makedirs(os.path.join(root, MODULE_FOLDER))
        shutil.copy(MODULE, os.path.join(root, MODULE_FOLDER))
    elif module == "beside":
        shutil.copy(MODULE, os.path.join(root, "bin"))
    elif module == "broken":
        with open(os.path.join(root, "bin", "tiledit-sdl.so"), "wb") as f:
            f.write(b"not a shared object\n")
    return program


def scripted(program, folder):
    return subprocess.run([program, "sunset"], cwd=folder, input=b" ", capture_output=True,
                          env=environment(DISPLAY=NOBODY), timeout=60)


def interactive(program, folder):
    pty = harness.Pty()
    pty.start([program, "sunset"], folder, environment(DISPLAY=NOBODY, TERM="xterm"))
    code = pty.finish(seconds=harness.DEADLINE)
    return code, pty.err


def test_where_the_module_is_found():
    # Found, SDL then finds no display: the rules of a run without a display,
    # a scripted run silent. Not found or not loadable: one line names it.
    no_display = "pcx2btm: no display: cannot open display \"%s\"; set SDL_VIDEODRIVER=dummy to run without a window\n" % NOBODY
    cases = [
        ("installed", "", no_display),
        ("beside", "", no_display),
        ("missing", "tiledit-sdl.so is neither in {root}/%s nor in {root}/bin" % MODULE_FOLDER, None),
        ("broken", "{root}/bin/tiledit-sdl.so: ", None),
    ]
    for module, reason, terminal_line in cases:
        root = os.path.realpath(tempfile.mkdtemp(prefix="tiledit-module-"))
        try:
            program = lay_out(root, module)
            folder = os.path.join(root, "work")
            os.mkdir(folder)
            shutil.copy(PICTURE, folder)
            reason = reason.format(root=root)
            lead = "pcx2btm: cannot load the window module: " + reason

            run = scripted(program, folder)
            err = run.stderr.decode()
            check(run.returncode == 0, "%s, scripted: exit code %d, %r" % (module, run.returncode, err))
            check(os.path.exists(os.path.join(folder, "sunset.btm")), "%s, scripted: no .btm written" % module)
            if reason:
                check(err.startswith(lead) and err.endswith("; going on without a window\n") and err.count("\n") == 1,
                      "%s, scripted: standard error %r" % (module, err))
            else:
                check(err == "", "%s, scripted: standard error %r" % (module, err))

            code, err = interactive(program, folder)
            err = err.decode()
            check(code == 250, "%s, at a terminal: exit code %d, %r" % (module, code, err))
            if reason:
                check(err.startswith(lead) and err.endswith("; set SDL_VIDEODRIVER=dummy to run without a window\n")
                      and err.count("\n") == 1, "%s, at a terminal: standard error %r" % (module, err))
            else:
                check(err == terminal_line, "%s, at a terminal: standard error %r" % (module, err))
        finally:
            shutil.rmtree(root)


harness.run_tests([test_programs_link_no_sdl, test_headless_runs_map_no_sdl, test_where_the_module_is_found])
