// The command line as every program here reads it, once, in main: options
// before the names, netpbm's way with a wrong one.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host::options {

// What the program says about itself.
struct Program {
    const char* name;     // "tiledit", at the start of every line it writes here
    const char* usage;    // the --help text
};

// One option: a flag sets *flag; one with a value (--name VALUE or
// --name=VALUE) sets *value, and an empty value is refused. An option that
// may be given again adds each value to *values instead.
struct Option {
    std::string_view name;  // "--columns"
    bool* flag = nullptr;
    std::string* value = nullptr;
    std::vector<std::string>* values = nullptr;
};

constexpr int Run = -1;
constexpr int Answered = 0;
constexpr int AnswerLost = 1;
constexpr int Misused = 2;

// Reads argv[1..] from the left. --help (or -h) and --version (the name and
// the project's version) are answered on standard output at once. Any other argument that starts with '-' is one
// of `options`, except a lone "-", which is a name, and "--", after which
// every argument is a name. Names go to `names` until there are `mostNames`
// of them; whatever follows the last is not looked at.
// Returns Run, or the exit code the program ends with: Answered, AnswerLost
// (the text did not arrive whole: one line on standard error), Misused (one
// line on standard error, "name: why; see name --help").
int Parse(int argc, char** argv, const Program& program, std::span<const Option> options, std::size_t mostNames,
          std::vector<std::string>& names);

// The line of a wrong command line that the program finds itself, its
// control characters shown as '?' (host::Printable). Returns Misused.
int Wrong(const Program& program, std::string_view why);

}  // namespace host::options
