"""PCX pictures put together in Python, as tests/support/pcxfile.h does it
for the C++ tests: the run-length encoding of a line, the header of a
320x200 picture of 256 colours, and the whole file. The script tests and
tools/mksunset.py write their pictures with it.
"""
W, H = 320, 200


def encode_line(line):
    """One line encoded the way the usual encoders do: runs of up to 63, a
    single byte as itself unless it has both top bits set."""
    out = bytearray()
    i = 0
    while i < len(line):
        run = 1
        while i + run < len(line) and run < 63 and line[i + run] == line[i]:
            run += 1
        if run > 1 or line[i] >= 0xC0:
            out += bytes((0xC0 | run, line[i]))
        else:
            out.append(line[i])
        i += run
    return bytes(out)


def header():
    """The 128-byte header of a 320x200 picture: version 5, run-length
    encoded, one plane of 8 bits."""
    head = bytearray(128)
    head[0:4] = bytes((10, 5, 1, 8))
    head[8:10] = (W - 1).to_bytes(2, "little")
    head[10:12] = (H - 1).to_bytes(2, "little")
    head[65] = 1
    head[66:68] = W.to_bytes(2, "little")
    return bytes(head)


def picture(pixels, palette, head=None):
    """The whole file: the header (this module's unless given), the W x H
    pixels encoded line by line, the marker 12 and the 768 palette bytes."""
    data = b"".join(encode_line(pixels[y * W:(y + 1) * W]) for y in range(H))
    return (head if head is not None else header()) + data + b"\x0c" + bytes(palette)
