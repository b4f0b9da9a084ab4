#include "editor/recoveryplaces.h"

#include <linux/limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "editor/startup.h"
#include "platform/host/host.h"
#include "platform/host/temporary.h"
#include "platform/host/xdg.h"
#include "screen/names.h"

namespace recoveryfile {

namespace {

// The prefix leaves room for the temporary file's name around it: a dot
// before, the temporary's own ending after.
constexpr std::size_t PrefixRoom = NAME_MAX - 32;

bool AllDigits(const std::string& text, std::size_t from, std::size_t to) {
    if (from >= to) return false;
    for (std::size_t k = from; k < to; ++k)
        if (text[k] < '0' || text[k] > '9') return false;
    return true;
}

}  // namespace

std::vector<Place> PlacesOf(const std::string& stem) {
    std::vector<Place> places;
    const std::string own = stem + ".set.save";
    const auto slash = own.rfind('/');
    Place beside;
    beside.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : own.substr(0, slash);
    beside.prefix = slash == std::string::npos ? own : own.substr(slash + 1);
    beside.shown = slash == std::string::npos ? "" : names::Printable(own.substr(0, slash + 1));
    places.push_back(beside);

    // Named after the set's whole path, as Vim names its swap files there:
    // every slash a '%'.
    const std::string state = host::xdg::StateFolder();
    if (state.empty() || !StateFolderRefused().empty()) return places;
    std::string folder;
    if (char* real = realpath(beside.folder.c_str(), nullptr)) {
        folder = real;
        std::free(real);
    } else if (stem[0] == '/') {
        folder = beside.folder;
    } else {
        char* cwd = getcwd(nullptr, 0);
        if (cwd == nullptr) return places;
        folder = std::string(cwd) + (beside.folder == "." ? "" : "/" + beside.folder);
        std::free(cwd);
    }
    std::string encoded = folder + (folder == "/" ? "" : "/") + beside.prefix;
    for (char& c : encoded)
        if (c == '/') c = '%';
    if (encoded.size() > PrefixRoom || state.size() + 1 + encoded.size() >= PATH_MAX) return places;
    places.push_back(Place{state, encoded, names::Printable(state) + "/"});
    return places;
}

std::string FileName(const Place& place, unsigned number) {
    return number == 0 ? place.prefix : place.prefix + "." + std::to_string(number);
}

// A folder that another user owns or may enter could hand this user's
// tiles to that user, or plant files of theirs as this user's own.
std::string StateFolderRefused() {
    const std::string folder = host::xdg::StateFolder();
    struct stat st;
    if (folder.empty() || lstat(folder.c_str(), &st) != 0) return "";
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (!S_ISDIR(st.st_mode)) return "";  // not a folder: a write says why
    if (st.st_uid != geteuid()) return "it belongs to another user";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "other users may write to it";
    return "";
}

// The one scheme of temporary names, and the one that earlier runs used
// for the recovery file (".<prefix>.<process>-<attempt>").
bool IsTemporaryOf(const std::string& entry, const std::string& prefix) {
    if (host::files::IsTemporaryName(entry, prefix)) return true;
    const std::size_t start = prefix.size() + 2;
    if (entry.size() <= start || entry[0] != '.' || entry.compare(1, prefix.size(), prefix) != 0 ||
        entry[start - 1] != '.')
        return false;
    const auto dash = entry.find('-', start);
    return dash != std::string::npos && AllDigits(entry, start, dash) && AllDigits(entry, dash + 1, entry.size());
}

std::string RecoverCommand(const std::string& stem) {
    return "tiledit --recover " + host::ShellWord(names::Printable(startup::TypedFor(stem)));
}

}  // namespace recoveryfile
