#!/usr/bin/python3
"""Tab completion in bash, zsh and fish, from the files that the build
installs, asked in a prepared folder.

tiledit is offered set names without ".set" as it finds them (the exact
file, else the one file whose name differs only in case; at most 8 bytes),
pcx2btm picture names without ".PCX" by the same rule, the other tools their
files by extension; folders everywhere, options where the word begins with
"-", an option's values after it. Each shell offers the same names. Typed in
an interactive shell, a hostile name goes to the program as it is and runs
nothing. A shell that is not installed is skipped.

Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check  # noqa: E402

_, _, BUILD = harness.arguments()
harness.need_tools(("cmake",), "cmake")

FILES = ["mytiles.set", "demo.set", "grassland.set", "CAPS.SET", "my tiles.set", "notes.txt", "sets/forest.set",
         "s/wood.set", "sets/pic.PCX", "sunset.PCX", "sunset.pcx", "pic.btm", "sheet.png", "Photo.PNG", "set.png/inner",
         "x.set", "[x].set",  # a name that is also a pattern, matching another
         "Twice.set", "TWICE.SET", "twice.Set",  # one exact name, two that differ in case only
         "pal.gpl", "old.PAL", "-dash.set"]
SETS = {"mytiles.set", "demo.set", "grassland.set", "CAPS.SET", "my tiles.set", "x.set", "[x].set", "Twice.set",
        "TWICE.SET", "twice.Set", "./-dash.set"}
PNGS = {"sheet.png", "Photo.PNG"}
FOLDERS = {"sets/", "s/", "set.png/"}
OPTIONS = {"--help", "--version"}
TILEDIT_SETS = {"mytiles", "demo", "my tiles", "x", "[x]", "CAPS", "Twice", "./-dash"}

# The command line up to the cursor (the last word is being completed) and
# what must be offered, exactly.
CASES = [
    ("tiledit ", FOLDERS | TILEDIT_SETS),
    ("tiledit \\[", {"[x]"}),
    ("tiledit ./", {"./demo", "./x", "./[x]", "./CAPS", "./Twice", "./-dash", "./s/", "./sets/", "./set.png/"}),
    ("tiledit my", {"mytiles", "my tiles"}),
    ("tiledit s/", {"s/wood"}),
    ("tiledit sets/", set()),  # sets/forest is more than 8 bytes
    ("tiledit gr", set()),  # grassland.set: tiledit would open grasslan.set
    ("tiledit CA", {"CAPS"}),  # CAPS.SET, the one file by that name in any case
    ("tiledit ca", {"CAPS"}),
    ("tiledit tw", {"Twice"}),  # TWICE and twice would each find two files
    ("tiledit -", OPTIONS | {"--recover", "--palette", "--scale"}),
    ("tiledit --scale ", {"sharp", "nearest", "whole"}),
    ("tiledit --v", {"--version"}),
    ("tiledit --palette ", FOLDERS | {"pal.gpl", "old.PAL", "sheet.png", "Photo.PNG", "sunset.PCX", "sunset.pcx",
                                     "pic.btm", "notes.txt"}),
    ("tiledit --palette p", {"pal.gpl", "pic.btm"}),
    ("tiledit --palette=p", {"--palette=pal.gpl", "--palette=pic.btm"}),
    ("tiledit -- -", {"-dash"}),
    ("tiledit demo ", set()),
    ("tiledit demo -", set()),  # what follows the name is not read
    ("pcx2btm ", FOLDERS | {"sunset"}),
    ("pcx2btm sets/", {"sets/pic"}),
    ("pcx2btm -", OPTIONS),
    ("set2png ", FOLDERS | SETS),
    ("set2png demo.set ", FOLDERS | PNGS),
    ("set2png demo.set out.png ", set()),
    ("set2png -", OPTIONS | {"--columns", "--transparent", "--size"}),
    ("set2png --columns ", {str(n) for n in range(1, 21)}),
    ("set2png --columns 1", {"1"} | {str(n) for n in range(10, 20)}),
    ("set2png --columns 4 ", FOLDERS | SETS),
    ("set2png --transparent demo.set sh", {"sheet.png"}),
    ("png2set ", FOLDERS | PNGS),
    ("png2set sheet.png ", FOLDERS | SETS),
    ("png2set --", OPTIONS | {"--nearest"}),
    ("btm2png ", FOLDERS | {"pic.btm"}),
    ("btm2png pic.btm P", {"Photo.PNG"}),
    ("btm2png -", OPTIONS | {"--size"}),
    ("png2btm ", FOLDERS | PNGS),
    ("png2btm sheet.png ", FOLDERS | {"pic.btm"}),
    ("palconv ", FOLDERS | {"editor", "pal.gpl", "old.PAL", "sheet.png", "Photo.PNG", "sunset.PCX", "sunset.pcx",
                            "pic.btm", "notes.txt"}),
    ("palconv --format ", {"gpl", "jasc", "act", "vga", "raw", "paintnet", "hex", "png", "btm"}),
    ("palconv --in-format p", {"paintnet", "png", "pcx"}),
    ("palconv pal.gpl ", FOLDERS | {"pal.gpl", "old.PAL", "sheet.png", "Photo.PNG", "pic.btm", "notes.txt"}),
    ("tilecheck --fail-on ", {"seams=", "twins", "twins,seams="}),
    ("tilecheck --scale ", {"1", "2", "3", "4"}),
    ("tilecheck --pairs ", FOLDERS | SETS),
    ("btm2pcx pic.btm ", FOLDERS | {"sunset.PCX", "sunset.pcx"}),
    ("set2pcx --columns 2 demo.set ", FOLDERS | {"sunset.PCX", "sunset.pcx"}),
    ("set2tsx -", OPTIONS | {"--palette", "--transparent", "--format"}),
    ("set2tsx --format ", {"xml", "json"}),
    ("set2tsx ", FOLDERS | SETS),
    ("set2tsx demo.set ", FOLDERS),
    ("tilecheck --map ", FOLDERS),
    ("tilecheck --m", {"--map"}),
    ("tilecheck --r", {"--replace-twins"}),
]

# Names that a shell would take for something else; each must reach the
# program as it is, and `mkq` must never run.
HOSTILE = ["`mkq`", "$(mkq)", "$HOME", "t\tx", "it's", "a&b;c", "~x", "-x", "a:b", "!!"]


def installed_programs(share):
    folder = os.path.join(share, "bash-completion", "completions")
    return set(os.listdir(folder))


def prepare(files):
    folder = tempfile.mkdtemp(prefix="completion-")
    for name in files:
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        open(path, "wb").close()
    return folder


# --- Asked as each shell asks ----------------------------------------------------

BASH_PROBE = r'''
source "$1"
cd "$2"
mkq() { echo ran > "$3"; }
COMP_LINE=$4
COMP_POINT=${#COMP_LINE}
_tiledit_complete
# The word as the shell would read it: what the completion keeps of it (up
# to a character that ends a word for readline) and what it inserts.
for reply in "${COMPREPLY[@]}"; do
    eval "printf '%s\0' $5$reply"
done
'''


def bash_offers(share, folder, line):
    ran = os.path.join(folder, "..", "ran")
    word = line.split(" ")[-1]
    kept = word[:max(word.rfind("="), word.rfind(":")) + 1]
    run = subprocess.run(["bash", "--norc", "--noprofile", "-c", BASH_PROBE, "probe",
                          os.path.join(share, "bash-completion", "completions", "tiledit"), folder, ran, line, kept],
                         capture_output=True, timeout=harness.DEADLINE)
    check(run.returncode == 0 and run.stderr == b"", "bash, %r: exit code %d, %r" % (line, run.returncode, run.stderr))
    check(not os.path.exists(ran), "bash, %r: reading the offers back ran a command" % line)
    return {name.decode() for name in run.stdout.split(b"\0") if name}


def fish_environment(share, home, stubs):
    return dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                XDG_DATA_HOME=os.path.join(home, ".local"), XDG_DATA_DIRS=share + ":/usr/share",
                PATH=stubs + ":" + os.environ["PATH"], TERM="xterm")


def stub_programs(programs):
    """fish loads a command's completion only for a command it finds."""
    folder = tempfile.mkdtemp(prefix="completion-bin-")
    for program in programs:
        path = os.path.join(folder, program)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n")
        os.chmod(path, 0o755)
    return folder


def fish_offers_all(share, folder, lines, stubs):
    home = tempfile.mkdtemp(prefix="completion-home-")
    script = "".join("complete -C '%s'; echo '\x1e'\n" % line.replace("\\", "\\\\").replace("'", "\\'")
                     for line in lines)
    run = subprocess.run(["fish", "-c", script], cwd=folder, capture_output=True, timeout=60,
                         env=fish_environment(share, home, stubs))
    shutil.rmtree(home)
    check(run.returncode == 0, "fish: exit code %d, %r" % (run.returncode, run.stderr))
    blocks = run.stdout.decode().split("\x1e\n")
    return [{entry.split("\t")[0] for entry in block.split("\n") if entry} for block in blocks[:len(lines)]]


class Interactive:
    """A shell at a pseudo-terminal, typed into."""

    def __init__(self, command, env, cwd):
        import pty
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execvpe(command[0], command, env)
        self.quiet()

    def quiet(self, settle=0.25, limit=10):
        """Reads until the shell has written nothing for `settle` seconds."""
        out, last, end = b"", time.time(), time.time() + limit
        while time.time() < end and time.time() - last < settle:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                try:
                    out += os.read(self.fd, 65536)
                except OSError:
                    break
                last = time.time()
        return out

    def type(self, text):
        os.write(self.fd, text.encode())
        return self.quiet()

    def run(self, command):
        """Runs a command line and waits until the shell has done it and
        is ready for the next."""
        marker = "ready%d" % time.monotonic_ns()
        os.write(self.fd, ("%s; echo %s | tr a-z A-Z\r" % (command, marker)).encode())
        out, end = b"", time.time() + harness.DEADLINE
        while time.time() < end and marker.upper().encode() not in out:
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if ready:
                try:
                    out += os.read(self.fd, 65536)
                except OSError:
                    break
        self.quiet()

    def close(self):
        try:
            os.write(self.fd, b"\x03\x04exit\r")
            self.quiet(0.3, 3)
        except OSError:
            pass
        try:
            os.kill(self.pid, 9)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)


ZSHRC = r'''
PS1='$ '
unsetopt BEEP
fpath=(%(share)s/zsh/vendor-completions $fpath)
autoload -U compinit && compinit -u -D
%(functions)s
mkq() { echo ran > %(ran)s; }
# Each match that the completion adds, dequoted, for the test to read.
compadd() {
  local -a hits
  builtin compadd -A hits "$@"
  (( $#hits )) && print -rn -- "${(pj:\0:)${(@Q)hits}}"$'\0' >> %(hits)s
  builtin compadd "$@"
}
'''

BASHRC = r'''
PS1='$ '
source %(share)s/bash-completion/completions/tiledit
%(functions)s
mkq() { echo ran > %(ran)s; }
'''

FISHRC = r'''
function fish_prompt; echo '$ '; end
function fish_greeting; end
%(functions)s
function mkq; echo ran > %(ran)s; end
'''


def recorders(shell, programs, record):
    """A function under each program's name that writes the arguments it gets."""
    if shell == "fish":
        body = "function %s; printf '%%s\\0' $argv > " + record + "; end"
    else:
        body = "%s() { printf '%%s\\0' \"$@\" > " + record + "; }"
    return "\n".join(body % program for program in programs)


def interactive_shell(shell, share, work, programs, stubs):
    ran, record, hits = (os.path.join(work, name) for name in ("ran", "record", "hits"))
    home = os.path.join(work, "home")
    os.makedirs(home)
    values = {"share": share, "ran": ran, "hits": hits, "functions": recorders(shell, programs, record)}
    if shell == "bash":
        rc = os.path.join(home, ".bashrc")
        with open(rc, "w") as f:
            f.write(BASHRC % values)
        command, env = ["bash", "--noprofile", "--rcfile", rc, "-i"], dict(os.environ, HOME=home, TERM="dumb")
    elif shell == "zsh":
        with open(os.path.join(home, ".zshrc"), "w") as f:
            f.write(ZSHRC % values)
        command, env = ["zsh", "-i"], dict(os.environ, HOME=home, ZDOTDIR=home, TERM="dumb")
    else:
        os.makedirs(os.path.join(home, ".config", "fish"))
        with open(os.path.join(home, ".config", "fish", "config.fish"), "w") as f:
            f.write(FISHRC % values)
        command, env = ["fish", "-i"], fish_environment(share, home, stubs)
    return Interactive(command, env, work), ran, record, hits


def read_and_clear(path):
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        data = f.read()
    os.remove(path)
    return data


# --- The tests ------------------------------------------------------------------------

def shells():
    found = []
    for shell in ("bash", "zsh", "fish"):
        if shutil.which(shell):
            found.append(shell)
        else:
            print("SKIP: %s is not installed (Debian: %s)" % (shell, shell))
    return found


def wanted(line, programs):
    return line.split()[0] in programs


def test_offers(part, parts=3):
    prefix = harness.install(BUILD, name="completion-prefix-")
    share = os.path.join(prefix, "share")
    programs = installed_programs(share)
    folder = prepare(FILES)
    stubs = stub_programs(programs)
    cases = [(line, expected) for line, expected in CASES if wanted(line, programs)]
    try:
        for shell in shells()[part::parts]:  # a shell a chunk, side by side
            if shell == "bash":
                offered = [bash_offers(share, folder, line) for line, _ in cases]
            elif shell == "fish":
                offered = fish_offers_all(share, folder, [line for line, _ in cases], stubs)
            else:
                offered = []
                work = tempfile.mkdtemp(prefix="completion-zsh-")
                zsh, ran, _, hits = interactive_shell("zsh", share, work, programs, stubs)
                try:
                    zsh.run("cd '%s'" % folder)
                    for line, _ in cases:
                        zsh.type(line + "\t")
                        zsh.type("\x15")  # the line is killed, for the next
                        data = read_and_clear(hits) or b""
                        offered.append({name.decode() for name in data.split(b"\0") if name})
                    check(not os.path.exists(ran), "zsh: a command ran")
                finally:
                    zsh.close()
                    shutil.rmtree(work)
            for (line, expected), got in zip(cases, offered):
                if shell == "fish" and not line.split(" ")[-1].startswith("."):
                    # fish shows no "./" name for a word that does not begin so.
                    expected = {name for name in expected if not name.startswith("./-")}
                check(got == expected, "%s, %r: offered %r, expected %r" % (shell, line, sorted(got), sorted(expected)))
    finally:
        for path in (prefix, folder, stubs):
            shutil.rmtree(path)


def test_hostile_names_reach_the_program(part, parts=3):
    prefix = harness.install(BUILD, name="completion-prefix-")
    share = os.path.join(prefix, "share")
    programs = sorted(installed_programs(share) & {"tiledit", "set2png"})
    stubs = stub_programs(programs)
    try:
        for shell in shells()[part::parts]:  # a shell a chunk, side by side
            work = tempfile.mkdtemp(prefix="completion-%s-" % shell)
            sh, ran, record, _ = interactive_shell(shell, share, work, programs, stubs)
            try:
                for i, name in enumerate(HOSTILE):
                    if shell == "fish" and (name[0] in "~-" or "\t" in name):
                        continue  # not offered to fish
                    folder = os.path.join(work, "case%d" % i)
                    os.mkdir(folder)
                    open(os.path.join(folder, name + ".set"), "wb").close()
                    sh.run("cd %s" % folder)
                    for program, given in (("tiledit", name), ("set2png", name + ".set")):
                        if program not in programs:
                            continue
                        if name.startswith("-"):
                            given = "./" + given
                        sh.type(program + " \t")
                        sh.type("\r")
                        got = read_and_clear(record)
                        check(got == given.encode() + b"\0",
                              "%s, %s %r: the program got %r" % (shell, program, name, got))
                        check(not os.path.exists(ran), "%s, %s %r: mkq ran" % (shell, program, name))
                        read_and_clear(ran)
                # A word begun in quotes, or after a character that ends a word for readline.
                if shell in ("bash", "zsh"):
                    folder = os.path.join(work, "quoted")
                    os.mkdir(folder)
                    for name in ("my tiles.set", "a:b.set", "a!b.set"):
                        open(os.path.join(folder, name), "wb").close()
                    sh.run("cd %s" % folder)
                    # A "!" inside double quotes is history expansion to an interactive shell.
                    for typed, given in (("'my t", "my tiles"), ('"my t', "my tiles"), ("my\\ t", "my tiles"),
                                         ("a:", "a:b"), ('"a!', "a!b"), ("'a!", "a!b"), ("a\\!", "a!b")):
                        sh.type("tiledit " + typed + "\t")
                        sh.type("\r")
                        got = read_and_clear(record)
                        check(got == given.encode() + b"\0", "%s, tiledit %s: the program got %r" % (shell, typed, got))
            finally:
                sh.close()
                shutil.rmtree(work)
    finally:
        shutil.rmtree(prefix)
        shutil.rmtree(stubs)


harness.run_tests([test_offers, test_hostile_names_reach_the_program])
