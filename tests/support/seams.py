"""The seam score and the editor's arrangements computed directly, as the
manual page of tilecheck states them, for the tests of tilecheck's set
check and of its level check."""
from fractions import Fraction


def made(pixel):
    return [pixel(c, r) for r in range(20) for c in range(20)]


def grey(k):
    return 64 + k  # the editor's grey ramp: (4k + 17) in every component


def rotate(t):  # the editor's rotate: new[r][c] = old[19 - c][r]
    return made(lambda c, r: t[(19 - c) * 20 + r])


def mirror(t):  # new[r][c] = old[r][19 - c]
    return made(lambda c, r: t[r * 20 + 19 - c])


def flip(t):  # new[r][c] = old[19 - r][c]
    return made(lambda c, r: t[(19 - r) * 20 + c])


COMMANDS = {"rotate": rotate, "mirror": mirror, "flip": flip}
ARRANGEMENTS = ["same", "rotate", "rotate,rotate", "rotate,rotate,rotate", "mirror", "flip",
                "rotate,mirror", "rotate,flip"]


def arranged(t, name):
    for command in ([] if name == "same" else name.split(",")):
        t = COMMANDS[command](t)
    return t


def to8(v):
    return (v * 255 + 31) // 63


# --- Distances, lines and scores ---------------------------------------------------------

def distance(p, q):
    dr, dg, db = (abs(a - b) for a, b in zip(p, q))
    return dr + dg + db + (abs(dr - db) + abs(dr - dg) + abs(dg - db)) // 3


def line(t, side, k):
    """Column k (right) or row k (below) of a tile."""
    return [t[i * 20 + k] for i in range(20)] if side == "right" else [t[k * 20 + i] for i in range(20)]


def mean_difference(u, v, palette):
    return Fraction(sum(distance(palette[p], palette[q]) for p, q in zip(u, v)), 20)


def strongest(t, side, palette):
    return max(mean_difference(line(t, side, k), line(t, side, k + 1), palette) for k in range(19))


def exact_score(a, b, side, palette):
    """The score unrounded."""
    across = mean_difference(line(a, side, 19), line(b, side, 0), palette)
    inside = min(strongest(a, side, palette), strongest(b, side, palette))
    return max(Fraction(0), across - inside) / (inside + 4)


def score(a, b, side, palette):
    """In hundredths, rounded half up."""
    return int(exact_score(a, b, side, palette) * 100 + Fraction(1, 2))


def text(hundredths):
    return "%d.%02d" % divmod(hundredths, 100)
