// The real pcx2btm binary, headless, with a key script on standard input:
// what a user at a shell sees of it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>

#include "tests/support/headless.h"
#include "tests/support/pcxfile.h"

namespace {

using namespace testing_support;

struct Process {
    int exitCode = -1;
    std::string out, err;
};

// Gives an empty string for a missing file, so a check that a file is absent has to use ReadFile
// instead.
std::string Slurp(const std::string& name) {
    auto bytes = ReadFile(name);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Runs the converter in the current directory with `keys` as its whole
// standard input.
Process RunPcx2btm(const std::vector<std::string>& args, const std::string& keys) {
    // The file must exist before the child opens it; its end is the end of the key script.
    WriteFile(".keys", Bytes(keys.begin(), keys.end()));
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        const int in = open(".keys", O_RDONLY);
        const int out = open(".out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(".err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(PCX2BTM_BINARY)};
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(PCX2BTM_BINARY, argv.data());
        // Leaves at once if execv fails, without the exit handlers and unflushed buffers inherited
        // from the test program.
        _exit(127);
    }
    int status = 0;
    // Waits for the end of the child before its files are read, so no output is cut short.
    waitpid(pid, &status, 0);
    Process p;
    // Signals are mapped above 128, so a crash by signal 6 reads as 134 and not as an ordinary
    // exit code.
    p.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    p.out = Slurp(".out");
    p.err = Slurp(".err");
    return p;
}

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
    EXPECT_EQ(btm->size(), 64769u);
}

TEST(Pcx2btmProcess, ExtendedKeyAtTheWait) {
    TempDir dir;
    WriteFile("pic.PCX", Picture());
    // The explicit length keeps the leading 0 byte, which announces the scan code after it.
    const Process p = RunPcx2btm({"pic"}, std::string("\0\x3B", 2));
    EXPECT_EQ(p.exitCode, 0) << p.err;
    EXPECT_TRUE(ReadFile("pic.btm"));
}

TEST(Pcx2btmProcess, ReplacesAnExistingBtm) {
    TempDir dir;
    WriteFile("pic.PCX", Picture());
    // Larger than the 64769 bytes of the new file, so leftovers at the end would change the size.
    WriteFile("pic.btm", Bytes(70000, 0xAA));
    const Process p = RunPcx2btm({"pic"}, "k");
    EXPECT_EQ(p.exitCode, 0) << p.err;
    const auto btm = ReadFile("pic.btm");
    ASSERT_TRUE(btm);
    EXPECT_EQ(btm->size(), 64769u);
    // Colour bytes lose their two low bits on the way into the .btm, from 0..255 to 0..63.
    EXPECT_EQ((*btm)[0], TestPalette()[0] >> 2);
}

TEST(Pcx2btmProcess, NotFound) {
    TempDir dir;
    Process p = RunPcx2btm({"missing"}, "k");
    EXPECT_EQ(p.exitCode, 1);
    EXPECT_EQ(p.out, "filemissing.PCX not found\n");
    p = RunPcx2btm({}, "k");
    EXPECT_EQ(p.exitCode, 1);
    EXPECT_EQ(p.out, "file.PCX not found\n");
    EXPECT_FALSE(ReadFile("missing.btm"));
    EXPECT_FALSE(ReadFile(".btm"));
}

TEST(Pcx2btmProcess, ShortFileIsRuntimeError100) {
    TempDir dir;
    PcxBuilder b;
    b.data = {0x01, 0x02};
    WriteFile("pic.PCX", b.Build());
    const Process p = RunPcx2btm({"pic"}, "k");
    EXPECT_EQ(p.exitCode, 100);
    // The exit code repeats the number in the line; the address may be any two groups of four
    // upper-case hex digits.
    EXPECT_TRUE(std::regex_match(p.out, std::regex("Runtime error 100 at [0-9A-F]{4}:[0-9A-F]{4}\\.\n"))) << p.out;
    EXPECT_FALSE(ReadFile("pic.btm"));
}

TEST(Pcx2btmProcess, EmptyKeyScriptEndsAsBreak) {
    TempDir dir;
    WriteFile("pic.PCX", Picture());
    const Process p = RunPcx2btm({"pic"}, "");
    // With no key at all the wait ends as a break, before the .btm is made.
    EXPECT_EQ(p.exitCode, 255);
    EXPECT_FALSE(ReadFile("pic.btm"));
}

TEST(Pcx2btmProcess, HelpAndVersion) {
    TempDir dir;
    // Neither option may wait for a key, since the empty script would turn the exit code into 255.
    Process p = RunPcx2btm({"--version"}, "");
    EXPECT_EQ(p.exitCode, 0);
    EXPECT_EQ(p.out, "pcx2btm 1.0.0\n");
    p = RunPcx2btm({"--help"}, "");
    EXPECT_EQ(p.exitCode, 0);
    EXPECT_NE(p.out.find("Usage: pcx2btm NAME"), std::string::npos);
}

}  // namespace
