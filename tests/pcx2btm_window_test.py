#!/usr/bin/python3
"""pcx2btm in a real SDL window under Xvfb: the window shows the picture
(scaled to 4:3, nearest neighbour) in the picture's own colours; a key
pressed in the window ends the wait, and so does closing the window; both
runs write the .btm file.

Called by CTest with: tiledit-binary pcx2btm-binary build-dir.
Exits 77 with a message when Xvfb, xdotool, ImageMagick's import or Pillow
is missing.
"""
import ctypes
import ctypes.util
import os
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

PCX2BTM = os.path.abspath(sys.argv[2])


def picture():
    """A test pattern in 2x2 blocks of many colours, and its 8-bit palette."""
    palette = [(i * 53 + c * 97 + 17) & 0xFF for i in range(256) for c in range(3)]
    pixels = bytes(((x // 2) * 3 + (y // 2) * 29) & 0xFF for y in range(H) for x in range(W))
    return pixels, palette


def write_pcx(path, pixels, palette):
    header = bytearray(128)
    header[0:4] = bytes((10, 5, 1, 8))
    header[8:10] = (W - 1).to_bytes(2, "little")
    header[10:12] = (H - 1).to_bytes(2, "little")
    header[65] = 1
    header[66:68] = W.to_bytes(2, "little")
    data = bytearray()
    for y in range(H):
        line = pixels[y * W:(y + 1) * W]
        x = 0
        while x < W:
            run = 1
            while x + run < W and run < 63 and line[x + run] == line[x]:
                run += 1
            if run > 1 or line[x] >= 0xC0:
                data += bytes((0xC0 | run, line[x]))
            else:
                data.append(line[x])
            x += run
    with open(path, "wb") as f:
        f.write(bytes(header) + bytes(data) + b"\x0c" + bytes(palette))


def free_display():
    for n in range(90, 200):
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


def find_window(env, pid):
    result = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid)],
                            env=env, capture_output=True, text=True, timeout=20)
    ids = result.stdout.split()
    if not ids:
        raise RuntimeError("no window of pcx2btm appeared")
    return ids[-1]


def screenshot(env, window, path):
    subprocess.run([IMPORT, "-window", window, "png:" + path], env=env, check=True, timeout=20,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return Image.open(path).convert("RGB")


def expected_colours(palette):
    """What the window shows for each index: the 6-bit DAC value as 8 bits."""
    return [tuple(round((palette[3 * i + c] >> 2) * 255 / 63) for c in range(3)) for i in range(256)]


def mismatches(shot, pixels, colours):
    """Frame pixels whose area's centre in the 4:3 picture shows another colour."""
    ww, wh = shot.size
    w, h = ww, ww * 3 // 4
    if h > wh:
        w, h = wh * 4 // 3, wh
    left, top = (ww - w) // 2, (wh - h) // 2
    loaded = shot.load()
    wrong = []
    for y in range(H):
        for x in range(W):
            sx = left + int((x + 0.5) * w / W)
            sy = top + int((y + 0.5) * h / H)
            want = colours[pixels[y * W + x]]
            if loaded[sx, sy] != want:
                wrong.append((x, y, loaded[sx, sy], want))
    return wrong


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


failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what)


def run_once(display, folder, how):
    """Shows the picture in the window, compares a screenshot, then ends the
    key wait by `how`: "key" or "close"."""
    pixels, palette = picture()
    if os.path.exists(os.path.join(folder, "pic.btm")):
        os.remove(os.path.join(folder, "pic.btm"))
    env = {k: v for k, v in os.environ.items() if k != "SDL_VIDEODRIVER"}
    env["DISPLAY"] = display
    # A pipe held open is a key script that has not ended: the window's own
    # keys and its close button are what the program waits for.
    program = subprocess.Popen([PCX2BTM, "pic"], cwd=folder, env=env, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        window = find_window(env, program.pid)
        colours = expected_colours(palette)
        wrong = None
        deadline = time.time() + 15
        while time.time() < deadline:
            wrong = mismatches(screenshot(env, window, os.path.join(folder, "shot.png")), pixels, colours)
            if not wrong:
                break
            time.sleep(0.2)
        check(not wrong, "%s: %d frame pixels differ in the window, first %s"
              % (how, len(wrong or []), (wrong or [None])[0]))

        if how == "key":
            subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=True, timeout=20)
            subprocess.run(["xdotool", "key", "space"], env=env, check=True, timeout=20)
        else:
            send_close(display, window)
        try:
            out, err = program.communicate(timeout=20)
        except subprocess.TimeoutExpired:
            check(False, how + ": pcx2btm still waits after the " + how)
            return
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()

    check(program.returncode == 0, "%s: exit code %d, %r" % (how, program.returncode, err))
    check(b"Greets and thanks to Zentrovar....\n" in out, "%s: closing line missing from %r" % (how, out))
    path = os.path.join(folder, "pic.btm")
    if not os.path.exists(path):
        check(False, how + ": no .btm written")
        return
    with open(path, "rb") as f:
        btm = f.read()
    check(len(btm) == 64769, "%s: .btm is %d bytes" % (how, len(btm)))
    check(list(btm[:768]) == [v >> 2 for v in palette], how + ": .btm palette is not the file's divided by 4")
    check(btm[768:768 + W * H] == pixels, how + ": .btm pixels differ from the picture")


def main():
    server, display = start_xvfb()
    folder = tempfile.mkdtemp(prefix="pcx2btm-window-")
    try:
        pixels, palette = picture()
        write_pcx(os.path.join(folder, "pic.PCX"), pixels, palette)
        run_once(display, folder, "key")
        run_once(display, folder, "close")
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
    print("pcx2btm shows the picture in its window and takes a key or a close")


main()
