// The system calls that a signal can cut short, each taken up again where
// the signal left it, so that a handler (SIGTSTP, SIGWINCH, a profiler's)
// never turns into a failed open or a short write. One wrapper a call; each
// is async-signal-safe and leaves errno as the call set it. close() is not
// here: on Linux the descriptor is gone even when it reports EINTR, and a
// second close could take another thread's new one.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace host::robust {

inline int Open(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

inline int OpenAt(int folder, const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::openat(folder, path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

inline ssize_t Read(int fd, void* into, std::size_t bytes) {
    ssize_t n;
    do {
        n = ::read(fd, into, bytes);
    } while (n < 0 && errno == EINTR);
    return n;
}

inline ssize_t ReadAt(int fd, void* into, std::size_t bytes, off_t offset) {
    ssize_t n;
    do {
        n = ::pread(fd, into, bytes, offset);
    } while (n < 0 && errno == EINTR);
    return n;
}

inline ssize_t WriteAt(int fd, const void* from, std::size_t bytes, off_t offset) {
    ssize_t n;
    do {
        n = ::pwrite(fd, from, bytes, offset);
    } while (n < 0 && errno == EINTR);
    return n;
}

// Every byte, or false with errno set (ENOSPC for a write that stored none).
inline bool WriteAll(int fd, const void* data, std::size_t bytes) {
    const auto* p = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t n = ::write(fd, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        p += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace host::robust
