#include "platform/host/host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace pc::host {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Lower(x) == Lower(y);
           });
}

}  // namespace

std::vector<std::string> OtherCase(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::vector<std::string> found;
    if (name.empty()) return found;
    std::error_code error;
    std::filesystem::directory_iterator entries(prefix.empty() ? "." : prefix, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string entry = entries->path().filename().string();
        if (entry != name && SameIgnoringCase(entry, name)) found.push_back(prefix + entry);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string FirstThere(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        struct stat st;
        if (!name.empty() && stat(name.c_str(), &st) == 0) return name;
        if (auto others = OtherCase(name); !others.empty()) return others.front();
    }
    return "";
}

std::string WhyNotOpened(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? "" : std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (access(path.c_str(), R_OK) != 0) return std::strerror(errno);
    return "";
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && SameIgnoringCase(text.substr(text.size() - end.size()), end);
}

std::string ShellWord(std::string_view name) {
    std::string shown;
    bool plain = !name.empty();
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) c = '?';
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          std::strchr("._-/+,=:@%", c) != nullptr;
        if (!safe) plain = false;
        if (c == '\'')
            shown += "'\\''";
        else
            shown += c;
    }
    return plain ? shown : "'" + shown + "'";
}

std::string ProgramFolder() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? "" : self.parent_path().string();
}

}  // namespace pc::host
