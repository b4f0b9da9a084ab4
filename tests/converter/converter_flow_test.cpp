// The converter's program flow in-process: its console lines and exit codes,
// the key wait, the .btm file, and every way a file or memory failure ends it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "platform/host/closing.h"
#include "platform/host/files.h"
#include "platform/pc/input.h"
#include "platform/pc/testhooks.h"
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

// Every name in the working folder, hidden ones (a temporary file) included.
std::set<std::string> FolderNames() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) names.insert(entry.path().filename().string());
    return names;
}

// What the converter writes on standard error during the run.
struct ErrorLines {
    ErrorLines() { ::testing::internal::CaptureStderr(); }
    std::string Take() { return ::testing::internal::GetCapturedStderr(); }
};

TEST(ConverterFlow, NormalEndWritesBtmAndClosingLine) {
    TempDir dir;
    const Bytes file = ValidPicture();
    ErrorLines errors;
    const ConverterRun run = ConvertPicture(file);
    EXPECT_EQ(errors.Take(), "");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.mode, pc::ModeText);
    ASSERT_TRUE(run.btm);
    EXPECT_EQ(run.btm->size(), 64769u);
    // The closing line stands on the text screen the mode switch cleared.
    EXPECT_EQ(run.console, "\x1b[clear]Greets and thanks to Zentrovar....\n");
    EXPECT_EQ(ReadFile("t.PCX"), file);
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"t.PCX", "t.btm"}));
}

TEST(ConverterFlow, ReadOnlyPictureIsConverted) {
    TempDir dir;
    WriteFile("t.PCX", ValidPicture());
    ASSERT_EQ(chmod("t.PCX", 0444), 0);
    const ConverterRun run = RunConverter({"t"});
    EXPECT_EQ(run.exitCode, 0) << run.console;
    ASSERT_TRUE(run.btm);
    EXPECT_EQ((*run.btm)[0], TestPalette()[0] >> 2);
}

// A picture larger than 4 GiB (a sparse file): its palette lies behind the
// first 4 GiB, and a 32-bit size would look for it in the wrong place.
TEST(ConverterFlow, PictureLargerThan4GiB) {
    TempDir dir;
    PcxBuilder b;
    Bytes pixels;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) pixels.push_back(static_cast<std::uint8_t>(x / 4 + y));
    b.Lines(pixels, 320);
    WriteFile("t.PCX", b.Build());
    Bytes tail{12};
    const Palette palette = TestPalette();
    tail.insert(tail.end(), palette.begin(), palette.end());
    const off_t tailAt = (off_t{1} << 32) + 1000;
    const int fd = open("t.PCX", O_WRONLY);
    ASSERT_GE(fd, 0);
    const ssize_t put = pwrite(fd, tail.data(), tail.size(), tailAt);
    close(fd);
    if (put != static_cast<ssize_t>(tail.size())) GTEST_SKIP() << "this file system holds no 4 GiB file";
    const ConverterRun run = RunConverter({"t"});
    std::filesystem::remove("t.PCX");
    ASSERT_EQ(run.exitCode, 0) << run.console;
    ASSERT_TRUE(run.btm);
    EXPECT_EQ((*run.btm)[767], palette[767] >> 2);
    EXPECT_EQ((*run.btm)[3], palette[3] >> 2);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), run.btm->begin() + 768));
}

// The blind is drawn for the eye: on a backend whose presents nobody sees,
// each row is copied once, and the picture, the frame and the file end the
// same as when every step of the blind is drawn.
TEST(ConverterFlow, BlindDrawnOnlyWhereItIsSeen) {
    struct Watched final : pc::Backend {
        std::unique_ptr<pc::Backend> inner = host::MakeHeadlessBackend(nullptr);
        std::vector<Bytes> frames;  // every present
        void GraphicsMode(bool on) override { inner->GraphicsMode(on); }
        void Present(const pc::Picture& p) override { frames.emplace_back(p.frame, p.frame + 64000); }
        bool ShowsPictures() override { return true; }
        void Pump() override {}
        void Idle(std::uint32_t us) override { inner->Idle(us); }
        bool CanDeliverKeys() override { return false; }
        std::uint64_t Microseconds() override { return inner->Microseconds(); }
        void Sleep(std::uint32_t ms) override { inner->Sleep(ms); }
        void Tone(std::uint16_t) override {}
        void ConsoleWrite(std::string_view) override {}
        void ConsoleColour(std::uint8_t) override {}
        void ConsoleClear() override {}
    };
    // Line y is all 1 + y, so that a row shows which line was last copied there.
    PcxBuilder b;
    Bytes pixels;
    for (int y = 0; y < 200; ++y) pixels.insert(pixels.end(), 320, static_cast<std::uint8_t>(1 + y));
    b.Lines(pixels, 320);
    b.palette = TestPalette();
    TempDir dir;
    WriteFile("t.PCX", b.Build());

    Watched* watched = nullptr;
    const ConverterRun seen = RunConverter({"t"}, host::Script().Char('k'), [&] {
        auto backend = std::make_unique<Watched>();
        watched = backend.get();
        pc::Install(std::move(backend), host::Script().Char('k'));
        EXPECT_TRUE(pc::PresentCanHappen() == false);  // text mode: nothing to see yet
    });
    ASSERT_EQ(seen.exitCode, 0);
    // Some present during the unrolling shows the last row stretched from a
    // line above it.
    bool blindShown = false;
    for (const Bytes& frame : watched->frames) blindShown |= frame[199 * 320] > 1 && frame[199 * 320] < 200;
    EXPECT_TRUE(blindShown) << watched->frames.size() << " presents";

    const ConverterRun unseen = RunConverter({"t"});
    ASSERT_EQ(unseen.exitCode, 0);
    EXPECT_EQ(unseen.btm, seen.btm);
    EXPECT_EQ(unseen.segment, seen.segment);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), unseen.segment.begin()));
}

TEST(ConverterFlow, ExtendedKeyAtTheWaitIsOneKeyPress) {
    TempDir dir;
    // A wait that read on for another key press would find the script
    // ended and stop the program as a break.
    const ConverterRun run = ConvertPicture(ValidPicture(), host::Script().Extended(0x3B));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.btm);
    // Both codes were taken: no scan code is left over for a later read,
    // so asking for a key finds none and the ended script ends the program.
    EXPECT_EQ(RunUntilEnd([] { console::KeyAvailable(); }), 255);
}

TEST(ConverterFlow, NoKeyEndsAsBreakWithoutBtm) {
    TempDir dir;
    const ConverterRun run = ConvertPicture(ValidPicture(), host::Script());
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_FALSE(run.btm);
    EXPECT_EQ(run.mode, pc::ModeGraphics);
}

TEST(ConverterFlow, BreakAtTheKeyWaitEndsWithoutBtm) {
    TempDir dir;
    WriteFile("t.PCX", ValidPicture());
    // Pressed while the picture is shown: the key wait takes the break.
    const ConverterRun run = RunConverter({"t"}, host::Script().Char('k'), [] { pc::input::PushBreak(); });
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
    const ConverterRun run = RunConverter({"t"}, host::Script(), [] { pc::SetCloseMeans(pc::CloseMeans::Request); });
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
    ErrorLines errors;
    const ConverterRun run = ConvertPicture(ValidPicture(5));
    // A batch of conversions does not pass the file by unseen.
    EXPECT_EQ(errors.Take(), "pcx2btm: t.PCX: not a PCX picture\n");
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
    // Installing the PC forgets injected faults: they are armed after it.
    const ConverterRun run = RunConverter(c.args, host::Script().Char('k'), c.prepare);
    host::files::ClearFaults();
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
        NotFoundCase{"TwoCasesNeitherTaken", {"t"}, "filet.PCX not found",
                     [] {
                         WriteFile("t.pcx", ValidPicture());
                         WriteFile("T.Pcx", ValidPicture());
                     }},
        NotFoundCase{"MissingDirectory", {"no/t"}, "fileno/t.PCX not found", nullptr},
        NotFoundCase{"CannotBeRead", {"t"}, "filet.PCX not found",
                     [] {
                         WriteFile("t.PCX", ValidPicture());
                         host::files::InjectFault(host::files::Op::Open, EACCES);
                     }},
        // Control bytes would drive the terminal: an Esc could set its title.
        NotFoundCase{"ControlBytesInName", {"a\x1b]0;x\x07\x7f"}, "filea?]0;x??.PCX not found", nullptr},
        NotFoundCase{"Directory", {"t"}, "filet.PCX not found", [] { std::filesystem::create_directory("t.PCX"); }},
        NotFoundCase{"OnlyFirstArgumentCounts", {"nosuch", "t"}, "filenosuch.PCX not found",
                     [] { WriteFile("t.PCX", ValidPicture()); }}),
    [](const ::testing::TestParamInfo<NotFoundCase>& info) { return info.param.name; });

// Failures the converter does not test itself: each ends in a FatalStop with
// its number, and the display stays in the mode it was in. The .btm that
// was there before stays as it was, and nothing else is left behind.
struct FatalCase {
    std::string name;
    std::function<void()> inject;
    int number;
    std::uint8_t mode;
    std::uint8_t manufacturer = 10;
};

void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name; }

class FatalStops : public ::testing::TestWithParam<FatalCase> {};

TEST_P(FatalStops, NumberModeAndFiles) {
    const FatalCase& c = GetParam();
    TempDir dir;
    WriteFile("t.PCX", ValidPicture(c.manufacturer));
    const Bytes old(70000, 0xEE);
    WriteFile("t.btm", old);
    host::files::ClearFaults();
    ErrorLines errors;
    const ConverterRun run = RunConverter({"t"}, host::Script().Char('k'), c.inject);
    errors.Take();
    host::files::ClearFaults();
    char number[16];
    std::snprintf(number, sizeof number, "%03d", c.number);
    EXPECT_EQ(run.exitCode, c.number);
    EXPECT_NE(run.console.find(std::string("Runtime error ") + number + " at "), std::string::npos) << run.console;
    EXPECT_EQ(run.mode, c.mode);
    EXPECT_EQ(run.btm, old);
    EXPECT_EQ(FolderNames(), (std::set<std::string>{"t.PCX", "t.btm"}));
}

using host::files::InjectFault;
using host::files::Op;
constexpr auto Graphics = pc::ModeGraphics;

// The reads in order: the header (not checked), the palette marker, the
// palette, then the picture data.
INSTANTIATE_TEST_SUITE_P(
    Converter, FatalStops,
    ::testing::Values(
        FatalCase{"ReadOfPictureData", [] { InjectFault(Op::Read, EIO, 3); }, EIO, Graphics},
        FatalCase{"ReadOfPaletteMarker", [] { InjectFault(Op::Read, EIO, 1); }, EIO, Graphics},
        FatalCase{"ReadOfPalette", [] { InjectFault(Op::Read, EIO, 2); }, EIO, Graphics},
        FatalCase{"SeekToPalette", [] { InjectFault(Op::Seek, EIO, 0); }, EIO, Graphics},
        FatalCase{"SeekBackFromPalette", [] { InjectFault(Op::Seek, EIO, 1); }, EIO, Graphics},
        FatalCase{"CloseAfterFailedHeader", [] { InjectFault(Op::Close, EIO, 0); }, EIO, Graphics, 5},
        FatalCase{"CreateBtm", [] { InjectFault(Op::Create, EIO, 0); }, EIO, Graphics},
        FatalCase{"DiskFullWritingBtm", [] { InjectFault(Op::Write, ENOSPC, 0); }, 101, Graphics},
        FatalCase{"WriteBtm", [] { InjectFault(Op::Write, EIO, 0); }, EIO, Graphics},
        FatalCase{"CloseBtm", [] { InjectFault(Op::Close, EIO, 0); }, EIO, Graphics},
        FatalCase{"RenameBtm", [] { InjectFault(Op::Rename, EXDEV, 0); }, EXDEV, Graphics},
        FatalCase{"MemoryForPicture", [] { pc::FailAllocation(0); }, 203, pc::ModeText}),
    [](const ::testing::TestParamInfo<FatalCase>& info) { return info.param.name; });

// The .btm can be made again from its picture: it is never flushed, also
// when it replaces an old one, so a flush that would fail is never reached.
TEST(ConverterFlow, AnOldBtmIsReplacedWithoutAFlush) {
    TempDir dir;
    WriteFile("t.PCX", ValidPicture());
    WriteFile("t.btm", Bytes(70000, 0xEE));
    const ConverterRun run = RunConverter({"t"}, host::Script().Char('k'), [] { InjectFault(Op::Flush, EIO, 0); });
    host::files::ClearFaults();
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(run.btm.has_value());
    EXPECT_EQ(run.btm->size(), 64769u);
}

TEST(ConverterFlow, FailedHeaderReadIsNotFatal) {
    TempDir dir;
    WriteFile("t.PCX", ValidPicture());
    const ConverterRun run = RunConverter({"t"}, host::Script().Char('k'), [] { InjectFault(Op::Read, EIO, 0); });
    host::files::ClearFaults();
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(run.btm);
    EXPECT_EQ(Bytes(run.btm->begin() + 768, run.btm->end()), Bytes(64001, 0));
}

}  // namespace
