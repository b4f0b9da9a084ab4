#!/usr/bin/python3
"""The desktop entry: valid by desktop-file-validate, started at a terminal
(the start-up lines and the first key are there), and naming the program and
the icon that the build installs. The metainfo that software centres read:
valid by appstreamcli --pedantic, its id the desktop entry's name, its
releases those of the change log, its file types those the package declares.

Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
import configparser
import glob
import os
import re
import xml.etree.ElementTree as ElementTree
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check  # noqa: E402

_, _, BUILD = harness.arguments()
PACKAGING = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "packaging")
ENTRY = os.path.join(PACKAGING, "tiledit.desktop")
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


harness.run_tests([test_valid, test_fields, test_metainfo])
