#!/usr/bin/python3
"""What the documentation says holds: every shell example of the README and
the guides that calls one of our programs runs, in a scratch folder with
the samples, and where it shows output, that output comes; every installed
program's manual page names the options its --help lists, and no others;
every relative link and picture of the Markdown files exists, anchors
included.

Examples are the fenced blocks marked `sh` (each command must succeed) and
`console` (`$ ` commands, each followed by what it prints, standard output
and error together; a line `  ...` stands for any lines). The blocks of one
file run in order in one folder, as a reader follows them. Blocks that do
not call our programs (the build, the package) are left to the suite's own
builds.

Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check  # noqa: E402

_, _, BUILD = harness.arguments()
SOURCE = os.path.dirname(os.path.dirname(HERE))
harness.need_tools(("cmake",), "cmake")
# Keys for each program an example starts without a script of its own: the
# start-up key, then Esc, which leaves tiledit at once; pcx2btm takes one.
KEYS = b" \033"


def markdown_files():
    files = [os.path.join(SOURCE, "README.md"), os.path.join(SOURCE, "bench", "README.md")]
    return files + sorted(glob.glob(os.path.join(SOURCE, "docs", "*.md")))


PREFIX = harness.install(BUILD, name="tiledit-docs-")
PROGRAMS = sorted(os.listdir(os.path.join(PREFIX, "bin")))


# --- The examples ----------------------------------------------------------------------

def blocks(path):
    """(info, first line number, lines) of each fenced block."""
    found, block = [], None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if block is None:
                m = re.match(r"^```(\S*)\s*$", line)
                if m:
                    block = (m.group(1), number + 1, [])
            elif line.startswith("```"):
                found.append(block)
                block = None
            else:
                block[2].append(line)
    return found


def calls_ours(command_lines):
    words = re.compile(r"(?<![\w./-])(%s)(?![\w.-])" % "|".join(re.escape(p) for p in PROGRAMS))
    return any(words.search(line.split(" #")[0]) for line in command_lines)


def steps_of(info, lines):
    """The commands of a block, each with the lines it shows (a console
    block) or None (an sh block, whose commands must succeed). A line that
    ends in a backslash goes on in the next."""
    steps, pending = [], ""
    for line in lines:
        if info == "console":
            if line.startswith("$ "):
                steps.append([line[2:], []])
            elif steps:
                steps[-1][1].append(line)
            continue
        line = pending + line
        pending = ""
        if line.endswith("\\"):
            pending = line[:-1] + " "
            continue
        if line.split("#")[0].strip():
            steps.append([line, None])
    return steps


def shows(expected, output):
    """Whether the output is the expected lines, `  ...` standing for any."""
    def match(e, o):
        if not e:
            return not o
        if e[0].strip() == "...":
            return any(match(e[1:], o[k:]) for k in range(len(o) + 1))
        return bool(o) and e[0].rstrip() == o[0].rstrip() and match(e[1:], o[1:])
    return match(expected, output)


def example_env(folder):
    return {
        "PATH": os.path.join(PREFIX, "bin") + ":/usr/bin:/bin",
        "HOME": folder,
        "XDG_STATE_HOME": os.path.join(folder, ".state"),
        "XDG_CACHE_HOME": os.path.join(folder, ".cache"),
        "XDG_CONFIG_HOME": os.path.join(folder, ".config"),
        "SDL_VIDEODRIVER": "dummy",
        "LC_ALL": "C.UTF-8",
        "QT_QPA_PLATFORM": "offscreen",
    }


def run_steps(steps, folder):
    """Every step in one shell, in order, so that a `cd` or a file of one
    example holds for the next; each step's output (standard output and
    error together) and exit status apart."""
    keys = os.path.join(folder, ".keys")
    with open(keys, "wb") as f:
        f.write(KEYS)
    script = ""
    for k, (command, _, _) in enumerate(steps):
        script += "{ %s\n} <%s 2>&1\n__status=$?\nprintf '\\n@@@ %d %%d\\n' $__status\n(exit $__status)\n" % (
            command, keys, k)
    run = subprocess.run(["bash", "-c", script], cwd=folder, env=example_env(folder), stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    text = run.stdout.decode(errors="replace")
    results = {}
    for m in re.finditer(r"(.*?)\n?\n@@@ (\d+) (\d+)\n", text, re.S):
        results[int(m.group(2))] = (m.group(1).splitlines(), int(m.group(3)))
    return results, text


def test_examples_run():
    ran = 0
    for path in markdown_files():
        name = os.path.relpath(path, SOURCE)
        steps = []
        for info, line, lines in blocks(path):
            if info not in ("sh", "console"):
                continue
            block = steps_of(info, lines)
            if calls_ours([command for command, _ in block]):
                steps += [(command, shown, "%s:%d" % (name, line)) for command, shown in block]
        if not steps:
            continue
        folder = tempfile.mkdtemp(prefix="tiledit-examples-")
        shutil.copytree(os.path.join(SOURCE, "samples"), os.path.join(folder, "samples"))
        shutil.copy(os.path.join(PREFIX, "share", "tiledit", "KW7X9.Fnt"), folder)
        results, text = run_steps(steps, folder)
        for k, (command, shown, where) in enumerate(steps):
            if k not in results:
                check(False, "%s: %s: the examples ended before it:\n%s" % (where, command, text[-2000:]))
                break
            output, status = results[k]
            if shown is None:
                check(status == 0, "%s: %s ends with %d:\n%s" % (where, command, status, "\n".join(output)))
            else:
                check(shows(shown, output), "%s: %s shows\n%s\nbut prints\n%s" %
                      (where, command, "\n".join(shown), "\n".join(output)))
            ran += 1
        shutil.rmtree(folder, ignore_errors=True)
    check(ran > 0, "no example ran")


# --- Manual pages and --help -----------------------------------------------------------

LONG = re.compile(r"--[a-z][a-z0-9-]*")


def help_options(program):
    run = subprocess.run([os.path.join(PREFIX, "bin", program), "--help"], capture_output=True,
                         timeout=harness.DEADLINE, stdin=subprocess.DEVNULL)
    text = run.stdout.decode(errors="replace")
    # The option list: the lines that start, indented, with an option.
    options = set()
    for line in text.splitlines():
        m = re.match(r"^\s+(-[-\w]+(?:,\s*-[-\w]+)*)", line)
        if m:
            options.update(LONG.findall(m.group(1)))
    return options, text


def man_page(program):
    folder = os.path.join(PREFIX, "share", "man", "man1")
    for name in (program + ".1", program + ".1.gz"):
        path = os.path.join(folder, name)
        if os.path.exists(path):
            opener = gzip.open if name.endswith(".gz") else open
            with opener(path, "rt", encoding="utf-8") as f:
                return f.read()
    return None


def man_options(source):
    """The options the page's SYNOPSIS and OPTIONS sections name."""
    options, section, after_tp = set(), None, False
    for line in source.splitlines():
        if line.startswith(".SH"):
            section = line[3:].strip().strip('"')
            continue
        unescaped = line.replace("\\-", "-").replace("\\f[BIRP]", "")
        if section == "SYNOPSIS":
            options.update(LONG.findall(unescaped))
        elif section == "OPTIONS":
            if after_tp:
                options.update(LONG.findall(unescaped))
            after_tp = line.startswith(".TP")
    return options


def test_manual_pages_name_the_options_of_help():
    check(len(PROGRAMS) >= 2, "only %s installed" % PROGRAMS)
    for program in PROGRAMS:
        page = man_page(program)
        check(page is not None, "%s has no manual page" % program)
        if page is None:
            continue
        listed, text = help_options(program)
        check("--help" in listed, "%s --help lists no options:\n%s" % (program, text))
        named = man_options(page)
        check(listed - named == set(), "%s(1) lacks %s, which --help lists" % (program, sorted(listed - named)))
        check(named - listed == set(), "%s --help lacks %s, which %s(1) names" % (program, sorted(named - listed), program))


# --- Links -----------------------------------------------------------------------------

def anchor(heading):
    """A heading's anchor as GitHub makes it."""
    text = re.sub(r"[`*_]", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"```.*?```", "", text, flags=re.S)
    return {anchor(m.group(1)) for m in re.finditer(r"^#+\s+(.*)$", text, flags=re.M)}


def test_links_lead_somewhere():
    for path in markdown_files():
        with open(path, encoding="utf-8") as f:
            text = re.sub(r"```.*?```", "", f.read(), flags=re.S)
        name = os.path.relpath(path, SOURCE)
        for target in re.findall(r"\]\(([^)\s]+)\)", text):
            if re.match(r"^[a-z]+:", target):
                continue
            file, _, part = target.partition("#")
            goal = os.path.normpath(os.path.join(os.path.dirname(path), file)) if file else path
            check(os.path.exists(goal), "%s links to %s, which is not there" % (name, target))
            if part and os.path.exists(goal) and goal.endswith(".md"):
                check(part in anchors(goal), "%s links to %s, a heading that is not there" % (name, target))


if __name__ == "__main__":
    try:
        harness.run_tests([test_examples_run, test_manual_pages_name_the_options_of_help,
                           test_links_lead_somewhere])
    finally:
        shutil.rmtree(PREFIX, ignore_errors=True)
