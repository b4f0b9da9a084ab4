/*
 * Answers questions about path names, some from the text alone and some by asking the system
 * through stat, lstat, access and readlink. Nothing is kept between calls, so an answer about the
 * disk holds only for the moment it was given. FirstThere and FoundByStem fall back on
 * files::OtherCaseMatches when the exact name is not there.
 */
#include "platform/host/host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/host/files.h"

namespace host {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The sizes are compared first because std::equal is given no end for b and would read past a
// shorter one.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Lower(x) == Lower(y);
           });
}

}  // namespace

std::string WhyNotOpened(const std::string& path) {
    struct stat st;
    // stat follows links, so a link whose target is gone gives the empty answer too.
    if (stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? "" : std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (access(path.c_str(), R_OK) != 0) return std::strerror(errno);
    return "";
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
    // Without the size test the subtraction would wrap round for a text shorter than the end.
    return text.size() >= end.size() && SameIgnoringCase(text.substr(text.size() - end.size()), end);
}

std::string ShellWord(std::string_view name) {
    const auto safe = [](char c) {
        // strchr also finds the closing zero of its list, so a zero byte is ruled out before it.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               (c != '\0' && std::strchr("._-/+,=:@%", c) != nullptr);
    };
    if (!name.empty() && std::all_of(name.begin(), name.end(), safe)) return std::string(name);
    // Single quotes give every byte back but a quote itself, which goes as
    // \', and the control bytes, which go as $'\t' or $'\x01'.
    static constexpr char Hex[] = "0123456789abcdef";
    std::string shown;
    bool quoted = false;
    const auto close = [&] {
        if (quoted) shown += '\'';
        quoted = false;
    };
    for (char c : name) {
        // As a plain char, a byte of 0x80 or above may be negative and would pass for a control
        // byte.
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) {
            close();
            shown += "$'";
            if (c == '\t')
                shown += "\\t";
            else if (c == '\n')
                shown += "\\n";
            else if (c == '\r')
                shown += "\\r";
            else
                shown += std::string("\\x") + Hex[u >> 4] + Hex[u & 15];
            shown += '\'';
        } else if (c == '\'') {
            // The word it's comes out as 'it'\''s': the run closes, the quote stands outside it,
            // and the next plain byte opens a new run.
            close();
            shown += "\\'";
        } else {
            if (!quoted) shown += '\'';
            quoted = true;
            shown += c;
        }
    }
    close();
    return name.empty() ? "''" : shown;
}

// Read with readlink rather than std::filesystem, whose start-up (the
// locales behind its wide paths) every converter would pay for.
std::string ProgramFolder() {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self);
    // readlink adds no closing zero and cuts silently, so a result that fills the buffer may be
    // incomplete and is refused.
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof self) return "";
    return FolderOf(std::string(self, static_cast<std::size_t>(length)));
}

std::string JoinedPath(const std::string& folder, const std::string& relative) {
    const std::string whole = folder + "/" + relative;
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at <= whole.size()) {
        const std::size_t slash = std::min(whole.find('/', at), whole.size());
        const std::string name = whole.substr(at, slash - at);
        // A ".." with no name to take stays in a relative path: "a" and "../../b" give "../b". In
        // an absolute path it is dropped, as the root has no parent.
        if (name == ".." && !names.empty() && names.back() != "..")
            names.pop_back();
        else if (!name.empty() && name != "." && !(name == ".." && whole[0] == '/'))
            names.push_back(name);
        at = slash + 1;
    }
    std::string path = whole[0] == '/' ? "/" : "";
    for (std::size_t i = 0; i < names.size(); ++i) path += (i == 0 ? "" : "/") + names[i];
    return path.empty() ? "." : path;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string TypedName(const std::string& name) { return name.starts_with('-') ? "./" + name : name; }

std::string FirstThere(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        struct stat st;
        if (!name.empty() && stat(name.c_str(), &st) == 0) return name;
        // This comes before the next name is tried, so an earlier name in other case wins over a
        // later exact one.
        if (const auto others = files::OtherCaseMatches(name); !others.empty()) return others.front();
    }
    return "";
}

bool FoundByStem(const std::string& file, std::string_view extension) {
    if (file.ends_with(extension)) return true;
    // For "PIC.LBM" and ".lbm" the name looked for is "PIC.lbm". Nothing may have that exact name,
    // not even a dangling link (hence lstat), and exactly one file may match it.
    const std::string looked = file.substr(0, file.size() - extension.size()) + std::string(extension);
    struct stat st;
    return lstat(looked.c_str(), &st) != 0 && files::OtherCaseMatches(looked).size() == 1;
}

}  // namespace host
