/*
 * Builds the one line of advice that goes with a picture that was not opened. NotFoundHint tries
 * its explanations in order, from no name at all, through a file that is there but did not open,
 * to one under a similar name, and returns at the first that fits. WriteNotFoundHint prints that
 * line on standard error, or nothing when it is empty.
 */
#include "converter/hint.h"


#include <cstdio>
#include <vector>

#include "platform/host/files.h"
#include "platform/host/host.h"

namespace hint {

namespace {

constexpr std::string_view Extension = ".PCX";

// Drops the last four characters whatever they are: "sunset.PCX" gives "sunset".
std::string Stem(const std::string& file) { return file.substr(0, file.size() - Extension.size()); }

}  // namespace

std::string NotFoundHint(const std::string& baseName) {
    using host::ShellWord;
    if (baseName.empty()) return "no picture named; type: pcx2btm NAME, for NAME.PCX";
    const std::string looked = baseName + std::string(Extension);
    if (std::string why = host::WhyNotOpened(looked); !why.empty())
        return ShellWord(looked) + " is there but was not opened: " + why;

    const bool typedExtension = host::EndsWithIgnoringCase(baseName, Extension);
    const std::string typedStem = typedExtension ? Stem(baseName) : baseName;
    // For "sunset.PCX" the candidates are "sunset.PCX", then "sunset.PCX.PCX"; for "sunset" there
    // is just "sunset.PCX".
    std::vector<std::string> meant;
    if (typedExtension) meant.push_back(typedStem + std::string(Extension));
    meant.push_back(looked);

    const std::string head = ShellWord(looked) + " not found; ";
    if (const std::string there = host::FirstThere(meant); !there.empty() && there != looked) {
        if (host::EndsWithIgnoringCase(there, Extension) && host::FoundByStem(there, Extension))
            return head + "to convert " + ShellWord(there) + ", type: pcx2btm " + ShellWord(host::TypedName(Stem(there)));
        const std::string renamed = Stem(there) + std::string(Extension);
        return head + "there is " + ShellWord(there) + ", which other names match too: rename it to " +
               ShellWord(renamed) + " and type: pcx2btm " + ShellWord(host::TypedName(Stem(there)));
    }
    // A bare ".PCX" leaves an empty stem, so there is no name to suggest.
    if (typedExtension && !typedStem.empty())
        return head + "pcx2btm adds \".PCX\" itself: type pcx2btm " + ShellWord(host::TypedName(typedStem));
    return "";
}

void WriteNotFoundHint(const std::string& baseName) {
    if (const std::string line = NotFoundHint(baseName); !line.empty())
        std::fprintf(stderr, "pcx2btm: %s\n", line.c_str());
}

}  // namespace hint
