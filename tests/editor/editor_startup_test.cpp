// tiledit's whole run in the test's process: the console lines of start-up
// and shut-down with their colours, the key at the start-up wait, the name
// from the command line, the ends of the program, and the save that a
// SIGHUP or SIGTERM makes.
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "editor/recoveryfile.h"
#include "editor/startup.h"
#include "tileset/tileset.h"
#include "platform/host/options.h"
#include "platform/pc/testhooks.h"
#include "tests/support/editor_run.h"

namespace {

using namespace testing_support;

std::string Begin(const std::string& name, bool found) {
    return "\x1b[clear]\x1b[12]Font loaded\n\x1b[3]Pointers set up\n\x1b[2]Current file name-\x1b[10]" + name +
           "\n\x1b[1]" + (found ? "File found" : "File not found, creating new.") + "\n";
}
const std::string End = "\x1b[clear]\x1b[3]Font disposed of.\n\x1b[13]Pointer disposed of.\n";

// --- Start-up and shut-down -----------------------------------------------------

TEST_F(ProgramTest, StartsAndEndsWithItsConsoleLinesInTheirColours) {
    struct Case {
        std::vector<std::string> args;
        const char* file;  // set file present, or null
        std::string name;
    };
    const Case cases[] = {
        {{}, "Default.set", "Default"},
        {{"grassland"}, "grasslan.set", "grasslan"},  // the first 8 characters
        {{"Lower", "more", "args"}, "Lower.set", "Lower"},
        {{"Lower"}, nullptr, "Lower"},
        {{""}, nullptr, "Default"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove("Default.set");
        std::filesystem::remove("grasslan.set");
        std::filesystem::remove("Lower.set");
        if (c.file != nullptr) WriteFile(c.file, SetBytes(7));
        const auto before = Files();
        Bytes loaded;
        rec.onPresent = [&](std::uint8_t*) {
            if (loaded.empty()) loaded = Memory();
        };
        EXPECT_EQ(Run(c.args, Input().Key(' ').Entry(0x011B)), 0) << c.name;
        EXPECT_EQ(rec.record.console, Begin(c.name, c.file != nullptr) + End) << c.name;
        EXPECT_EQ(tileset::SetName, c.name);
        EXPECT_EQ(loaded, c.file != nullptr ? SetBytes(7) : Bytes(8000, 0)) << c.name;
        EXPECT_EQ(Files(), before) << c.name << ": nothing is created";
        EXPECT_EQ(pc::CurrentMode(), pc::ModeText);
        EXPECT_EQ(tileset::BlockName, "blank");
    }
}

// The key at the wait is read once: an extended key leaves its scan code
// for the loop, which takes the Right arrow's 0x4D as M.
TEST_F(ProgramTest, AnExtendedKeyAtTheWaitLeavesItsScanCodeForTheLoop) {
    EXPECT_EQ(Run({"Tiles"}, Input().Ext(0x4D).Key('y')), 255);
    EXPECT_EQ(rec.log, Log{"ask: Mix"});
    EXPECT_EQ(tileset::Pixel(tileset::Current(), 0, 0), 100);
    EXPECT_EQ(tileset::Pixel(tileset::Current(), 1, 0), 0);
    tileset::ReleaseTileSet();
    font::FreeFont();

    // A plain key is taken whole: F does not ask "FILL".
    EXPECT_EQ(Run({"Tiles"}, Input().Key('f').Entry(0x011B)), 0);
    EXPECT_EQ(rec.log, Log{});
}

// The break, or a key script that has ended, ends the run at the next read
// of a key with 255 and no shut-down: the display stays in graphics mode.
TEST_F(ProgramTest, BreakAndTheEndOfTheInputEndWith255WithoutShutDown) {
    bool broke = false;
    rec.onPresent = [&](std::uint8_t*) {
        if (!broke) pc::input::PushBreak();
        broke = true;
    };
    EXPECT_EQ(Run({"Tiles"}, Input().Key(' ').Key('u').Entry(0x011B)), 255);
    EXPECT_EQ(rec.record.console, Begin("Tiles", false) + "^C\n");
    EXPECT_EQ(pc::CurrentMode(), pc::ModeGraphics);
    tileset::ReleaseTileSet();
    font::FreeFont();

    rec.onPresent = nullptr;
    EXPECT_EQ(Run({"Tiles"}, Input().Key(' ')), 255);
    EXPECT_EQ(rec.record.console, Begin("Tiles", false) + "^C\n");
    EXPECT_EQ(pc::CurrentMode(), pc::ModeGraphics);
}

// Out of memory at start: Runtime error 203, in text mode, and nothing of the
// start-up after the failing step.
TEST_F(ProgramTest, NoMemoryEndsTheStartWith203) {
    struct Case {
        const char* what;
        int allocation;  // 0 the VirtualScreen, 1 the font, 2.. the tiles
        const char* before;
    };
    for (const Case c : {Case{"screen", 0, ""}, Case{"font", 1, "\x1b[clear]"},
                         Case{"a tile", 7, "\x1b[clear]\x1b[12]Font loaded\n\x1b[3]"}}) {
        rec.record = host::HeadlessRecord{};
        InstallPc(std::make_unique<RecordingBackend>(&rec), Input().Key(' ').script);
        pc::FailAllocation(c.allocation);
        EXPECT_EQ(RunUntilEnd([&] { startup::RunTiledit({}); }), 203) << c.what;
        const std::string& out = rec.record.console;
        EXPECT_EQ(out.substr(0, std::string(c.before).size()), c.before) << c.what;
        EXPECT_EQ(out.find("Runtime error 203 at "), std::string(c.before).size()) << c.what << ": " << out;
        EXPECT_EQ(pc::CurrentMode(), pc::ModeText);
    }
    // The failed start left the font and the first five tiles.
    for (int t = 0; t < 5; ++t) pc::Release(reinterpret_cast<std::uint8_t*>(tileset::TileSet[t]));
    tileset::TileSet.fill(nullptr);
    font::FreeFont();
    code = 203;
}

// --- The name from the command line ------------------------------------------------

// The name is the file's name: its first 8 bytes as given, directories and
// every other character included, except that a UTF-8 character that the
// cut would split is left out whole.
TEST(NameFromArgument, TakesTheFirstEightBytesWithoutSplittingACharacter) {
    struct Case {
        const char* argument;
        const char* name;
    };
    const Case cases[] = {
        {"", "Default"},
        {"grassland", "grasslan"},
        {"Lower", "Lower"},
        {"12345678", "12345678"},
        {"dir/abcdefgh", "dir/abcd"},
        {"../x", "../x"},
        {"a b.c", "a b.c"},
        {"a\x1b[2Jb", "a\x1b[2Jb"},
        {"abcdefg\xC3\xA4", "abcdefg"},                 // ä split after its first byte
        {"abcdef\xC3\xA4x", "abcdef\xC3\xA4"},          // ä whole within the 8
        {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4"},
        {"abcde\xE2\x82\xAC!", "abcde\xE2\x82\xAC"},    // € whole
        {"abcdef\xE2\x82\xAC", "abcdef"},               // € split
        {"abcd\xF0\x9F\x99\x82xy", "abcd\xF0\x9F\x99\x82"},
        {"abcde\xF0\x9F\x99\x82", "abcde"},
        {"abcdefg\x80\x80", "abcdefg\x80"},             // no character to keep whole: bytes as given
    };
    for (const Case& c : cases) EXPECT_EQ(startup::NameFromArgument(c.argument), c.name) << c.argument;
}

// Control characters stay in the name, but the console line shows them as
// '?' so that they cannot drive the terminal.
TEST_F(ProgramTest, ControlCharactersOfTheNameAreShownAsQuestionMarks) {
    WriteFile("a\x1b[2Jb.set", SetBytes(8));
    EXPECT_EQ(Run({"a\x1b[2Jb"}, Input().Key(' ').Entry(0x011B)), 0);
    EXPECT_EQ(rec.record.console, Begin("a?[2Jb", true) + End);
    EXPECT_EQ(tileset::SetName, "a\x1b[2Jb");
}

// --- The recovery file at the end --------------------------------------------------

struct SignalSaveTest : ProgramTest {
    Bytes atSignal;
    std::string message;
    std::string state;
    void SetUp() override {
        ProgramTest::SetUp();
        state = dir.File("state");
        setenv("XDG_STATE_HOME", state.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_STATE_HOME");
        ProgramTest::TearDown();
    }
    // Calls the handler once, when the frame first satisfies the condition.
    void SignalWhen(std::function<bool(const std::uint8_t*)> when) {
        rec.onPresent = [this, when](std::uint8_t* frame) {
            if (!atSignal.empty() || !when(frame)) return;
            atSignal = Memory();
            recoveryfile::SaveOnSignal(SIGTERM);
        };
    }
    int RunCapturing(std::vector<std::string> args, const Input& input) {
        ::testing::internal::CaptureStderr();
        const int result = Run(std::move(args), input);
        message = ::testing::internal::GetCapturedStderr();
        return result;
    }
    // The end after a run that the key script ended (255): the tiles are
    // still in memory.
    std::string EndNow(int signal = SIGHUP) {
        ::testing::internal::CaptureStderr();
        recoveryfile::SaveOnSignal(signal);
        return ::testing::internal::GetCapturedStderr();
    }
    static std::string Kept(const std::string& file, const std::string& name) {
        return "tiledit: the unsaved tiles are in " + file + "; tiledit --recover " + name + " opens them\n";
    }
};

TEST_F(SignalSaveTest, WritesTheTilesInMemoryBesideTheSetFile) {
    WriteFile("Tiles.set", SetBytes(9));
    SignalWhen([](const std::uint8_t*) { return Memory() != SetBytes(9); });
    // Colour 188 from the chooser's last cell, then one cell painted with it.
    EXPECT_EQ(RunCapturing({"Tiles"}, Input().Key(' ').Click(628, 168, 300).Hold(at::CellX(3), at::CellY(3), 100)),
              255);
    ASSERT_FALSE(atSignal.empty());
    EXPECT_NE(atSignal, SetBytes(9));
    EXPECT_EQ(ReadFile("Tiles.set.save"), atSignal);
    EXPECT_EQ(ReadFile("Tiles.set"), SetBytes(9)) << "the set file is never written by the signal";
    EXPECT_EQ(message, Kept("Tiles.set.save", "Tiles"));
    // Once a run: a second signal writes nothing more and says nothing.
    EXPECT_EQ(EndNow(), "");
}

// A signal while a command changes the tiles finds the tiles of before the
// command, never a tile half changed.
TEST_F(SignalSaveTest, TakesTheTilesOfBeforeACommandUnderWay) {
    WriteFile("Tiles.set", SetBytes(9));
    Bytes afterFirst;
    rec.onPresent = [&](std::uint8_t*) {
        const Bytes now = Memory();
        if (afterFirst.empty() && now != SetBytes(9)) afterFirst = now;  // U shows its result
        if (atSignal.empty() && !afterFirst.empty() && now != afterFirst) {
            atSignal = now;  // inside }, the darkening, as it shows its result
            recoveryfile::SaveOnSignal(SIGTERM);
        }
    };
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Run({"Tiles"}, Input().Key(' ').Keys("u}")), 255);
    message = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(atSignal.empty());
    EXPECT_EQ(ReadFile("Tiles.set.save"), afterFirst);
    EXPECT_EQ(message, Kept("Tiles.set.save", "Tiles"));
}

TEST_F(SignalSaveTest, FollowsTheSetNameButNotTheBlockName) {
    // Renamed in the field: the save goes beside the new name. The signal
    // comes with the next command after an edit, +, once the field shows
    // the new name.
    SignalWhen([](const std::uint8_t* frame) {
        return TextAt(frame, 248, 2, 246, 3) == "NEW" && Memory() != Bytes(8000, 0) && tileset::CurrentTile == 1;
    });
    EXPECT_EQ(RunCapturing({"Tiles"}, Input().Key(' ').Click(516, 5, 40).Keys("\b\b\b\b\bnew\ru+")), 255);
    ASSERT_FALSE(atSignal.empty());
    EXPECT_EQ(ReadFile("NEW.set.save"), atSignal);
    EXPECT_FALSE(std::filesystem::exists("Tiles.set.save"));
    EXPECT_EQ(message, Kept("NEW.set.save", "NEW"));
    tileset::ReleaseTileSet();
    font::FreeFont();

    // While the block's name is in the field, the set is still the set
    // (edited first with U: an unedited set leaves nothing to rescue).
    atSignal.clear();
    SignalWhen([](const std::uint8_t* frame) { return DialogOf(frame) == "name:blank"; });
    EXPECT_EQ(RunCapturing({"Tiles"}, Input().Key(' ').Keys("uc\rn")), 255);
    ASSERT_FALSE(atSignal.empty());
    EXPECT_EQ(ReadFile("Tiles.set.save"), atSignal);
    EXPECT_FALSE(std::filesystem::exists("blank.set.save"));
}

// What counts as stored is the file's bytes: tiles that a short file does
// not cover count as changed, also after a load over edits.
TEST_F(SignalSaveTest, TilesThatAShortSetDoesNotCoverCountAsChanged) {
    const Bytes whole = SetBytes(9);
    WriteFile("Tiles.set", Bytes(whole.begin(), whole.begin() + 1000));
    // Tile 19 filled, then the short set loaded over it: tile 19 keeps the fill.
    EXPECT_EQ(Run({"Tiles"}, Input().Key(' ').Keys("-FyLy")), 255);
    const Bytes memory = Memory();
    ASSERT_EQ(memory[7600], 100);
    EXPECT_EQ(EndNow(), Kept("Tiles.set.save", "Tiles"));
    EXPECT_EQ(ReadFile("Tiles.set.save"), memory);
}

// A recovery file takes the set's mode, but never lets others write it (a
// later run takes only such a file); for a set that is not there yet it is
// private.
TEST_F(SignalSaveTest, TakesTheSetsModeAndIsPrivateForANewSet) {
    struct Case {
        const char* name;
        int setMode;  // -1: no set file
        int expected;
    };
    const Case cases[] = {{"Private", 0600, 0600}, {"Shared", 0644, 0644}, {"Group", 0660, 0640}, {"Everyone", 0666, 0644}, {"Fresh", -1, 0600}};
    const mode_t mask = umask(022);
    for (const Case& c : cases) {
        const std::string set = std::string(c.name) + ".set";
        if (c.setMode >= 0) {
            WriteFile(set, SetBytes(3));
            std::filesystem::permissions(set, static_cast<std::filesystem::perms>(c.setMode));
        }
        EXPECT_EQ(Run({c.name}, Input().Key(' ').Keys("u")), 255) << c.name;
        EXPECT_EQ(EndNow(), Kept(set + ".save", c.name));
        struct stat st {};
        ASSERT_EQ(stat((set + ".save").c_str(), &st), 0) << c.name;
        EXPECT_EQ(st.st_mode & 0777, static_cast<mode_t>(c.expected)) << c.name;
        tileset::ReleaseTileSet();
        font::FreeFont();
        code = -1;
    }
    umask(mask);
}

// A folder that cannot take the file sends it to the state folder, under
// the set's whole path; when neither can, the line says so.
TEST_F(SignalSaveTest, FallsBackToTheStateFolderAndSaysWhenNothingCanBeWritten) {
    EXPECT_EQ(Run({"no/x"}, Input().Key(' ').Keys("u")), 255);
    const Bytes memory = Memory();
    std::string encoded = dir.path + "/no/x.set.save";
    for (char& ch : encoded)
        if (ch == '/') ch = '%';
    const std::string there = state + "/tiledit/" + encoded;
    EXPECT_EQ(EndNow(), Kept(there, "no/x"));
    EXPECT_EQ(ReadFile(there), memory);
    struct stat st {};
    ASSERT_EQ(stat((state + "/tiledit").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the state folder is the user's own";
    tileset::ReleaseTileSet();
    font::FreeFont();

    WriteFile("plain", Bytes(1, 0));
    setenv("XDG_STATE_HOME", dir.File("plain/state").c_str(), 1);
    EXPECT_EQ(Run({"no/x"}, Input().Key(' ').Keys("u")), 255);
    EXPECT_EQ(EndNow(), "tiledit: the unsaved tiles could not be written to no/x.set.save nor in " +
                            dir.File("plain/state") + "/tiledit/\n");
    tileset::ReleaseTileSet();
    font::FreeFont();

    rec.onPresent = nullptr;
    EXPECT_EQ(RunCapturing({"Tiles"}, Input().Key(' ').Entry(0x011B)), 0);
    EXPECT_EQ(EndNow(), "") << "after the end nothing is left to save";
    EXPECT_FALSE(std::filesystem::exists("Tiles.set.save"));
    code = -1;
}

}  // namespace
