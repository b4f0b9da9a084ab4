#!/usr/bin/python3
"""pcx2btm against other programs' PCX files: pictures written by netpbm's
ppmtopcx and by Pillow must come out of pcx2btm with the palette (divided by
4) and the pixels that netpbm's pcxtoppm and Pillow themselves read from the
same files.

Called by CTest with: tiledit-binary pcx2btm-binary build-dir.
Exits 77 with a message when a peer tool is missing.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import H, W, check  # noqa: E402

harness.need_pillow()
harness.need_tools(("ppmtopcx", "pcxtoppm"), "netpbm")
from PIL import Image  # noqa: E402

_, PCX2BTM, _ = harness.arguments()


def ppm(pixels):
    """A binary PPM of W x H RGB triples."""
    body = bytearray()
    for rgb in pixels:
        body += bytes(rgb)
    return b"P6\n%d %d\n255\n" % (W, H) + bytes(body)


def read_ppm(data):
    """The RGB triples of a binary PPM as pcxtoppm writes it."""
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1
    assert fields[0] == b"P6" and int(fields[3]) == 255, fields
    width, height = int(fields[1]), int(fields[2])
    raw = data[at:at + 3 * width * height]
    return width, height, [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]


def convert(folder, base):
    result = subprocess.run([PCX2BTM, base], cwd=folder, input=b"k", capture_output=True,
                            env=dict(os.environ, SDL_VIDEODRIVER="dummy"), timeout=60)
    check(result.returncode == 0, "%s: pcx2btm exit code %d, %r" % (base, result.returncode, result.stdout))
    path = os.path.join(folder, base + ".btm")
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def compare(folder, base):
    """The .btm of base.PCX against what Pillow and pcxtoppm read from it."""
    pcx = os.path.join(folder, base + ".PCX")
    btm = convert(folder, base)
    if btm is None:
        check(False, base + ": no .btm written")
        return
    check(len(btm) == 64769, "%s: .btm is %d bytes" % (base, len(btm)))
    table, pixels = btm[:768], btm[768:768 + W * H]

    image = Image.open(pcx)
    check(image.mode == "P" and image.size == (W, H), "%s: Pillow reads %s %s" % (base, image.mode, image.size))
    palette = list(image.getpalette() or [])
    palette += [0] * (768 - len(palette))
    check(list(table) == [v >> 2 for v in palette[:768]], base + ": palette is not Pillow's divided by 4")
    check(pixels == image.tobytes(), base + ": pixels differ from Pillow's")

    width, height, rgb = read_ppm(subprocess.run(["pcxtoppm", pcx], capture_output=True, check=True).stdout)
    check((width, height) == (W, H), "%s: pcxtoppm reads %dx%d" % (base, width, height))
    wrong = sum(1 for i, index in enumerate(pixels)
                if tuple(v >> 2 for v in rgb[i]) != tuple(table[3 * index:3 * index + 3]))
    check(wrong == 0, "%s: %d pixels differ from pcxtoppm's colours" % (base, wrong))


def main():
    folder = harness.work_folder("pcx2btm-peers-")
    try:
        # ppmtopcx, 8-bit: one picture of 240 colours, and one of 12 colours
        # that -8bit still writes with the palette at the end.
        shade = [(x // 5 + y * 3) % 240 for y in range(H) for x in range(W)]
        rich = [((c * 37) & 0xFF, (c * 91) & 0xFF, c) for c in shade]
        check(len(set(rich)) <= 256, "test picture has %d colours" % len(set(rich)))
        few = [((x // 80) * 60 + 10, (y // 50) * 50, 200 if (x + y) % 3 else 40) for y in range(H) for x in range(W)]
        for base, picture in (("rich", rich), ("few", few)):
            with open(os.path.join(folder, base + ".ppm"), "wb") as f:
                f.write(ppm(picture))
            with open(os.path.join(folder, base + ".PCX"), "wb") as out:
                subprocess.run(["ppmtopcx", "-8bit", os.path.join(folder, base + ".ppm")], stdout=out,
                               stderr=subprocess.DEVNULL, check=True)
            compare(folder, base)

        # Pillow, mode P: every index in use, runs and single pixels, values
        # of 192 and above that must be written as runs.
        image = Image.new("P", (W, H))
        image.putpalette([(i * 89 + c * 101) & 0xFF for i in range(256) for c in range(3)])
        image.putdata([(x // 3 + y * 5) & 0xFF if y % 2 else (x * 11 + y) & 0xFF for y in range(H) for x in range(W)])
        image.save(os.path.join(folder, "pillow.PCX"))
        compare(folder, "pillow")
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    harness.report("pcx2btm agrees with ppmtopcx/pcxtoppm and Pillow")


main()
