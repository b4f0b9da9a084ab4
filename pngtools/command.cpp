#include "pngtools/command.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/host/closing.h"
#include "platform/host/files.h"
#include "platform/host/options.h"
#include "platform/host/save.h"

namespace command {

namespace {

int Usage(const Program& program, const std::string& what) {
    return pc::options::Wrong({program.name, program.usage, ""}, what);
}

// The run's input, which Save never writes over.
std::string input;
// The line for memory that ran out, made when the run starts: at that point
// nothing may be allocated any more.
char outOfMemoryLine[512] = {};

void OnOutOfMemory() {
    pc::files::RemoveTemporaryOnSignal();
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

void StartRun(const Program& program, const std::string& in) {
    input = in;
    std::snprintf(outOfMemoryLine, sizeof outOfMemoryLine, "%s: %s: out of memory\n", program.name, in.c_str());
    std::set_new_handler(OnOutOfMemory);
}

}  // namespace

Parsed Parse(int argc, char** argv, const Program& program, const std::vector<Option>& options, std::string& in,
             std::string& out) {
    std::vector<pc::options::Option> table;
    for (const Option& o : options) table.push_back({o.name, o.flag, o.value, o.values});
    const std::string version = std::string(program.name) + " " + Version;
    const pc::options::Program texts = {program.name, program.usage, version.c_str()};
    // Every name is read, so that a third is refused rather than ignored.
    std::vector<std::string> names;
    switch (pc::options::Parse(argc, argv, texts, table, SIZE_MAX, names)) {
        case pc::options::Run: break;
        case pc::options::Answered: return Parsed::Answered;
        case pc::options::AnswerLost: std::exit(Failed);
        default: return Parsed::Wrong;
    }
    if (names.empty() || names.size() > (program.inputOnly ? 1u : 2u)) {
        Usage(program, names.empty()         ? "no input file named"
                       : program.inputOnly ? "more than one file name"
                                           : "more than two file names");
        return Parsed::Wrong;
    }
    if (program.outNamed && names.size() != 2) {
        Usage(program, "no output file named");
        return Parsed::Wrong;
    }
    in = names[0];
    if (program.inputOnly) return Parsed::Run;
    out = names.size() == 2 ? names[1] : DefaultOutput(in, program.outExt);
    if (names.size() == 1 && out == in) {
        Usage(program, in + " already ends in " + program.outExt + ": name the output");
        return Parsed::Wrong;
    }
    StartRun(program, in);
    return Parsed::Run;
}

std::string DefaultOutput(const std::string& in, const char* ext) {
    const auto slash = in.rfind('/');
    const auto dot = in.rfind('.');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A leading dot starts a hidden name, not an extension.
    if (dot != std::string::npos && dot > nameStart) return in.substr(0, dot) + ext;
    return in + ext;
}

int Fail(const Program& program, const std::string& file, const std::string& why) {
    std::fprintf(stderr, "%s: %s: %s\n", program.name, file.c_str(), why.c_str());
    return Failed;
}

void Note(const Program& program, const std::string& file, const std::string& what) {
    std::fprintf(stderr, "%s: %s: %s\n", program.name, file.c_str(), what.c_str());
}

bool ReadExact(const std::string& name, std::uint8_t* into, std::size_t size, const char* what, std::string& why) {
    pc::files::File file;
    if (const int e = pc::files::OpenReadOnly(name, file)) {
        why = std::strerror(e);
        return false;
    }
    std::uint64_t actual = 0;
    int error = pc::files::Size(file, actual);
    std::size_t got = 0;
    if (error == 0 && actual == size) error = pc::files::Read(file, into, size, got);
    pc::files::Close(file);
    if (error != 0) {
        why = std::strerror(error);
        return false;
    }
    if (actual != size || got != size) {
        why = std::to_string(actual) + " bytes, not the " + std::to_string(size) + " of " + what;
        return false;
    }
    return true;
}

bool Save(const std::string& name, const std::uint8_t* bytes, std::size_t size, std::string& why) {
    if (!input.empty() && pc::files::SameFile(name, input)) {
        why = "not written: it is the input " + input + " itself";
        return false;
    }
    // A signal that would end the run waits until the new file has taken
    // its place or is gone, so none is left behind; the run then ends as the
    // signal asks. The save is a few microseconds of writes with no flush:
    // cheaper than a handler for each of the forty-odd signals at every start.
    sigset_t ending = pc::EndingSignals();
    sigaddset(&ending, SIGINT);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    // A converter's output is made again from its input: not flushed.
    const int e = pc::files::SaveWhole(name, bytes, size, pc::files::Durable::Never);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (e != 0) {
        why = std::string("not written: ") + std::strerror(e);
        return false;
    }
    return true;
}

bool Save(const std::string& name, const std::vector<std::uint8_t>& bytes, std::string& why) {
    return Save(name, bytes.data(), bytes.size(), why);
}

bool Number(const std::string& text, int first, int last, int& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end && value >= first && value <= last;
}

}  // namespace command
