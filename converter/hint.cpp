#include "converter/hint.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "platform/host/files.h"
#include "platform/host/host.h"

namespace hint {

namespace {

constexpr std::string_view Extension = ".PCX";

std::string Stem(const std::string& file) { return file.substr(0, file.size() - Extension.size()); }

// What to type for a picture name: a name that starts with "-" would be
// taken for an option, and "./" in front names the same file.
std::string Typed(const std::string& stem) { return stem.starts_with('-') ? "./" + stem : stem; }

// The first of the names that is there, as it is or as the first file that
// matches it ignoring case; empty when none is.
std::string FirstThere(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        struct stat st;
        if (!name.empty() && stat(name.c_str(), &st) == 0) return name;
        if (const auto others = pc::files::OtherCaseMatches(name); !others.empty()) return others.front();
    }
    return "";
}

// Whether typing the stem of `file` converts it: its own name, or the one
// file that matches the stem's picture name ignoring case.
bool ConvertedByStem(const std::string& file) {
    if (file.ends_with(Extension)) return true;
    const std::string looked = Stem(file) + std::string(Extension);
    struct stat st;
    return lstat(looked.c_str(), &st) != 0 && pc::files::OtherCaseMatches(looked).size() == 1;
}

}  // namespace

std::string NotFoundHint(const std::string& baseName) {
    using pc::host::ShellWord;
    if (baseName.empty()) return "no picture named; type: pcx2btm NAME, for NAME.PCX";
    const std::string looked = baseName + std::string(Extension);
    if (std::string why = pc::host::WhyNotOpened(looked); !why.empty())
        return ShellWord(looked) + " is there but was not opened: " + why;

    const bool typedExtension = pc::host::EndsWithIgnoringCase(baseName, Extension);
    const std::string typedStem = typedExtension ? Stem(baseName) : baseName;
    std::vector<std::string> meant;
    if (typedExtension) meant.push_back(typedStem + std::string(Extension));
    meant.push_back(looked);

    const std::string head = ShellWord(looked) + " not found; ";
    if (const std::string there = FirstThere(meant); !there.empty() && there != looked) {
        if (pc::host::EndsWithIgnoringCase(there, Extension) && ConvertedByStem(there))
            return head + "to convert " + ShellWord(there) + ", type: pcx2btm " + ShellWord(Typed(Stem(there)));
        const std::string renamed = Stem(there) + std::string(Extension);
        return head + "there is " + ShellWord(there) + ", which other names match too: rename it to " +
               ShellWord(renamed) + " and type: pcx2btm " + ShellWord(Typed(Stem(there)));
    }
    if (typedExtension && !typedStem.empty())
        return head + "pcx2btm adds \".PCX\" itself: type pcx2btm " + ShellWord(Typed(typedStem));
    return "";
}

void WriteNotFoundHint(const std::string& baseName) {
    if (const std::string line = NotFoundHint(baseName); !line.empty())
        std::fprintf(stderr, "pcx2btm: %s\n", line.c_str());
}

}  // namespace hint
