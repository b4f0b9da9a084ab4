#include "editor/recoveryscan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "editor/recoveryplaces.h"
#include "platform/host/files.h"
#include "platform/host/robust.h"
#include "platform/host/signalsafe.h"
#include "platform/host/xdg.h"
#include "screen/names.h"

namespace recoveryscan {

namespace {

using recoveryfile::Place;
using tileset::SetFileBytes;

// A number after the prefix: ".N" with N from 1 to the last, no leading zero.
std::optional<unsigned> NumberOf(const std::string& name, const std::string& prefix) {
    if (name == prefix) return 0u;
    if (name.size() < prefix.size() + 2 || name.compare(0, prefix.size(), prefix) != 0 || name[prefix.size()] != '.')
        return std::nullopt;
    const std::string digits = name.substr(prefix.size() + 1);
    if (digits.size() > 4 || digits[0] == '0') return std::nullopt;
    unsigned number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    return number;
}

// A file of the place's folder opened for reading, as a recovery file may
// be: a regular file of the user's own that no one else may write, opened
// without following a link or waiting on a FIFO. Empty, with the file in
// `fd`; else why not, with `fd` -1.
std::string OpenOwn(int folder, const std::string& name, int& fd, struct stat& st) {
    fd = -1;
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (st.st_uid != geteuid()) return "it belongs to another user";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "other users may write to it";
    fd = host::robust::OpenAt(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    struct stat now;
    if (fstat(fd, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino || now.st_uid != st.st_uid ||
        now.st_mode != st.st_mode) {
        close(fd);
        fd = -1;
        return "it changed while it was read";
    }
    st = now;
    return "";
}

// The whole set from the open file, or why not.
std::string ReadWhole(int fd, const struct stat& st, Set& tiles) {
    if (st.st_size != SetFileBytes) return "it is " + std::to_string(st.st_size) + " bytes long, not 8000";
    std::size_t got = 0;
    while (got < tiles.size()) {
        const ssize_t n = host::robust::Read(fd, tiles.data() + got, tiles.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    const int error = errno;
    if (got != tiles.size()) return got == 0 && error != 0 ? std::strerror(error) : "it ends early";
    return "";
}

// The set file's bytes as a load takes them, from the file a load finds
// (another case of the name included): the first 8000, `covered` of them
// there; false when there is no set file to read.
bool ReadSet(const std::string& stem, Set& bytes, std::size_t& covered) {
    covered = 0;
    host::files::File file;
    if (host::files::OpenReadOnly(host::files::AsThePcFindsIt(stem + ".set"), file) != 0) return false;
    while (covered < bytes.size()) {
        std::size_t got = 0;
        if (host::files::Read(file, bytes.data() + covered, bytes.size() - covered, got) != 0 || got == 0) break;
        covered += got;
    }
    host::files::Close(file);
    return true;
}

// A new file that a run left without its name. The run is gone when no
// lock of its holds the file; the look's own lock keeps a run that starts
// meanwhile from taking the file on (it gives the name up). Whole, the file
// takes the name the run would have given it, the first free one: the
// number it got. Not whole, it goes.
std::optional<unsigned> FinishLeftover(int folder, const Place& place, const std::string& name,
                                       std::vector<std::string>& notes) {
    int fd = -1;
    struct stat st;
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;  // named meanwhile
    if (const std::string why = OpenOwn(folder, name, fd, st); !why.empty()) {
        notes.push_back("the recovery file " + place.shown + names::Printable(name) + " is ignored: " + why);
        return std::nullopt;
    }
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    std::optional<unsigned> named;
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) {
        Set tiles;
        if (!ReadWhole(fd, st, tiles).empty()) {
            unlinkat(folder, name.c_str(), 0);
        } else {
            for (unsigned number = 0; number <= recoveryfile::LastNumber && !named; ++number) {
                const std::string target = recoveryfile::FileName(place, number);
                const int e = host::RenameIn(folder, name.c_str(), target.c_str(), host::Replace::Keep);
                if (e == 0) named = number;
                if (e != 0 && e != EEXIST) break;
            }
        }
    }
    close(fd);
    return named;
}

bool Newer(const Found& a, const Found& b) {
    if (a.time.tv_sec != b.time.tv_sec) return a.time.tv_sec > b.time.tv_sec;
    if (a.time.tv_nsec != b.time.tv_nsec) return a.time.tv_nsec > b.time.tv_nsec;
    return a.place == b.place ? a.number > b.number : a.place < b.place;
}

}  // namespace

Scan Look(const std::string& stem) {
    Scan scan;
    if (const std::string why = recoveryfile::StateFolderRefused(); !why.empty())
        scan.notes.push_back("the state folder " + names::Printable(host::xdg::StateFolder()) +
                             "/ is not used for recovery files: " + why + "; they are kept beside the set");
    Set set{};
    std::size_t covered = 0;
    const bool setThere = ReadSet(stem, set, covered);
    const std::vector<Place> places = recoveryfile::PlacesOf(stem);
    for (std::size_t k = 0; k < places.size(); ++k) {
        const Place& place = places[k];
        DIR* listing = opendir(place.folder.c_str());
        if (listing == nullptr) continue;
        const int folder = dirfd(listing);
        std::vector<std::pair<unsigned, std::string>> numbered;
        std::vector<std::string> leftovers;
        while (const dirent* entry = readdir(listing)) {
            if (const auto number = NumberOf(entry->d_name, place.prefix))
                numbered.emplace_back(*number, entry->d_name);
            else if (recoveryfile::IsTemporaryOf(entry->d_name, place.prefix))
                leftovers.emplace_back(entry->d_name);
        }
        std::sort(leftovers.begin(), leftovers.end());
        for (const std::string& name : leftovers)
            if (const auto number = FinishLeftover(folder, place, name, scan.notes))
                numbered.emplace_back(*number, recoveryfile::FileName(place, *number));
        std::sort(numbered.begin(), numbered.end());
        for (const auto& [number, name] : numbered) {
            Found found{static_cast<int>(k), number, place.shown + names::Printable(name), {}, {}};
            int fd = -1;
            struct stat st;
            std::string why = OpenOwn(folder, name, fd, st);
            if (why.empty()) {
                why = ReadWhole(fd, st, found.tiles);
                close(fd);
            }
            if (!why.empty()) {
                scan.notes.push_back("the recovery file " + found.shown + " is ignored: " + why);
                continue;
            }
            found.time = st.st_mtim;
            const bool differs = !setThere || covered < SetFileBytes || found.tiles != set;
            if (differs && (!scan.newest || Newer(found, *scan.newest))) scan.newest = std::move(found);
        }
        closedir(listing);
    }
    return scan;
}

}  // namespace recoveryscan
