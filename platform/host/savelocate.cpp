// The careful save's first step: the file a name means, links followed as
// the system follows them, with the folder it is in held open.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/host/robust.h"
#include "platform/host/saveparts.h"

namespace host::files::saving {

namespace {

constexpr int MaxLinks = 40;  // as the system follows them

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

}  // namespace

void Split(const std::string& path, std::string& folder, std::string& base) {
    const auto slash = path.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    base = slash == std::string::npos ? path : path.substr(slash + 1);
}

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

}  // namespace host::files::saving
