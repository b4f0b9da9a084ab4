// What the four PNG tools share as programs: the command line, the default
// output name, whole-file input, the careful save and the one-line report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace command {

constexpr const char* Version = "1.0.0";

// Exit codes: the output was written; it was not (one line says why); the
// command line was wrong.
constexpr int Written = 0;
constexpr int Failed = 1;
constexpr int Misused = 2;

struct Program {
    const char* name;    // "set2png"
    const char* usage;   // the --help text
    const char* outExt;  // ".png"
    bool outNamed = false;  // the output must be named: no default from IN
    bool inputOnly = false;  // one file name, IN: the program makes no file named after it
};

// An option: a flag sets *flag, one with a value (--columns N or
// --columns=N) sets *value; an empty value is refused. One that may be
// given again adds each value to *values.
struct Option {
    const char* name;
    bool* flag = nullptr;
    std::string* value = nullptr;
    std::vector<std::string>* values = nullptr;
};

enum class Parsed { Run, Answered, Wrong };
// The command line's rules are the other programs' (platform/host/options.h),
// with options and names in any order: one or two names, IN and OUT.
// --help and --version are answered on standard output; a wrong command line
// is one line on standard error. For a run, the program from then on ends
// on a signal without leaving a save's new file behind, and memory that
// runs out is the usual one line about the input and exit code 1.
Parsed Parse(int argc, char** argv, const Program& program, const std::vector<Option>& options, std::string& in,
             std::string& out);

// IN with its extension, if it has one, replaced by `ext`.
std::string DefaultOutput(const std::string& in, const char* ext);

// The one line of a failure: "program: file: why". Returns Failed.
int Fail(const Program& program, const std::string& file, const std::string& why);
// A line on standard error that is not a failure.
void Note(const Program& program, const std::string& file, const std::string& what);

// The whole file, which must be exactly `size` bytes (`what` names the kind,
// as "a set file").
bool ReadExact(const std::string& name, std::uint8_t* into, std::size_t size, const char* what, std::string& why);
// The careful save of the file services. The input that Parse took is
// never written over, by whatever name or link the output reaches it.
bool Save(const std::string& name, const std::vector<std::uint8_t>& bytes, std::string& why);
bool Save(const std::string& name, const std::uint8_t* bytes, std::size_t size, std::string& why);

// A whole decimal number in first..last.
bool Number(const std::string& text, int first, int last, int& value);

}  // namespace command
