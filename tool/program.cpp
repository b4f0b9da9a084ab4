#include "tool/program.h"

#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/host/options.h"
#include "platform/host/printable.h"
#include "platform/host/save.h"

namespace tool {

namespace {

// The line for memory that ran out, made whenever the run names the file it
// reads: at that point nothing may be allocated any more. The new-handler
// takes no argument, so the line is the one piece of the run kept here.
char outOfMemoryLine[4200] = {};
// A name longer than any path is cut, so that the line keeps its end.
constexpr int MostShownOfAName = 4096;

void OnOutOfMemory() {
    host::files::RemoveTemporaryOnSignal();
    const std::size_t length = std::strlen(outOfMemoryLine);
    if (write(STDERR_FILENO, outOfMemoryLine, length) < 0) {
    }
    _exit(Failed);
}

// From the program's start, before a run names its input: memory can run
// out in the first allocation of all.
const bool outOfMemoryHandled = [] {
    std::snprintf(outOfMemoryLine, sizeof outOfMemoryLine, "%s: out of memory\n", program_invocation_short_name);
    std::set_new_handler(OnOutOfMemory);
    return true;
}();

void NameInOutOfMemoryLine(const char* program, const std::string& file) {
    std::snprintf(outOfMemoryLine, sizeof outOfMemoryLine, "%.40s: %.*s: out of memory\n", program, MostShownOfAName,
                  host::Printable(file).c_str());
}

bool Number(const std::string& text, int first, int last, int& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end && value >= first && value <= last;
}

// The names that the program's Names asks for, or the line that says what
// is wrong with them.
bool TakeNames(Run& run) {
    const Program& program = *run.program;
    const std::vector<std::string>& names = run.names;
    if (program.names == Names::Free) return true;
    const std::size_t most = program.names == Names::InOnly ? 1 : 2;
    if (names.empty() || names.size() > most) {
        run.Wrong(names.empty() ? "no input file named"
                  : most == 1   ? "more than one file name"
                                : "more than two file names");
        return false;
    }
    if (program.names == Names::InAndOut && names.size() != 2) {
        run.Wrong("no output file named");
        return false;
    }
    run.in = names[0];
    run.inputs.push_back(run.in);
    if (program.names == Names::InOnly) return true;
    run.out = names.size() == 2 ? names[1] : DefaultOutput(run.in, program.outExt);
    if (names.size() == 1 && run.out == run.in && run.in != StandardStream) {
        run.Wrong(run.in + " already ends in " + program.outExt + ": name the output");
        return false;
    }
    return true;
}

}  // namespace

int Main(int argc, char** argv, const Program& program, std::initializer_list<Option> options, const Job& job) {
    // A number is read as text first and then checked against its range.
    std::vector<std::string> numberTexts(options.size());
    std::vector<host::options::Option> table;
    std::size_t k = 0;
    for (const Option& o : options) {
        table.push_back({o.name, o.flag, o.number != nullptr ? &numberTexts[k] : o.text, o.texts});
        ++k;
    }
    const host::options::Program texts = {program.name, program.usage};
    Run run;
    run.program = &program;
    // Every name is read, so that one too many is refused rather than ignored.
    // The option layer's ends are the skeleton's exit codes (program.h).
    if (const int code = host::options::Parse(argc, argv, texts, table, SIZE_MAX, run.names);
        code != host::options::Run)
        return code;
    if (!TakeNames(run)) return Misused;
    k = 0;
    for (const Option& o : options) {
        const std::string& text = numberTexts[k++];
        if (o.number == nullptr || text.empty()) continue;
        if (!Number(text, o.first, o.last, *o.number))
            return run.Wrong(std::string(o.name) + " takes " + std::to_string(o.first) + " to " +
                             std::to_string(o.last) + ", not \"" + text + "\"");
    }
    if (!run.in.empty()) NameInOutOfMemoryLine(program.name, run.in);
    return job(run);
}

int Run::Fail(std::string_view file, std::string_view why) const {
    Note(file, why);
    return Failed;
}

void Run::Note(std::string_view file, std::string_view what) const {
    std::fprintf(stderr, "%s: %s: %s\n", program->name, host::Printable(file).c_str(),
                 host::Printable(what).c_str());
}

int Run::Wrong(std::string_view why) const {
    return host::options::Wrong({program->name, program->usage}, why);
}

void Run::Reading(const std::string& name) {
    bool known = false;
    for (const std::string& input : inputs) known = known || input == name;
    if (!known) inputs.push_back(name);
    NameInOutOfMemoryLine(program->name, name);
}

std::string DefaultOutput(const std::string& in, const char* ext) {
    if (in == StandardStream) return in;
    const auto slash = in.rfind('/');
    const auto dot = in.rfind('.');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A leading dot starts a hidden name, not an extension.
    if (dot != std::string::npos && dot > nameStart) return in.substr(0, dot) + ext;
    return in + ext;
}

int StreamNamed(std::string_view name) {
    if (name == StandardStream || name == "/dev/stdout") return STDOUT_FILENO;
    if (name == "/dev/stderr") return STDERR_FILENO;
    for (const std::string_view folder : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
        if (name.substr(0, folder.size()) != folder) continue;
        const std::string_view digits = name.substr(folder.size());
        int fd = -1;
        const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
        if (!digits.empty() && error == std::errc() && stop == digits.data() + digits.size() && fd >= 0) return fd;
    }
    return -1;
}

}  // namespace tool
