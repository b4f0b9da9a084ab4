// The careful save where a new file could not be the same file: the old
// file written in place, with room and the size limit checked first and
// the old content put back when the write fails all the same.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>

#include "platform/host/closing.h"
#include "platform/host/fileparts.h"
#include "platform/host/robust.h"
#include "platform/host/saveparts.h"

namespace host::files::saving {

using parts::Attach;
using parts::Injected;
using parts::KindError;

namespace {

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

}  // namespace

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
        const pc::EndingSignalsHeld held(pc::WithBreak::Yes);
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

}  // namespace host::files::saving
