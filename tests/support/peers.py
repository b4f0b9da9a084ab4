"""What the scripts that check the converters against other programs share:
the converters run by name from the build's folders, a work folder that goes
away afterwards, whole files read and written, the DAC's six bits widened as
the tools widen them, and netpbm's binary PPM read back.
"""
import contextlib
import os
import shutil
import subprocess
import tempfile

from harness import check


def to8(v):
    return (v * 255 + 31) // 63  # round(v x 255 / 63)


@contextlib.contextmanager
def folder(prefix):
    path = tempfile.mkdtemp(prefix=prefix)
    try:
        yield path
    finally:
        shutil.rmtree(path, ignore_errors=True)


class Programs:
    """The programs of the build's folders, each named by its file name and
    taken from the first folder that has it."""

    def __init__(self, *folders):
        self.folders = folders

    def path(self, name):
        for where in self.folders:
            if os.path.exists(os.path.join(where, name)):
                return os.path.join(where, name)
        return os.path.join(self.folders[0], name)

    def run(self, name, *args, cwd):
        return subprocess.run([self.path(name)] + list(args), cwd=cwd, capture_output=True, timeout=60)

    def written(self, name, *args, cwd):
        """Runs a program that must succeed silently."""
        result = self.run(name, *args, cwd=cwd)
        check(result.returncode == 0 and result.stderr == b"",
              "%s %s: exit %d, %r" % (name, " ".join(args), result.returncode, result.stderr))
        return result


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def ppm_pixels(data):
    """The size, (width, height), and the RGB triples of a binary PPM."""
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    raw = data[at + 1:]
    return (int(fields[1]), int(fields[2])), [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]
