/*
 * Reads and replaces small files, by plain name, in the user's state folder. Both calls find the
 * folder before they look at the name, so a missing folder gives ENOENT even for a bad name.
 * Reading holds one descriptor of the folder and checks the file before and after opening it;
 * replacing makes the folder if needed and leaves the writing to SaveOwn.
 */
#include "platform/host/state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/host/fileparts.h"
#include "platform/host/robust.h"
#include "platform/host/save.h"
#include "platform/host/xdg.h"

namespace host::state {

namespace {

bool PlainName(const char* name) {
    return name[0] != 0 && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

}  // namespace

int Read(const char* name, char* into, std::size_t room, std::size_t& got) {
    got = 0;
    const std::string folder = xdg::StateFolder();
    if (folder.empty()) return ENOENT;
    if (!PlainName(name)) return EINVAL;
    if (const int e = files::parts::Injected(files::Op::Open)) return e;
    // The checks and the open below go through this descriptor, so they concern one folder even if
    // its path is renamed meanwhile.
    const int at = robust::Open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) return errno;
    struct stat st{};
    int error = fstat(at, &st) != 0 ? errno : xdg::OwnAndPrivate(st) ? 0 : EPERM;
    if (error == 0 && fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0) error = errno;
    if (error == 0 && !S_ISREG(st.st_mode)) error = S_ISLNK(st.st_mode) ? ELOOP : files::parts::KindError(st.st_mode);
    // A FIFO opened without O_NONBLOCK would wait for a writer, and a
    // device's open can be an action of its own: only a regular file is read.
    const int fd = error != 0 ? -1 : robust::OpenAt(at, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    // Taken before close, which may change errno.
    if (error == 0 && fd < 0) error = errno;
    close(at);
    if (fd < 0) return error;
    files::File file;
    files::parts::Attach(file, fd);
    // The name may have come to mean another file since fstatat, so kind and size are taken again
    // from the open descriptor.
    if (fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = files::parts::KindError(st.st_mode);
    } else if (static_cast<std::uint64_t>(st.st_size) > room) {
        error = EFBIG;
    } else {
        error = files::Read(file, into, room, got);
    }
    files::Close(file);
    return error;
}

int Keep(const char* name, const void* bytes, std::size_t size) {
    const std::string folder = xdg::StateFolder();
    if (folder.empty()) return ENOENT;
    if (!PlainName(name)) return EINVAL;
    if (const int e = xdg::MakeStateFolder(folder)) return e;
    return files::SaveOwn(folder + "/" + name, bytes, size);
}

}  // namespace host::state
