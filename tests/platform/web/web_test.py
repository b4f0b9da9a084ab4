#!/usr/bin/python3
"""tiledit's page (tools/web.sh) in headless Chromium, driven by Selenium
with real key events.

The page starts with the start-up lines on its text screen and a key opens
the editor; after each key of one session (the start-up key, a paint, a
rotate, a question, its answer, undo) the canvas shows, pixel for pixel, the
frame that tiledit's own main shows on the headless PC after the same keys
(web_frame). The same keys give the same set bytes through Download as the
native program; the saved set is still there after a reload; a tab closed
with unsaved tiles leaves the recovery file, which the next visit names
and ?set=NAME&recover opens as tiledit --recover does.
Every key of the editor's table, F1 and F2 among them, reaches the program
with the browser's own action prevented, and once the program has ended
the keys are the browser's again. The pointer is the driver's (its arrow,
a click on EXIT); the speaker gets the headless PC's tones on a square
wave; a second tab waits for the first; Open a set and ?set=NAME bring in
and start with another set. Nothing is fetched from outside the page's folder.

Called by CTest with: tiledit-binary pcx2btm-binary build-dir; the page is
built into build-dir/web by the web_build fixture.
Exits 77 with a message when Chromium, its driver, Selenium or the page is
missing.
"""
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import browser  # noqa: E402
import harness  # noqa: E402
from harness import check  # noqa: E402

TILEDIT, _, BUILD = harness.arguments()
SITE = os.path.join(BUILD, "web", "site")
WEB_FRAME = os.path.join(BUILD, "web_frame")
DEMO = os.path.join(harness.SOURCE, "samples", "demo.set")
FOLDER = "/tiledit"  # the program's folder in the page

why = browser.missing()
if why is None and not os.path.isfile(os.path.join(SITE, "tiledit.html")):
    why = "the page is not built (tools/web.sh %s)" % os.path.join(BUILD, "web")
if why is not None:
    harness.skip(why)

from selenium.webdriver.common.keys import Keys  # noqa: E402

CTRL = Keys.CONTROL


@contextlib.contextmanager
def page(downloads=None):
    server = browser.Server(SITE)
    chromium = browser.Browser(downloads)
    try:
        yield server, chromium
    finally:
        chromium.close()
        server.close()


def native_folder():
    folder = harness.work_folder("tiledit-web-", BUILD)
    shutil.copy(DEMO, folder)
    return folder


def headless_run(script, args=("demo",), files=None):
    """The frame tiledit's main shows on the headless PC after the key
    script, and the speaker's requests of the run (hertz, 0 silence); the
    run's folder holds the sample set, the font and `files` (name: bytes)."""
    folder = native_folder()
    try:
        for name, data in (files or {}).items():
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)
        with open(os.path.join(folder, "keys"), "wb") as keys:
            keys.write(script)
        env = dict(os.environ, WEB_FRAME_KEYS=os.path.join(folder, "keys"),
                   WEB_FRAME_OUT=os.path.join(folder, "frame.rgba"), WEB_FRAME_TONES=os.path.join(folder, "tones"))
        subprocess.run([WEB_FRAME, *args], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        with open(os.path.join(folder, "frame.rgba"), "rb") as frame, open(os.path.join(folder, "tones")) as tones:
            return frame.read(), [int(line) for line in tones]
    finally:
        shutil.rmtree(folder)


def headless_frame(script):
    return headless_run(script)[0]


def native_set(script):
    """demo.set as the native program leaves it after the key script."""
    folder = native_folder()
    try:
        subprocess.run([TILEDIT, "demo"], cwd=folder, input=script, env=dict(os.environ, SDL_VIDEODRIVER="dummy"),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        with open(os.path.join(folder, "demo.set"), "rb") as stored:
            return stored.read()
    finally:
        shutil.rmtree(folder)


def differing(got, want):
    """The frame pixels (x, y) whose colours differ, the first few."""
    wrong = [(k // 4 % 320, k // 4 // 320) for k in range(0, len(want), 4) if got[k:k + 4] != want[k:k + 4]]
    return len(wrong), wrong[:4]


def shows(chromium, want, seconds=60):
    """Waits until the canvas shows `want`; the pixels that differ then."""
    end = time.monotonic() + seconds
    while True:
        got = chromium.canvas()
        if got == want or time.monotonic() > end:
            return differing(got, want)
        time.sleep(0.05)


def type_as_a_person(chromium, rows, script=b""):
    """Types each row's key once the page shows the frame of the keys
    before it (a question empties the keyboard buffer, as it does for a
    person); checks each frame against the headless one. The key script so far."""
    for typed, keys, what in rows:
        chromium.keys(typed)
        script += keys
        count, first = shows(chromium, headless_frame(script))
        check(count == 0, "%s: %d pixels differ from the headless frame, first %s" % (what, count, first))
    return script


def stored_after(chromium, syncs):
    """Waits until the folder has been stored since the count `syncs`."""
    return chromium.until("const t = Module.tiledit; return !t.dirty && !t.syncing && t.syncs > %d" % syncs)


# One session: each row a key typed in the page, the same key in a key
# script, and what the frame then shows. Each key waits for the frame of the
# one before, as a person would: a question empties the keyboard buffer.
SESSION = [
    (" ", b" ", "the editor opened by the start-up key"),
    ("U", b"U", "tile 0 painted (checker up)"),
    ("4", b"4", "tile 0 rotated a pixel"),
    ("f", b"f", "the FILL question"),
    ("n", b"n", "the question answered no"),
    ((CTRL, "z"), b"\x1a", "the rotation undone"),
]


def test_start_and_frames():
    with page() as (server, chromium):
        check(chromium.open(server.url + "tiledit.html"), "the page takes keys")
        text = chromium.text()
        for line in ("Font loaded", "Current file name-demo", "File found"):
            check(line in text, "the text screen shows %r: %r" % (line, text))
        check(chromium.js("return document.getElementById('canvas').classList.contains('hidden')"),
              "the canvas waits for the start-up key")
        check(chromium.js("return Module.tiledit.audio") is None, "the page is silent before the first key")
        type_as_a_person(chromium, SESSION)
        check(chromium.js("return Module.tiledit.audio !== null"), "the first key starts the page's sound")
        # Every file came from the page's folder on the page's own server.
        origin = server.url.rstrip("/")
        resources = chromium.js("return performance.getEntriesByType('resource').map(e => e.name)")
        check(all(name.startswith(origin + "/") for name in resources), "fetched from elsewhere: %s" % resources)
        check(sorted(set(server.asked)) == ["/tiledit.data", "/tiledit.html", "/tiledit.js", "/tiledit.wasm"],
              "the page asked its server for %s" % sorted(set(server.asked)))


def test_saved_set_downloaded_and_kept():
    downloads = tempfile.mkdtemp(prefix="tiledit-downloads-")
    try:
        # A paint, a rotate, then S and its question: saved.
        keys = SESSION[:3] + [("s", b"s", "the SAVE question"), ("y", b"y", "the set saved")]
        want = native_set(b"".join(row[1] for row in keys))
        with open(DEMO, "rb") as demo:
            check(want != demo.read(), "the keys change the set")
        with page(downloads) as (server, chromium):
            check(chromium.open(server.url + "tiledit.html"), "the page takes keys")
            syncs = chromium.js("return Module.tiledit.syncs")
            type_as_a_person(chromium, keys)
            check(stored_after(chromium, syncs) is not None, "the save reaches the browser's storage")
            for visit in ("before", "after"):
                target = os.path.join(downloads, "demo.set")
                if os.path.exists(target):
                    os.remove(target)
                chromium.driver.find_element("id", "download").click()
                end = time.monotonic() + 60
                while not os.path.exists(target) and time.monotonic() < end:
                    time.sleep(0.05)
                got = open(target, "rb").read() if os.path.exists(target) else None
                check(got == want, "Download %s the reload gives the native program's set bytes" % visit)
                if visit == "before":
                    check(chromium.open(server.url + "tiledit.html"), "the reloaded page takes keys")
                    check(chromium.stored(FOLDER + "/demo.set") == want, "the reload keeps the saved set")
                    # The title names the set once the editor is open.
                    chromium.keys(" ")
                    chromium.until("return Module.tiledit.setName === 'demo'")
    finally:
        shutil.rmtree(downloads)


def test_closed_tab_leaves_recovery_file():
    with page() as (server, chromium):
        check(chromium.open(server.url + "tiledit.html"), "the page takes keys")
        type_as_a_person(chromium, SESSION[:2])
        # The recovery file comes at the pause after the change, and is
        # stored at the wait that follows.
        name = chromium.until("return FS.readdir('%s').find(n => !n.startsWith('.') && n !== 'demo.set' && "
                              "n !== 'KW7X9.Fnt')" % FOLDER)
        check(name is not None, "a recovery file is written while the tab is open")
        end = time.monotonic() + 60
        while name is not None and not chromium.in_storage(FOLDER, FOLDER + "/" + name) and time.monotonic() < end:
            time.sleep(0.05)
        check(name is not None and chromium.in_storage(FOLDER, FOLDER + "/" + name), "it reaches the browser's storage")
        first = chromium.driver.current_window_handle
        chromium.driver.switch_to.new_window("tab")
        second = chromium.driver.current_window_handle
        chromium.driver.switch_to.window(first)
        chromium.driver.close()
        chromium.driver.switch_to.window(second)
        check(chromium.open(server.url + "tiledit.html"), "the next visit takes keys")
        text = chromium.text()
        check(name is not None and name in text and "holds unsaved tiles of demo" in text,
              "the next visit names the recovery file %s: %r" % (name, text))
        # ?set=demo&recover opens it, as tiledit --recover demo does.
        recovery = chromium.stored(FOLDER + "/" + name) if name is not None else b""
        check(recovery is not None and len(recovery) == 8000, "the recovery file holds a set")
        check(chromium.open(server.url + "tiledit.html?set=demo&recover"), "the recovering visit takes keys")
        chromium.keys(" ")
        want, _ = headless_run(b" ", ("--recover", "demo"), {name: recovery or b""})
        count, first = shows(chromium, want)
        check(count == 0, "the recovered tiles: %d pixels differ from the headless frame, first %s" % (count, first))


# The editor's key table, each key as the page types it and the keyboard
# entry the program must get (character, or 0 and the scan code), and two
# keys beyond it whose browser action is plain (scrolling). What the program
# makes of them (a question that takes the next key as its answer) does not
# matter here, so long as the program runs on: Esc, which ends it, is last.
TABLE_KEYS = [
    ("G", 0x47), ("T", 0x54), ("E", 0x45), ("F", 0x46), ("M", 0x4D), ("U", 0x55), ("D", 0x44),
    ("S", 0x53), ("X", 0x58), (Keys.F1, 0x3B00), (Keys.F2, 0x3C00), ("W", 0x57), ("C", 0x43),
    ("~", 0x7E), (">", 0x3E), ("<", 0x3C), ("4", 0x34), ("8", 0x38), ("6", 0x36), ("2", 0x32),
    ("{", 0x7B), ("}", 0x7D), ("L", 0x4C), ("+", 0x2B), ("-", 0x2D),
    ((CTRL, "z"), 0x1A), ((CTRL, "y"), 0x19), (Keys.ARROW_DOWN, 0x5000), (Keys.PAGE_DOWN, 0x5100),
    (Keys.ESCAPE, 0x1B),
]


def test_table_keys_reach_the_program():
    with page() as (server, chromium):
        check(chromium.open(server.url + "tiledit.html"), "the page takes keys")
        type_as_a_person(chromium, SESSION[:1])
        # After the page's own handlers: whether the browser's action was prevented.
        chromium.js("window.seen = []; window.addEventListener('keydown', "
                    "e => seen.push([e.key, e.defaultPrevented]));")
        for key, entry in TABLE_KEYS:
            before = chromium.js("return Module.tiledit.taken.length")
            chromium.keys(key)
            got = chromium.js("return Module.tiledit.taken.slice(%d)" % before)
            want = [entry] if entry > 0xFF else [e for e in got if e & 0xFF == entry]
            check(got == want and got != [], "%r reaches the program as %#06x: %s" % (key, entry, [hex(e) for e in got]))
            seen = chromium.js("return seen.splice(0)")
            pressed = [s for s in seen if s[0] not in ("Shift", "Control")]
            check(pressed and all(prevented for _, prevented in pressed),
                  "the browser's action for %r is prevented: %s" % (key, seen))
        # Esc, as often as a question left open by the keys before takes it,
        # ends the program (its exit code 0): its keys are the page's again.
        for _ in range(8):
            if chromium.until("return document.body.dataset.ended", seconds=3):
                break
            chromium.keys(Keys.ESCAPE)
        check(chromium.js("return document.body.dataset.ended") == "0", "Esc ends the program")
        chromium.js("seen.splice(0)")
        chromium.keys(Keys.F1)
        check(chromium.js("return seen.splice(0)") == [["F1", False]], "after the end F1 is the browser's")


def test_speaker_is_a_square_wave_of_the_same_tones():
    """F1 (the smoothing) sounds a tone for each pixel: the page's speaker
    gets the requests the headless PC's does, on a square wave."""
    _, before = headless_run(b" ")
    frame, after = headless_run(b" \0\x3b")
    want = after[len(before):]
    check(len(want) > 2 and want[-1] == 0, "the smoothing sounds and ends silent: %s" % want[:8])
    with page() as (server, chromium):
        check(chromium.open(server.url + "tiledit.html"), "the page takes keys")
        type_as_a_person(chromium, SESSION[:1])
        chromium.js("window.tones = []; const tone = Module.tiledit.tone.bind(Module.tiledit); "
                    "Module.tiledit.tone = hz => { tones.push(hz); tone(hz); };")
        chromium.keys(Keys.F1)
        count, first = shows(chromium, frame)
        check(count == 0, "the smoothed tile: %d pixels differ from the headless frame, first %s" % (count, first))
        got = chromium.until("return tones.length >= %d && tones" % len(want), seconds=30) or chromium.js("return tones")
        check(got == want, "the page's speaker had %d requests, the headless one %d; first %s and %s"
              % (len(got), len(want), got[:6], want[:6]))
        check(chromium.js("const t = Module.tiledit; return t.osc.type === 'square' && t.audio.state === 'running'"),
              "a square wave, its sound running")


def test_one_tab_has_the_folder():
    """A second tab of the page waits until the first is closed: each would
    store its own copy of the folder over the other's."""
    with page() as (server, chromium):
        check(chromium.open(server.url + "tiledit.html"), "the first tab takes keys")
        first = chromium.driver.current_window_handle
        chromium.driver.switch_to.new_window("tab")
        second = chromium.driver.current_window_handle
        chromium.driver.get(server.url + "tiledit.html")
        waiting = chromium.until("const s = document.getElementById('status').textContent; "
                                 "return s.includes('another tab') && s")
        check(waiting is not None and not chromium.js("return document.body.dataset.ready"),
              "the second tab says the folder is taken and does not start: %s"
              % chromium.js("return document.getElementById('status').textContent"))
        chromium.driver.switch_to.window(first)
        chromium.driver.close()
        chromium.driver.switch_to.window(second)
        check(chromium.until("return document.body.dataset.ready === '1'") is not None,
              "once the first is closed, the second starts")


def test_open_a_set_and_start_with_it():
    """"Open a set" puts a set from the disk into the page's folder under its
    name; ?set=NAME starts with it."""
    folder = tempfile.mkdtemp(prefix="tiledit-open-")
    try:
        castle = os.path.join(folder, "castle.set")
        with open(DEMO, "rb") as demo:
            tiles = bytes(reversed(demo.read()))
        with open(castle, "wb") as out:
            out.write(tiles)
        with page() as (server, chromium):
            check(chromium.open(server.url + "tiledit.html?set=castle"), "the page takes keys")
            check("Current file name-castle" in chromium.text() and "File not found" in chromium.text(),
                  "?set=castle names a set the folder does not have: %r" % chromium.text())
            chromium.driver.find_element("id", "open").send_keys(castle)
            check(chromium.until("return FS.analyzePath('%s/castle.set').exists" % FOLDER) is not None,
                  "the set is in the page's folder")
            check(chromium.stored(FOLDER + "/castle.set") == tiles, "with its bytes")
            link = chromium.until("const a = document.querySelector('#status a'); return a && a.href")
            check(link is not None and link.endswith("?set=castle"), "the page offers to start with it: %s" % link)
            check(chromium.open(server.url + "tiledit.html?set=castle"), "the page takes keys again")
            check("File found" in chromium.text(), "?set=castle starts with it: %r" % chromium.text())
    finally:
        shutil.rmtree(folder)


def pixel(frame, x, y):
    return frame[(y * 320 + x) * 4:(y * 320 + x) * 4 + 4]


def region(frame, left, top, right, bottom):
    return b"".join(frame[(y * 320 + left) * 4:(y * 320 + right) * 4] for y in range(top, bottom))


def test_pointer_reaches_the_driver():
    """The pointer over the canvas is the driver's: the arrow follows it to
    the EXIT button, a click there asks "Save", then "EXIT"."""
    # The colour of the sunken dialog line, from the headless frame of a question.
    asking = pixel(headless_frame(b" f"), 201, 186)
    with page() as (server, chromium):
        check(chromium.open(server.url + "tiledit.html"), "the page takes keys")
        type_as_a_person(chromium, SESSION[:1])
        from selenium.webdriver.common.action_chains import ActionChains
        canvas = chromium.driver.find_element("id", "canvas")
        width, height = chromium.js("const r = arguments[0].getBoundingClientRect(); return [r.width, r.height]",
                                    canvas)
        x, y = 300, 192  # a frame pixel of the EXIT button
        ActionChains(chromium.driver).move_to_element_with_offset(
            canvas, round((x + 0.5) * width / 320 - width / 2), round((y + 0.5) * height / 200 - height / 2)).perform()
        # Within a frame pixel: the page gives the pointer in whole CSS pixels.
        place = chromium.until("const a = document.getElementById('arrow'); "
                               "const x = parseFloat(a.style.left) * 320 / 100, y = parseFloat(a.style.top) * 200 / 100; "
                               "return !a.classList.contains('hidden') && Math.abs(x - %d) <= 1 && Math.abs(y - %d) <= 1"
                               % (x, y), seconds=30)
        check(place is not None, "the driver's arrow stands at frame (%d, %d): %s" % (
            x, y, chromium.js("const a = document.getElementById('arrow'); return [a.className, a.style.left, a.style.top]")))
        before = chromium.canvas()
        ActionChains(chromium.driver).click().perform()

        def question(other=None):
            end = time.monotonic() + 60
            while time.monotonic() < end:
                frame = chromium.canvas()
                label = region(frame, 203, 188, 240, 197)
                if pixel(frame, 201, 186) == asking and label != other:
                    return label
                time.sleep(0.05)
            return None

        save = question()
        check(save is not None and pixel(before, 201, 186) != asking, "the click on EXIT asks \"Save\"")
        chromium.keys("n")
        check(question(save) is not None, "then \"EXIT\"")
        chromium.keys("y")
        check(chromium.until("return document.body.dataset.ended") == "0", "and yes ends the program")


harness.run_tests([test_start_and_frames, test_saved_set_downloaded_and_kept, test_closed_tab_leaves_recovery_file,
                   test_table_keys_reach_the_program, test_pointer_reaches_the_driver,
                   test_speaker_is_a_square_wave_of_the_same_tones, test_one_tab_has_the_folder,
                   test_open_a_set_and_start_with_it])
