#!/usr/bin/python3
"""The Debian package: `cpack -G DEB` from the build gives a .deb with the
programs, their window module, the font, the compressed manual pages, the completion, the desktop
entry and the icons; its dependencies are computed from the binaries
(dpkg-shlibdeps), and lintian reports no error on it. The package is made in
a folder of the test's own, so the build folder is only read.

Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check  # noqa: E402

_, _, BUILD = harness.arguments()
harness.need_tools(("cmake", "cpack"), "cmake")
harness.need_tools(("dpkg-deb", "dpkg-shlibdeps"), "dpkg-dev")
harness.need_tools(("lintian",), "lintian")

EXPECTED = [
    "./usr/bin/tiledit",
    "./usr/bin/pcx2btm",
    "./usr/lib/%s/tiledit/tiledit-sdl.so" % subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], capture_output=True, text=True).stdout.strip(),
    "./usr/share/tiledit/KW7X9.Fnt",
    "./usr/share/man/man1/tiledit.1.gz",
    "./usr/share/man/man1/pcx2btm.1.gz",
    "./usr/share/bash-completion/completions/tiledit",
    "./usr/share/bash-completion/completions/pcx2btm",
    "./usr/share/applications/tiledit.desktop",
    "./usr/share/doc/tiledit/copyright",
    "./usr/share/doc/tiledit/changelog.gz",
] + ["./usr/share/icons/hicolor/%dx%d/apps/tiledit.png" % (s, s) for s in (16, 22, 24, 32, 48, 64, 128, 256)]


def build_package(folder):
    run = subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", folder],
                         capture_output=True, timeout=300)
    if run.returncode != 0:
        print(run.stdout.decode(), run.stderr.decode())
    check(run.returncode == 0, "cpack exit code %d" % run.returncode)
    debs = [name for name in os.listdir(folder) if name.endswith(".deb")]
    check(len(debs) == 1, "one package: %r" % debs)
    return os.path.join(folder, debs[0]) if debs else None


def installed_files(folder):
    prefix = os.path.join(folder, "usr")
    subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True, capture_output=True, timeout=120)
    files = []
    for root, _, names in os.walk(prefix):
        files += ["./" + os.path.relpath(os.path.join(root, name), folder) for name in names]
    shutil.rmtree(prefix)
    return files


def test_package():
    folder = tempfile.mkdtemp(prefix="tiledit-package-")
    try:
        deb = build_package(folder)
        if deb is None:
            return
        listing = subprocess.run(["dpkg-deb", "--contents", deb], capture_output=True, text=True, timeout=60).stdout
        print(listing, end="")
        paths = {line.split()[-1] for line in listing.splitlines() if line.strip()}
        for path in EXPECTED:
            check(path in paths, "the package holds " + path)
        check("./usr/share/man/man1/tiledit.1" not in paths, "manual pages are compressed")
        # Whatever the build installs is in the package (a manual page as .gz).
        for path in installed_files(folder):
            packed = path + ".gz" if "/man/man" in path else path
            check(packed in paths, "the package holds the installed " + packed)
        # Every file belongs to root, as dpkg installs it.
        owners = {line.split()[1] for line in listing.splitlines() if line.strip()}
        check(owners == {"root/root"}, "owners %r" % owners)

        depends = subprocess.run(["dpkg-deb", "--field", deb, "Depends"], capture_output=True, text=True,
                                 timeout=60).stdout
        print("Depends:", depends.strip())
        for library in ("libc6 (>=", "libsdl2-2.0-0 (>=", "libstdc++6 (>="):
            check(library in depends, "Depends names %s...): %r" % (library, depends))

        lint = subprocess.run(["lintian", "--fail-on", "error", deb], capture_output=True, text=True, timeout=300)
        print(lint.stdout, end="")
        errors = [line for line in lint.stdout.splitlines() if line.startswith("E:")]
        check(lint.returncode == 0 and not errors, "lintian: exit code %d, errors %r" % (lint.returncode, errors))
    finally:
        shutil.rmtree(folder)


harness.run_tests([test_package])
