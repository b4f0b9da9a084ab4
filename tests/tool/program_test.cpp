// The program skeleton in-process: the command line as every tool reads it,
// the names it takes and the default output, and which names are the
// program's own streams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool/program.h"

namespace {

// What one run of tool::Main left behind. The initial values are those no option or job has
// touched: exit is -1 until Main returns, and ran stays false if the job is never called.
struct Taken {
    int exit = -1;
    bool ran = false;
    std::string in, out;
    std::vector<std::string> inputs;
    bool flag = false;
    std::string value;
    // Inside the option's range of 1 to 20, so a 7 in the results means that --number was not
    // given.
    int number = 7;
};

// Runs the program in-process with the given arguments after its name. The casts only satisfy
// Main's char** parameter.
Taken MainWith(const tool::Program& program, const std::vector<const char*>& args) {
    std::vector<char*> argv = {const_cast<char*>(program.name)};
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    Taken taken;
    // The options write straight into taken through these pointers, and the job fills in the rest
    // by reference, so both outcomes are complete once Main returns.
    taken.exit = tool::Main(static_cast<int>(argv.size()), argv.data(), program,
                            {{"--flag", &taken.flag}, {"--value", &taken.value}, {"--number", 1, 20, &taken.number}},
                            [&](tool::Run& run) {
                                taken.ran = true;
                                taken.in = run.in;
                                taken.out = run.out;
                                taken.inputs = run.inputs;
                                // Differs from the 0 of help and version and the 2 of a refused
                                // command line, so an exit code of 5 shows that the job's own
                                // result was passed on.
                                return 5;
                            });
    return taken;
}

TEST(ToolProgram, TheDefaultOutputReplacesTheExtension) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"a.set", "a.png"}, {"a.b.set", "a.b.png"}, {"dir.d/tiles", "dir.d/tiles.png"},
                 {".hidden", ".hidden.png"}, {"x/.set", "x/.set.png"}, {"A.SET", "A.png"}, {"-", "-"}};
    // Only the last extension goes, whatever its case. A dot that starts the file name or stands
    // in a directory is no extension, so "x/.set" gains ".png" instead of losing its name. "-"
    // stays as it is.
    for (const auto& c : cases) EXPECT_EQ(tool::DefaultOutput(c.in, ".png"), c.out);
}

TEST(ToolProgram, OptionsNumbersAndNames) {
    // No kind of names is given here, and the default takes an input with an optional output.
    const tool::Program program = {"tool", "usage\n", ".png"};
    struct Case {
        std::vector<const char*> args;
        int exit;  // 5: the job ran and its result is the exit code
        const char* in;
        const char* out;
        bool flag;
        const char* value;
        int number;
    };
    // After "--" even "-x" is a name, and a lone "-" is one anyway. "a.png" alone is refused: its
    // default output would be the input itself. Empty values are refused in both spellings. For
    // numbers, 1 and 20 are taken and 0 and 21 are not, nor is text with a space or letter, or a
    // value too large for an int.
    const Case cases[] = {
        {{"a.set"}, 5, "a.set", "a.png", false, "", 7},
        {{"--flag", "a.set", "b.png"}, 5, "a.set", "b.png", true, "", 7},
        {{"a.set", "--value", "3"}, 5, "a.set", "a.png", false, "3", 7},
        {{"--value=12", "a.set"}, 5, "a.set", "a.png", false, "12", 7},
        {{"--", "--flag"}, 5, "--flag", "--flag.png", false, "", 7},
        {{"-"}, 5, "-", "-", false, "", 7},
        {{"--number", "20", "a.set"}, 5, "a.set", "a.png", false, "", 20},
        {{"--number=1", "a.set"}, 5, "a.set", "a.png", false, "", 1},
        {{"a.set", "--help"}, 0, "", "", false, "", 7},
        {{"--version"}, 0, "", "", false, "", 7},
        {{"-h"}, 0, "", "", false, "", 7},
        {{}, 2, "", "", false, "", 7},
        {{"a", "b", "c"}, 2, "", "", false, "", 7},
        {{"--other", "a.set"}, 2, "", "", false, "", 7},
        {{"--flag=1", "a.set"}, 2, "", "", false, "", 7},
        {{"a.set", "--value"}, 2, "", "", false, "", 7},
        {{"a.png"}, 2, "", "", false, "", 7},
        {{"-x", "a.set"}, 2, "", "", false, "", 7},
        {{"--", "-x"}, 5, "-x", "-x.png", false, "", 7},
        {{"--value=", "a.set"}, 2, "", "", false, "", 7},
        {{"--value", "", "a.set"}, 2, "", "", false, "", 7},
        {{"--number", "0", "a.set"}, 2, "", "", false, "", 7},
        {{"--number", "21", "a.set"}, 2, "", "", false, "", 7},
        {{"--number", "2x", "a.set"}, 2, "", "", false, "", 7},
        {{"--number", " 2", "a.set"}, 2, "", "", false, "", 7},
        {{"--number", "99999999999", "a.set"}, 2, "", "", false, "", 7},
    };
    for (const Case& c : cases) {
        const Taken taken = MainWith(program, c.args);
        const std::string args = ::testing::PrintToString(c.args);
        EXPECT_EQ(taken.exit, c.exit) << args;
        EXPECT_EQ(taken.ran, c.exit == 5) << args;
        // Without a job there are no names to compare, and the remaining columns of such a case
        // are only fillers.
        if (!taken.ran) continue;
        EXPECT_EQ(taken.in, c.in) << args;
        EXPECT_EQ(taken.out, c.out) << args;
        // The output name is not among the inputs, even when it is given as the second name.
        EXPECT_EQ(taken.inputs, std::vector<std::string>{c.in}) << args;
        EXPECT_EQ(taken.flag, c.flag) << args;
        EXPECT_EQ(taken.value, c.value) << args;
        EXPECT_EQ(taken.number, c.number) << args;
    }
}

// An option that may be given again keeps every value, in order; a plain
// one keeps the last.
TEST(ToolProgram, ARepeatableOptionKeepsEveryValue) {
    const tool::Program program = {"tool", "usage\n", ".png", tool::Names::InOnly};
    const struct {
        std::vector<const char*> args;
        std::vector<std::string> gates;
        const char* value;
    } cases[] = {
        {{"a.set"}, {}, ""},
        {{"--gate", "x", "a.set"}, {"x"}, ""},
        {{"--gate", "x", "--value", "1", "--gate=y", "--value=2", "a.set"}, {"x", "y"}, "2"},
        {{"--gate", "x", "--gate", "x", "a.set"}, {"x", "x"}, ""},
    };
    for (const auto& c : cases) {
        // MainWith has a fixed list of options, so this test builds its own argv and list.
        std::vector<char*> argv = {const_cast<char*>("tool")};
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        std::vector<std::string> gates;
        std::string value;
        // The target's type decides: a vector gathers each value, a string is overwritten. In the
        // third case the two options are mixed, and gates ends as x, y while value ends as 2.
        const int exit = tool::Main(static_cast<int>(argv.size()), argv.data(), program,
                                    {{"--gate", &gates}, {"--value", &value}}, [](tool::Run&) { return 5; });
        EXPECT_EQ(exit, 5);
        // A value given twice is kept twice, as in the last case.
        EXPECT_EQ(gates, c.gates);
        EXPECT_EQ(value, c.value);
    }
}

TEST(ToolProgram, EachKindOfNamesTakesItsOwn) {
    struct Case {
        tool::Names names;
        std::vector<const char*> args;
        int exit;
        const char* out;
    };
    // InAndOut refuses one name or three, since it makes up no output. InOnly takes a single name
    // and leaves out empty, although the program has an extension. Free accepts no names as well
    // as four.
    const Case cases[] = {
        {tool::Names::InAndOut, {"a", "b"}, 5, "b"},
        {tool::Names::InAndOut, {"a"}, 2, ""},
        {tool::Names::InAndOut, {"a", "b", "c"}, 2, ""},
        {tool::Names::InOnly, {"a.set"}, 5, ""},
        {tool::Names::InOnly, {"a.set", "b"}, 2, ""},
        {tool::Names::InOnly, {}, 2, ""},
        {tool::Names::Free, {}, 5, ""},
        {tool::Names::Free, {"a", "b", "c", "d"}, 5, ""},
    };
    for (const Case& c : cases) {
        const tool::Program program = {"tool", "usage\n", ".png", c.names};
        const Taken taken = MainWith(program, c.args);
        const std::string args = ::testing::PrintToString(c.args);
        EXPECT_EQ(taken.exit, c.exit) << args;
        // A refused command line never reaches the job, so there is no output name to look at.
        if (taken.ran) {
            EXPECT_EQ(taken.out, c.out) << args;
        }
    }
}

TEST(ToolProgram, TheProgramsOwnStreamsByName) {
    // fd is the descriptor the name stands for, or -1 if it is none of the program's own. The
    // spelling must match in full: "./-" and a trailing slash give -1, and "/dev/fd/" needs digits
    // and nothing else after it. "/proc/1/fd/1" belongs to a process given by number, not to self.
    const struct {
        const char* name;
        int fd;
    } cases[] = {{"-", 1},           {"/dev/stdout", 1},       {"/dev/fd/1", 1},   {"/proc/self/fd/1", 1},
                 {"/dev/stderr", 2}, {"/dev/fd/7", 7},         {"/dev/fd/", -1},   {"/dev/fd/1x", -1},
                 {"./-", -1},        {"/dev/stdout/", -1},     {"stdout", -1},     {"/proc/1/fd/1", -1},
                 {"--", -1},         {"/dev/fd/-1", -1}};
    for (const auto& c : cases) EXPECT_EQ(tool::StreamNamed(c.name), c.fd) << c.name;
}

}  // namespace
