// The careful save: a whole new content written beside the old file and
// renamed over it, or written in place where a new file could not be the
// same file.
#include "platform/host/save.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/host/closing.h"
#include "platform/host/fileparts.h"
#include "platform/host/robust.h"
#include "platform/host/saveparts.h"
#include "platform/host/temporary.h"

namespace host::files {

using saving::Attributes;
using saving::KeepInPlace;
using saving::Place;
using parts::AnyWrite;
using parts::Attach;
using parts::Injected;
using parts::KindError;

namespace {

// The new file of a save under way, for a signal handler that must remove
// it: fixed memory, set and cleared only while the ending signals wait.
volatile std::sig_atomic_t temporaryHeld = 0;
int temporaryFolder = -1;
TemporaryNameText temporaryName = {};

int MakeTemporary(const Place& place, mode_t mode, File& file) {
    if (const int e = Injected(Op::Create)) return e;
    // Made and noted while the ending signals wait: a handler finds either
    // no new file or its name.
    const pc::EndingSignalsHeld held(pc::WithBreak::Yes);
    int fd = -1;
    if (const int e = MakeTemporaryFile(place.folder, place.base.c_str(), mode, temporaryName, fd)) return e;
    temporaryFolder = place.folder;
    temporaryHeld = 1;
    Attach(file, fd);
    return 0;
}

void DropTemporary() {
    const pc::EndingSignalsHeld held(pc::WithBreak::Yes);
    if (temporaryHeld) unlinkat(temporaryFolder, temporaryName, 0);
    temporaryHeld = 0;
}

// The new file takes the old one's name; a new name never replaces a file
// that appeared under it meanwhile.
// A new file that is not flushed takes the place of the old one by an
// exchange of the two names, and the old file then goes under the
// temporary name: replaced by a plain rename, ext4 would write the new
// file's blocks out there and then (its guard for programs that replace a
// file without a flush), which costs more than a conversion. The name
// always holds the old file or the new one. True when it was done; false,
// with nothing changed, where the exchange is not for this file (a file
// system without it, another file under the name by now).
bool ExchangeWithOld(const Place& place, const struct stat& old) {
    if (renameat2(place.folder, temporaryName, place.folder, place.base.c_str(), RENAME_EXCHANGE) != 0) return false;
    struct stat out;
    if (fstatat(place.folder, temporaryName, &out, AT_SYMLINK_NOFOLLOW) != 0 || out.st_dev != old.st_dev ||
        out.st_ino != old.st_ino) {
        renameat2(place.folder, temporaryName, place.folder, place.base.c_str(), RENAME_EXCHANGE);
        return false;
    }
    unlinkat(place.folder, temporaryName, 0);
    return true;
}

int RenameTemporary(const Place& place, const struct stat* old, bool durable) {
    const pc::EndingSignalsHeld held(pc::WithBreak::Yes);
    if (const int e = Injected(Op::Rename)) return e;
    int done = -1;
    if (old == nullptr) {
        done = renameat2(place.folder, temporaryName, place.folder, place.base.c_str(), RENAME_NOREPLACE);
        if (done != 0 && errno != EINVAL && errno != ENOSYS) return errno;  // else a file system without the flag
    } else if (!durable && ExchangeWithOld(place, *old)) {
        done = 0;
    }
    if (done != 0 && renameat(place.folder, temporaryName, place.folder, place.base.c_str()) != 0) return errno;
    temporaryHeld = 0;
    // The new name itself must be on the disk too.
    const int folder = durable ? robust::OpenAt(place.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return 0;
}

// Whether a new file renamed over the old one can be the same file to
// everyone who uses it: one name only, on the folder's own file system (a
// file mounted over the name cannot be replaced), and a folder that does
// not let us replace a file we may not write.
bool ReplaceKeepsTheFile(const Place& place, const struct stat& old) {
    if (old.st_nlink != 1) return false;
    struct stat folder;
    if (fstat(place.folder, &folder) != 0 || folder.st_dev != old.st_dev) return false;
    return faccessat(place.folder, place.base.c_str(), W_OK, AT_EACCESS) == 0;
}

// Writes a new file beside the old one (or beside the name to make) and
// renames it over the name. KeepInPlace when the new file could not be
// made the old file's equal (a folder we may not write, an owner or an
// attribute we may not give) or the name cannot be replaced (a mount point).
int WriteAndRename(const Place& place, const struct stat* old, const void* bytes, std::size_t size, Durable wanted) {
    const bool durable = wanted == Durable::Always;
    Attributes attributes;
    if (old != nullptr && !saving::ReadAttributes(place, attributes)) return KeepInPlace;
    File file;
    // A new name gets the usual permissions (the umask applies); a
    // replacement starts private and takes the old file's at the end.
    if (const int e = MakeTemporary(place, old != nullptr ? 0600 : 0666, file))
        return old != nullptr && (e == EACCES || e == EPERM || e == EROFS) ? KeepInPlace : e;
    if (old != nullptr && !saving::TakeOldAttributes(file.fd, *old, attributes)) {
        close(file.fd);
        DropTemporary();
        return KeepInPlace;
    }
    std::size_t put = 0;
    int error = Write(file, bytes, size, put);
    if (error == 0 && put != size) error = ENOSPC;
    // A write by someone without the right to keep them clears the set-id bits.
    struct stat now;
    if (error == 0 && old != nullptr && fstat(file.fd, &now) == 0 && (now.st_mode & 07777) != (old->st_mode & 07777) &&
        fchmod(file.fd, old->st_mode & 07777) != 0)
        error = errno;
    if (error == 0 && durable) error = Flush(file);
    if (const int e = Close(file); error == 0) error = e;
    if (error == 0) error = RenameTemporary(place, old, durable);
    if (error != 0) DropTemporary();
    // A name that something is mounted on (a file that a container or a
    // portal shares) cannot be renamed over: its file is written itself.
    if (error == EBUSY && old != nullptr) return KeepInPlace;
    return error;
}

}  // namespace

int SaveWhole(const std::string& name, const void* bytes, std::size_t size, Durable durable) {
    IgnoreFileSizeSignal();
    Place place;
    struct stat old {};
    bool exists = false;
    if (const int e = saving::Locate(name, place, old, exists)) return e;
    if (!exists) return WriteAndRename(place, nullptr, bytes, size, durable);
    if (!S_ISREG(old.st_mode)) return KindError(old.st_mode);
    if ((old.st_mode & AnyWrite) == 0) return EACCES;
    if (ReplaceKeepsTheFile(place, old)) {
        const int e = WriteAndRename(place, &old, bytes, size, durable);
        if (e != KeepInPlace) return e;
    }
    return saving::WriteInPlace(place, old, bytes, size, durable);
}

int SaveOwn(const std::string& name, const void* bytes, std::size_t size) {
    IgnoreFileSizeSignal();
    Place place;
    std::string folder;
    saving::Split(name, folder, place.base);
    place.folder = robust::OpenAt(AT_FDCWD, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (place.folder < 0) return errno;
    struct stat old {};
    if (fstatat(place.folder, place.base.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return errno;
        return WriteAndRename(place, nullptr, bytes, size, Durable::Never);
    }
    if (S_ISLNK(old.st_mode)) return ELOOP;
    if (!S_ISREG(old.st_mode)) return KindError(old.st_mode);
    const int e = WriteAndRename(place, &old, bytes, size, Durable::Never);
    return e == KeepInPlace ? EPERM : e;
}

// Once is enough: nothing in these programs sets it back.
void IgnoreFileSizeSignal() {
    static bool ignored = false;
    if (ignored) return;
    ignored = true;
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGXFSZ, &action, nullptr);
}

void RemoveTemporaryOnSignal() {
    if (!temporaryHeld) return;
    const int savedErrno = errno;
    unlinkat(temporaryFolder, temporaryName, 0);
    temporaryHeld = 0;
    errno = savedErrno;
}

}  // namespace host::files
