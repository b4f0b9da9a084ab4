// The program skeleton that every command-line tool here runs in: the
// command line read once (--help, --version, options, numbers with their
// range, the file names), the exit codes, the run's inputs and outputs, the
// reads and the saves, the one line of a failure, and the end when memory
// runs out. A tool's main declares its options and gives its job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/options.h"

namespace tool {

// Exit codes: the job was done; it was not (one line says why); the command
// line was wrong.
constexpr int Written = 0;
constexpr int Failed = 1;
constexpr int Misused = 2;
static_assert(host::options::Answered == Written && host::options::AnswerLost == Failed &&
              host::options::Misused == Misused);

// The file names that a program takes.
enum class Names {
    InMaybeOut,  // IN [OUT]: OUT is IN with the program's extension unless named
    InAndOut,    // IN OUT: both named
    InOnly,      // IN: the program makes no file named after it
    Free,        // any number: the job reads Run::names and says what is wrong
};

struct Program {
    const char* name;    // "set2png"
    const char* usage;   // the --help text
    const char* outExt = "";  // ".png", for Names::InMaybeOut
    Names names = Names::InMaybeOut;
};

// An option of the command line. A flag sets *flag; one with a value (--name
// VALUE or --name=VALUE, never empty) sets *text; a number sets *number to a
// whole decimal number in first..last, and any other value is refused with
// one line. What is not given keeps the value it had.
struct Option {
    std::string_view name;
    bool* flag = nullptr;
    std::string* text = nullptr;
    std::vector<std::string>* texts = nullptr;
    int* number = nullptr;
    int first = 0, last = 0;

    Option(std::string_view name, bool* flag) : name(name), flag(flag) {}
    Option(std::string_view name, std::string* text) : name(name), text(text) {}
    // An option that may be given again: each value, in order.
    Option(std::string_view name, std::vector<std::string>* texts) : name(name), texts(texts) {}
    Option(std::string_view name, int first, int last, int* number)
        : name(name), number(number), first(first), last(last) {}
};

// The name of standard input as an input, and of standard output as an
// output.
constexpr std::string_view StandardStream = "-";

// One run of a program: what it was given, passed to the job.
struct Run {
    const Program* program = nullptr;
    std::string in, out;             // IN and OUT ("-": standard input, output)
    std::vector<std::string> names;  // every name given, in order
    // Every file the run reads; no save writes over one of them, by
    // whatever name or link the output reaches it.
    std::vector<std::string> inputs;

    // The one line of a failure, "program: file: why". Returns Failed.
    int Fail(std::string_view file, std::string_view why) const;
    // A line on standard error that is not a failure.
    void Note(std::string_view file, std::string_view what) const;
    // The line of a wrong command line that the job finds itself,
    // "program: why; see program --help". Returns Misused.
    int Wrong(std::string_view why) const;

    // Another file that the run reads: saves never write over it, and memory
    // that runs out from here on is a line about it.
    void Reading(const std::string& name);

    // The whole file, which must be exactly `size` bytes (`what` names the
    // kind, as "a set file"). "-" is standard input.
    bool ReadExact(const std::string& name, std::uint8_t* into, std::size_t size, const char* what,
                   std::string& why) const;
    // The whole file, of 1 to `limit` bytes; beyond that the reason is
    // "N bytes, more than " + `beyond`. "-" is standard input.
    bool ReadWhole(const std::string& name, std::size_t limit, std::string_view beyond,
                   std::vector<std::uint8_t>& bytes, std::string& why) const;

    // The careful save of a converter's output, which its input can make
    // again (not flushed). Never over an input; a signal that would end the
    // run waits until the new file has taken its place or is gone. An output
    // that is one of the program's own streams ("-", /dev/stdout, /dev/fd/N,
    // /proc/self/fd/N) is written to it where the shell opened it; a FIFO,
    // device or socket is refused.
    bool Save(const std::string& name, const std::uint8_t* bytes, std::size_t size, std::string& why) const;
    // Whether Save would refuse `name` before writing anything (an input, a
    // special file), and why: a program with several outputs asks it of
    // each before it writes the first, so that a refusal leaves nothing.
    bool Refuses(const std::string& name, std::string& why) const;
    bool Save(const std::string& name, const std::vector<std::uint8_t>& bytes, std::string& why) const {
        return Save(name, bytes.data(), bytes.size(), why);
    }
};

using Job = std::function<int(Run& run)>;

// The whole program: reads the command line by `options` and the program's
// names, answers --help and --version on standard output, refuses a wrong
// command line with one line on standard error (Misused), and runs the job,
// whose result is the exit code. Memory that runs out ends the run with one
// line, naming the file being read once the command line has named one, and
// Failed.
int Main(int argc, char** argv, const Program& program, std::initializer_list<Option> options, const Job& job);

// IN with its extension, if it has one, replaced by `ext`; standard input's
// output is standard output.
std::string DefaultOutput(const std::string& in, const char* ext);

// Whether `name`, as an output, is one of the program's own open streams,
// and which: "-" and /dev/stdout are 1, /dev/stderr 2, /dev/fd/N and
// /proc/self/fd/N are N. -1 for any other name.
int StreamNamed(std::string_view name);

}  // namespace tool
