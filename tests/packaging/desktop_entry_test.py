#!/usr/bin/python3
"""The desktop entry: valid by desktop-file-validate, started without a
terminal (the window shows the start-up lines and takes the first key) with
the file to open, and naming the program and the icon that the build
installs; and a set opened by its path, as the desktop opens it. The
metainfo that software centres read: valid by appstreamcli --pedantic, its
id the desktop entry's name, its releases those of the change log, its file
types those the package declares.

Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
import configparser
import glob
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check  # noqa: E402

_, _, BUILD = harness.arguments()
PACKAGING = os.path.join(harness.SOURCE, "packaging")
ENTRY = os.path.join(PACKAGING, "tiledit.desktop")
harness.need_tools(("desktop-file-validate",), "desktop-file-utils")


def test_valid():
    run = subprocess.run(["desktop-file-validate", ENTRY], capture_output=True, timeout=harness.DEADLINE)
    # It prints hints and warnings too; a clean entry gives no output at all.
    check(run.returncode == 0 and run.stdout == b"" and run.stderr == b"",
          "desktop-file-validate: %d %r %r" % (run.returncode, run.stdout, run.stderr))


def test_fields():
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(ENTRY, encoding="utf-8")
    fields = entry["Desktop Entry"]
    check(fields.get("Terminal") == "false", "Terminal=%r" % fields.get("Terminal"))
    check(fields.get("Exec") == "tiledit %f", "Exec=%r" % fields.get("Exec"))
    check("Graphics" in fields.get("Categories", "").split(";"), "Categories=%r" % fields.get("Categories"))
    icon = fields.get("Icon")
    check(os.path.isfile(os.path.join(BUILD, "icons", "48x48", "apps", "%s.png" % icon)),
          "the build draws the icon %r" % icon)
    # A file manager offers tiledit for a set only when it can be given one.
    takes_file = "%f" in fields.get("Exec", "")
    types = [t for t in fields.get("MimeType", "").split(";") if t]
    check(takes_file == ("application/x-tiledit-set" in types), "Exec=%r, MimeType=%r" % (fields.get("Exec"), types))


def test_metainfo():
    found = glob.glob(os.path.join(BUILD, "packaging", "*.metainfo.xml"))
    check(len(found) == 1, "the build's metainfo: %r" % found)
    if not found:
        return
    metainfo = found[0]
    if shutil.which("appstreamcli"):
        run = subprocess.run(["appstreamcli", "validate", "--pedantic", "--no-net", metainfo], capture_output=True,
                             text=True, timeout=60)
        issues = [line for line in run.stdout.splitlines() if line[:2] in ("E:", "W:", "I:", "P:")]
        check(run.returncode == 0 and not issues, "appstreamcli validate: %d %r" % (run.returncode, run.stdout))
    else:
        print("SKIP: appstreamcli is missing (Debian: appstream)")
    component = ElementTree.parse(metainfo).getroot()
    app_id = component.findtext("id")
    check(os.path.basename(metainfo) == app_id + ".metainfo.xml", "file %r, id %r" % (metainfo, app_id))
    check(component.findtext("launchable") == app_id + ".desktop", "launchable %r" % component.findtext("launchable"))
    # The releases are the change log's, newest first.
    with open(os.path.join(PACKAGING, "changelog")) as f:
        text = f.read()
    months = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()
    logged = [(version, "%s-%02d-%02d" % (year, months.index(month) + 1, int(day)))
              for version, (day, month, year) in zip(re.findall(r"^tiledit \(([^)]+)\)", text, re.M),
                                                     re.findall(r"^ -- .*  \w+, (\d+) (\w+) (\d+) ", text, re.M))]
    releases = [(r.get("version"), r.get("date")) for r in component.iter("release")]
    check(releases == logged and releases, "releases %r, change log %r" % (releases, logged))
    binaries = [b.text for b in component.iter("binary")]
    check({"tiledit", "pcx2btm"} <= set(binaries), "provides %r" % binaries)
    declared = ElementTree.parse(os.path.join(PACKAGING, "mime.xml")).getroot()
    types = {t.get("type") for t in declared}
    check({m.text for m in component.iter("mediatype")} == types, "media types, declared %r" % types)


def test_opened_by_path():
    """`tiledit /some/folder/name.set` edits name.set in that folder, whatever
    folder it was started in: the Fill and the save land in that file."""
    tiledit = sys.argv[1] if os.path.isabs(sys.argv[1]) else os.path.abspath(sys.argv[1])
    folder = harness.work_folder("entry-", BUILD)
    sets = os.path.join(folder, "my sets")
    os.mkdir(sets)
    original = bytes(range(250)) * 32
    with open(os.path.join(sets, "bricks.set"), "wb") as f:
        f.write(original)
    env = dict(os.environ, SDL_VIDEODRIVER="dummy")
    run = subprocess.run([tiledit, os.path.join(sets, "bricks.set")], cwd=folder, env=env, input=b" FySy \x1b",
                         capture_output=True, timeout=harness.DEADLINE)
    check(run.returncode == 0, "opened by path: exit code %d" % run.returncode)
    check(b"Current file name-bricks\nFile found\n" in run.stdout, "opened by path: %r" % run.stdout)
    with open(os.path.join(sets, "bricks.set"), "rb") as f:
        check(f.read() == bytes([100] * 400) + original[400:], "opened by path: the set in its folder was saved")
    check(sorted(os.listdir(sets)) == ["bricks.set"], "opened by path: nothing else in its folder")
    check(not os.path.exists(os.path.join(folder, "bricks.set")), "opened by path: nothing where it was started")


harness.run_tests([test_valid, test_fields, test_metainfo, test_opened_by_path])
