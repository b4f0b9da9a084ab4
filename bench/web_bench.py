#!/usr/bin/python3
"""The page's figures in headless Chromium: the size of the page's files,
the time from the page's navigation to its start-up lines on the text
screen (the program running and taking keys) and to the editor's first
frame on the canvas (a key sent at once), on a first visit (a fresh profile:
the storage is filled from the sample files) and on a reload; then the CPU
that Chromium's processes take while the editor waits for input.

  bench/web_bench.py [site folder] [runs]      (default build-web/site, 7)

The site is what tools/web.sh builds. Medians of the runs, in milliseconds.
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
sys.dont_write_bytecode = True
import browser  # noqa: E402

SITE = sys.argv[1] if len(sys.argv) > 1 else "build-web/site"
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 7
IDLE_SECONDS = 5

why = browser.missing()
if why:
    sys.exit("web_bench: " + why)

files = sorted(name for name in os.listdir(SITE) if name.startswith("tiledit."))
sizes = {name: os.path.getsize(os.path.join(SITE, name)) for name in files}
for name in files:
    print("%-14s %8d bytes" % (name, sizes[name]))
total = sum(sizes.values())
print("%-14s %8d bytes (%.1f%% of 1 MiB)" % ("together", total, total * 100 / (1 << 20)))


def visit(chromium, url):
    """Milliseconds from navigation to the page taking keys, and to the
    editor's first frame after a key sent then; the key's own part."""
    chromium.driver.get(url)
    chromium.until("return document.body.dataset.ready === '1'")
    chromium.js("window.keyAt = 0; document.addEventListener('keydown', e => { keyAt = keyAt || e.timeStamp; }, true)")
    chromium.keys(" ")
    chromium.until("return Module.tiledit.firstFrameAt > 0")
    ready, frame, key = chromium.js("return [Module.tiledit.readyAt, Module.tiledit.firstFrameAt, keyAt]")
    return ready, frame, frame - key


def cpu_ticks(profile):
    """utime + stime of every process whose command line names the profile."""
    ticks = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as cmdline:
                if profile.encode() not in cmdline.read():
                    continue
            with open("/proc/%s/stat" % pid) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            ticks += int(fields[11]) + int(fields[12])
        except OSError:
            continue
    return ticks


def report(what, runs):
    ready = statistics.median(r[0] for r in runs)
    frame = statistics.median(r[1] for r in runs)
    key = statistics.median(r[2] for r in runs)
    print("%-12s start-up lines %6.1f ms, editor's first frame %6.1f ms (key to frame %5.1f ms), %d runs"
          % (what, ready, frame, key, len(runs)))


server = browser.Server(SITE)
try:
    first, reload = [], []
    idle = None
    for run in range(RUNS):
        chromium = browser.Browser()
        try:
            first.append(visit(chromium, server.url + "tiledit.html"))
            reload.append(visit(chromium, server.url + "tiledit.html"))
            if run == 0:
                time.sleep(1)  # the editor settles into its wait
                before = cpu_ticks(chromium.profile)
                time.sleep(IDLE_SECONDS)
                idle = (cpu_ticks(chromium.profile) - before) * 100 / (os.sysconf("SC_CLK_TCK") * IDLE_SECONDS)
        finally:
            chromium.close()
    report("first visit", first)
    report("reload", reload)
    print("idle editor: Chromium's processes %.1f%% of one CPU over %d s" % (idle, IDLE_SECONDS))
finally:
    server.close()
