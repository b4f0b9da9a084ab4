// The recovery file's write, in fixed memory with calls that a signal
// handler may make: a new hidden file beside the name, flushed, then renamed.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "editor/recoveryfilestate.h"
#include "editor/recoveryplaces.h"
#include "platform/host/writeall.h"

namespace recoveryfile::detail {

namespace {

using tileset::SetFileBytes;

constexpr mode_t NewSetMode = 0600;  // the tiles of a set nobody has given a mode yet
// What a recovery file never lets others do, whatever the set's mode: a later
// run takes only a file that no one else may have written.
constexpr mode_t OthersWrite = S_IWGRP | S_IWOTH;

// Whether the name still holds the file the run made there.
bool StillHeld(const Held& held) {
    if (held.place == NoPlace || !Run.places[held.place].present) return false;
    Path path;
    PathOf(held.place, held.number, path);
    struct stat st;
    return path.fits && lstat(path.bytes, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == held.device &&
           st.st_ino == held.inode;
}

// The state folder and the folders above it, private to the user.
int MakeFolder(const Path& folder) {
    Path part;
    for (std::size_t k = 1; k <= folder.length; ++k) {
        if (k < folder.length && folder.bytes[k] != '/') continue;
        part.Clear();
        part.Add(folder.bytes, k);
        if (mkdir(part.bytes, 0700) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

// The state folder as it is now, made or found: a folder of the user's own
// that no one else may enter (another user may have made it first).
int OwnPrivateFolder(const Path& folder) {
    struct stat st;
    if (lstat(folder.bytes, &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    if (st.st_uid != geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) return EPERM;
    return 0;
}

void FlushFolder(const Path& folder) {
    const int fd = open(folder.bytes, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// A new file of the run's: held under a write lock from its first moment
// until it has its name, so that a later run tells it from a file that a
// run left when it was killed (recoveryscan). A run that looks at it first
// holds a lock of its own: the name is then given up for the next.
bool LockNew(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// The bytes into a new hidden file in the place's folder, flushed, with the
// set's mode (0600 when there is no set yet) but never writable by others.
// Returns 0 or the error; the file stays open (and locked) in `fd`, its
// name is in `temporary` and its identity in `made`.
int WriteTemporary(int place, const std::uint8_t* set, Path& temporary, int& fd, Held& made) {
    const FixedPlace& p = Run.places[place];
    fd = -1;
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary.Clear();
        temporary.Add(p.folder);
        temporary.Add("/.", 2);
        temporary.Add(p.prefix);
        temporary.Add(".", 1);
        temporary.Number(static_cast<unsigned long>(getpid()));
        temporary.Add("-", 1);
        temporary.Number(attempt);
        if (!temporary.fits) return ENAMETOOLONG;
        fd = open(temporary.bytes, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, NewSetMode);
        if (fd < 0 && errno != EEXIST && errno != EINTR) return errno;
        if (fd >= 0 && !LockNew(fd)) {
            unlink(temporary.bytes);
            close(fd);
            fd = -1;
        }
    }
    if (fd < 0) return EEXIST;
    struct stat st;
    if (stat(Run.setFile.bytes, &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, st.st_mode & 0777 & ~OthersWrite);
    int error = host::WriteAll(fd, set, SetFileBytes);
    if (error == 0 && fsync(fd) != 0 && errno != EINVAL) error = errno;
    if (error == 0 && fstat(fd, &st) != 0) error = errno;
    if (error != 0) {
        unlink(temporary.bytes);
        close(fd);
        fd = -1;
        return error;
    }
    made.place = place;
    made.device = st.st_dev;
    made.inode = st.st_ino;
    return 0;
}

// The temporary file takes a name that nothing holds: a file, a link or a
// FIFO under a name stays as it is.
int Claim(const Path& temporary, Held& made) {
    Path path;
    for (unsigned number = 0; number <= LastNumber; ++number) {
        PathOf(made.place, number, path);
        if (!path.fits) return ENAMETOOLONG;
        int done = renameat2(AT_FDCWD, temporary.bytes, AT_FDCWD, path.bytes, RENAME_NOREPLACE);
        if (done != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the flag: a new link fails on a taken name too.
            done = link(temporary.bytes, path.bytes);
            if (done == 0) unlink(temporary.bytes);
        }
        if (done == 0) {
            made.number = number;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int WriteIn(int place, const std::uint8_t* set) {
    const FixedPlace& p = Run.places[place];
    if (!p.present) return ENOENT;
    if (p.state) {
        if (const int e = MakeFolder(p.folder)) return e;
        if (const int e = OwnPrivateFolder(p.folder)) return e;
    }
    Path temporary;
    Held made;
    int fd = -1;
    if (const int e = WriteTemporary(place, set, temporary, fd, made)) return e;
    int error = 0;
    if (Run.owned.place == place && StillHeld(Run.owned)) {
        Path path;
        PathOf(place, Run.owned.number, path);
        made.number = Run.owned.number;
        if (rename(temporary.bytes, path.bytes) != 0) error = errno;
    } else {
        error = Claim(temporary, made);
    }
    if (error != 0) unlink(temporary.bytes);
    // The lock goes only once the name is no longer the temporary's.
    close(fd);
    if (error != 0) return error;
    FlushFolder(p.folder);
    // One file a run: an older one elsewhere holds older tiles.
    if (Run.owned.place != NoPlace && (Run.owned.place != made.place || Run.owned.number != made.number))
        Drop(Run.owned);
    Run.owned = made;
    Drop(Run.stale);
    return 0;
}

}  // namespace

void PathOf(int place, unsigned number, Path& into) {
    into.Clear();
    into.Add(Run.places[place].folder);
    into.Add("/", 1);
    into.Add(Run.places[place].prefix);
    if (number > 0) {
        into.Add(".", 1);
        into.Number(number);
    }
}

void Drop(Held& held) {
    if (StillHeld(held)) {
        Path path;
        PathOf(held.place, held.number, path);
        unlink(path.bytes);
    }
    held = Held{};
}

Written Write(const std::uint8_t* set) {
    Written result;
    const int order[PlaceCount + 1] = {Run.owned.place, 0, 1};
    for (int k = 0; k <= PlaceCount && !result.done; ++k) {
        const int place = order[k];
        if (place == NoPlace || (k > 0 && place == order[0])) continue;
        const int error = WriteIn(place, set);
        if (error == 0)
            result.done = true;
        else if (place == 0)
            result.besideSet = error;
        else
            result.inState = error;
    }
    return result;
}

}  // namespace recoveryfile::detail
