// The command line of tiledit as main reads it: the name, the options before
// it, what is said on a wrong one. pcx2btm's rules are the same (its process
// test); the PNG tools' are in their own test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/commandline.h"
#include "platform/host/options.h"
#include "platform/host/version.h"

namespace {

// One command line and what Parse must make of it. Rows fill the members by position and stop at
// the last one they need, so a new member belongs at the end with a default, or the values in
// existing rows shift to the wrong member.
struct Case {
    std::vector<const char*> args;
    int code;
    const char* name = "";
    // Compared whole, so a row that leaves it out demands an empty standard error.
    const char* err = "";
    const char* outStart = "";  // the start of standard output
    bool recover = false;
    const char* palette = "";
    const char* scale = "";
};

// The one result after which the filled options are compared; for the other codes only the output
// counts.
constexpr int Runs = host::options::Run;

TEST(TileditCommandLine, NameOptionsAndWrongOnes) {
    // Has to outlive the table, because the --version row keeps a pointer into this string.
    const std::string version = std::string("tiledit ") + host::Version + "\n";
    // A lone "-" counts as a name, and after "--" the next argument is the name whatever it starts
    // with: "--", "--", "x" gives the name "--". Messages leave out an attached value, so
    // --bogus=1 is reported as --bogus.
    const Case cases[] = {
        {{}, Runs},
        {{"grassland"}, Runs, "grassland"},  // cut to 8 by the start-up, not here
        {{"Lower", "more", "args"}, Runs, "Lower"},
        {{"Tiles", "--bogus", "-x", "--help"}, Runs, "Tiles"},  // nothing after the name is read
        {{""}, Runs, ""},
        {{"-"}, Runs, "-"},
        {{"--", "-x"}, Runs, "-x"},
        {{"--", "--help"}, Runs, "--help"},
        {{"--"}, Runs},
        {{"--", "--", "x"}, Runs, "--"},
        {{"-h"}, host::options::Answered, "", "", "Usage: tiledit [NAME]\n"},
        {{"--help", "Tiles"}, host::options::Answered, "", "", "Usage: tiledit [NAME]\n"},
        {{"--version"}, host::options::Answered, "", "", version.c_str()},
        {{"-x"}, host::options::Misused, "", "tiledit: unknown option -x; see tiledit --help\n"},
        {{"-x", "Tiles"}, host::options::Misused, "", "tiledit: unknown option -x; see tiledit --help\n"},
        {{"-hx"}, host::options::Misused, "", "tiledit: unknown option -hx; see tiledit --help\n"},
        {{"--bogus=1"}, host::options::Misused, "", "tiledit: unknown option --bogus; see tiledit --help\n"},
        {{"--help=1"}, host::options::Misused, "", "tiledit: --help takes no value; see tiledit --help\n"},
        {{"--recover=1", "Tiles"}, host::options::Misused, "", "tiledit: --recover takes no value; see tiledit --help\n"},
        {{"--recover", "Tiles"}, Runs, "Tiles", "", "", true},
        {{"--palette", "game.gpl", "Tiles"}, Runs, "Tiles", "", "", false, "game.gpl"},
        {{"--palette=game.gpl"}, Runs, "", "", "", false, "game.gpl"},
        {{"--palette", "-", "Tiles"}, Runs, "Tiles", "", "", false, "-"},
        {{"--scale", "nearest", "--recover", "Tiles"}, Runs, "Tiles", "", "", true, "", "nearest"},
        {{"--scale", "whole", "Tiles"}, Runs, "Tiles", "", "", false, "", "whole"},
        {{"--scale", "square", "Tiles"}, host::options::Misused, "",
         "tiledit: --scale takes sharp, nearest or whole, not square; see tiledit --help\n"},
        {{"--palette"}, host::options::Misused, "", "tiledit: --palette needs a value; see tiledit --help\n"},
        {{"--palette="}, host::options::Misused, "",
         "tiledit: --palette needs a value, not an empty one; see tiledit --help\n"},
        {{"--palette", "", "Tiles"}, host::options::Misused, "",
         "tiledit: --palette needs a value, not an empty one; see tiledit --help\n"},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv = {const_cast<char*>("tiledit")};
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        // Ends the array with a null as main's argv does. It is not counted below: "--", "-x"
        // makes four entries with the program name and the null, and Parse is told three.
        argv.push_back(nullptr);
        // Fresh for each row, so that a palette or scale set by one row cannot show up in the
        // next.
        commandline::Options options;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const int code = commandline::Parse(static_cast<int>(argv.size()) - 1, argv.data(), options);
        // Both captures end before the first check, since a failing check prints to standard
        // output itself and its message would otherwise be swallowed.
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::string args = ::testing::PrintToString(c.args);
        EXPECT_EQ(code, c.code) << args;
        EXPECT_EQ(err, c.err) << args;
        // Only the start is compared, so the help text can grow below its usage line. With an
        // empty outStart this holds for any output.
        EXPECT_EQ(out.substr(0, std::string(c.outStart).size()), c.outStart) << args;
        if (c.code != Runs) {
            // Closes that gap: a misused option must leave standard output empty, while an
            // answered one must print something.
            EXPECT_EQ(std::string(c.outStart).empty(), out.empty()) << args << ": " << out;
            continue;
        }
        EXPECT_EQ(out, "") << args;
        EXPECT_EQ(options.name, c.name) << args;
        EXPECT_EQ(options.recover, c.recover) << args;
        EXPECT_EQ(options.palette, c.palette) << args;
        EXPECT_EQ(options.scale, c.scale) << args;
    }
}

}  // namespace
