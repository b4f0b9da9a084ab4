// The converter's program flow in-process: its console lines and exit codes,
// the key wait, the .btm file, and every way a file or memory failure ends it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "platform/closing.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/testhooks.h"
#include "screen/console.h"
#include "tests/support/converter_run.h"

namespace {

using namespace testing_support;

Bytes ValidPicture(std::uint8_t manufacturer = 10) {
    Bytes pixels;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) pixels.push_back(static_cast<std::uint8_t>(x / 4 + y));
    PcxBuilder b;
    b.manufacturer = manufacturer;
    b.Lines(pixels, 320);
    b.palette = TestPalette();
    return b.Build();
}

bool AnyBtmFile() {
    for (const auto& entry : std::filesystem::directory_iterator("."))
        if (entry.path().extension() == ".btm") return true;
    return false;
}

TEST(ConverterFlow, NormalEndWritesBtmAndClosingLine) {
    TempDir dir;
    const Bytes file = ValidPicture();
    const ConverterRun run = ConvertPicture(file);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.mode, pc::ModeText);
    ASSERT_TRUE(run.btm);
    EXPECT_EQ(run.btm->size(), 64769u);
    // The closing line stands on the text screen the mode switch cleared.
    EXPECT_EQ(run.console, "\x1b[clear]Greets and thanks to Zentrovar....\n");
    // Opened for reading and writing, the picture is never written.
    EXPECT_EQ(ReadFile("t.PCX"), file);
}

TEST(ConverterFlow, ExtendedKeyAtTheWaitIsOneKeyPress) {
    TempDir dir;
    // A wait that read on for another key press would find the script
    // ended and stop the program as a break.
    const ConverterRun run = ConvertPicture(ValidPicture(), pc::Script().Extended(0x3B));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.btm);
    // Both codes were taken: no scan code is left over for a later read,
    // so asking for a key finds none and the ended script ends the program.
    EXPECT_EQ(RunUntilEnd([] { console::KeyAvailable(); }), 255);
}

TEST(ConverterFlow, NoKeyEndsAsBreakWithoutBtm) {
    TempDir dir;
    const ConverterRun run = ConvertPicture(ValidPicture(), pc::Script());
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_FALSE(run.btm);
    EXPECT_EQ(run.mode, pc::ModeGraphics);
}

TEST(ConverterFlow, BreakAtTheKeyWaitEndsWithoutBtm) {
    TempDir dir;
    WriteFile("t.PCX", ValidPicture());
    // Pressed while the picture is shown: the key wait takes the break.
    const ConverterRun run = RunConverter({"t"}, pc::Script().Char('k'), [] { pc::input::PushBreak(); });
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_FALSE(run.btm);
    EXPECT_EQ(run.mode, pc::ModeGraphics);
    EXPECT_NE(run.console.find("^C\n"), std::string::npos);
}

TEST(ConverterFlow, ClosingTheWindowCountsAsTheKey) {
    TempDir dir;
    WriteFile("t.PCX", ValidPicture());
    // Whatever the PC had been told before, the converter says that a close
    // of its window is a key press.
    const ConverterRun run = RunConverter({"t"}, pc::Script(), [] { pc::SetCloseMeans(pc::CloseMeans::Request); });
    EXPECT_EQ(run.exitCode, 255);  // no key came
    pc::input::CloseRequested();
    EXPECT_FALSE(pc::TakeCloseRequest());
    EXPECT_TRUE(pc::KeyWaiting());
}

TEST(ConverterFlow, ExistingBtmIsReplaced) {
    TempDir dir;
    WriteFile("t.btm", Bytes(100000, 0xEE));
    const ConverterRun run = ConvertPicture(ValidPicture());
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(run.btm);
    EXPECT_EQ(run.btm->size(), 64769u);
    EXPECT_NE((*run.btm)[64768], 0xEE);
}

TEST(ConverterFlow, HeaderTestFailedStillWritesPaletteAndEmptyPicture) {
    TempDir dir;
    const ConverterRun run = ConvertPicture(ValidPicture(5));
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(run.btm);
    EXPECT_EQ(Bytes(run.btm->begin() + 768, run.btm->end()), Bytes(64001, 0));
    EXPECT_EQ((*run.btm)[0], TestPalette()[0] >> 2);
    EXPECT_EQ(run.console, "\x1b[clear]Greets and thanks to Zentrovar....\n");
}

struct NotFoundCase {
    std::string name;
    std::vector<std::string> args;
    std::string line;
    std::function<void()> prepare;
};

void PrintTo(const NotFoundCase& c, std::ostream* os) { *os << c.name; }

class NotFound : public ::testing::TestWithParam<NotFoundCase> {};

TEST_P(NotFound, LineAndExitCode1) {
    const NotFoundCase& c = GetParam();
    TempDir dir;
    if (c.prepare) c.prepare();
    const ConverterRun run = RunConverter(c.args, pc::Script().Char('k'));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.mode, pc::ModeText);
    EXPECT_EQ(run.console, "\x1b[clear]" + c.line + "\n");
    EXPECT_FALSE(AnyBtmFile());
}

INSTANTIATE_TEST_SUITE_P(
    Converter, NotFound,
    ::testing::Values(
        NotFoundCase{"MissingFile", {"nosuch"}, "filenosuch.PCX not found", nullptr},
        NotFoundCase{"NoArgument", {}, "file.PCX not found", nullptr},
        NotFoundCase{"ExtensionAppendedAgain", {"t.PCX"}, "filet.PCX.PCX not found",
                     [] { WriteFile("t.PCX", ValidPicture()); }},
        NotFoundCase{"NameCaseKept", {"t"}, "filet.PCX not found", [] { WriteFile("t.pcx", ValidPicture()); }},
        NotFoundCase{"MissingDirectory", {"no/t"}, "fileno/t.PCX not found", nullptr},
        NotFoundCase{"ReadOnlyFile", {"t"}, "filet.PCX not found",
                     [] {
                         WriteFile("t.PCX", ValidPicture());
                         chmod("t.PCX", 0444);
                     }},
        NotFoundCase{"Directory", {"t"}, "filet.PCX not found", [] { std::filesystem::create_directory("t.PCX"); }},
        NotFoundCase{"OnlyFirstArgumentCounts", {"nosuch", "t"}, "filenosuch.PCX not found",
                     [] { WriteFile("t.PCX", ValidPicture()); }}),
    [](const ::testing::TestParamInfo<NotFoundCase>& info) { return info.param.name; });

// Failures the converter does not test itself: each ends in a FatalStop with
// its number, and the display stays in the mode it was in.
struct FatalCase {
    std::string name;
    std::function<void()> inject;
    int number;
    std::uint8_t mode;
    bool btmLeft;  // a partly written .btm stays behind
    std::uint8_t manufacturer = 10;
};

void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name; }

class FatalStops : public ::testing::TestWithParam<FatalCase> {};

TEST_P(FatalStops, NumberModeAndFiles) {
    const FatalCase& c = GetParam();
    TempDir dir;
    WriteFile("t.PCX", ValidPicture(c.manufacturer));
    const ConverterRun run = RunConverter({"t"}, pc::Script().Char('k'), c.inject);
    pc::files::ClearFaults();
    char number[16];
    std::snprintf(number, sizeof number, "%03d", c.number);
    EXPECT_EQ(run.exitCode, c.number);
    EXPECT_NE(run.console.find(std::string("Runtime error ") + number + " at "), std::string::npos) << run.console;
    EXPECT_EQ(run.mode, c.mode);
    EXPECT_EQ(run.btm.has_value(), c.btmLeft);
}

using pc::files::InjectFault;
using pc::files::Op;
constexpr auto Graphics = pc::ModeGraphics;

// The reads in order: the header (not checked), the palette marker, the
// palette, then the picture data.
INSTANTIATE_TEST_SUITE_P(
    Converter, FatalStops,
    ::testing::Values(
        FatalCase{"ReadOfPictureData", [] { InjectFault(Op::Read, EIO, 3); }, EIO, Graphics, false},
        FatalCase{"ReadOfPaletteMarker", [] { InjectFault(Op::Read, EIO, 1); }, EIO, Graphics, false},
        FatalCase{"ReadOfPalette", [] { InjectFault(Op::Read, EIO, 2); }, EIO, Graphics, false},
        FatalCase{"SeekToPalette", [] { InjectFault(Op::Seek, EIO, 0); }, EIO, Graphics, false},
        FatalCase{"SeekBackFromPalette", [] { InjectFault(Op::Seek, EIO, 1); }, EIO, Graphics, false},
        FatalCase{"CloseAfterFailedHeader", [] { InjectFault(Op::Close, EIO, 0); }, EIO, Graphics, false, 5},
        FatalCase{"CreateBtm", [] { InjectFault(Op::Create, EACCES, 0); }, EACCES, Graphics, false},
        FatalCase{"DiskFullWritingBtm", [] { InjectFault(Op::Write, ENOSPC, 0); }, 101, Graphics, true},
        FatalCase{"WriteBtm", [] { InjectFault(Op::Write, EIO, 0); }, EIO, Graphics, true},
        FatalCase{"CloseBtm", [] { InjectFault(Op::Close, EIO, 0); }, EIO, Graphics, true},
        FatalCase{"MemoryForPicture", [] { pc::FailAllocation(0); }, 203, pc::ModeText, false},
        FatalCase{"MemoryForBtmRecord", [] { pc::FailAllocation(1); }, 203, Graphics, false}),
    [](const ::testing::TestParamInfo<FatalCase>& info) { return info.param.name; });

TEST(ConverterFlow, FailedHeaderReadIsNotFatal) {
    TempDir dir;
    WriteFile("t.PCX", ValidPicture());
    const ConverterRun run = RunConverter({"t"}, pc::Script().Char('k'), [] { InjectFault(Op::Read, EIO, 0); });
    pc::files::ClearFaults();
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(run.btm);
    EXPECT_EQ(Bytes(run.btm->begin() + 768, run.btm->end()), Bytes(64001, 0));
}

}  // namespace
