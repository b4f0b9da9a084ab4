/*
 * Gives byte access to regular files through a File that keeps its own read position, and answers
 * questions about file names. The three ways to open share one routine, which checks the kind of
 * file and attaches the descriptor; Close detaches it, and later calls on that File give EBADF.
 * Reads pass through the buffer in File, while writes go straight to the descriptor and empty that
 * buffer. Both state their offset to the system, so moving the position is mere arithmetic.
 * Injected faults are asked for before an operation does its work.
 */
#include "platform/host/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <set>
#include <vector>

#include "platform/host/fileparts.h"
#include "platform/host/host.h"
#include "platform/host/robust.h"

namespace host::files {

using parts::AnyWrite;
using parts::Attach;
using parts::Injected;
using parts::KindError;

namespace {

// A file without any write permission bit is read-only, as the DOS attribute
// was, even for a user (root) whom the system would let write it.
bool ReadOnly(const std::string& name) {
    struct stat st;
    // A name that is not there counts as not read-only, so Create can go on to make it. Mode 0444
    // has none of the bits of 0222 and is read-only; 0644 keeps 0200 and is not.
    return stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & AnyWrite) == 0;
}

// A FIFO, a device or a socket is refused before it is opened (opening one
// can be an action of its own, or wait for ever); the open itself never
// waits either, and what it opened is checked again, since the name may
// have been changed in between.
int OpenWith(const std::string& name, int flags, File& file) {
    // Create passes through here as well, so a fault armed for Open also counts its calls and can
    // fail them.
    if (const int e = Injected(Op::Open)) return e;
    struct stat st;
    if (stat(name.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return KindError(st.st_mode);
    } else if (errno != ENOENT || (flags & O_CREAT) == 0) {
        return errno;
    }
    const int fd = robust::Open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    if (fstat(fd, &st) != 0) {
        // Kept before close, which may set errno itself.
        const int error = errno;
        close(fd);
        return error;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return KindError(st.st_mode);
    }
    // Non-blocking mode served the open alone; reads and writes get the ordinary mode.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Overwrites whatever descriptor the File held without closing it, so a File in use must be
    // closed first.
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
    // Has to come before the open, whose O_TRUNC would already have emptied the file.
    if (ReadOnly(name)) return EACCES;
    return OpenWith(name, O_RDWR | O_CREAT | O_TRUNC, file);
}

// Success with got < bytes means the end of the file; after an error, got still tells how many
// bytes were copied. With the buffer holding 0 to 4095 and the position at 4090, a read of 10
// takes 6 from it, refills at 4096 and takes 4 more.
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
        const ssize_t n = robust::ReadAt(file.fd, file.buffer, sizeof file.buffer, static_cast<off_t>(pos));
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
    // The buffer may hold the bytes about to be overwritten, and a later Read would return the old
    // ones.
    file.bufferFill = 0;
    const auto* in = static_cast<const std::uint8_t*>(from);
    while (put < bytes) {
        const ssize_t n = robust::WriteAt(file.fd, in + put, bytes - put, static_cast<off_t>(file.position));
        if (n < 0) {
            if (errno == ENOSPC) return 0;  // what fitted was stored: a short write
            return errno;
        }
        // Without progress the loop would never end, so this too is reported as a short write.
        if (n == 0) return 0;
        put += static_cast<std::size_t>(n);
        file.position += static_cast<std::size_t>(n);
    }
    return 0;
}

int Seek(File& file, std::uint64_t position) {
    if (const int e = Injected(Op::Seek)) return e;
    if (file.fd < 0) return EBADF;
    // The buffer stays, since Read checks whether the position falls inside it. A position past
    // the end is accepted: reading there gets nothing.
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
    // EINVAL and EROFS mean that this descriptor cannot be synced at all, which is not counted as
    // a failed write.
    if (fsync(file.fd) != 0 && errno != EINVAL && errno != EROFS) return errno;
    return 0;
}

int Close(File& file) {
    if (file.fd < 0) return EBADF;
    const int fd = file.fd;
    // Forgotten before the close, so that a second Close gives EBADF instead of closing a number
    // that another open has since received.
    file.fd = -1;
    file.bufferFill = 0;
    if (const int e = Injected(Op::Close)) {
        // The descriptor is released even when a failure is pretended, so tests leak none.
        close(fd);
        return e;
    }
    // Linux has already released the descriptor when close reports EINTR, so it is neither an
    // error nor to be retried.
    if (close(fd) != 0 && errno != EINTR) return errno;
    return 0;
}

bool Writable(const std::string& name) {
    struct stat st;
    if (stat(name.c_str(), &st) != 0) return false;
    return !ReadOnly(name) && access(name.c_str(), W_OK) == 0;
}

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// As DOS compared names: the letters A to Z match a to z, every other byte only itself.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    // The sizes must be compared first: std::equal reads as many bytes of b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// "A", "A and B", "A, B and C", each as a shell would take it back.
std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (k > 0) text += k + 1 == names.size() ? " and " : ", ";
        text += host::ShellWord(names[k]);
    }
    return text;
}

}  // namespace

std::vector<std::string> OtherCaseMatches(const std::string& name) {
    const auto slash = name.rfind('/');
    // The slash stays with the prefix: "sets/a.til" gives "sets/" and "a.til". A bare name gives
    // an empty prefix, so its matches come back without "./".
    const std::string prefix = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    std::vector<std::string> found;
    if (last.empty()) return found;
    DIR* folder = opendir(prefix.empty() ? "." : prefix.c_str());
    if (folder == nullptr) return found;
    while (const dirent* entry = readdir(folder)) {
        const std::string other = entry->d_name;
        if (other == last || !SameIgnoringCase(other, last)) continue;
        struct stat st;
        // stat follows links, so a link to a folder is left out, and so is one that leads nowhere.
        if (stat((prefix + other).c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) found.push_back(prefix + other);
    }
    closedir(folder);
    std::sort(found.begin(), found.end());
    return found;
}

std::string AsThePcFindsIt(const std::string& name) {
    struct stat st;
    // lstat lets a link whose target is missing count as present, so its name is kept.
    if (name.empty() || lstat(name.c_str(), &st) == 0) return name;
    const std::vector<std::string> matches = OtherCaseMatches(name);
    if (matches.size() == 1) return matches.front();
    static std::set<std::string> told;
    // The name is recorded only once it proves ambiguous; insert reports true the first time
    // alone.
    if (matches.size() > 1 && told.insert(name).second)
        std::fprintf(stderr, "%s: %s: %s%s\n", program_invocation_short_name, host::ShellWord(name).c_str(),
                     Listed(matches).c_str(),
                     matches.size() == 2 ? " both match it ignoring case; neither is taken"
                                         : " match it ignoring case; none is taken");
    return name;
}

bool SameFile(const std::string& a, const std::string& b) {
    // Inode numbers are unique only within one device, so both must agree.
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

}  // namespace host::files
