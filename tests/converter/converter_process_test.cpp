// The real pcx2btm binary, headless, with a key script on standard input:
// what a user at a shell sees of it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>

#include "platform/host/version.h"
#include "tests/support/headless.h"
#include "tests/support/pcxfile.h"

namespace {

using namespace testing_support;

// Runs the built pcx2btm as a child process on pictures made in a temporary directory and checks
// its exit code, its two output streams and the .btm it leaves. RunPcx2btm hands over arguments
// and keys through files and gathers the result in a Process, which the tests compare with literal
// texts. File names are relative, so each test makes its TempDir before it writes a file. Two
// tables cover unusual files and misfit pictures, and one test runs the converter on a small disk
// of its own.
struct Process {
    int exitCode = -1;
    std::string out, err;
};

// A missing file reads as an empty string here, the same as an empty one. Where the difference
// matters, as for the .btm, the tests call ReadFile and look at the optional.
std::string Slurp(const std::string& name) {
    auto bytes = ReadFile(name);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Runs the converter in the current directory with `keys` as its whole
// standard input; its standard output goes to `output`.
Process RunPcx2btm(const std::vector<std::string>& args, const std::string& keys, const char* output = ".out") {
    // Written before the fork, so the file is complete when the child opens it. The end of the
    // file ends the script: "k" is one key and then end of input, "" is end of input at once.
    WriteFile(".keys", Bytes(keys.begin(), keys.end()));
    const pid_t pid = fork();
    if (pid == 0) {
        // Set in the child, so the test program's own environment stays as it was. SDL's dummy
        // driver needs no display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        const int in = open(".keys", O_RDONLY);
        // O_TRUNC drops what an earlier run in the same directory wrote; NotFound runs the
        // converter twice and would otherwise risk old text in the second result.
        const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(".err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Descriptors 0, 1 and 2 stay open across execv, so the converter finds the three files as
        // its standard streams.
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // execv wants pointers to non-const char. The pointers go into `args`, which must not
        // change before the call.
        std::vector<char*> argv{const_cast<char*>(PCX2BTM_BINARY)};
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(PCX2BTM_BINARY, argv.data());
        // Reached when execv fails; 127 is what a shell gives for a command it cannot run. _exit
        // keeps the forked copy of the test program from running exit handlers or flushing buffers
        // it shares with the parent.
        _exit(127);
    }
    int status = 0;
    // The output files are complete only once the child has ended, so the wait comes before the
    // reads.
    waitpid(pid, &status, 0);
    Process p;
    // A death by signal is told as a shell tells it: signal 11 gives 139, which differs from each
    // exit code expected here.
    p.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Read from .out even when `output` names another file. Such a caller has to look at that file
    // itself.
    p.out = Slurp(".out");
    p.err = Slurp(".err");
    return p;
}

// The pixels come in runs of up to five equal values along a line, and each line is shifted
// against the one above. The largest is (319 + 2 * 199) / 5 = 143, so the cast to a byte loses
// nothing.
Bytes Picture() {
    Bytes pixels;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) pixels.push_back(static_cast<std::uint8_t>((x + 2 * y) / 5));
    PcxBuilder b;
    b.Lines(pixels, 320);
    b.palette = TestPalette();
    return b.Build();
}

TEST(Pcx2btmProcess, ConvertsAndSaysGoodbye) {
    TempDir dir;
    WriteFile("pic.PCX", Picture());
    const Process p = RunPcx2btm({"pic"}, "k");
    EXPECT_EQ(p.exitCode, 0) << p.err;
    EXPECT_EQ(p.out, "Greets and thanks to Zentrovar....\n");
    const auto btm = ReadFile("pic.btm");
    ASSERT_TRUE(btm);
    // 768 palette bytes and 64001 picture bytes, one more than 320 * 200.
    EXPECT_EQ(btm->size(), 64769u);
}

TEST(Pcx2btmProcess, ExtendedKeyAtTheWait) {
    TempDir dir;
    WriteFile("pic.PCX", Picture());
    // An extended key is two bytes, 0 and then its scan code. The length 2 must be given: a string
    // made from the literal alone would stop at the 0 and be an empty script, which ends the run
    // with 255.
    const Process p = RunPcx2btm({"pic"}, std::string("\0\x3B", 2));
    EXPECT_EQ(p.exitCode, 0) << p.err;
    EXPECT_TRUE(ReadFile("pic.btm"));
}

TEST(Pcx2btmProcess, ReplacesAnExistingBtm) {
    TempDir dir;
    WriteFile("pic.PCX", Picture());
    // Longer than a new .btm, so a write over the old file without cutting it would show as a size
    // of 70000.
    WriteFile("pic.btm", Bytes(70000, 0xAA));
    const Process p = RunPcx2btm({"pic"}, "k");
    EXPECT_EQ(p.exitCode, 0) << p.err;
    const auto btm = ReadFile("pic.btm");
    ASSERT_TRUE(btm);
    EXPECT_EQ(btm->size(), 64769u);
    // The .btm holds 6-bit colour values, the picture 8-bit ones: 255 becomes 63. No shifted value
    // can be 0xAA, so this byte cannot come from the old file.
    EXPECT_EQ((*btm)[0], TestPalette()[0] >> 2);
}

TEST(Pcx2btmProcess, NotFound) {
    TempDir dir;
    Process p = RunPcx2btm({"missing"}, "k");
    EXPECT_EQ(p.exitCode, 1);
    EXPECT_EQ(p.out, "filemissing.PCX not found\n");
    // With no argument the name is empty, so the line has just the extension after "file", and a
    // stray output would be called ".btm".
    p = RunPcx2btm({}, "k");
    EXPECT_EQ(p.exitCode, 1);
    EXPECT_EQ(p.out, "file.PCX not found\n");
    EXPECT_FALSE(ReadFile("missing.btm"));
    EXPECT_FALSE(ReadFile(".btm"));
}

TEST(Pcx2btmProcess, ShortFileIsRuntimeError100) {
    TempDir dir;
    PcxBuilder b;
    // Two data bytes and no palette: the file is too short to hold the marker and 768 colour bytes
    // that a 256-colour picture has at its end.
    b.data = {0x01, 0x02};
    WriteFile("pic.PCX", b.Build());
    const Process p = RunPcx2btm({"pic"}, "k");
    EXPECT_EQ(p.exitCode, 100);
    // The address is checked by its shape, not its value. regex_match takes the whole output, so a
    // further line would fail the test.
    EXPECT_TRUE(std::regex_match(p.out, std::regex("Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n"))) << p.out;
    EXPECT_FALSE(ReadFile("pic.btm"));
}

// The end of the script at the key wait counts as a break. The .btm is written after that wait, so
// none may exist.
TEST(Pcx2btmProcess, EmptyKeyScriptEndsAsBreak) {
    TempDir dir;
    WriteFile("pic.PCX", Picture());
    const Process p = RunPcx2btm({"pic"}, "");
    EXPECT_EQ(p.exitCode, 255);
    EXPECT_FALSE(ReadFile("pic.btm"));
}

// What a user meets with files and names that are not the plain case.
struct FileCase {
    std::string name;
    std::vector<std::string> args;
    // Runs after pic.PCX is written, so it can change or replace the picture; null leaves it as it
    // is.
    std::function<void()> prepare;
    // Where this is not ".out", `out` is not compared.
    const char* output;  // standard output
    int exitCode;
    std::string out, err;
    bool btm;  // pic.btm written whole
};

// GoogleTest finds this by argument type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class Pcx2btmFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(Pcx2btmFiles, ExitOutputAndBtm) {
    const FileCase& c = GetParam();
    TempDir dir;
    WriteFile("pic.PCX", Picture());
    if (c.prepare) c.prepare();
    const Process p = RunPcx2btm(c.args, "k", c.output);
    EXPECT_EQ(p.exitCode, c.exitCode) << p.out << p.err;
    // Compares the text, since two equal literals need not have the same address. What goes to
    // /dev/full cannot be read back, so that case rests on the exit code, standard error and the
    // .btm.
    if (std::strcmp(c.output, ".out") == 0) {
        EXPECT_EQ(p.out, c.out);
    }
    EXPECT_EQ(p.err, c.err);
    const auto btm = ReadFile("pic.btm");
    EXPECT_EQ(btm.has_value(), c.btm);
    if (btm) {
        EXPECT_EQ(btm->size(), 64769u);
    }
}

const std::string Goodbye = "Greets and thanks to Zentrovar....\n";

// The last argument turns each case's name into the end of its test name, so names must be unique
// and made of letters and digits. A wrong manufacturer byte still gives exit code 0 and a whole
// .btm, with a line on standard error. In the last case the two control bytes of the name, 0x1B
// and 0x07, are each printed as '?'.
INSTANTIATE_TEST_SUITE_P(
    Converter, Pcx2btmFiles,
    ::testing::Values(
        FileCase{"ReadOnlyPicture", {"pic"}, [] { chmod("pic.PCX", 0444); }, ".out", 0, Goodbye, "", true},
        FileCase{"NotAPicture",
                 {"pic"},
                 [] {
                     Bytes file = Picture();
                     file[0] = 5;  // the manufacturer byte
                     WriteFile("pic.PCX", file);
                 },
                 ".out", 0, Goodbye, "pcx2btm: pic.PCX: not a PCX picture\n", true},
        // The closing line cannot be written: a fatal stop, not a success.
        FileCase{"ClosingLineOnFullDisk", {"pic"}, nullptr, "/dev/full", 101, "", "", true},
        FileCase{"ControlBytesInName", {"pic\x1b]0;owned\x07"}, nullptr, ".out", 1,
                 "filepic?]0;owned?.PCX not found\n", "", false}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return info.param.name; });

// A disk too small for the new .btm: a tmpfs of 48 KiB in a mount namespace
// of a child process. The run stops with 101, the old .btm stays as it was
// and no part of the new one is left.
TEST(Pcx2btmProcess, FullDiskKeepsTheOldBtm) {
    TempDir dir;
    const Bytes old(100, 0xAB);
    // The mount belongs to the child and goes away with it. Expectations that fail in a forked
    // child would not reach the parent's results, so the child reports by exit code and files: 77
    // for no mount, 78 for no way into it, else the converter's own code.
    const pid_t child = fork();
    if (child == 0) {
        // Making the mounts private keeps the tmpfs from spreading to the parent's namespace. Both
        // calls need rights that an ordinary user may lack, hence the skip.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
        mkdir("disk", 0755);
        // 48 KiB is 49152 bytes, less than the 64769 of a new .btm. The picture must fit beside
        // the old .btm, which it does only in packed form: its pixels alone are 64000 bytes.
        if (mount("tmpfs", "disk", "tmpfs", 0, "size=48k") != 0) _exit(77);
        if (chdir("disk") != 0) _exit(78);
        WriteFile("pic.PCX", Picture());
        WriteFile("pic.btm", old);
        // Standard output goes outside the small disk, so the error line has room even when the
        // disk is full. The parent reads it from there; p.out stays empty.
        const Process p = RunPcx2btm({"pic"}, "k", "../.out");
        // Seen from outside the namespace through files beside the mount.
        std::string names;
        // Lists what the run left, so a partly written file under another name would show up too.
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            const std::string name = entry.path().filename().string();
            if (name != ".keys" && name != ".err") names += name + " ";  // the run's own
        }
        WriteFile("../names", Bytes(names.begin(), names.end()));
        // A missing .btm becomes an empty file, which differs from the 100 old bytes and fails the
        // parent's check.
        WriteFile("../btm", ReadFile("pic.btm").value_or(Bytes()));
        // _exit runs no destructors, so the child's copy of `dir` does nothing to the directory
        // the parent still has to read.
        _exit(p.exitCode);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no tmpfs can be mounted here (needs a mount namespace)";
    EXPECT_EQ(WEXITSTATUS(status), 101) << Slurp(".out");
    EXPECT_TRUE(std::regex_search(Slurp(".out"), std::regex("Runtime error 101 at ")));
    const std::string names = Slurp("names");
    // directory_iterator gives entries in no fixed order, so both orders are accepted.
    EXPECT_TRUE(names == "pic.PCX pic.btm " || names == "pic.btm pic.PCX ") << names;
    EXPECT_EQ(ReadFile("btm"), old);
}

// Pictures that are not what a .btm holds: each what-did-not-fit gets one
// line on standard error, and the exit code and the .btm stay as for any
// picture: the decoded line records one after another, BytesPerLine each,
// as far as the 64001-byte buffer goes.
TEST(Pcx2btmProcess, SaysWhatDidNotFitAndConvertsAsBefore) {
    struct Case {
        const char* label;
        std::int16_t width, height, bytesPerLine;
        std::uint8_t bits, planes;
        // Counts each plane's line on its own: 200 lines in 4 planes are 800 records.
        int records;  // encoded lines of bytesPerLine bytes
        bool marker;
        std::vector<std::string> lines;
    };
    const std::string noPalette =
        "no 256-colour palette at its end (no byte 12 before the last 768 bytes); the .btm has the header's 16 "
        "colours as entries 0 to 15 and black for the others";
    const std::string notEightBits = "not 256 colours in 8 bits and one plane; its bytes were taken as 256-colour pixels";
    // The numbers in the texts follow from 64000 / BytesPerLine: for 322 that is 198 whole lines,
    // 63756 bytes, and 244 bytes of the next.
    const Case cases[] = {
        {"fits", 320, 200, 320, 8, 1, 200, true, {}},
        {"640x480", 640, 480, 640, 8, 1, 480, true,
         {"640x480, not 320x200; the .btm holds its first 64000 decoded bytes: the top 100 lines of 640 bytes, one "
          "after another"}},
        {"320x240", 320, 240, 320, 8, 1, 240, true,
         {"320x240, not 320x200; the .btm holds its first 64000 decoded bytes: the top 200 lines of 320 bytes, one "
          "after another"}},
        {"150x100", 150, 100, 150, 8, 1, 100, true,
         {"150x100, not 320x200; the .btm holds its 15000 decoded bytes: its 100 lines of 150 bytes, one after "
          "another, then zeros"}},
        {"322x200", 322, 200, 322, 8, 1, 200, true,
         {"322x200, not 320x200; the .btm holds its first 64000 decoded bytes: the top 198 lines of 322 bytes and "
          "244 of the next, one after another"}},
        {"1-bit", 320, 200, 40, 1, 1, 200, false, {"2 colours (1 bit in 1 plane), " + notEightBits, noPalette}},
        {"4 planes", 320, 200, 40, 1, 4, 800, false, {"16 colours (1 bit in 4 planes), " + notEightBits, noPalette}},
        {"24-bit", 320, 200, 320, 8, 3, 600, false, {"24-bit colour (8 bits in 3 planes), " + notEightBits, noPalette}},
        {"no marker", 320, 200, 320, 8, 1, 200, false, {noPalette}},
        // Lines that are not the width's 320 bytes: the .btm takes them as they come.
        {"BytesPerLine 0", 320, 200, 0, 8, 1, 200, true,
         {"BytesPerLine is 0 for a width of 320; no line was decoded, the .btm holds zeros"}},
        {"BytesPerLine 100", 320, 200, 100, 8, 1, 200, true,
         {"BytesPerLine is 100 for a width of 320; the .btm holds its 20000 decoded bytes: its 200 lines of 100 "
          "bytes, one after another, then zeros"}},
        {"BytesPerLine 321", 320, 200, 321, 8, 1, 200, true,
         {"BytesPerLine is 321 for a width of 320; the .btm holds its first 64000 decoded bytes: the top 199 lines "
          "of 321 bytes and 121 of the next, one after another"}},
        {"BytesPerLine 322", 320, 200, 322, 8, 1, 200, true,
         {"BytesPerLine is 322 for a width of 320; the .btm holds its first 64000 decoded bytes: the top 198 lines "
          "of 322 bytes and 244 of the next, one after another"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        Bytes stream;
        // Runs of three give the encoder something to pack, and the slow drift by i / 1000 makes a
        // shifted or repeated line visible. With BytesPerLine 0 the stream is empty.
        for (int i = 0; i < c.records * c.bytesPerLine; ++i)
            stream.push_back(static_cast<std::uint8_t>((i / 3 * 7 + i / 1000) % 251));
        PcxBuilder b;
        // Header bounds are inclusive: a width of 320 is Xmax 319 with Xmin 0.
        b.xmax = static_cast<std::int16_t>(c.width - 1);
        b.ymax = static_cast<std::int16_t>(c.height - 1);
        b.bytesPerLine = c.bytesPerLine;
        b.bitsPerPixel = c.bits;
        b.planes = c.planes;
        for (std::size_t i = 0; i < b.colormap.size(); ++i) b.colormap[i] = static_cast<std::uint8_t>(i * 5 + 3);
        b.Lines(stream, static_cast<std::size_t>(c.bytesPerLine));
        if (c.marker) b.palette = TestPalette();
        const Bytes file = b.Build();
        // Without a palette this byte is picture data. Were it 12 by chance, the data would pass
        // for a palette marker and the case would test something else.
        ASSERT_EQ(file[file.size() - 769] == 12, c.marker) << "the fixture's probe byte";
        WriteFile("pic.PCX", file);

        const Process p = RunPcx2btm({"pic"}, "k");
        EXPECT_EQ(p.exitCode, 0);
        EXPECT_EQ(p.out, "Greets and thanks to Zentrovar....\n");
        std::string err;
        // The lines must come in the order of the table; a case with none expects standard error
        // to be empty.
        for (const std::string& line : c.lines) err += "pcx2btm: pic.PCX: " + line + "\n";
        EXPECT_EQ(p.err, err);

        Bytes want(768, 0);
        if (c.marker) {
            for (std::size_t i = 0; i < 768; ++i) want[i] = static_cast<std::uint8_t>((*b.palette)[i] >> 2);
        } else {
            // 16 colours of three bytes each; the entries after them keep the zeros, which is
            // black.
            for (std::size_t i = 0; i < 48; ++i) want[i] = static_cast<std::uint8_t>(b.colormap[i] >> 2);
        }
        // One record per picture line is decoded, whatever the number of planes: "4 planes" takes
        // 200 * 40 = 8000 bytes of its 32000. 320x240 would give 76800 and is cut to 64001, so the
        // byte after the 64000 pixels comes from the stream as well.
        const std::size_t decoded = std::min<std::size_t>(std::min(c.height, std::int16_t{256}) * c.bytesPerLine, 64001);
        want.insert(want.end(), stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(decoded));
        // Short pictures are filled up with zeros to 768 + 64001 bytes.
        want.resize(64769, 0);
        EXPECT_EQ(ReadFile("pic.btm"), want);
    }
}

TEST(Pcx2btmProcess, HelpAndVersion) {
    TempDir dir;
    // No keys are given: a run that went on to the key wait would end with 255 instead of 0.
    Process p = RunPcx2btm({"--version"}, "");
    EXPECT_EQ(p.exitCode, 0);
    EXPECT_EQ(p.out, std::string("pcx2btm ") + host::Version + "\n");
    p = RunPcx2btm({"--help"}, "");
    EXPECT_EQ(p.exitCode, 0);
    EXPECT_NE(p.out.find("Usage: pcx2btm NAME"), std::string::npos);
}

// Before the name, an argument that starts with '-' is an option; after it,
// nothing is read.
TEST(Pcx2btmProcess, OptionsBeforeTheNameOnly) {
    TempDir dir;
    // A picture of this name exists, so a refused "-x" is due to the option rule and not to a
    // missing file.
    WriteFile("-x.PCX", Picture());
    WriteFile("pic.PCX", Picture());
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* outStart;
        const char* err;
        const char* btm;  // the file made, or null
    };
    const Case cases[] = {
        {{"-x"}, 2, "", "pcx2btm: unknown option -x; see pcx2btm --help\n", nullptr},
        {{"--bogus", "pic"}, 2, "", "pcx2btm: unknown option --bogus; see pcx2btm --help\n", nullptr},
        {{"-h"}, 0, "Usage: pcx2btm NAME", "", nullptr},
        {{"--", "-x"}, 0, "Greets", "", "-x.btm"},
        {{"pic", "--bogus", "-x"}, 0, "Greets", "", "pic.btm"},
    };
    for (const Case& c : cases) {
        const Process p = RunPcx2btm(c.args, "k");
        const std::string args = ::testing::PrintToString(c.args);
        EXPECT_EQ(p.exitCode, c.code) << args;
        EXPECT_EQ(p.err, c.err) << args;
        EXPECT_EQ(p.out.substr(0, std::string(c.outStart).size()), c.outStart) << args;
        // An empty outStart matches the start of any output, so the cases that expect nothing need
        // this exact check.
        if (std::string(c.outStart).empty()) {
            EXPECT_EQ(p.out, "") << args;
        }
        // All cases share one directory, so both possible results are checked and then removed; a
        // .btm left behind would count against the next case. Removing a file that is not there is
        // no error.
        for (const char* made : {"-x.btm", "pic.btm"}) {
            EXPECT_EQ(ReadFile(made).has_value(), c.btm != nullptr && std::string(c.btm) == made) << args << made;
            std::filesystem::remove(made);
        }
    }
}

}  // namespace
