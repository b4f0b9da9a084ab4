#!/usr/bin/python3
"""pcx2btm in a real SDL window under Xvfb: the window shows the picture
(scaled to 4:3, nearest neighbour) in the picture's own colours; a key
pressed in the window ends the wait, and so does closing the window; both
runs write the .btm file. The window comes from the window module, with no
OpenGL library mapped.

Called by CTest with: tiledit-binary pcx2btm-binary build-dir.
Exits 77 with a message when Xvfb, xdotool, ImageMagick's import or Pillow
is missing.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
import pcxfile  # noqa: E402
from harness import H, W, check  # noqa: E402

harness.need_window_tools()
_, PCX2BTM, _ = harness.arguments()


def picture():
    """A test pattern in 2x2 blocks of many colours, and its 8-bit palette."""
    palette = [(i * 53 + c * 97 + 17) & 0xFF for i in range(256) for c in range(3)]
    pixels = bytes(((x // 2) * 3 + (y // 2) * 29) & 0xFF for y in range(H) for x in range(W))
    return pixels, palette


def write_pcx(path, pixels, palette):
    with open(path, "wb") as f:
        f.write(pcxfile.picture(pixels, palette))


def expected_colours(palette):
    """What the window shows for each index: the 6-bit DAC value as 8 bits."""
    return [harness.dac_to_rgb(palette[3 * i + c] >> 2 for c in range(3)) for i in range(256)]


def mismatches(shot, pixels, colours):
    """Frame pixels whose area's centre in the 4:3 picture shows another colour."""
    place = harness.Place(*shot.size)
    loaded = shot.load()
    wrong = []
    for y in range(H):
        for x in range(W):
            sx, sy = place.window_point(x, y)
            want = colours[pixels[y * W + x]]
            if loaded[sx, sy] != want:
                wrong.append((x, y, loaded[sx, sy], want))
    return wrong


def shown_without_gpu(pid):
    """The window comes from the window module, and a 320x200 frame loads no OpenGL driver."""
    with open("/proc/%d/maps" % pid) as f:
        mapped = {line.split()[-1] for line in f if "/" in line}
    names = {os.path.basename(path) for path in mapped}
    check("tiledit-sdl.so" in names, "the window module is not mapped: %r" % sorted(names))
    gpu = sorted(name for name in names if name.startswith(("libGL", "libEGL", "libLLVM"))
                 or name.endswith("_dri.so"))
    check(not gpu, "a window maps OpenGL libraries: %r" % gpu)


def run_once(display, folder, how):
    """Shows the picture in the window, compares a screenshot, then ends the
    key wait by `how`: "key" or "close"."""
    pixels, palette = picture()
    if os.path.exists(os.path.join(folder, "pic.btm")):
        os.remove(os.path.join(folder, "pic.btm"))
    env = harness.x_env(display)
    # A pipe held open is a key script that has not ended: the window's own
    # keys and its close button are what the program waits for.
    program = subprocess.Popen([PCX2BTM, "pic"], cwd=folder, env=env, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        window = harness.find_window(env, program.pid, "pcx2btm")
        if how == "key":
            shown_without_gpu(program.pid)
        colours = expected_colours(palette)
        [wrong] = harness.until_settled(
            lambda: [mismatches(harness.screenshot(env, window, os.path.join(folder, "shot.png")), pixels, colours)])
        check(not wrong, "%s: %d frame pixels differ in the window, first %s"
              % (how, len(wrong or []), (wrong or [None])[0]))

        if how == "key":
            harness.xdotool(env, "windowfocus", "--sync", window)
            harness.xdotool(env, "key", "space")
        else:
            harness.send_close(display, window)
        try:
            out, err = program.communicate(timeout=harness.DEADLINE)
        except subprocess.TimeoutExpired:
            check(False, how + ": pcx2btm still waits after the " + how)
            return
    finally:
        harness.kill_if_running(program)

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
    folder = harness.work_folder("pcx2btm-window-")
    try:
        with harness.xvfb() as display:
            pixels, palette = picture()
            write_pcx(os.path.join(folder, "pic.PCX"), pixels, palette)
            run_once(display, folder, "key")
            run_once(display, folder, "close")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    harness.report("pcx2btm shows the picture in its window and takes a key or a close")


main()
