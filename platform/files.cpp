#include "platform/files.h"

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
#include <vector>

#include "platform/closing.h"

namespace pc::files {

namespace {

struct Fault {
    Op op;
    int error;
    int after;
};
std::vector<Fault> faults;

// Whether an injected fault fires for this call of the operation.
int Injected(Op op) {
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (it->op != op) continue;
        if (it->after-- > 0) continue;
        const int error = it->error;
        faults.erase(it);
        detail::armedFaults = static_cast<int>(faults.size());
        return error;
    }
    return 0;
}

constexpr mode_t AnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

// A file without any write permission bit is read-only, as the DOS attribute
// was, even for a user (root) whom the system would let write it.
bool ReadOnly(const std::string& name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & AnyWrite) == 0;
}

// What an open or a save reports for a name that is not a regular file.
int KindError(mode_t mode) { return S_ISDIR(mode) ? EISDIR : EINVAL; }

void Attach(File& file, int fd) {
    file.fd = fd;
    file.bufferStart = 0;
    file.bufferFill = 0;
    file.position = 0;
}

// A FIFO, a device or a socket is refused before it is opened (opening one
// can be an action of its own, or wait for ever); the open itself never
// waits either, and what it opened is checked again, since the name may
// have been changed in between.
int OpenWith(const std::string& name, int flags, File& file) {
    if (const int e = Injected(Op::Open)) return e;
    struct stat st;
    if (stat(name.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return KindError(st.st_mode);
    } else if (errno != ENOENT || (flags & O_CREAT) == 0) {
        return errno;
    }
    int fd;
    do {
        fd = open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        return error;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return KindError(st.st_mode);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    Attach(file, fd);
    return 0;
}

}  // namespace

int OpenExisting(const std::string& name, File& file) {
    if (ReadOnly(name)) return EACCES;
    return OpenWith(name, O_RDWR, file);
}

int OpenReadOnly(const std::string& name, File& file) { return OpenWith(name, O_RDONLY, file); }

int Create(const std::string& name, File& file) {
    if (const int e = Injected(Op::Create)) return e;
    if (ReadOnly(name)) return EACCES;
    return OpenWith(name, O_RDWR | O_CREAT | O_TRUNC, file);
}

int Read(File& file, void* into, std::size_t bytes, std::size_t& got) {
    got = 0;
    if (const int e = Injected(Op::Read)) return e;
    if (file.fd < 0) return EBADF;
    auto* out = static_cast<std::uint8_t*>(into);
    while (got < bytes) {
        const std::uint64_t pos = file.position;
        if (pos >= file.bufferStart && pos < file.bufferStart + file.bufferFill) {
            const std::uint64_t offset = pos - file.bufferStart;
            std::size_t n = static_cast<std::size_t>(file.bufferFill - offset);
            if (n > bytes - got) n = bytes - got;
            std::memcpy(out + got, file.buffer + offset, n);
            got += n;
            file.position += n;
            continue;
        }
        ssize_t n;
        do {
            n = pread(file.fd, file.buffer, sizeof file.buffer, static_cast<off_t>(pos));
        } while (n < 0 && errno == EINTR);
        if (n < 0) return errno;
        file.bufferStart = pos;
        file.bufferFill = static_cast<std::uint64_t>(n);
        if (n == 0) break;  // the end of the file
    }
    return 0;
}

int Write(File& file, const void* from, std::size_t bytes, std::size_t& put) {
    put = 0;
    if (const int e = Injected(Op::Write)) return e == ENOSPC ? 0 : e;
    if (file.fd < 0) return EBADF;
    file.bufferFill = 0;
    const auto* in = static_cast<const std::uint8_t*>(from);
    while (put < bytes) {
        const ssize_t n = pwrite(file.fd, in + put, bytes - put, static_cast<off_t>(file.position));
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == ENOSPC) return 0;  // what fitted was stored: a short write
            return errno;
        }
        if (n == 0) return 0;
        put += static_cast<std::size_t>(n);
        file.position += static_cast<std::size_t>(n);
    }
    return 0;
}

int Seek(File& file, std::uint64_t position) {
    if (const int e = Injected(Op::Seek)) return e;
    if (file.fd < 0) return EBADF;
    file.position = position;
    return 0;
}

int Size(File& file, std::uint64_t& size) {
    if (file.fd < 0) return EBADF;
    struct stat st;
    if (fstat(file.fd, &st) != 0) return errno;
    size = static_cast<std::uint64_t>(st.st_size);
    return 0;
}

int Flush(File& file) {
    if (const int e = Injected(Op::Flush)) return e;
    if (file.fd < 0) return EBADF;
    if (fsync(file.fd) != 0 && errno != EINVAL && errno != EROFS) return errno;
    return 0;
}

int Close(File& file) {
    if (file.fd < 0) return EBADF;
    const int fd = file.fd;
    file.fd = -1;
    file.bufferFill = 0;
    if (const int e = Injected(Op::Close)) {
        close(fd);
        return e;
    }
    if (close(fd) != 0 && errno != EINTR) return errno;
    return 0;
}

int Remove(const std::string& name) { return unlink(name.c_str()) == 0 ? 0 : errno; }

bool Writable(const std::string& name) {
    struct stat st;
    if (stat(name.c_str(), &st) != 0) return false;
    return !ReadOnly(name) && access(name.c_str(), W_OK) == 0;
}

namespace {

constexpr int MaxLinks = 40;  // as the system follows them
constexpr int KeepInPlace = -1;

// The new file of a save under way, for a signal handler that must remove
// it: fixed memory, set and cleared only while the ending signals wait.
volatile std::sig_atomic_t temporaryHeld = 0;
int temporaryFolder = -1;
char temporaryName[NAME_MAX + 1] = {};

// Holds back the signals that end the program for a few steps that must not
// be cut in two: making or renaming the new file and noting it, or an
// in-place write, which a signal would leave half old, half new.
struct EndSignalsHeld {
    sigset_t previous;
    EndSignalsHeld() {
        const sigset_t held = EndingSignals();
        pthread_sigmask(SIG_BLOCK, &held, &previous);
    }
    ~EndSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
    EndSignalsHeld(const EndSignalsHeld&) = delete;
    EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;
};

// A file past the size limit is a failed write (EFBIG), not the end of the program.
void IgnoreFileSizeSignal() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGXFSZ, &action, nullptr);
}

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

// Follows symbolic links from name to the file they mean, as the system
// would, to the last one even when its target does not exist yet: that
// missing name is the file to make. st describes the file when it exists.
int Locate(const std::string& name, Place& place, struct stat& st, bool& exists) {
    std::string folder, base;
    Split(name, folder, base);
    for (int hop = 0; hop <= MaxLinks; ++hop) {
        // An absolute folder ignores the one it is opened from.
        const int next = openat(place.folder >= 0 ? place.folder : AT_FDCWD, folder.c_str(),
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
        char text[PATH_MAX];
        const ssize_t n = readlinkat(next, base.c_str(), text, sizeof text);
        if (n < 0) return errno;
        if (static_cast<std::size_t>(n) == sizeof text) return ENAMETOOLONG;
        Split(std::string(text, static_cast<std::size_t>(n)), folder, base);
    }
    return ELOOP;
}

// The new file's name: hidden, beside the old one, and within the length
// limit of a name however long the old one is.
std::string TemporaryName(const std::string& base, std::uint32_t serial) {
    constexpr std::size_t Room = NAME_MAX - 8;  // the dot before, the dot and six letters after
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = "." + base.substr(0, Room) + ".";
    for (int k = 0; k < 6; ++k, serial /= 36) name += Letters[serial % 36];
    return name;
}

int MakeTemporary(const Place& place, mode_t mode, File& file) {
    if (const int e = Injected(Op::Create)) return e;
    std::uint32_t serial = 0;
    if (getrandom(&serial, sizeof serial, GRND_NONBLOCK) != sizeof serial)
        serial = static_cast<std::uint32_t>(getpid()) * 2654435761u ^ static_cast<std::uint32_t>(time(nullptr));
    for (int attempt = 0; attempt < 100; ++attempt, serial = serial * 1103515245u + 12345u) {
        const std::string name = TemporaryName(place.base, serial);
        EndSignalsHeld held;
        const int fd = openat(place.folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST || errno == EINTR) continue;
            return errno;
        }
        std::memcpy(temporaryName, name.c_str(), name.size() + 1);
        temporaryFolder = place.folder;
        temporaryHeld = 1;
        Attach(file, fd);
        return 0;
    }
    return EEXIST;
}

void DropTemporary() {
    EndSignalsHeld held;
    if (temporaryHeld) unlinkat(temporaryFolder, temporaryName, 0);
    temporaryHeld = 0;
}

// The new file takes the old one's name; a new name never replaces a file
// that appeared under it meanwhile.
int RenameTemporary(const Place& place, bool newName, bool durable) {
    EndSignalsHeld held;
    if (const int e = Injected(Op::Rename)) return e;
    int done = -1;
    if (newName) {
        done = renameat2(place.folder, temporaryName, place.folder, place.base.c_str(), RENAME_NOREPLACE);
        if (done != 0 && errno != EINVAL && errno != ENOSYS) return errno;  // else a file system without the flag
    }
    if (done != 0 && renameat(place.folder, temporaryName, place.folder, place.base.c_str()) != 0) return errno;
    temporaryHeld = 0;
    // The new name itself must be on the disk too.
    const int folder = durable ? openat(place.folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return 0;
}

// Extended attributes (access lists, security labels) would not move to
// a new file; their presence keeps the old file in place.
bool HasExtendedAttributes(const Place& place) {
    const int fd = openat(place.folder, place.base.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return true;  // cannot tell
    struct stat st;
    const ssize_t listed = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? flistxattr(fd, nullptr, 0) : 1;
    const bool has = listed > 0 || (listed < 0 && errno != ENOTSUP);
    close(fd);
    return has;
}

// Whether a new file renamed over the old one is the same file to everyone
// who uses it: one name only, no attributes beyond owner, group and mode
// (which the new file is given, or the save writes in place).
bool ReplaceKeepsTheFile(const Place& place, const struct stat& old) {
    if (old.st_nlink != 1) return false;
    // The folder would let us replace a file we may not write.
    if (faccessat(place.folder, place.base.c_str(), W_OK, AT_EACCESS) != 0) return false;
    return !HasExtendedAttributes(place);
}

// Writes a new file beside the old one (or beside the name to make) and
// renames it over the name. KeepInPlace when the new file could not be
// made the old file's equal: a folder we may not write, an owner we may not give.
int WriteAndRename(const Place& place, const struct stat* old, const void* bytes, std::size_t size, Durable wanted) {
    const bool durable = old != nullptr || wanted == Durable::Always;
    File file;
    // A new name gets the usual permissions (the umask applies); a
    // replacement starts private and takes the old file's at the end.
    if (const int e = MakeTemporary(place, old != nullptr ? 0600 : 0666, file))
        return old != nullptr && (e == EACCES || e == EPERM || e == EROFS) ? KeepInPlace : e;
    if (old != nullptr) {
        struct stat now;
        const bool kept = fstat(file.fd, &now) == 0 &&
                          ((now.st_uid == old->st_uid && now.st_gid == old->st_gid) ||
                           fchown(file.fd, old->st_uid, old->st_gid) == 0) &&
                          fchmod(file.fd, old->st_mode & 07777) == 0;
        if (!kept) {
            close(file.fd);
            DropTemporary();
            return KeepInPlace;
        }
    }
    std::size_t put = 0;
    int error = Write(file, bytes, size, put);
    if (error == 0 && put != size) error = ENOSPC;
    if (error == 0 && durable) error = Flush(file);
    if (const int e = Close(file); error == 0) error = e;
    if (error == 0) error = RenameTemporary(place, old == nullptr, durable);
    if (error != 0) DropTemporary();
    return error;
}

// The bytes at offset 0 of the file itself, then cut to their length. Room
// on the disk and the size limit are checked before the first old byte is
// overwritten, so that the usual failures leave the old content.
int WriteInPlace(const Place& place, const struct stat& old, const void* bytes, std::size_t size) {
    if (const int e = Injected(Op::Open)) return e;
    int fd;
    do {
        fd = openat(place.folder, place.base.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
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
    if (error == 0 && size > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL && errno != EINTR)
        error = errno;
    if (error == 0) {
        EndSignalsHeld held;
        std::size_t put = 0;
        error = Write(file, bytes, size, put);
        if (error == 0 && put != size) error = ENOSPC;
        if (error == 0 && ftruncate(fd, static_cast<off_t>(size)) != 0) error = errno;
    }
    if (error == 0) error = Flush(file);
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
    return WriteInPlace(place, old, bytes, size);
}

void RemoveTemporaryOnSignal() {
    if (!temporaryHeld) return;
    const int savedErrno = errno;
    unlinkat(temporaryFolder, temporaryName, 0);
    temporaryHeld = 0;
    errno = savedErrno;
}

void InjectFault(Op op, int error, int afterCalls) {
    faults.push_back(Fault{op, error, afterCalls});
    detail::armedFaults = static_cast<int>(faults.size());
}

void ClearFaults() {
    faults.clear();
    detail::armedFaults = 0;
}

}  // namespace pc::files
