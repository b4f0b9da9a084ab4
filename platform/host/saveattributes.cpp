// The careful save's new file made the old one's equal: owner, group,
// extended attributes and mode.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/host/robust.h"
#include "platform/host/saveparts.h"

namespace host::files::saving {

namespace {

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

}  // namespace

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

bool TakeOldAttributes(int fd, const struct stat& old, const Attributes& attributes) {
    struct stat now;
    return fstat(fd, &now) == 0 &&
           ((now.st_uid == old.st_uid && now.st_gid == old.st_gid) || fchown(fd, old.st_uid, old.st_gid) == 0) &&
           MatchAttributes(fd, attributes) && fchmod(fd, old.st_mode & 07777) == 0;
}

}  // namespace host::files::saving
