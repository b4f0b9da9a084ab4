// The recovery file's write, in fixed memory with calls that a signal
// handler may make: a new hidden file beside the name, flushed, then renamed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "editor/recoveryfilestate.h"
#include "editor/recoveryplaces.h"
#include "platform/host/robust.h"
#include "platform/host/signalsafe.h"
#include "platform/host/xdg.h"

namespace recoveryfile::detail {

namespace {

using tileset::SetFileBytes;
using Name = host::FixedText<NAME_MAX + 1>;

constexpr mode_t NewSetMode = 0600;  // the tiles of a set nobody has given a mode yet
// What a recovery file never lets others do, whatever the set's mode: a later
// run takes only a file that no one else may have written.
constexpr mode_t OthersWrite = S_IWGRP | S_IWOTH;
// A new file that a run looking at the folder holds first is given up for
// another name; that many times at most.
constexpr int LockAttempts = 10;

void NameOf(int place, unsigned number, Name& into) {
    into.Clear();
    into.Add(Run.places[place].prefix);
    if (number > 0) {
        into.Add(".", 1);
        into.Number(number);
    }
}

// Whether the name still holds the file the run made there.
bool StillHeld(const Held& held) {
    if (held.place == NoPlace || !Run.places[held.place].present) return false;
    Path path;
    PathOf(held.place, held.number, path);
    struct stat st;
    return path.fits && lstat(path.bytes, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == held.device &&
           st.st_ino == held.inode;
}

// The place's folder, open for the steps of one write; the state folder is
// made first when it is missing, and taken only while it is the user's own.
int OpenFolder(const FixedPlace& p, int& folder) {
    if (p.state)
        if (const int e = host::xdg::MakeOwnFolder(p.folder.bytes, p.keep)) return e;
    folder = host::robust::Open(p.folder.bytes, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that may not be read is still written; its names are then
    // not flushed.
    if (folder < 0 && errno == EACCES) folder = host::robust::Open(p.folder.bytes, O_PATH | O_DIRECTORY | O_CLOEXEC);
    return folder < 0 ? errno : 0;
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

// The bytes into a new hidden file in the folder, flushed, with the set's
// mode (0600 when there is no set yet) but never writable by others.
// Returns 0 or the error; the file stays open (and locked) in `fd`, its
// name is in `temporary` and its identity in `made`.
int WriteTemporary(int place, int folder, const std::uint8_t* set, host::files::TemporaryNameText& temporary, int& fd,
                   Held& made) {
    fd = -1;
    for (int attempt = 0; attempt < LockAttempts && fd < 0; ++attempt) {
        if (const int e = host::MakeTemporary(folder, Run.places[place].prefix.bytes, NewSetMode, temporary, fd))
            return e;
        if (!LockNew(fd)) {
            unlinkat(folder, temporary, 0);
            close(fd);
            fd = -1;
        }
    }
    if (fd < 0) return EEXIST;
    struct stat st;
    if (stat(Run.setFile.bytes, &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, st.st_mode & 0777 & ~OthersWrite);
    int error = host::WriteAll(fd, set, SetFileBytes);
    if (error == 0) error = host::FlushFile(fd);
    if (error == 0 && fstat(fd, &st) != 0) error = errno;
    if (error != 0) {
        unlinkat(folder, temporary, 0);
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
int Claim(int folder, const char* temporary, Held& made) {
    Name name;
    for (unsigned number = 0; number <= LastNumber; ++number) {
        NameOf(made.place, number, name);
        if (!name.fits) return ENAMETOOLONG;
        const int e = host::RenameIn(folder, temporary, name.bytes, host::Replace::Keep);
        if (e == 0) {
            made.number = number;
            return 0;
        }
        if (e != EEXIST) return e;
    }
    return EEXIST;
}

int WriteInFolder(int place, int folder, const std::uint8_t* set) {
    host::files::TemporaryNameText temporary;
    Held made;
    int fd = -1;
    if (const int e = WriteTemporary(place, folder, set, temporary, fd, made)) return e;
    int error = 0;
    if (Run.owned.place == place && StillHeld(Run.owned)) {
        Name name;
        NameOf(place, Run.owned.number, name);
        made.number = Run.owned.number;
        error = host::RenameIn(folder, temporary, name.bytes, host::Replace::Over);
    } else {
        error = Claim(folder, temporary, made);
    }
    if (error != 0) unlinkat(folder, temporary, 0);
    // The lock goes only once the name is no longer the temporary's.
    close(fd);
    if (error != 0) return error;
    fsync(folder);  // the new name on the disk too
    // One file a run: an older one elsewhere holds older tiles.
    if (Run.owned.place != NoPlace && (Run.owned.place != made.place || Run.owned.number != made.number))
        Drop(Run.owned);
    Run.owned = made;
    Drop(Run.stale);
    return 0;
}

int WriteIn(int place, const std::uint8_t* set) {
    const FixedPlace& p = Run.places[place];
    if (!p.present) return ENOENT;
    int folder = -1;
    if (const int e = OpenFolder(p, folder)) return e;
    const int error = WriteInFolder(place, folder, set);
    close(folder);
    return error;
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
