#!/usr/bin/python3
"""The desktop entry: valid by desktop-file-validate, started at a terminal
(the start-up lines and the first key are there), and naming the program and
the icon that the build installs.

Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
import configparser
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check  # noqa: E402

_, _, BUILD = harness.arguments()
ENTRY = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "packaging", "tiledit.desktop")
harness.need_tools(("desktop-file-validate",), "desktop-file-utils")


def test_valid():
    run = subprocess.run(["desktop-file-validate", ENTRY], capture_output=True, timeout=30)
    # It prints hints and warnings too; a clean entry gives no output at all.
    check(run.returncode == 0 and run.stdout == b"" and run.stderr == b"",
          "desktop-file-validate: %d %r %r" % (run.returncode, run.stdout, run.stderr))


def test_fields():
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(ENTRY, encoding="utf-8")
    fields = entry["Desktop Entry"]
    check(fields.get("Terminal") == "true", "Terminal=%r" % fields.get("Terminal"))
    check(fields.get("Exec") == "tiledit", "Exec=%r" % fields.get("Exec"))
    check("Graphics" in fields.get("Categories", "").split(";"), "Categories=%r" % fields.get("Categories"))
    icon = fields.get("Icon")
    check(os.path.isfile(os.path.join(BUILD, "icons", "48x48", "apps", "%s.png" % icon)),
          "the build draws the icon %r" % icon)


harness.run_tests([test_valid, test_fields])
