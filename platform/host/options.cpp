/*
 * Reads a command line in one pass, storing flags and values through the pointers in the caller's
 * Option table and adding plain arguments to names. Any result but Run is an exit code, returned
 * after the text or the error line was tried. What was stored before a wrong argument stays
 * stored, so the results count only after Run.
 */
#include "platform/host/options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/host/printable.h"
#include "platform/host/version.h"

namespace host::options {

namespace {

// The text written whole, or one line on standard error.
int Answer(const Program& program, const std::string& text) {
    // Cleared so that a failure that sets no errno is reported as EIO, not with a stale reason.
    // The flush belongs to the test because fputs may only fill the buffer, and a full disk then
    // shows at the flush.
    errno = 0;
    if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return Answered;
    const int error = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "%s: write error: %s\n", program.name, std::strerror(error));
    return AnswerLost;
}

const Option* Find(std::span<const Option> options, std::string_view name) {
    for (const Option& option : options)
        if (option.name == name) return &option;
    return nullptr;
}

}  // namespace

int Wrong(const Program& program, std::string_view why) {
    std::fprintf(stderr, "%s: %s; see %s --help\n", program.name, host::Printable(why).c_str(), program.name);
    return Misused;
}

int Parse(int argc, char** argv, const Program& program, std::span<const Option> options, std::size_t mostNames,
          std::vector<std::string>& names) {
    bool optionsEnded = false;
    for (int i = 1; i < argc && names.size() < mostNames; ++i) {
        const std::string_view arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            names.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") return Answer(program, program.usage);
        if (arg == "--version") return Answer(program, std::string(program.name) + " " + host::Version + "\n");
        // Only the first '=' splits: "--columns=80" gives "--columns". With none, find gives npos
        // and substr keeps the whole argument.
        const std::size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        if (name == "--help" || name == "--version") return Wrong(program, std::string(name) + " takes no value");
        const Option* option = Find(options, name);
        if (option == nullptr) return Wrong(program, "unknown option " + std::string(name));
        if (option->flag != nullptr) {
            if (equals != std::string_view::npos) return Wrong(program, std::string(name) + " takes no value");
            *option->flag = true;
            continue;
        }
        // The next argument is taken whatever it looks like, so a value may itself start with '-'.
        std::string_view value;
        if (equals != std::string_view::npos)
            value = arg.substr(equals + 1);
        else if (i + 1 < argc)
            value = argv[++i];
        else
            return Wrong(program, std::string(name) + " needs a value");
        if (value.empty()) return Wrong(program, std::string(name) + " needs a value, not an empty one");
        // An option without flag or values must have value set, as it is written unchecked; given
        // twice, it keeps the last value.
        if (option->values != nullptr)
            option->values->emplace_back(value);
        else
            *option->value = value;
    }
    return Run;
}

}  // namespace host::options
