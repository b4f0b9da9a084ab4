#!/usr/bin/python3
"""Draws samples/demo.set: 20 small tiles that repeat without seams.

Colours are palette indices of the editor's ramps: grey 64..73, green
74..83, blue 84..93, brown 94..103, red 104..108, white 113, yellow
119..123, cyan 124..127. A fixed seed keeps the file the same on every run.
"""
import math
import random
import sys

SIDE = 20
GREY, GREEN, BLUE, BROWN, RED, WHITE, YELLOW, CYAN = 64, 74, 84, 94, 104, 113, 119, 124


def tile(shade):
    return [[shade(c, r) for c in range(SIDE)] for r in range(SIDE)]


def ramp(base, length, level):
    return base + max(0, min(length - 1, int(level)))


def noise(rng, amount):
    return rng.randint(-amount, amount)


def bricks(rng, base, length, mortar):
    def shade(c, r):
        row = r // 5
        if r % 5 == 4:
            return mortar
        offset = 0 if row % 2 == 0 else 5
        if (c + offset) % 10 == 9:
            return mortar
        top = 1 if r % 5 == 0 else 0
        return ramp(base, length, length // 2 + top + noise(rng, 1))
    return tile(shade)


def grass(rng):
    blades = [[rng.random() < 0.18 for _ in range(SIDE)] for _ in range(SIDE)]
    return tile(lambda c, r: ramp(GREEN, 10, 7 + noise(rng, 1)) if blades[r][c] else ramp(GREEN, 10, 3 + noise(rng, 1)))


def water(rng, phase):
    def shade(c, r):
        wave = math.sin(2 * math.pi * (c / SIDE * 2 + r / SIDE + phase)) + math.sin(2 * math.pi * (r / SIDE * 2 - c / SIDE))
        level = 4 + wave * 1.8
        return WHITE if level > 7.3 else ramp(BLUE, 10, level)
    return tile(shade)


def stone(rng, base, length):
    # Cells round a few seeds, wrapped, with dark seams between them.
    seeds = [(rng.randrange(SIDE), rng.randrange(SIDE), rng.randint(3, length - 2)) for _ in range(7)]

    def distances(c, r):
        ds = []
        for sx, sy, level in seeds:
            dx = min(abs(c - sx), SIDE - abs(c - sx))
            dy = min(abs(r - sy), SIDE - abs(r - sy))
            ds.append((dx * dx + dy * dy, level))
        return sorted(ds)

    def shade(c, r):
        ds = distances(c, r)
        if math.sqrt(ds[1][0]) - math.sqrt(ds[0][0]) < 0.9:
            return base + 1
        return ramp(base, length, ds[0][1] + noise(rng, 1) // 2)
    return tile(shade)


def planks(rng):
    grain = [rng.randint(-1, 1) for _ in range(SIDE)]

    def shade(c, r):
        if c % 5 == 0:
            return BROWN
        if (r + 7 * (c // 5)) % SIDE == 0:
            return BROWN + 1
        return ramp(BROWN, 10, 5 + grain[c] + (1 if (r + c) % 7 == 0 else 0))
    return tile(shade)


def speckle(rng, base, length, centre, amount, dots=None):
    def shade(c, r):
        if dots and rng.random() < dots[0]:
            return dots[1]
        return ramp(base, length, centre + noise(rng, amount))
    return tile(shade)


def checker(a, b):
    return tile(lambda c, r: a if ((c // 5) + (r // 5)) % 2 == 0 else b)


def flowers(rng):
    t = grass(rng)
    for _ in range(6):
        c, r = rng.randrange(SIDE), rng.randrange(SIDE)
        colour = rng.choice([RED + 4, YELLOW + 4, WHITE])
        for dc, dr in ((0, 0), (1, 0), (-1, 0), (0, 1), (0, -1)):
            t[(r + dr) % SIDE][(c + dc) % SIDE] = colour
        t[r][c] = YELLOW + 2
    return t


def roof(rng):
    def shade(c, r):
        row = r // 4
        x = (c + 2 * (row % 2)) % 4
        if r % 4 == 3:
            return RED
        return ramp(RED, 5, 4 - x // 2 + noise(rng, 0))
    return tile(shade)


def metal(rng):
    def shade(c, r):
        if c % 10 in (0, 9) or r % 10 in (0, 9):
            return GREY + 2
        if (c % 10, r % 10) in ((2, 2), (7, 2), (2, 7), (7, 7)):
            return WHITE
        return ramp(GREY, 10, 6 + ((c + r) % 3 == 0))
    return tile(shade)


def path(rng):
    t = speckle(rng, BROWN, 10, 6, 1)
    for r in range(SIDE):
        for c in range(SIDE):
            if c < 3 or c > 16:
                t[r][c] = ramp(GREEN, 10, 3 + noise(rng, 1))
    return t


def lava(rng):
    def shade(c, r):
        v = math.sin(2 * math.pi * c / SIDE) * math.cos(2 * math.pi * r / SIDE * 2) + noise(rng, 1) * 0.3
        if v > 0.5:
            return YELLOW + 4
        if v > 0.0:
            return YELLOW + 1
        return ramp(RED, 5, 2 + v * 2)
    return tile(shade)


def ice(rng):
    def shade(c, r):
        if (c + r) % 9 == 0 and rng.random() < 0.7:
            return WHITE
        return ramp(CYAN, 4, 2 + noise(rng, 1))
    return tile(shade)


def mossy(rng):
    t = bricks(rng, GREY, 10, GREY)
    for r in range(SIDE):
        for c in range(SIDE):
            if r >= 12 and rng.random() < (r - 11) / 9:
                t[r][c] = ramp(GREEN, 10, 2 + noise(rng, 1))
    return t


def main():
    rng = random.Random(1994)
    tiles = [
        bricks(rng, RED, 5, GREY + 6),  # red brick
        grass(rng),
        water(rng, 0.0),
        stone(rng, GREY, 10),
        speckle(rng, YELLOW, 5, 1, 1, (0.05, BROWN + 8)),  # sand
        planks(rng),
        speckle(rng, BROWN, 10, 2, 1, (0.06, GREY + 3)),  # dirt
        stone(rng, BROWN, 10),  # cobbles
        checker(GREY + 8, GREY + 2),
        flowers(rng),
        water(rng, 0.5),
        roof(rng),
        metal(rng),
        speckle(rng, GREY, 10, 8, 1, (0.04, WHITE)),  # snow
        ice(rng),
        bricks(rng, GREY, 10, GREY + 1),  # grey wall
        path(rng),
        lava(rng),
        mossy(rng),
        tile(lambda c, r: 0 if (c + r) % 4 else CYAN + 3),  # a see-through grille
    ]
    data = bytearray()
    for t in tiles:
        for row in t:
            data.extend(row)
    assert len(data) == 8000
    with open(sys.argv[1] if len(sys.argv) > 1 else "samples/demo.set", "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
