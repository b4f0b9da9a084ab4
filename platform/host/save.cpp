// The careful save: a whole new content written beside the old file and
// renamed over it, or written in place where a new file could not be the
// same file.
#include "platform/host/save.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <vector>
#include <algorithm>

#include "platform/host/closing.h"
#include "platform/host/fileparts.h"
#include "platform/host/robust.h"
#include "platform/host/temporary.h"

namespace pc::files {

using parts::AnyWrite;
using parts::Attach;
using parts::Injected;
using parts::KindError;

namespace {

constexpr int MaxLinks = 40;  // as the system follows them
constexpr int KeepInPlace = -1;

// The new file of a save under way, for a signal handler that must remove
// it: fixed memory, set and cleared only while the ending signals wait.
volatile std::sig_atomic_t temporaryHeld = 0;
int temporaryFolder = -1;
TemporaryNameText temporaryName = {};

// The folder of the file that a save writes, held open, and the file's own
// name in it. Every later step works relative to the folder, so that the
// bytes cannot land elsewhere when a folder on the way is renamed.
struct Place {
    int folder = -1;
    std::string base;
    Place() = default;
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    ~Place() {
        if (folder >= 0) close(folder);
    }
};

void Split(const std::string& path, std::string& folder, std::string& base) {
    const auto slash = path.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    base = slash == std::string::npos ? path : path.substr(slash + 1);
}

// The kernel's rule for links in a sticky folder that everyone may write
// (/tmp): such a link is followed only when it belongs to the caller or to
// the folder's owner. Otherwise any user could point a name that the caller
// is about to write at a file of the caller's own. The kernel applies it
// only to the links it follows itself, and the save follows its own.
bool MayFollow(int folder, const struct stat& link) {
    struct stat st;
    if (fstat(folder, &st) != 0) return false;
    constexpr mode_t Shared = S_ISVTX | S_IWOTH;
    if ((st.st_mode & Shared) != Shared) return true;
    return link.st_uid == geteuid() || link.st_uid == st.st_uid;
}

// Follows symbolic links from name to the file they mean, as the system
// would, to the last one even when its target does not exist yet: that
// missing name is the file to make. st describes the file when it exists.
int Locate(const std::string& name, Place& place, struct stat& st, bool& exists) {
    std::string folder, base;
    Split(name, folder, base);
    for (int hop = 0; hop <= MaxLinks; ++hop) {
        // An absolute folder ignores the one it is opened from.
        const int next = robust::OpenAt(place.folder >= 0 ? place.folder : AT_FDCWD, folder.c_str(),
                                O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0) return errno;
        if (place.folder >= 0) close(place.folder);
        place.folder = next;
        place.base = base;
        if (base.empty() || base == "." || base == "..") return EISDIR;
        if (fstatat(next, base.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return errno;
            exists = false;
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            return 0;
        }
        if (!MayFollow(next, st)) return EACCES;
        char text[PATH_MAX];
        const ssize_t n = readlinkat(next, base.c_str(), text, sizeof text);
        if (n < 0) return errno;
        if (static_cast<std::size_t>(n) == sizeof text) return ENAMETOOLONG;
        Split(std::string(text, static_cast<std::size_t>(n)), folder, base);
    }
    return ELOOP;
}

int MakeTemporary(const Place& place, mode_t mode, File& file) {
    if (const int e = Injected(Op::Create)) return e;
    // Made and noted while the ending signals wait: a handler finds either
    // no new file or its name.
    const EndingSignalsHeld held(WithBreak::Yes);
    int fd = -1;
    if (const int e = MakeTemporaryFile(place.folder, place.base.c_str(), mode, temporaryName, fd)) return e;
    temporaryFolder = place.folder;
    temporaryHeld = 1;
    Attach(file, fd);
    return 0;
}

void DropTemporary() {
    const EndingSignalsHeld held(WithBreak::Yes);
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
    const EndingSignalsHeld held(WithBreak::Yes);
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

// A file's extended attributes (its access list, security label and the
// rest), names and values, as the old file holds them.
struct Attributes {
    std::vector<std::string> names;
    std::vector<std::vector<char>> values;
};

// The names of fd's extended attributes; false when the list cannot be read.
bool ListNames(int fd, std::vector<std::string>& names) {
    names.clear();
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = flistxattr(fd, nullptr, 0);
        if (size < 0) return errno == ENOTSUP;  // a file system without them: none
        std::vector<char> list(static_cast<std::size_t>(size));
        const ssize_t got = size > 0 ? flistxattr(fd, list.data(), list.size()) : 0;
        if (got < 0 && errno == ERANGE) continue;  // grown meanwhile
        if (got < 0) return false;
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            const std::string name(list.data() + at);
            at += name.size() + 1;
            if (!name.empty()) names.push_back(name);
        }
        return true;
    }
    return false;
}

bool ReadAttributes(const Place& place, Attributes& attributes) {
    const int fd = robust::OpenAt(place.folder, place.base.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool read = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ListNames(fd, attributes.names);
    for (std::size_t k = 0; read && k < attributes.names.size(); ++k) {
        const char* name = attributes.names[k].c_str();
        const ssize_t size = fgetxattr(fd, name, nullptr, 0);
        std::vector<char> value(size > 0 ? static_cast<std::size_t>(size) : 0);
        read = size >= 0 && fgetxattr(fd, name, value.data(), value.size()) == size;
        attributes.values.push_back(std::move(value));
    }
    close(fd);
    return read;
}

// The new file's extended attributes become exactly the old file's: an
// access list that it inherited from the folder's default would widen a
// private file, a missing one narrow a shared file. False when that cannot
// be done (an attribute that only the old file's owner or root may set).
bool MatchAttributes(int fd, const Attributes& old) {
    std::vector<std::string> own;
    if (!ListNames(fd, own)) return false;
    for (const std::string& name : own)
        if (std::find(old.names.begin(), old.names.end(), name) == old.names.end() &&
            fremovexattr(fd, name.c_str()) != 0 && errno != ENODATA)
            return false;
    for (std::size_t k = 0; k < old.names.size(); ++k)
        if (fsetxattr(fd, old.names[k].c_str(), old.values[k].data(), old.values[k].size(), 0) != 0) return false;
    return true;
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

// The new file takes the old one's owner, group, extended attributes and
// mode, in that order: a change of owner clears the set-id bits and file
// capabilities, and an access list sets the mode's group bits.
bool TakeOldAttributes(int fd, const struct stat& old, const Attributes& attributes) {
    struct stat now;
    return fstat(fd, &now) == 0 &&
           ((now.st_uid == old.st_uid && now.st_gid == old.st_gid) || fchown(fd, old.st_uid, old.st_gid) == 0) &&
           MatchAttributes(fd, attributes) && fchmod(fd, old.st_mode & 07777) == 0;
}

// Writes a new file beside the old one (or beside the name to make) and
// renames it over the name. KeepInPlace when the new file could not be
// made the old file's equal (a folder we may not write, an owner or an
// attribute we may not give) or the name cannot be replaced (a mount point).
int WriteAndRename(const Place& place, const struct stat* old, const void* bytes, std::size_t size, Durable wanted) {
    const bool durable = wanted == Durable::Always;
    Attributes attributes;
    if (old != nullptr && !ReadAttributes(place, attributes)) return KeepInPlace;
    File file;
    // A new name gets the usual permissions (the umask applies); a
    // replacement starts private and takes the old file's at the end.
    if (const int e = MakeTemporary(place, old != nullptr ? 0600 : 0666, file))
        return old != nullptr && (e == EACCES || e == EPERM || e == EROFS) ? KeepInPlace : e;
    if (old != nullptr && !TakeOldAttributes(file.fd, *old, attributes)) {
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

// The most of an old file that an in-place write keeps in memory to put
// back when the write fails: far more than any file these programs write.
constexpr std::size_t MaxKeptBytes = 16u << 20;

// The old content, read before it is overwritten; empty when it could not be.
struct OldContent {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
    bool kept = false;
};

void KeepOldContent(int fd, const struct stat& now, OldContent& old) {
    if (now.st_size < 0 || static_cast<std::uint64_t>(now.st_size) > MaxKeptBytes) return;
    old.size = static_cast<std::size_t>(now.st_size);
    old.bytes.reset(new (std::nothrow) std::uint8_t[old.size > 0 ? old.size : 1]);
    if (old.bytes == nullptr) return;
    std::size_t got = 0;
    while (got < old.size) {
        const ssize_t n = robust::ReadAt(fd, old.bytes.get() + got, old.size - got, static_cast<off_t>(got));
        if (n <= 0) return;
        got += static_cast<std::size_t>(n);
    }
    old.kept = true;
}

// After a failed write the old bytes go back where they were, over blocks
// that they filled before, so that the file is the old one again.
void PutBack(int fd, const OldContent& old) {
    std::size_t put = 0;
    while (put < old.size) {
        const ssize_t n = robust::WriteAt(fd, old.bytes.get() + put, old.size - put, static_cast<off_t>(put));
        if (n <= 0) return;
        put += static_cast<std::size_t>(n);
    }
    if (ftruncate(fd, static_cast<off_t>(old.size)) == 0) fsync(fd);
}

int OpenInPlace(const Place& place, int access) {
    return robust::OpenAt(place.folder, place.base.c_str(), access | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
}

// The bytes at offset 0 of the file itself, then cut to their length. Room
// on the disk and the size limit are checked before the first old byte is
// overwritten, so that the usual failures leave the old content; the old
// content is also kept in memory and put back when the write fails all the
// same. Where room cannot be reserved (ext2, some network file systems) and
// the old content cannot be kept either, nothing is written.
int WriteInPlace(const Place& place, const struct stat& old, const void* bytes, std::size_t size, Durable wanted) {
    if (const int e = Injected(Op::Open)) return e;
    // Read too, to keep the old content; a file we may write but not read
    // is opened for writing only.
    int access = O_RDWR;
    int fd = OpenInPlace(place, access);
    if (fd < 0 && errno == EACCES) fd = OpenInPlace(place, access = O_WRONLY);
    if (fd < 0) return errno;
    File file;
    Attach(file, fd);
    struct stat now;
    int error = 0;
    if (fstat(fd, &now) != 0)
        error = errno;
    else if (!S_ISREG(now.st_mode) || now.st_dev != old.st_dev || now.st_ino != old.st_ino)
        error = S_ISREG(now.st_mode) ? EAGAIN : KindError(now.st_mode);  // changed under us
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    struct rlimit limit;
    if (error == 0 && getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        error = EFBIG;
    OldContent kept;
    if (error == 0 && access == O_RDWR) KeepOldContent(fd, now, kept);
    if (error == 0 && size > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0) {
        const bool unsupported = errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL || errno == EINTR;
        if (!unsupported || !kept.kept) error = errno;
    }
    if (error == 0) {
        const EndingSignalsHeld held(WithBreak::Yes);
        std::size_t put = 0;
        error = Write(file, bytes, size, put);
        if (error == 0 && put != size) error = ENOSPC;
        if (error == 0 && ftruncate(fd, static_cast<off_t>(size)) != 0) error = errno;
        if (error != 0 && kept.kept) PutBack(fd, kept);
    }
    if (error == 0 && wanted == Durable::Always) {
        error = Flush(file);
        if (error != 0 && kept.kept) PutBack(fd, kept);
    }
    if (const int e = Close(file); error == 0) error = e;
    return error;
}

}  // namespace

int SaveWhole(const std::string& name, const void* bytes, std::size_t size, Durable durable) {
    IgnoreFileSizeSignal();
    Place place;
    struct stat old {};
    bool exists = false;
    if (const int e = Locate(name, place, old, exists)) return e;
    if (!exists) return WriteAndRename(place, nullptr, bytes, size, durable);
    if (!S_ISREG(old.st_mode)) return KindError(old.st_mode);
    if ((old.st_mode & AnyWrite) == 0) return EACCES;
    if (ReplaceKeepsTheFile(place, old)) {
        const int e = WriteAndRename(place, &old, bytes, size, durable);
        if (e != KeepInPlace) return e;
    }
    return WriteInPlace(place, old, bytes, size, durable);
}

int SaveOwn(const std::string& name, const void* bytes, std::size_t size) {
    IgnoreFileSizeSignal();
    Place place;
    std::string folder;
    Split(name, folder, place.base);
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

}  // namespace pc::files
