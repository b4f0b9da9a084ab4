#include "pngtools/command.h"

#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/files.h"
#include "platform/host/save.h"

namespace command {

namespace {

int Usage(const Program& program, const std::string& what) {
    std::fprintf(stderr, "%s: %s; see %s --help\n", program.name, what.c_str(), program.name);
    return Misused;
}

}  // namespace

Parsed Parse(int argc, char** argv, const Program& program, const std::vector<Option>& options, std::string& in,
             std::string& out) {
    std::vector<std::string> names;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnd || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            names.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        if (arg == "--help" || arg == "--version") {
            if (arg == "--help")
                std::fputs(program.usage, stdout);
            else
                std::printf("%s %s\n", program.name, Version);
            // The text is the whole output: one that did not arrive is a failure.
            if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
                std::fprintf(stderr, "%s: write error: %s\n", program.name, std::strerror(errno));
                std::exit(Failed);
            }
            return Parsed::Answered;
        }
        const auto equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const Option* option = nullptr;
        for (const Option& o : options)
            if (name == o.name) option = &o;
        if (option == nullptr) {
            Usage(program, "unknown option " + name);
            return Parsed::Wrong;
        }
        if (option->flag != nullptr) {
            if (equals != std::string::npos) {
                Usage(program, name + " takes no value");
                return Parsed::Wrong;
            }
            *option->flag = true;
        } else if (equals != std::string::npos) {
            *option->value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            *option->value = argv[++i];
        } else {
            Usage(program, name + " needs a value");
            return Parsed::Wrong;
        }
    }
    if (names.empty() || names.size() > 2) {
        Usage(program, names.empty() ? "no input file named" : "more than two file names");
        return Parsed::Wrong;
    }
    if (program.outNamed && names.size() != 2) {
        Usage(program, "no output file named");
        return Parsed::Wrong;
    }
    in = names[0];
    out = names.size() == 2 ? names[1] : DefaultOutput(in, program.outExt);
    if (names.size() == 1 && out == in) {
        Usage(program, in + " already ends in " + program.outExt + ": name the output");
        return Parsed::Wrong;
    }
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
    if (const int e = pc::files::SaveWhole(name, bytes, size)) {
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
