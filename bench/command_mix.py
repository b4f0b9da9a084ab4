#!/usr/bin/python3
"""A key script of real editor commands, the same bytes for the same arguments:
the start-up key, then commands drawn at random until SIZE bytes are made
(paint and index operations with their answers, the shifts, both smoothings,
the next and the previous tile, undo and redo, now and then a save), then X
answered yes twice: saved, and the editor left.

    bench/command_mix.py SIZE [SEED] > keys
"""
import random
import sys

COMMANDS = [b"fy", b"my", b"u", b"d", b"{", b"}", b"wy", b"\0;", b"\0<", b"4", b"8", b"6", b"2", b"+", b"-",
            b"\x1a", b"\x19", b"fn"]


def main():
    size = int(sys.argv[1])
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 1)
    out = bytearray(b" ")
    while len(out) < size:
        out += b"sy " if rng.random() < 0.002 else rng.choice(COMMANDS)
    sys.stdout.buffer.write(bytes(out) + b"xyy")


main()
