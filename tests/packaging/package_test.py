#!/usr/bin/python3
"""The Debian package: `cpack -G DEB` from the build gives a .deb with the
programs, their window module, the font, the compressed manual pages, the
completions, the desktop entry with its metainfo, the file types and their
thumbnailers, and the icons; it has no maintainer scripts, its dependencies
are computed from the binaries (dpkg-shlibdeps), and lintian --pedantic
reports nothing on it, not even a warning. The maintainer is the packager's
(DEBFULLNAME, DEBEMAIL); with none given the package is not made, and one
line says how to give it. The package is made in a folder of the test's own,
so the build folder is only read.

Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
import gzip
import io
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check  # noqa: E402

_, _, BUILD = harness.arguments()
harness.need_tools(("cmake", "cpack"), "cmake")
harness.need_tools(("dpkg-deb", "dpkg-shlibdeps"), "dpkg-dev")
harness.need_tools(("lintian",), "lintian")

MULTIARCH = subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], capture_output=True, text=True,
                           timeout=harness.DEADLINE).stdout.strip()
EXPECTED = [
    "./usr/bin/tiledit",
    "./usr/bin/pcx2btm",
    "./usr/lib/%s/tiledit/tiledit-sdl.so" % MULTIARCH,
    "./usr/share/tiledit/KW7X9.Fnt",
    "./usr/share/man/man1/tiledit.1.gz",
    "./usr/share/man/man1/pcx2btm.1.gz",
    "./usr/share/bash-completion/completions/tiledit",
    "./usr/share/bash-completion/completions/pcx2btm",
    "./usr/share/zsh/vendor-completions/_tiledit",
    "./usr/share/fish/vendor_completions.d/tiledit.fish",
    "./usr/share/fish/vendor_completions.d/pcx2btm.fish",
    "./usr/share/applications/org.tiledit.tiledit.desktop",
    "./usr/share/metainfo/org.tiledit.tiledit.metainfo.xml",
    "./usr/share/mime/packages/tiledit.xml",
    "./usr/share/thumbnailers/tiledit-set.thumbnailer",
    "./usr/share/thumbnailers/tiledit-btm.thumbnailer",
    "./usr/share/doc/tiledit/copyright",
    "./usr/share/doc/tiledit/changelog.gz",
] + ["./usr/share/icons/hicolor/%dx%d/apps/tiledit.png" % (s, s) for s in (16, 22, 24, 32, 48, 64, 128, 256)]
MAINTAINER = "Package Test <package.test@tiledit.invalid>"
NO_MAINTAINER = ('tiledit: no package maintainer: configure with -DTILEDIT_PACKAGE_CONTACT="Name <address>" '
                 'or set DEBFULLNAME and DEBEMAIL')


def cpack(folder, env, *settings):
    return subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", folder,
                           *settings], capture_output=True, text=True, timeout=300, env=env)


def packager(**names):
    env = {k: v for k, v in os.environ.items() if k not in ("DEBFULLNAME", "DEBEMAIL")}
    env.update(names)
    return env


def build_package(folder):
    run = cpack(folder, packager(DEBFULLNAME="Package Test", DEBEMAIL="package.test@tiledit.invalid"))
    if run.returncode != 0:
        print(run.stdout, run.stderr)
    check(run.returncode == 0, "cpack exit code %d" % run.returncode)
    debs = [name for name in os.listdir(folder) if name.endswith(".deb")]
    check(len(debs) == 1, "one package: %r" % debs)
    return os.path.join(folder, debs[0]) if debs else None


def installed_files(folder):
    prefix = os.path.join(folder, "usr")
    harness.install(BUILD, prefix)
    files = []
    for root, _, names in os.walk(prefix):
        files += ["./" + os.path.relpath(os.path.join(root, name), folder) for name in names]
    shutil.rmtree(prefix)
    return files


def members(deb, part):
    """The members of the package's data or control archive, by path."""
    tar = subprocess.run(["dpkg-deb", "--fsys-tarfile" if part == "data" else "--ctrl-tarfile", deb],
                         capture_output=True, timeout=60).stdout
    with tarfile.open(fileobj=io.BytesIO(tar)) as archive:
        return {member.name: (member, archive.extractfile(member).read() if member.isfile() else None)
                for member in archive.getmembers()}


def test_no_maintainer_no_package():
    folder = tempfile.mkdtemp(prefix="tiledit-package-")
    try:
        # Whatever the build was configured with, none is given here.
        run = cpack(folder, packager(), "-D", "CPACK_PACKAGE_CONTACT=")
        lines = (run.stdout + run.stderr).splitlines()
        check(run.returncode != 0, "cpack with no maintainer: exit code 0")
        check([line.strip() for line in lines].count(NO_MAINTAINER) == 1, "the line that says how: %r" % lines)
        check(not [name for name in os.listdir(folder) if name.endswith(".deb")], "a package was made")
    finally:
        shutil.rmtree(folder)


def test_package():
    folder = tempfile.mkdtemp(prefix="tiledit-package-")
    try:
        deb = build_package(folder)
        if deb is None:
            return
        data = members(deb, "data")
        listing = subprocess.run(["dpkg-deb", "--contents", deb], capture_output=True, text=True, timeout=60).stdout
        print(listing, end="")
        paths = set(data)
        for path in EXPECTED:
            check(path in paths, "the package holds " + path)
        check("./usr/share/man/man1/tiledit.1" not in paths, "manual pages are compressed")
        # Whatever the build installs is in the package (a manual page as .gz).
        for path in installed_files(folder):
            packed = path + ".gz" if "/man/man" in path else path
            check(packed in paths, "the package holds the installed " + packed)
        # Every file belongs to root, as dpkg installs it.
        owners = {(member.uname, member.gname) for member, _ in data.values()}
        check(owners == {("root", "root")}, "owners %r" % owners)
        # The completion is one file; the other names are links to it.
        bash = "./usr/share/bash-completion/completions/"
        links = {path: member.linkname for path, (member, _) in data.items() if member.issym()}
        check(links.get(bash + "pcx2btm") == "tiledit", "pcx2btm's bash completion is a link: %r" % links)
        check(data[bash + "tiledit"][0].isfile(), "tiledit's bash completion is the file")

        # Nothing runs when the package is installed or removed.
        control = sorted(members(deb, "control"))
        check(control == ["./control", "./md5sums"], "control archive %r" % control)
        fields = {name: subprocess.run(["dpkg-deb", "--field", deb, name], capture_output=True, text=True,
                                       timeout=60).stdout.strip() for name in ("Depends", "Maintainer")}
        print("Depends:", fields["Depends"])
        for library in ("libc6 (>=", "libsdl2-2.0-0 (>=", "libstdc++6 (>=", "libpng16-16 (>="):
            check(library in fields["Depends"], "Depends names %s...): %r" % (library, fields["Depends"]))
        check(fields["Maintainer"] == MAINTAINER, "Maintainer: %r" % fields["Maintainer"])
        changelog = gzip.decompress(data["./usr/share/doc/tiledit/changelog.gz"][1]).decode()
        check(" -- %s  " % MAINTAINER in changelog, "the change log is signed by the maintainer:\n" + changelog)
        check("@" + "MAINTAINER@" not in changelog and "example." not in changelog, "a placeholder in the change log")

        # The metainfo that software centres read, as the package holds it.
        metainfo = os.path.join(folder, "metainfo.xml")
        with open(metainfo, "wb") as f:
            f.write(data["./usr/share/metainfo/org.tiledit.tiledit.metainfo.xml"][1])
        if shutil.which("appstreamcli"):
            run = subprocess.run(["appstreamcli", "validate", "--pedantic", "--no-net", metainfo],
                                 capture_output=True, text=True, timeout=60)
            issues = [line for line in run.stdout.splitlines() if line[:2] in ("E:", "W:", "I:", "P:")]
            check(run.returncode == 0 and not issues, "appstreamcli validate: %d %r" % (run.returncode, run.stdout))
        else:
            print("SKIP: appstreamcli is missing (Debian: appstream)")

        # With the tags for information, of which one is a fault here: an
        # override that matches nothing.
        lint = subprocess.run(["lintian", "--pedantic", "--display-info", deb], capture_output=True, text=True,
                              timeout=300)
        print(lint.stdout, end="")
        tags = [line for line in lint.stdout.splitlines()
                if line[:2] in ("E:", "W:", "P:") or line.startswith("I:") and " unused-override " in line]
        check(lint.returncode == 0 and not tags,
              "lintian --pedantic --display-info: exit code %d, %r" % (lint.returncode, tags))
    finally:
        shutil.rmtree(folder)


harness.run_tests([test_no_maintainer_no_package, test_package])
