#!/usr/bin/python3
"""docs/tiled.md's worked example, run: every command of its console blocks
in one shell, in order, from a copy of the source tree's samples, with the
programs of this build first on PATH; each command's output (standard output
and error together) must be the one the page shows.

Called by CTest with: tiledit pcx2btm build-dir source-dir set2tsx-dir tilecheck-dir.
"""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check  # noqa: E402

SOURCE = os.path.abspath(sys.argv[4])
PROGRAMS = [os.path.abspath(folder) for folder in sys.argv[5:7]]
PAGE = os.path.join(SOURCE, "docs", "tiled.md")


def examples(text):
    """(command, the lines the page shows after it), in order."""
    steps = []
    for block in re.findall(r"```console\n(.*?)```", text, re.S):
        for line in block.splitlines():
            if line.startswith("$ "):
                steps.append((line[2:], []))
            elif steps:
                steps[-1][1].append(line)
    return steps


def test_worked_example():
    with open(PAGE) as f:
        steps = examples(f.read())
    check(len(steps) > 10, "the page's examples: %d commands" % len(steps))
    folder = harness.work_folder("tiled-doc-")
    try:
        shutil.copytree(os.path.join(SOURCE, "samples"), os.path.join(folder, "samples"))
        # Each command's output ends at a mark, and the mark keeps its exit
        # status for the next command, as "echo $?" reads it.
        script = ""
        for k, (command, _) in enumerate(steps):
            script += "{ %s\n} 2>&1\n__status=$?\nprintf '\\n@@@ %d\\n'\n(exit $__status)\n" % (command, k)
        env = dict(os.environ, PATH=os.pathsep.join(PROGRAMS + [os.environ.get("PATH", "")]), LC_ALL="C")
        result = subprocess.run(["bash", "-c", script], cwd=folder, env=env, capture_output=True, timeout=300)
        parts = re.split(r"\n?\n@@@ \d+\n", result.stdout.decode(errors="replace"))
        for k, (command, shown) in enumerate(steps):
            got = parts[k].splitlines() if k < len(parts) else ["(no output: the script ended)"]
            check(got == shown, "%s:\n  shown %r\n  got   %r" % (command, shown, got))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


harness.run_tests([test_worked_example])
