#!/usr/bin/python3
"""The careful save on the real binaries, where a hostile or unusual
system puts the file: a file mounted over the name (as containers and
portals share one), a folder whose default access list would widen a
private file, a small ext2 disk that is full and cannot reserve room, and a
link in a sticky folder that everyone may write. Each case for tiledit,
pcx2btm and set2png: bytes, mode, access list (getfacl), owner, inode and
stray files.

Needs root (mounts, loop devices, other owners); skips a case where the
system does not allow it. Arguments: tiledit-binary pcx2btm-binary build-dir.
"""
import os
import pwd
import random
import shutil
import stat
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "support"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import harness  # noqa: E402
from harness import check  # noqa: E402

TILEDIT, PCX2BTM, BUILD = harness.arguments()
SOURCE = harness.SOURCE
SET2PNG = os.path.join(BUILD, "pngtools", "set2png")
ENV = dict(os.environ, SDL_VIDEODRIVER="dummy")
OLD = b"old bytes that must survive " * 40  # 1120 bytes: one block of a 4096-byte disk

if os.geteuid() != 0:
    harness.skip("the careful save's mount, loop-device and owner cases need root")
if shutil.which("setfacl") is None or shutil.which("getfacl") is None:
    harness.skip("setfacl and getfacl are missing (Debian: acl)")
NOBODY = pwd.getpwnam("nobody")


def sh(command, folder):
    return subprocess.run(command, cwd=folder, shell=True, capture_output=True).returncode == 0


class Program:
    """How a program is made to save the file `name` (without extension) in a folder."""

    def __init__(self, label, extension, prepare, command, keys):
        self.label, self.extension, self.prepare, self.command, self.keys = label, extension, prepare, command, keys

    def run(self, folder, name):
        self.prepare(folder, name)
        return subprocess.run(self.command(name), cwd=folder, input=self.keys, capture_output=True, env=ENV,
                              timeout=120)


def no_input(folder, name):
    shutil.copy(os.path.join(BUILD, "KW7X9.Fnt"), folder)


def picture(folder, name):
    shutil.copy(os.path.join(SOURCE, "samples", "sunset.PCX"), os.path.join(folder, "sunset.PCX"))


def tiles(folder, name):
    # Noise: its PNG takes more than one block of a small disk.
    noise = random.Random(8000).randbytes(8000)
    with open(os.path.join(folder, "in.set"), "wb") as f:
        f.write(noise)


PROGRAMS = [
    # tiledit changes the set (U) and saves it (S, Y), then leaves (Esc).
    Program("tiledit", ".set", no_input, lambda name: [TILEDIT, name], b" USY\x1b"),
    Program("pcx2btm", ".btm", picture, lambda name: [PCX2BTM, name.replace("out", "sunset")], b" "),
    Program("set2png", ".png", tiles, lambda name: [SET2PNG, "in.set", name + ".png"], None),
]


def output(program, name):
    """pcx2btm writes the picture's name; the others the name given."""
    return (name.replace("out", "sunset") if program.label == "pcx2btm" else name) + program.extension


def made_anew(program):
    """What the program writes over a plain file that holds OLD."""
    folder = harness.work_folder("save-reference-")
    with open(os.path.join(folder, output(program, "out")), "wb") as f:
        f.write(OLD)
    result = program.run(folder, "out")
    with open(os.path.join(folder, output(program, "out")), "rb") as f:
        data = f.read()
    shutil.rmtree(folder)
    check(result.returncode in (0, 255) and data, "%s makes its file: %s" % (program.label, shown(result)))
    return data


def acl(path):
    return subprocess.run(["getfacl", "--omit-header", "--absolute-names", path], capture_output=True,
                          text=True).stdout


def stray(folder):
    return [n for n in os.listdir(folder) if n.startswith(".")]


def shown(result):
    return "exit code %d, %r" % (result.returncode, result.stderr[-300:])


def saved(result):
    """The program's own word that the file was written: exit 0 (tiledit's
    key script ends with 255 after the save), nothing on standard error."""
    return result.returncode in (0, 255) and result.stderr == b""


def test_mounted_file():
    for program in PROGRAMS:
        new = made_anew(program)
        folder = harness.work_folder("save-mounted-")
        target = os.path.join(folder, output(program, "out"))
        shared = os.path.join(folder, "shared")
        with open(target, "wb"):
            pass
        with open(shared, "wb") as f:
            f.write(OLD)
        os.chmod(shared, 0o640)
        if not sh("mount --bind shared '%s'" % os.path.basename(target), folder):
            print("SKIP: %s, a mounted file: bind mounts are not allowed here" % program.label)
            shutil.rmtree(folder)
            continue
        try:
            inode = os.stat(target).st_ino
            result = program.run(folder, "out")
            check(saved(result), "%s, a mounted file: %s" % (program.label, shown(result)))
            with open(shared, "rb") as f:
                check(f.read() == new, "%s, a mounted file: the shared file does not hold the new bytes" % program.label)
            st = os.stat(target)
            check(st.st_ino == inode and stat.S_IMODE(st.st_mode) == 0o640,
                  "%s, a mounted file: inode or mode changed" % program.label)
            check(not stray(folder), "%s, a mounted file: stray files %r" % (program.label, stray(folder)))
        finally:
            sh("umount '%s'" % os.path.basename(target), folder)
        shutil.rmtree(folder)


def test_default_access_list():
    """A private file in a folder whose default access list lets nobody in
    stays private; a file's own access list stays as it was."""
    for program in PROGRAMS:
        new = made_anew(program)
        for label, folder_acl, file_acl in [
            ("a folder's default access list", "-d -m u:nobody:rwx", None),
            ("the file's own access list", None, "-m u:nobody:r"),
        ]:
            folder = harness.work_folder("save-acl-")
            target = os.path.join(folder, output(program, "out"))
            with open(target, "wb") as f:
                f.write(OLD)
            os.chmod(target, 0o640)
            if (folder_acl and not sh("setfacl %s ." % folder_acl, folder)) or \
                    (file_acl and not sh("setfacl %s '%s'" % (file_acl, target), folder)):
                print("SKIP: %s, %s: access lists are not supported here" % (program.label, label))
                shutil.rmtree(folder)
                continue
            before = acl(target)
            result = program.run(folder, "out")
            name = "%s, %s" % (program.label, label)
            check(saved(result), "%s: %s" % (name, shown(result)))
            with open(target, "rb") as f:
                check(f.read() == new, "%s: not the new bytes" % name)
            check(acl(target) == before, "%s: the access list went from %r to %r" % (name, before, acl(target)))
            check(stat.S_IMODE(os.stat(target).st_mode) == 0o640, "%s: mode %o" % (name, os.stat(target).st_mode))
            # The one who must not read it cannot.
            os.chmod(folder, 0o755)
            reads = subprocess.run(["setpriv", "--reuid=%d" % NOBODY.pw_uid, "--regid=%d" % NOBODY.pw_gid,
                                    "--clear-groups", "cat", target], capture_output=True)
            check((reads.returncode == 0) == (file_acl is not None),
                  "%s: nobody %s read it" % (name, "could" if reads.returncode == 0 else "could not"))
            check(not stray(folder), "%s: stray files %r" % (name, stray(folder)))
            shutil.rmtree(folder)


def test_full_disk_without_room_reserved():
    """A hard link is written in place; on a full ext2 disk, which cannot
    reserve room, the write fails half way and the old bytes come back."""
    if shutil.which("mkfs.ext2") is None:
        harness.skip("mkfs.ext2 is missing (Debian: e2fsprogs)")
    for program in PROGRAMS:
        folder = harness.work_folder("save-ext2-")
        disk = os.path.join(folder, "small")
        os.mkdir(disk)
        if not (sh("truncate -s 1M disk.img && mkfs.ext2 -q -F -m 0 -b 4096 disk.img", folder)
                and sh("mount -o loop disk.img small", folder)):
            print("SKIP: %s, a full ext2 disk: loop devices are not allowed here" % program.label)
            shutil.rmtree(folder)
            continue
        try:
            program.prepare(disk, "out")
            target = os.path.join(disk, output(program, "out"))
            with open(target, "wb") as f:
                f.write(OLD)
            os.link(target, os.path.join(disk, "other"))
            inode = os.stat(target).st_ino
            sh("dd if=/dev/zero of=filler bs=4096 2>/dev/null; sync", disk)
            result = subprocess.run(program.command("out"), cwd=disk, input=program.keys, capture_output=True,
                                    env=ENV, timeout=120)
            name = "%s, a hard link on a full ext2 disk" % program.label
            with open(target, "rb") as f:
                check(f.read() == OLD, "%s: the old bytes are gone" % name)
            check(os.stat(target).st_ino == inode, "%s: a new file" % name)
            check(result.returncode not in (0, 255) or program.label == "tiledit",
                  "%s: exit code %d for a file not written" % (name, result.returncode))
            check(not stray(disk), "%s: stray files %r" % (name, stray(disk)))
        finally:
            sh("umount small", folder)
        shutil.rmtree(folder)


def test_link_in_a_sticky_folder():
    """Root saves through a link in a sticky folder that everyone may write
    only when the link is root's own or the folder owner's, as the kernel
    follows links there."""
    for program in PROGRAMS:
        for label, owner, followed in [("another user's link", NOBODY.pw_uid, False), ("root's own link", 0, True)]:
            folder = harness.work_folder("save-sticky-")
            os.chmod(folder, 0o755)
            shared = os.path.join(folder, "tmp")
            os.mkdir(shared)
            os.chmod(shared, 0o1777)
            precious = os.path.join(folder, "precious")
            with open(precious, "wb") as f:
                f.write(OLD)
            link = os.path.join(shared, output(program, "out"))
            if owner == 0:
                os.symlink("../precious", link)
            else:
                # The other user makes the link, as nobody.
                made = subprocess.run(["setpriv", "--reuid=%d" % owner, "--regid=%d" % NOBODY.pw_gid,
                                       "--clear-groups", "ln", "-s", "../precious", link], capture_output=True)
                check(made.returncode == 0, "nobody makes a link: %s" % shown(made))
            result = program.run(shared, "out")
            name = "%s, %s" % (program.label, label)
            with open(precious, "rb") as f:
                written = f.read() != OLD
            check(written == followed, "%s: the linked file %s" % (name, "written" if written else "not written"))
            check(os.path.islink(link), "%s: the link is gone" % name)
            if not followed:
                check(result.returncode not in (0, 255) or program.label == "tiledit",
                      "%s: exit code %d" % (name, result.returncode))
            check(not stray(shared), "%s: stray files %r" % (name, stray(shared)))
            shutil.rmtree(folder)


harness.run_tests([test_mounted_file, test_default_access_list, test_full_disk_without_room_reserved,
                   test_link_in_a_sticky_folder])
