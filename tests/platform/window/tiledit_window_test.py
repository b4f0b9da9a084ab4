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
and the file must hold the rotated tile, then the smoothed one. A fourth run
paints a stroke, and Ctrl+Z and Ctrl+Y in the window take it back and make
it again: the window shows the tile as before, then as after. A fifth run
clicks Save, answers Y and clicks again without moving the mouse to dismiss
"File Saved": the question kept the mouse in its area, so that click presses
nothing and Esc leaves the editor. A sixth run clicks on the panel while the
set name is edited and leaves the pointer over the grid: Enter ends the edit
and no click is replayed there.

Called by CTest with: tiledit-binary pcx2btm-binary build-dir.
Exits 77 with a message when Xvfb, xdotool, ImageMagick's import or Pillow
is missing.
"""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check, xdotool  # noqa: E402

harness.need_window_tools()
TILEDIT, _, BUILD = harness.arguments()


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
    return [harness.dac_to_rgb(entry) for entry in editor_dac()]


DAC = editor_dac()
COLOURS = editor_palette()
PANEL = 253
PICKED = 64 + 5 * 2 + 1  # chooser column 1, row 2


# --- tiledit on a pseudo-terminal ---------------------------------------------------

class Editor:
    current = None  # the editor that the steps below drive

    def __init__(self, display, folder, args=("Tiles",)):
        self.env = harness.x_env(display)
        self.env["TERM"] = "xterm"
        self.pty = harness.Pty()
        self.pty.start([TILEDIT, *args], folder, self.env)
        self.proc = self.pty.proc
        Editor.current = self

    def start_window(self, ready=b"creating new."):
        """Answers the start-up wait at the terminal; the window then shows the editor."""
        if not self.pty.wait_for(ready):
            raise RuntimeError("no start-up lines: %r" % self.pty.out)
        os.write(self.pty.master, b" ")
        self.window = harness.find_window(self.env, self.proc.pid, "tiledit")
        xdotool(self.env, "windowfocus", "--sync", self.window)
        taken("the focus")

    def key(self, name):
        xdotool(self.env, "key", name)
        taken(name)

    def save(self):
        """S and Y; a key dismisses "File Saved"."""
        self.key("s")
        self.key("y")
        self.key("space")

    def running(self):
        return self.pty.running()

    def finish(self):
        return self.pty.finish()


def taken(what):
    """Waits until the editor has taken the input just sent and waits for more."""
    check(harness.idle(Editor.current.proc.pid), "tiledit takes %s" % what)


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


def move(env, window, place, fx, fy):
    sx, sy = place.window_point(fx, fy)
    xdotool(env, "mousemove", "--window", window, str(sx), str(sy))
    taken("the motion to %d, %d" % (fx, fy))


def paint_row(env, window, place):
    """The colour PICKED from the chooser, then one drag along row 2 from cell 2 to cell 6."""
    move(env, window, place, 286 + 6 * 1 + 3, 20 + 6 * 2 + 3)  # the chooser's swatch in column 1, row 2
    xdotool(env, "click", "1")
    taken("the click on the swatch")
    move(env, window, place, 25, 25)
    xdotool(env, "mousedown", "1")
    taken("the press")
    for fx in range(25, 66):
        move(env, window, place, fx, 25)
    xdotool(env, "mouseup", "1")
    taken("the release")


PAINTED = bytes(PICKED if r == 2 and 2 <= c <= 6 else 0 for r in range(20) for c in range(20))
QUIET = (250, 82)  # a place of the plain panel for the pointer


def shown_mismatches(env, window, place, folder, tile):
    """Once the window settles: the frame pixels that do not show what the
    editor must show of a set whose tile 0 is `tile`, and the letterbox
    pixels that are not black."""
    expect = expected_frame(tile)
    cursor = (QUIET[0] - 3, QUIET[1] - 3, QUIET[0] + 20, QUIET[1] + 24)  # the driver's arrow

    def look():
        shot = harness.screenshot(env, window, os.path.join(folder, "shot.png"))
        return frame_mismatches(shot, place, expect, cursor), letterbox_mismatches(shot, place)

    return harness.until_settled(look, pause=0.3)


def paint_save_and_leave(display, folder):
    editor = Editor(display, folder)
    try:
        editor.start_window()
        env, window = editor.env, editor.window
        # A wide window: the frame stands in the middle with black bars.
        xdotool(env, "windowsize", "--sync", window, "1000", "500")
        taken("the new size")
        place = harness.window_place(env, window)
        paint_row(env, window, place)
        editor.save()
        move(env, window, place, *QUIET)

        wrong, bars = shown_mismatches(env, window, place, folder, PAINTED)
        check(not wrong, "%d frame pixels differ in the window, first %s" % (len(wrong or []), (wrong or [None])[:3]))
        check(not bars, "the letterbox is not black: %s" % (bars or [None])[:3])

        editor.key("Escape")
        code = editor.finish()
    finally:
        harness.kill_if_running(editor.proc)
    check(code == 0, "Esc ends with exit code 0, not %s" % code)
    check(b"\x1b[36mFont disposed of.\r\n\x1b[95mPointer disposed of.\r\n" in editor.pty.out,
          "the closing lines: %r" % editor.pty.out[-200:])
    path = os.path.join(folder, "Tiles.set")
    check(os.path.exists(path), "S and Y saved Tiles.set")
    if os.path.exists(path):
        with open(path, "rb") as f:
            saved = f.read()
        check(saved == PAINTED + bytes(7600), "the saved set holds the painted row: tile 0 row 2 is %r"
              % list(saved[40:60]))


def close_asks_first(display, folder):
    if os.path.exists(os.path.join(folder, "Tiles.set")):
        os.remove(os.path.join(folder, "Tiles.set"))
    editor = Editor(display, folder)
    try:
        editor.start_window()
        harness.send_close(display, editor.window)
        taken("the close")
        check(editor.running(), "closing the window asks before it ends the program")
        editor.key("n")  # "Save": no
        check(editor.running(), "after the answer to \"Save\", \"EXIT\" is asked")
        editor.key("y")  # "EXIT": yes
        code = editor.finish()
    finally:
        harness.kill_if_running(editor.proc)
    check(code == 0, "the close, no and yes: exit code 0, not %s" % code)
    check(b"Pointer disposed of." in editor.pty.out, "the closing lines after a close: %r" % editor.pty.out[-200:])
    check(not os.path.exists(os.path.join(folder, "Tiles.set")), "no save after the answer no")


def recovery_file_holds(path, tiles):
    """The recovery file of the set at `path` once it holds `tiles`, or what it holds then."""
    return saved_file(path + ".save", tiles + bytes(7600))


def undo_and_redo_a_stroke(display, folder):
    """A stroke, Ctrl+Z: the tile as before it; Ctrl+Y: as after it. The
    recovery file follows while a question is open and while nothing comes:
    the window sleeping until input sleeps through neither pause."""
    path = os.path.join(folder, "Tiles.set")
    if os.path.exists(path):
        os.remove(path)
    editor = Editor(display, folder)
    code = None
    try:
        editor.start_window()
        env, window = editor.env, editor.window
        place = harness.window_place(env, window)
        paint_row(env, window, place)
        # "SAVE" asked at once and left open: that is a pause too.
        editor.key("s")
        rescued = recovery_file_holds(path, PAINTED)
        check(rescued == PAINTED + bytes(7600), "the stroke is in the recovery file while \"SAVE\" is asked: %s"
              % ("none" if rescued is None else "tile 0 row 2 is %r" % list(rescued[40:60])))
        editor.key("n")
        move(env, window, place, *QUIET)
        wrong, _ = shown_mismatches(env, window, place, folder, PAINTED)
        check(not wrong, "the stroke is shown: %d frame pixels differ, first %s" % (len(wrong), wrong[:3]))

        editor.key("ctrl+z")
        wrong, _ = shown_mismatches(env, window, place, folder, bytes(400))
        check(not wrong, "after Ctrl+Z the tile is empty again: %d frame pixels differ, first %s"
              % (len(wrong), wrong[:3]))
        deadline = time.time() + harness.DEADLINE
        while os.path.exists(path + ".save") and time.time() < deadline:
            time.sleep(0.1)
        check(not os.path.exists(path + ".save"), "the tiles as stored again: the recovery file is removed")

        editor.key("ctrl+y")
        wrong, _ = shown_mismatches(env, window, place, folder, PAINTED)
        check(not wrong, "after Ctrl+Y the stroke is back: %d frame pixels differ, first %s" % (len(wrong), wrong[:3]))
        rescued = recovery_file_holds(path, PAINTED)
        check(rescued == PAINTED + bytes(7600), "the stroke is in the recovery file after a pause without input: %s"
              % ("none" if rescued is None else "tile 0 row 2 is %r" % list(rescued[40:60])))

        editor.save()
        saved = saved_file(path, PAINTED + bytes(7600))
        check(saved == PAINTED + bytes(7600), "the set saved after Ctrl+Y holds the stroke: tile 0 row 2 is %r"
              % (list(saved[40:60]) if saved else saved))
        editor.key("Escape")
        code = editor.finish()
    finally:
        harness.kill_if_running(editor.proc)
    check(code == 0, "Esc after the undo and redo: exit code 0, not %s" % code)


# --- The mouse after a question, and clicks the editor did not read -----------------

SAVE_BUTTON = (259, 178)
NAME_FIELD = (258, 5)
GRID_CELL = (55, 55)  # the middle of cell (5, 5)
PANEL_PLACES = ((250, 82), (230, 90), (270, 95))


def click(env, window, place, fx, fy):
    move(env, window, place, fx, fy)
    xdotool(env, "click", "1")
    taken("the click at %d, %d" % (fx, fy))


def saved_file(path, expected, seconds=harness.DEADLINE):
    """The file once it holds `expected`, what it holds at the end, or None when there is none."""
    deadline = time.time() + seconds
    data = None
    while time.time() < deadline:
        if os.path.exists(path):
            with open(path, "rb") as f:
                data = f.read()
            if data == expected:
                break
        time.sleep(0.2)
    return data


def click_again_after_a_question(display, folder):
    """Save clicked, Y, a click without moving dismisses "File Saved"; Esc leaves."""
    path = os.path.join(folder, "Tiles.set")
    if os.path.exists(path):
        os.remove(path)
    editor = Editor(display, folder)
    code = None
    try:
        editor.start_window()
        env, window = editor.env, editor.window
        place = harness.window_place(env, window)
        click(env, window, place, *SAVE_BUTTON)
        editor.key("y")
        check(saved_file(path, bytes(8000)) == bytes(8000), "Save and Y saved the empty set")
        # A click as a hand makes it, where the pointer still is, over Save:
        # the button is still held when the box has gone and the loop looks.
        xdotool(env, "mousedown", "1")
        taken("the press")
        xdotool(env, "mouseup", "1")
        taken("the release")
        editor.key("Escape")
        code = editor.finish()
    finally:
        harness.kill_if_running(editor.proc)
    check(code == 0, "after the click that dismissed \"File Saved\", Esc leaves the editor: exit code %s" % code)


def clicks_while_the_name_is_edited(display, folder):
    """Three clicks on the panel while the name is edited, the pointer left
    over the grid, Enter: no click is replayed, so no cell is painted, and S,
    Y and a key save the set as it was."""
    path = os.path.join(folder, "Tiles.set")
    if os.path.exists(path):
        os.remove(path)
    editor = Editor(display, folder)
    code = saved = None
    try:
        editor.start_window()
        env, window = editor.env, editor.window
        place = harness.window_place(env, window)
        click(env, window, place, *NAME_FIELD)
        for fx, fy in PANEL_PLACES:
            click(env, window, place, fx, fy)
        move(env, window, place, *GRID_CELL)
        editor.key("Return")
        editor.save()
        saved = saved_file(path, bytes(8000))
        editor.key("Escape")
        code = editor.finish()
    finally:
        harness.kill_if_running(editor.proc)
    check(saved == bytes(8000), "clicks during the name edit, then Enter over the grid: the set saved afterwards "
          "is empty, not %r" % (None if saved is None else sorted(set(saved))))
    check(code == 0, "after the name edit, Esc leaves: exit code %s" % code)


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
        taken("the new size")
        place = harness.window_place(env, window)
        check(place.top > 0 and place.left == 0, "the tall window letterboxes above and below: %s"
              % ((place.left, place.top, place.w, place.h),))

        # Press and release on the RotateTile button, at a texel centre inside it.
        sx, sy = place.window_point(234, 65)
        xdotool(env, "mousemove", "--window", window, str(sx), str(sy))
        taken("the motion")
        xdotool(env, "mousedown", "1")
        taken("the press")
        xdotool(env, "mouseup", "1")
        taken("the release")
        editor.save()
        turned = rotated(tile)
        saved = saved_file(path, turned + others)
        check(saved[:400] == turned, "the RotateTile button turned tile 0 clockwise: row 0 is %r, not %r"
              % (list(saved[:20]), list(turned[:20])))
        check(saved[400:] == others, "the rotation left tiles 1..19 alone")

        editor.key("F1")
        editor.save()
        smoothed = smooth_wrapped(turned)
        saved = saved_file(path, smoothed + others)
        outside = sorted(set(p for p in saved[:400] if p != 0 and not 64 <= p <= 188))
        check(not outside, "after F1 tile 0 holds only 0 and 64..188, not %s" % outside)
        check(saved[:400] == smoothed, "F1 smoothed tile 0 with wrap-round: %d pixels differ, row 0 is %r, not %r"
              % (sum(a != b for a, b in zip(saved[:400], smoothed)), list(saved[:20]), list(smoothed[:20])))
        check(saved[400:] == others, "the smoothing left tiles 1..19 alone")

        editor.key("Escape")
        code = editor.finish()
    finally:
        harness.kill_if_running(editor.proc)
    check(code == 0, "Esc after the rotation and the smoothing: exit code 0, not %s" % code)


def colours_cycle_until_a_key(display, folder, at_the_terminal):
    """With a game's palette the cycled entries 179..188 show in the
    chooser; ~ then changes the picture on its own, with no input, until a
    key stops it: typed in the window, or at the terminal, where nothing
    else comes after the key (no release) to wake the program."""
    with open(os.path.join(folder, "game.gpl"), "w") as f:
        f.write("GIMP Palette\nName: game\n#\n")
        for i in range(256):
            f.write("%3d %3d %3d\tentry %d\n" % (i, 255 - i, (i * 37) % 256, i))
    editor = Editor(display, folder, ["--palette", "game.gpl", "Tiles"])
    try:
        editor.start_window(ready=b"File found")

        def type_key(name, byte):
            if at_the_terminal:
                os.write(editor.pty.master, byte)
                check(editor.pty.taken(), "tiledit takes %r at the terminal" % byte)
            else:
                editor.key(name)
        type_key("asciitilde", b"~")

        def shot(name):
            return list(harness.screenshot(editor.env, editor.window, os.path.join(folder, name)).getdata())
        first = shot("cycle1.png")
        [same] = harness.until_settled(lambda: [["the first picture"] if shot("cycle2.png") == first else []])
        check(not same, "~ %s: the colours go on turning without input"
              % ("at the terminal" if at_the_terminal else "in the window"))
        type_key("space", b" ")
        stopped = shot("cycle3.png")
        # Watched a while: the cycling turned the colours well within it.
        time.sleep(0.5)
        check(shot("cycle4.png") == stopped, "a key stops the cycling")
        editor.key("Escape")
        code = editor.finish()
    finally:
        harness.kill_if_running(editor.proc)
    check(code == 0, "Esc after the cycling: exit code 0, not %s" % code)


def main():
    folder = harness.work_folder("tiledit-window-", BUILD)
    try:
        with harness.xvfb() as display:
            paint_save_and_leave(display, folder)
            close_asks_first(display, folder)
            undo_and_redo_a_stroke(display, folder)
            rotate_and_smooth(display, folder)
            click_again_after_a_question(display, folder)
            clicks_while_the_name_is_edited(display, folder)
            for at_the_terminal in (False, True):
                colours_cycle_until_a_key(display, folder, at_the_terminal)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    harness.report("tiledit paints, saves and leaves in its window, asks before a close ends it, "
                   "undoes and redoes a stroke, rotates and smooths a tile from the window's input, "
                   "leaves the mouse where a question put it and replays no click it did not read, "
                   "and cycles the colours until a key, typed in the window or at the terminal")


main()
