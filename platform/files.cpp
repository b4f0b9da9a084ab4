#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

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

int OpenWith(const std::string& name, int flags, File& file) {
    if (const int e = Injected(Op::Open)) return e;
    int fd;
    do {
        fd = open(name.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        return EISDIR;
    }
    file.fd = fd;
    file.bufferStart = 0;
    file.bufferFill = 0;
    file.position = 0;
    return 0;
}

std::string Folder(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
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

int CreateTemporary(const std::string& target, File& file, std::string& temporaryName) {
    if (const int e = Injected(Op::Create)) return e;
    std::string base = target;
    if (const auto slash = base.rfind('/'); slash != std::string::npos) base = base.substr(slash + 1);
    std::string pattern = Folder(target) + "/." + base + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) return errno;
    // The new file takes the old one's permissions, or the usual ones.
    struct stat st;
    mode_t mode;
    if (stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    file.fd = fd;
    file.bufferStart = 0;
    file.bufferFill = 0;
    file.position = 0;
    temporaryName = name.data();
    return 0;
}

int Replace(const std::string& temporaryName, const std::string& target) {
    if (const int e = Injected(Op::Rename)) return e;
    if (rename(temporaryName.c_str(), target.c_str()) != 0) return errno;
    // Make the new name itself durable.
    const int dir = open(Folder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return 0;
}

int Remove(const std::string& name) { return unlink(name.c_str()) == 0 ? 0 : errno; }

bool Writable(const std::string& name) {
    struct stat st;
    if (stat(name.c_str(), &st) != 0) return false;
    return !ReadOnly(name) && access(name.c_str(), W_OK) == 0;
}

namespace {

// The file a save must replace: a name that is a link keeps its link, and
// the file it points at receives the new content.
std::string ReplacementTarget(const std::string& name) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(name, error))) return name;
    const auto real = std::filesystem::weakly_canonical(name, error);
    return error ? name : real.string();
}

bool Exists(const std::string& name) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::status(name, error));
}

}  // namespace

// The new content goes into a file of its own beside the old one and takes
// the old one's name only when every byte is on the disk.
int SaveWhole(const std::string& name, const void* bytes, std::size_t size) {
    if (Exists(name) && !Writable(name)) return EACCES;
    const std::string target = ReplacementTarget(name);

    File file;
    std::string temporary;
    if (const int e = CreateTemporary(target, file, temporary)) return e;

    std::size_t put = 0;
    int error = Write(file, bytes, size, put);
    if (error == 0 && put != size) error = ENOSPC;
    if (error == 0) error = Flush(file);
    if (const int e = Close(file); error == 0) error = e;
    if (error == 0) error = Replace(temporary, target);
    if (error != 0) Remove(temporary);
    return error;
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
