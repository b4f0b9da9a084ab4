/*
 * Turns the name typed on the command line and the outcome of opening the set into lines of advice
 * on standard error. StartUpHints gathers them: one when the name in use differs from the typed
 * one, and one from NotFoundAdvice when no set was found. NotFoundAdvice returns at the first
 * explanation that applies, so the order of its tests decides what the user reads.
 */
#include "editor/namehint.h"


#include <iostream>

#include "editor/startup.h"
#include "platform/host/files.h"
#include "platform/host/host.h"

namespace namehint {

namespace {

constexpr std::string_view Extension = ".set";

// A name that tiledit takes whole, as it is typed: what is typed is what is opened.
bool Fits(const std::string& stem) {
    // The stem is put through the same conversion as a command-line argument and must come out
    // unchanged, so advice never tells the user to type a name that would be altered again.
    const std::string typed = host::TypedName(stem);
    return !stem.empty() && startup::NameFromArgument(typed) == typed;
}

// Callers check the ending first: on a text shorter than the extension the subtraction wraps round
// and substr returns the text whole.
std::string Stem(const std::string& file) { return file.substr(0, file.size() - Extension.size()); }

std::string NotFoundAdvice(std::string_view argument, const std::string& setName) {
    using host::ShellWord;
    const std::string looked = setName + std::string(Extension);
    if (std::string why = host::WhyNotOpened(looked); !why.empty())
        return ShellWord(looked) + " is there but was not opened: " + why;

    const std::string typed = argument.empty() ? setName : std::string(argument);
    const bool typedExtension = host::EndsWithIgnoringCase(typed, Extension);
    const std::string typedStem = typedExtension ? Stem(typed) : typed;
    // With the argument "abc.SET" and the set name "abc" the candidates are abc.set, abc.SET.set
    // and abc.set, in that order. Without an argument only the looked-for name remains.
    std::vector<std::string> meant;
    if (typedExtension) meant.push_back(typedStem + std::string(Extension));
    if (typed != setName) meant.push_back(typed + std::string(Extension));
    meant.push_back(looked);

    const std::string head = ShellWord(looked) + " not found; ";
    // A hit on the looked-for name itself tells the user nothing new, so it falls through to the
    // advice about the extension.
    if (const std::string there = host::FirstThere(meant); !there.empty() && there != looked) {
        const bool set = host::EndsWithIgnoringCase(there, Extension);
        if (set && Fits(Stem(there)) && host::FoundByStem(there, Extension))
            return head + "to edit " + ShellWord(there) + ", type: tiledit " + ShellWord(host::TypedName(Stem(there)));
        if (set && Fits(Stem(there)))
            return head + "there is " + ShellWord(there) + ", which other names match too: rename it to " +
                   ShellWord(Stem(there) + std::string(Extension)) + " and type: tiledit " +
                   ShellWord(host::TypedName(Stem(there)));
        // A longer name is opened by its path, as a desktop hands it over.
        if (const std::string path = there.find('/') == std::string::npos ? "./" + there : there;
            set && startup::OpensByPath(path))
            return head + "to edit " + ShellWord(there) + ", type: tiledit " + ShellWord(path);
        return head + "there is " + ShellWord(there) +
               ", which tiledit cannot open: it adds \".set\" to a name of at most 8 characters";
    }
    if (typedExtension) {
        if (Fits(typedStem)) return head + "tiledit adds \".set\" itself: type tiledit " + ShellWord(host::TypedName(typedStem));
        return head + "tiledit adds \".set\" itself, to a name of at most 8 characters";
    }
    // Empty means no advice: StartUpHints then adds no line, and the head built above is dropped.
    return "";
}

}  // namespace

std::vector<std::string> StartUpHints(std::string_view argument, const std::string& setName, bool found) {
    std::vector<std::string> lines;
    if (!argument.empty() && argument != setName)
        lines.push_back("a set name has at most 8 characters: using " + host::ShellWord(setName) +
                        " (the file " + host::ShellWord(setName + std::string(Extension)) + ")");
    if (!found)
        if (std::string advice = NotFoundAdvice(argument, setName); !advice.empty()) lines.push_back(advice);
    return lines;
}

void WriteStartUpHints(std::string_view argument, const std::string& setName, bool found) {
    for (const std::string& line : StartUpHints(argument, setName, found)) std::cerr << "tiledit: " << line << '\n';
    std::cerr << std::flush;
}

}  // namespace namehint
