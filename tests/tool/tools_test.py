#!/usr/bin/python3
"""Every command-line tool as the shared program skeleton makes it, from one
table of the tools: --help, --version, an unknown option, an empty value, a
number out of its range, an output that is an input by any name or link, the
line of memory that runs out; standard input and output by "-" and by the names of
the program's own streams, special files refused as outputs; control
characters in names and values shown as '?' in one line (tiledit's and
pcx2btm's lines too).

Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check  # noqa: E402

TILEDIT, PCX2BTM, BUILD = harness.arguments()
VERSION = harness.project_version(BUILD)
ENV = dict(os.environ, SDL_VIDEODRIVER="dummy")
ENV.pop("DISPLAY", None)

# Each tool: where it is built, the input it takes in the fixture folder, its
# command line for IN and OUT, its options with a value, and its numbers with
# their ranges.
TOOLS = {
    "set2png": dict(folder="pngtools", input="d.set", values=["--columns", "--size"],
                    numbers=[("--columns", 1, 20), ("--size", 1, 4096)]),
    "png2set": dict(folder="pngtools", input="sheet.png", values=[], numbers=[]),
    "btm2png": dict(folder="pngtools", input="p.btm", values=["--size"], numbers=[("--size", 1, 4096)]),
    "png2btm": dict(folder="pngtools", input="picture.png", values=[], numbers=[]),
    "btm2pcx": dict(folder="pcxtools", input="p.btm", values=[], numbers=[]),
    "set2pcx": dict(folder="pcxtools", input="d.set", values=["--columns"], numbers=[("--columns", 1, 20)]),
    "palconv": dict(folder="palette", input="p.gpl", values=["--format", "--in-format"], numbers=[],
                    options=["--format", "hex"]),
    "set2tsx": dict(folder="tiledtools", input="d.set", values=["--palette", "--format"], numbers=[]),
    "tilecheck": dict(folder="tilecheck", input="d.set", values=["--png", "--palette", "--fail-on", "--scale"],
                      numbers=[("--scale", 1, 4)]),
}
CONVERTERS = [name for name in TOOLS if name != "tilecheck"]
# Those that write one file, which can be a stream; set2tsx writes a tileset
# and the sheet it names beside it.
STREAMED = [name for name in CONVERTERS if name != "set2tsx"]


def program(name):
    return os.path.join(BUILD, TOOLS[name]["folder"], name)


def command(name, source, out):
    """The tool's command line that reads `source` and writes `out`."""
    if name == "tilecheck":
        return [program(name), "--png", out, source]
    return [program(name)] + TOOLS[name].get("options", []) + [source, out]


def run(args, folder, limit=None, **extra):
    if limit is not None:
        args = ["prlimit", "--as=%d" % limit, "--"] + args
    extra.setdefault("capture_output", True)
    return subprocess.run(args, cwd=folder, env=ENV, timeout=120, **extra)


def one_line(err):
    """One line, ending in its newline, with no other control byte."""
    return err.endswith(b"\n") and err.count(b"\n") == 1 and all(b >= 0x20 or b == 0x0A for b in err)


def fixture():
    """A set, a .btm picture, a sheet and a picture PNG, a GIMP palette."""
    folder = harness.work_folder("tool-skeleton-")
    with open(os.path.join(folder, "d.set"), "wb") as f:
        f.write(harness.SET)
    # Palette components within 6 bits, so that no tool adds a note.
    with open(os.path.join(folder, "p.btm"), "wb") as f:
        f.write(bytes(k % 64 for k in range(768)) + bytes((k * 13) % 256 for k in range(64000)) + b"\x05")
    for args in (["set2png", "d.set", "sheet.png"], ["btm2png", "p.btm", "picture.png"],
                 ["palconv", "editor", "p.gpl"]):
        made = run([program(args[0])] + args[1:], folder)
        assert made.returncode == 0, made
    return folder


# --- The command line ------------------------------------------------------------------

def test_command_line():
    folder = fixture()
    for name, tool in TOOLS.items():
        answer = run([program(name), "-h"], folder)
        check(answer.returncode == 0 and answer.stdout.startswith(b"Usage: " + name.encode() + b" ")
              and answer.stderr == b"", "%s -h: %r" % (name, answer))
        version = run([program(name), "--version"], folder)
        check(version.returncode == 0 and version.stdout == ("%s %s\n" % (name, VERSION)).encode(),
              "%s --version: %r" % (name, version))
        see = b"; see " + name.encode() + b" --help\n"
        rows = [(["--bogus", tool["input"]], b"unknown option --bogus" + see)]
        rows += [([value + "=", tool["input"]], value.encode() + b" needs a value, not an empty one" + see)
                 for value in tool["values"]]
        for option, first, last in tool["numbers"]:
            for given in (str(first - 1), str(last + 1), "2x", "1\n2"):
                said = given.replace("\n", "?").encode()
                rows.append(([option, given] + command(name, tool["input"], "o.out")[1:],
                             b'%s takes %d to %d, not "%s"%s' % (option.encode(), first, last, said, see)))
        for args, line in rows:
            before = harness.folder_contents(folder)
            result = run([program(name)] + args, folder)
            check(result.returncode == 2 and result.stderr == name.encode() + b": " + line and result.stdout == b"",
                  "%s %r: %r" % (name, args, result))
            check(harness.folder_contents(folder) == before, "%s %r changed the folder" % (name, args))


def test_no_output_over_an_input():
    """As cp refuses: by the input's own name, a symbolic link or a hard link
    to it, and for tilecheck its palette file too. One line, exit 1, nothing
    changed."""
    folder = fixture()
    for name in TOOLS:
        source = TOOLS[name]["input"]
        os.symlink(source, os.path.join(folder, "link"))
        os.link(os.path.join(folder, source), os.path.join(folder, "hard"))
        rows = [(command(name, source, out), out, source) for out in (source, "link", "hard", "./" + source)]
        if name == "tilecheck":
            rows.append(([program(name), "--palette", "p.gpl", "--png", "p.gpl", source], "p.gpl", "p.gpl"))
        for args, out, reached in rows:
            before = harness.folder_contents(folder)
            result = run(args, folder)
            line = "%s: %s: not written: it is the input %s itself\n" % (name, out, reached)
            check(result.returncode == 1 and result.stderr == line.encode(), "%r: %r" % (args, result))
            check(harness.folder_contents(folder) == before, "%r changed the folder" % args)
        os.remove(os.path.join(folder, "link"))
        os.remove(os.path.join(folder, "hard"))


def test_memory_that_runs_out_names_the_file():
    """A job whose memory runs out ends with one line naming the file it
    reads, exit 1. The rows ask each tool for more memory than the limit
    leaves once the program is running (a large preview, a large file read
    whole); btm2pcx and set2pcx need no more than their start does."""
    folder = fixture()
    big = os.path.join(folder, "big")
    with open(big, "wb") as f:
        f.write(b"\n" * (12 << 20))
    rows = [
        ([program("set2png"), "--size", "4096", "d.set", "o.png"], "set2png: d.set: out of memory\n"),
        ([program("btm2png"), "--size", "4096", "p.btm", "o.png"], "btm2png: p.btm: out of memory\n"),
        ([program("png2set"), "big", "o.set"], "png2set: big: out of memory\n"),
        ([program("png2btm"), "big", "o.btm"], "png2btm: big: out of memory\n"),
        # A palette reader may refuse so large a file before it runs out:
        # either way the line names it.
        ([program("palconv"), "big", "o.hex"], "palconv: big: "),
        ([program("tilecheck"), "--palette", "big", "d.set"], "tilecheck: big: "),
    ]
    names = sorted(os.listdir(folder))
    for args, line in rows:
        # tilecheck starts with the map readers' shared libraries, and with
        # them the shared C++ runtime: its limit leaves it the same room to
        # run out in, still less than the big file.
        limit = (12 if args[0] == program("tilecheck") else 8) << 20
        result = run(args, folder, limit=limit)
        err = result.stderr.decode(errors="replace")
        check(result.returncode == 1 and one_line(result.stderr) and err.startswith(line),
              "%r under %d MiB: %r" % (args, limit >> 20, result))
        check(sorted(os.listdir(folder)) == names, "%r left %s" % (args, sorted(os.listdir(folder))))


# --- Standard input and output ------------------------------------------------------------

def test_streams():
    """"-" and the names of standard output are written where the shell
    opened them: appended to a file opened for appending, into a pipe; "-"
    as an input is standard input."""
    folder = fixture()
    for name in STREAMED:
        source = TOOLS[name]["input"]
        made = run(command(name, source, "expected"), folder)
        check(made.returncode == 0, "%s: %r" % (name, made))
        with open(os.path.join(folder, "expected"), "rb") as f:
            expected = f.read()
        piped = run(command(name, source, "-"), folder)
        check(piped.returncode == 0 and piped.stdout == expected and piped.stderr == b"",
              "%s %s - into a pipe: exit %d, %r" % (name, source, piped.returncode, piped.stderr))
        for out in ("/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "-"):
            log = os.path.join(folder, "log")
            with open(log, "wb") as f:
                f.write(b"earlier lines\n")
            with open(log, "ab") as f:
                appended = run(command(name, source, out), folder, stdout=f, stderr=subprocess.PIPE,
                               capture_output=False)
            with open(log, "rb") as f:
                check(appended.returncode == 0 and f.read() == b"earlier lines\n" + expected,
                      "%s %s >> log: %r" % (name, out, appended))
        with open(os.path.join(folder, source), "rb") as f:
            taken = run(command(name, "-", "from-stdin"), folder, stdin=f)
        with open(os.path.join(folder, "from-stdin"), "rb") as f:
            check(taken.returncode == 0 and f.read() == expected, "%s - < %s: %r" % (name, source, taken))
        if name != "palconv":  # which names its output
            with open(os.path.join(folder, source), "rb") as f:
                alone = run([program(name), "-"], folder, stdin=f)
            check(alone.returncode == 0 and alone.stdout == expected, "%s - alone: %r" % (name, alone.stderr))
        os.remove(os.path.join(folder, "from-stdin"))
    with open(os.path.join(folder, "d.set"), "rb") as f:
        pairs = run([program("tilecheck"), "--pairs", "-"], folder, stdin=f)
    check(pairs.returncode == 0 and pairs.stdout == run([program("tilecheck"), "--pairs", "d.set"], folder).stdout,
          "tilecheck --pairs - < d.set: %r" % pairs.stderr)
    for out in ("-", "/dev/stdout"):
        both = run([program("tilecheck"), "--png", out, "d.set"], folder)
        check(both.returncode == 2 and both.stdout == b"" and one_line(both.stderr),
              "tilecheck --png %s: %r" % (out, both))
    # No stream is a place beside which a sheet could lie: refused, nothing
    # written anywhere (/dev/stdout.png neither).
    before = sorted(os.listdir(folder))
    for out in ("-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"):
        tileset = run([program("set2tsx"), "d.set", out], folder)
        check(tileset.returncode == 2 and tileset.stdout == b"" and one_line(tileset.stderr)
              and not os.path.exists(out + ".png"), "set2tsx d.set %s: %r" % (out, tileset))
    check(sorted(os.listdir(folder)) == before, "set2tsx to a stream left %s" % sorted(os.listdir(folder)))


def test_special_files_refused_as_outputs():
    """A FIFO or a device is no file to save: refused at once with what it
    is, without opening it (a FIFO without a reader would block)."""
    folder = fixture()
    os.mkfifo(os.path.join(folder, "f.gpl"))
    os.symlink("f.gpl", os.path.join(folder, "to-fifo"))
    rows = [("f.gpl", "f.gpl is a FIFO"), ("to-fifo", "to-fifo is a FIFO"),
            ("/dev/null", "/dev/null is a character device")]
    for name in TOOLS:
        for out, what in rows:
            result = run(command(name, TOOLS[name]["input"], out), folder)
            line = "%s: %s: not written: %s, not a regular file\n" % (name, out, what)
            check(result.returncode == 1 and result.stderr == line.encode(), "%s > %s: %r" % (name, out, result))


# --- Names as a terminal shows them -----------------------------------------------------

def test_control_characters_shown_as_question_marks():
    folder = fixture()
    hostile = "a\x1b]0;title\x07\x1b[2J\nb\x9b"
    shown = b"a?]0;title??[2J?b?"
    rows = [(command(name, hostile + ".in", "o.out"), b"%s: %s.in: " % (name.encode(), shown)) for name in TOOLS]
    rows += [
        ([program("palconv"), "--format", hostile, "editor", "o.out"], b"palconv: --format " + shown),
        ([program("set2png"), "--" + hostile, "d.set"], b"set2png: unknown option --" + shown),
        ([TILEDIT, "--scale", hostile], b"tiledit: --scale takes sharp, nearest or whole, not " + shown),
        ([TILEDIT, "--palette", hostile + ".gpl"], b"tiledit: " + shown + b".gpl: "),
        ([TILEDIT, "--" + hostile], b"tiledit: unknown option --" + shown),
        ([PCX2BTM, "--" + hostile], b"pcx2btm: unknown option --" + shown),
    ]
    for args, start in rows:
        result = run([os.fsencode(a) for a in args], folder, stdin=subprocess.DEVNULL)
        check(result.returncode in (1, 2) and one_line(result.stderr) and result.stderr.startswith(start),
              "%r: %r" % (args, result))
    os.rename(os.path.join(folder, "d.set"), os.path.join(folder, "x\ny.set"))
    report = run([program("tilecheck"), "x\ny.set"], folder)
    check(report.returncode == 0 and report.stdout.startswith(b"x?y.set: 20 tiles in use"),
          "tilecheck's report of x\\ny.set: %r" % report.stdout[:80])


harness.run_tests([test_command_line, test_no_output_over_an_input, test_memory_that_runs_out_names_the_file,
                   test_streams, test_special_files_refused_as_outputs,
                   test_control_characters_shown_as_question_marks])
