#!/usr/bin/python3
"""tiledit in a real SDL window under Xvfb, driven with real X input.

The start-up key comes from the terminal (a pseudo-terminal); then, in the
window: a colour picked in the chooser, a drag that paints a row of cells,
S and Y to save, a key to dismiss the box. A screenshot of the window is
compared with the frame the editor must be showing at that moment (the
tile views, the swatch, the panel, the cleared dialog line, the letterbox),
Esc ends the run, and the saved file is checked. A second run closes the
window: that asks "Save" and "EXIT" before the program ends. A third run, in a
tall window (bars above and below), presses and releases the RotateTile
button and then presses F1 (SmoothWrap); after each, S and Y save the set,
and the file must hold the rotated tile, then the smoothed one.

Called by CTest with: tiledit-binary pcx2btm-binary build-dir.
Exits 77 with a message when Xvfb, xdotool, ImageMagick's import or Pillow
is missing.
"""
import ctypes
import ctypes.util
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
W, H = 320, 200


def skip(why):
    print("SKIP: " + why)
    sys.exit(SKIP)


try:
    from PIL import Image
except ImportError:
    skip("Pillow is not installed for /usr/bin/python3 (Debian: python3-pil)")
IMPORT = "/usr/bin/import"
for tool in ("Xvfb", "xdotool", IMPORT):
    if shutil.which(tool) is None:
        skip(tool + " is missing (Debian: xvfb, xdotool, imagemagick)")

TILEDIT = os.path.abspath(sys.argv[1])
BUILD = os.path.abspath(sys.argv[3])

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what)


# --- The editor's palette, as the screen sets it up --------------------------

def editor_dac():
    """The DAC as the editor programs it: 6-bit red, green, blue."""
    pal = [(0, 0, 0)] * 256
    for i in range(1, 64):
        pal[i] = (i, 50, 60)
    pal[31] = (63, 45, 63)
    for k in range(10):
        pal[64 + k] = (4 * k + 17,) * 3
        pal[74 + k] = (k, 4 * k + 25, k)
        pal[84 + k] = (k, k, 4 * k + 25)
        pal[94 + k] = (3 * k + 30, 2 * k + 15, k + 7)
    for k in range(5):
        pal[104 + k] = (3 * k + 30, k, k)
        pal[119 + k] = (5 * k + 35, 6 * k + 35, 2 * k)
    for k in range(2):
        pal[109 + k] = (3 * k + 7, 3 * k + 7, 3 * k + 10)
        pal[117 + k] = (5 * k + 30, 3 * k, 6 * k + 30)
    for m in (2, 3):
        pal[109 + m] = (6 * m + 40, 6 * m + 40, 63)
    pal[113] = (63, 63, 63)
    for k in range(3):
        pal[114 + k] = (6 * k + 15, 3 * k + 7, 2 * k + 2)
    for k in range(4):
        pal[124 + k] = (2 * k, 5 * k + 35, 6 * k + 35)
    for i in range(1, 6):
        pal[240 + i] = (35 - 5 * i, 5, 5)
        pal[245 + i] = (35 - 6 * i, 45 - 8 * i, 55 - 10 * i)
        pal[250 + i] = (10 * i + 5, 5 * i + 5, i + 5)
    return pal


def editor_palette():
    return [tuple(round(v * 255 / 63) for v in entry) for entry in editor_dac()]


DAC = editor_dac()
COLOURS = editor_palette()
PANEL = 253
PICKED = 64 + 5 * 2 + 1  # chooser column 1, row 2


# --- X server, window and the frame's place in it -------------------------------

def free_display():
    for n in range(100, 220):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return n
    raise RuntimeError("no free X display number")


def start_xvfb():
    n = free_display()
    server = subprocess.Popen(["Xvfb", ":%d" % n, "-screen", "0", "1600x1200x24", "-nolisten", "tcp"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.time() + 10
    while not os.path.exists("/tmp/.X11-unix/X%d" % n):
        if server.poll() is not None or time.time() > deadline:
            raise RuntimeError("Xvfb did not start on :%d" % n)
        time.sleep(0.05)
    return server, ":%d" % n


def xdotool(env, *args):
    return subprocess.run(["xdotool", *args], env=env, check=True, timeout=20, capture_output=True,
                          text=True).stdout


class Place:
    """Where the 320x200 frame lies in the window: 4:3, as large as fits, centred."""

    def __init__(self, ww, wh):
        self.ww, self.wh = ww, wh
        w, h = ww, ww * 3 // 4
        if h > wh:
            w, h = wh * 4 // 3, wh
        self.w, self.h = w, h
        self.left, self.top = (ww - w) // 2, (wh - h) // 2

    def window_point(self, fx, fy):
        """The window pixel at the middle of frame pixel (fx, fy)."""
        return self.left + int((fx + 0.5) * self.w / W), self.top + int((fy + 0.5) * self.h / H)


def geometry(env, window):
    out = xdotool(env, "getwindowgeometry", "--shell", window)
    values = dict(line.split("=") for line in out.split())
    return int(values["WIDTH"]), int(values["HEIGHT"])


def screenshot(env, window, path):
    subprocess.run([IMPORT, "-window", window, "png:" + path], env=env, check=True, timeout=20,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return Image.open(path).convert("RGB")


def send_close(display, window):
    """The window manager's close request (WM_DELETE_WINDOW), as a close button sends it."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError("cannot open display " + display)
    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = int(window)
    event.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.l[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(dpy, int(window), 0, 0, ctypes.byref(event))
    x11.XFlush(dpy)
    x11.XCloseDisplay(dpy)


# --- tiledit on a pseudo-terminal ---------------------------------------------------

class Editor:
    def __init__(self, display, folder):
        self.master, slave = os.openpty()
        self.env = {k: v for k, v in os.environ.items() if k != "SDL_VIDEODRIVER"}
        self.env["DISPLAY"] = display
        self.env["TERM"] = "xterm"
        self.proc = subprocess.Popen([TILEDIT, "Tiles"], cwd=folder, stdin=slave, stdout=slave,
                                     stderr=subprocess.PIPE, env=self.env, start_new_session=True)
        os.close(slave)
        self.out = b""

    def read_for(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            ready, _, _ = select.select([self.master], [], [], max(0.0, end - time.monotonic()))
            if ready:
                try:
                    chunk = os.read(self.master, 4096)
                except OSError:
                    return
                if not chunk:
                    return
                self.out += chunk

    def wait_for(self, text, seconds=20):
        end = time.monotonic() + seconds
        while text not in self.out and time.monotonic() < end and self.proc.poll() is None:
            self.read_for(0.05)
        return text in self.out

    def start_window(self, ready=b"creating new."):
        """Answers the start-up wait at the terminal; the window then shows the editor."""
        if not self.wait_for(ready):
            raise RuntimeError("no start-up lines: %r" % self.out)
        os.write(self.master, b" ")
        ids = xdotool(self.env, "search", "--sync", "--onlyvisible", "--pid", str(self.proc.pid)).split()
        if not ids:
            raise RuntimeError("no window of tiledit appeared")
        self.window = ids[-1]
        xdotool(self.env, "windowfocus", "--sync", self.window)
        time.sleep(0.3)

    def key(self, name):
        xdotool(self.env, "key", name)
        time.sleep(0.3)

    def running(self):
        self.read_for(0.05)
        return self.proc.poll() is None

    def finish(self, seconds=20):
        end = time.monotonic() + seconds
        while self.proc.poll() is None and time.monotonic() < end:
            self.read_for(0.05)
        if self.proc.poll() is None:
            self.proc.kill()
        code = self.proc.wait()
        self.read_for(0.2)
        os.close(self.master)
        return code


def frame_mismatches(shot, place, expect, skip_box):
    """Frame pixels whose place in the window shows another colour than expected."""
    loaded = shot.load()
    wrong = []
    for (fx, fy), index in expect.items():
        if skip_box[0] <= fx <= skip_box[2] and skip_box[1] <= fy <= skip_box[3]:
            continue
        sx, sy = place.window_point(fx, fy)
        if loaded[sx, sy] != COLOURS[index]:
            wrong.append(((fx, fy), loaded[sx, sy], COLOURS[index]))
    return wrong


def letterbox_mismatches(shot, place):
    loaded = shot.load()
    wrong = []
    for sy in range(0, place.wh, 7):
        for sx in list(range(0, place.left, 5)) + list(range(place.left + place.w, place.ww, 5)):
            if loaded[sx, sy] != (0, 0, 0):
                wrong.append((sx, sy, loaded[sx, sy]))
    return wrong


def expected_frame(tile):
    """What the editor shows of a set whose tile 0 is `tile` and whose other
    tiles are empty, after the colour PICKED was chosen and the dialog line
    was cleared: frame pixel -> palette index, for the parts fixed by the
    tile, the swatch and the plain panel."""
    expect = {}
    for r in range(20):
        for c in range(20):
            p = tile[r * 20 + c]
            for dx in range(1, 9):
                for dy in range(1, 9):
                    expect[(10 * c + dx, 10 * r + dy)] = p
            expect[(203 + c, 3 + r)] = p
            expect[(233 + c, 123 + r)] = p
    # The eight neighbours were drawn at the start from the empty tile 0.
    for ox, oy in ((213, 103), (233, 103), (253, 103), (213, 123), (253, 123), (213, 143), (233, 143), (253, 143)):
        for r in range(20):
            for c in range(20):
                expect[(ox + c, oy + r)] = 0
    for x in range(297, 317):
        for y in range(3, 10):
            expect[(x, y)] = PICKED
    for x in range(202, 284):
        for y in range(75, 100):
            expect[(x, y)] = PANEL
        for y in range(186, 199):
            expect[(x, y)] = PANEL  # the dialog line, cleared when the box went
    return expect


def paint_save_and_leave(display, folder):
    editor = Editor(display, folder)
    try:
        editor.start_window()
        env, window = editor.env, editor.window
        # A wide window: the frame stands in the middle with black bars.
        xdotool(env, "windowsize", "--sync", window, "1000", "500")
        time.sleep(0.5)
        place = Place(*geometry(env, window))

        def move(fx, fy):
            sx, sy = place.window_point(fx, fy)
            xdotool(env, "mousemove", "--window", window, str(sx), str(sy))
            time.sleep(0.03)

        # The chooser's swatch in column 1, row 2.
        move(286 + 6 * 1 + 3, 20 + 6 * 2 + 3)
        xdotool(env, "click", "1")
        time.sleep(0.3)
        # A drag along row 2 from cell 2 to cell 6.
        move(25, 25)
        xdotool(env, "mousedown", "1")
        time.sleep(0.1)
        for fx in range(25, 66):
            move(fx, 25)
        time.sleep(0.1)
        xdotool(env, "mouseup", "1")
        time.sleep(0.3)
        # Save with S and Y; a key dismisses "File Saved".
        editor.key("s")
        editor.key("y")
        editor.key("space")
        # The pointer out of the way, on the plain panel.
        move(250, 82)
        time.sleep(0.5)

        tile = bytearray(400)
        for c in range(2, 7):
            tile[2 * 20 + c] = PICKED
        expect = expected_frame(tile)
        cursor = (250 - 3, 82 - 3, 250 + 20, 82 + 24)  # the driver's arrow
        wrong, bars = None, None
        deadline = time.time() + 15
        while time.time() < deadline:
            shot = screenshot(env, window, os.path.join(folder, "shot.png"))
            wrong = frame_mismatches(shot, place, expect, cursor)
            bars = letterbox_mismatches(shot, place)
            if not wrong and not bars:
                break
            time.sleep(0.3)
        check(not wrong, "%d frame pixels differ in the window, first %s" % (len(wrong or []), (wrong or [None])[:3]))
        check(not bars, "the letterbox is not black: %s" % (bars or [None])[:3])

        editor.key("Escape")
        code = editor.finish()
    finally:
        if editor.proc.poll() is None:
            editor.proc.kill()
            editor.proc.wait()
    check(code == 0, "Esc ends with exit code 0, not %s" % code)
    check(b"\x1b[36mFont disposed of.\r\n\x1b[95mPointer disposed of.\r\n" in editor.out,
          "the closing lines: %r" % editor.out[-200:])
    path = os.path.join(folder, "Tiles.set")
    check(os.path.exists(path), "S and Y saved Tiles.set")
    if os.path.exists(path):
        with open(path, "rb") as f:
            saved = f.read()
        check(saved == bytes(tile) + bytes(7600), "the saved set holds the painted row: tile 0 row 2 is %r"
              % list(saved[40:60]))


def close_asks_first(display, folder):
    if os.path.exists(os.path.join(folder, "Tiles.set")):
        os.remove(os.path.join(folder, "Tiles.set"))
    editor = Editor(display, folder)
    try:
        editor.start_window()
        send_close(display, editor.window)
        time.sleep(1.0)
        check(editor.running(), "closing the window asks before it ends the program")
        editor.key("n")  # "Save": no
        time.sleep(0.5)
        check(editor.running(), "after the answer to \"Save\", \"EXIT\" is asked")
        editor.key("y")  # "EXIT": yes
        code = editor.finish()
    finally:
        if editor.proc.poll() is None:
            editor.proc.kill()
            editor.proc.wait()
    check(code == 0, "the close, no and yes: exit code 0, not %s" % code)
    check(b"Pointer disposed of." in editor.out, "the closing lines after a close: %r" % editor.out[-200:])
    check(not os.path.exists(os.path.join(folder, "Tiles.set")), "no save after the answer no")


# --- RotateTile and SmoothWrap, what the window's input makes of a tile ------------

def rotated(tile):
    """A quarter turn clockwise: new[r][c] = old[19 - c][r]."""
    return bytes(tile[(19 - c) * 20 + r] for r in range(20) for c in range(20))


def distance(rgb, entry):
    d = [abs(a - b) for a, b in zip(rgb, entry)]
    return sum(d) + (abs(d[0] - d[2]) + abs(d[0] - d[1]) + abs(d[1] - d[2])) // 3


def nearest(rgb):
    """Entry 0, then 64..188; a later one only when strictly nearer."""
    best, best_distance = 0, distance(rgb, DAC[0])
    for index in range(64, 189):
        d = distance(rgb, DAC[index])
        if d < best_distance:
            best, best_distance = index, d
    return best


def smooth_wrapped(tile):
    """The centre weighs 8, each of the eight neighbours 1, the tile wraps round."""
    out = bytearray(400)
    for c in range(20):
        for r in range(20):
            sums = [0, 0, 0]
            for dc in (-1, 0, 1):
                for dr in (-1, 0, 1):
                    weight = 8 if dc == dr == 0 else 1
                    colour = DAC[tile[((r + dr) % 20) * 20 + (c + dc) % 20]]
                    for k in range(3):
                        sums[k] += weight * colour[k]
            out[r * 20 + c] = nearest(tuple(v // 16 for v in sums))
    return bytes(out)


def start_tile():
    """No symmetry, chooser colours and a few from outside the chooser."""
    tile = bytearray(64 + (c * 7 + r * 13 + c * r) % 125 for r in range(20) for c in range(20))
    for k in range(20):
        tile[k * 20 + (3 * k) % 20] = 31
    tile[0:4] = bytes((250, 5, 243, 0))
    return bytes(tile)


def saved_set(path, expected, seconds=10):
    """The set file once it holds `expected`, or what it holds at the end."""
    deadline = time.time() + seconds
    data = None
    while time.time() < deadline:
        with open(path, "rb") as f:
            data = f.read()
        if data == expected:
            break
        time.sleep(0.2)
    return data


def rotate_and_smooth(display, folder):
    tile = start_tile()
    others = bytes((k * 11 + 5) % 256 for k in range(7600))
    path = os.path.join(folder, "Tiles.set")
    with open(path, "wb") as f:
        f.write(tile + others)
    editor = Editor(display, folder)
    code = None
    try:
        editor.start_window(ready=b"File found")
        env, window = editor.env, editor.window
        # A tall window: the frame stands in the middle with bars above and below.
        xdotool(env, "windowsize", "--sync", window, "600", "700")
        time.sleep(0.5)
        place = Place(*geometry(env, window))
        check(place.top > 0 and place.left == 0, "the tall window letterboxes above and below: %s"
              % ((place.left, place.top, place.w, place.h),))

        # Press and release on the RotateTile button, at a texel centre inside it.
        sx, sy = place.window_point(234, 65)
        xdotool(env, "mousemove", "--window", window, str(sx), str(sy))
        time.sleep(0.1)
        xdotool(env, "mousedown", "1")
        time.sleep(0.2)
        xdotool(env, "mouseup", "1")
        time.sleep(0.3)
        editor.key("s")
        editor.key("y")
        editor.key("space")
        turned = rotated(tile)
        saved = saved_set(path, turned + others)
        check(saved[:400] == turned, "the RotateTile button turned tile 0 clockwise: row 0 is %r, not %r"
              % (list(saved[:20]), list(turned[:20])))
        check(saved[400:] == others, "the rotation left tiles 1..19 alone")

        editor.key("F1")
        editor.key("s")
        editor.key("y")
        editor.key("space")
        smoothed = smooth_wrapped(turned)
        saved = saved_set(path, smoothed + others)
        outside = sorted(set(p for p in saved[:400] if p != 0 and not 64 <= p <= 188))
        check(not outside, "after F1 tile 0 holds only 0 and 64..188, not %s" % outside)
        check(saved[:400] == smoothed, "F1 smoothed tile 0 with wrap-round: %d pixels differ, row 0 is %r, not %r"
              % (sum(a != b for a, b in zip(saved[:400], smoothed)), list(saved[:20]), list(smoothed[:20])))
        check(saved[400:] == others, "the smoothing left tiles 1..19 alone")

        editor.key("Escape")
        code = editor.finish()
    finally:
        if editor.proc.poll() is None:
            editor.proc.kill()
            editor.proc.wait()
    check(code == 0, "Esc after the rotation and the smoothing: exit code 0, not %s" % code)


def main():
    server, display = start_xvfb()
    folder = tempfile.mkdtemp(prefix="tiledit-window-")
    try:
        shutil.copy(os.path.join(BUILD, "KW7X9.Fnt"), folder)
        paint_save_and_leave(display, folder)
        close_asks_first(display, folder)
        rotate_and_smooth(display, folder)
    finally:
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
        shutil.rmtree(folder, ignore_errors=True)
    if failures:
        print("%d failure(s)" % len(failures))
        sys.exit(1)
    print("tiledit paints, saves and leaves in its window, asks before a close ends it, "
          "and rotates and smooths a tile from the window's input")


main()
