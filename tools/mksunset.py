#!/usr/bin/python3
"""Draws samples/sunset.PCX: a 320x200 picture with 256 colours, a sunset over
the sea behind a ridge of hills, made of gradients and simple shapes so that
it stays small once run-length encoded.

    tools/mksunset.py samples/sunset.PCX
"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import pcxfile  # noqa: E402  the PCX encoder the script tests use too

W, H = 320, 200
HORIZON = 124

SKY = range(0, 96)        # from night blue at the top to orange at the horizon
SUN = range(96, 104)      # from deep orange at the rim to pale yellow inside
HILLS = range(104, 112)   # near-black purples, far to near
SEA = range(112, 240)     # dark at the horizon, brighter towards the viewer
GLITTER = range(240, 248) # the sun's reflection on the water


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def palette():
    p = [(0, 0, 0)] * 256
    stops = [(0.0, (16, 12, 60)), (0.45, (120, 40, 110)), (0.75, (230, 90, 60)), (1.0, (255, 170, 70))]
    for i, e in enumerate(SKY):
        t = i / (len(SKY) - 1)
        for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
            if t0 <= t <= t1:
                p[e] = mix(c0, c1, (t - t0) / (t1 - t0))
                break
    for i, e in enumerate(SUN):
        p[e] = mix((250, 110, 30), (255, 250, 200), i / (len(SUN) - 1))
    for i, e in enumerate(HILLS):
        p[e] = mix((60, 20, 60), (20, 6, 24), i / (len(HILLS) - 1))
    for i, e in enumerate(SEA):
        p[e] = mix((70, 30, 70), (10, 40, 90), i / (len(SEA) - 1))
    for i, e in enumerate(GLITTER):
        p[e] = mix((250, 140, 60), (255, 230, 160), i / (len(GLITTER) - 1))
    return p


def ridge(x, far):
    if far:
        return 92 + 10 * math.sin(x / 23.0) + 6 * math.sin(x / 9.0 + 1.3)
    return 108 + 9 * math.sin(x / 31.0 + 2.0) + 4 * math.sin(x / 13.0)


def pixel(x, y):
    if y < HORIZON:
        if y > ridge(x, False):
            return HILLS[-1]
        if y > ridge(x, True):
            return HILLS[2]
        d = math.hypot(x - 160, (y - 100) * 1.1)
        if d < 34:
            return SUN[min(len(SUN) - 1, int((34 - d) / 4))]
        return SKY[y * (len(SKY) - 1) // (HORIZON - 1)]
    depth = y - HORIZON
    half = 30 - depth // 3
    if depth % 3 != 2 and half > 0 and abs(x - 160 + (depth * 7) % 11 - 5) < half:
        return GLITTER[min(len(GLITTER) - 1, half // 4)]
    return SEA[depth * (len(SEA) - 1) // (H - 1 - HORIZON)]


def main(path):
    header = bytearray(128)
    struct.pack_into("<BBBBhhhhhh", header, 0, 10, 5, 1, 8, 0, 0, W - 1, H - 1, 320, 200)
    header[65] = 1
    struct.pack_into("<hh", header, 66, W, 1)
    pixels = bytes(pixel(x, y) for y in range(H) for x in range(W))
    with open(path, "wb") as f:
        f.write(pcxfile.picture(pixels, [v for rgb in palette() for v in rgb], head=bytes(header)))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "sunset.PCX")
