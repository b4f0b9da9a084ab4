// A set given by its path whose name is longer than the 8 characters of the
// name field: that set is opened, saved and recovered under its own name.
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/recovery_run.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

using LongSetNameTest = RecoveryFilesTest;

// As the desktop opens a set: the path of a set whose name is longer than
// the field holds opens that set, a save writes it back, the field shows
// the first 8 characters, the recovery file goes beside it under its name,
// and a name typed in the field is a set file of its own as always.
TEST_F(LongSetNameTest, ASetOpenedByItsPathKeepsItsLongName) {
    fs::create_directory("levels");
    const Bytes tiles = SetBytes(3);
    WriteFile("levels/longname_tiles.set", tiles);
    // The name field as last shown: DrawSetName centres the name, 8 pixels
    // a character, around x 260.
    Bytes shown;
    rec.onPresent = [&](std::uint8_t* frame) {
        if (pc::CurrentMode() == pc::ModeGraphics) shown.assign(frame, frame + pc::FrameBytes);
    };
    const auto field = [&](int length) { return TextAt(shown.data(), 260 - 4 * length, 2, 246, length); };
    const Input save = Input().Key(' ').Keys("uSy ").Entry(0x011B);
    for (const std::string& path : {dir.File("levels/longname_tiles.set"), std::string("levels/longname_tiles.set")}) {
        SCOPED_TRACE(path);
        fs::current_path(dir.path);
        WriteFile("levels/longname_tiles.set", tiles);

        EXPECT_EQ(Start({path}, Look), 255);
        EXPECT_EQ(message, "") << "no hint: the file was opened";
        EXPECT_EQ(Memory(), tiles);
        EXPECT_EQ(tileset::SetName, "longname");
        EXPECT_EQ(rec.title, "tiledit - longname_tiles.set") << "the title names the file edited";
        EXPECT_NE(rec.record.console.find("Current file name-\x1b[10]longname\n\x1b[1]File found\n"), std::string::npos)
            << rec.record.console;
        Release();

        fs::current_path(dir.path);
        EXPECT_EQ(Start({path}, save), 0);
        EXPECT_EQ(field(8), "longname");
        EXPECT_NE(ReadFile(dir.File("levels/longname_tiles.set")), tiles) << "the save went back to it";
        EXPECT_EQ(Entries(dir.File("levels")), std::set<std::string>{"longname_tiles.set"});
    }

    // The recovery file, and the command that opens it again.
    fs::current_path(dir.path);
    EXPECT_EQ(Start({"levels/longname_tiles.set"}, Edit), 255);
    const Bytes edited = Memory();
    EXPECT_EQ(EndNow(), Kept("longname_tiles.set.save", "./longname_tiles.set"));
    Release();
    for (const std::string& typed : {std::string("./longname_tiles.set"), dir.File("levels/longname_tiles.set")}) {
        fs::current_path(dir.File("levels"));
        EXPECT_EQ(Start({"--recover", typed}, Look), 255) << message;
        EXPECT_EQ(Memory(), edited) << typed;
        Release();
    }

    // A name typed in the field: that name's set, beside the long one.
    fs::current_path(dir.path);
    WriteFile("levels/longname_tiles.set", tiles);
    fs::remove("levels/longname_tiles.set.save");
    EXPECT_EQ(Start({"levels/longname_tiles.set"},
                    Input().Key(' ').Click(516, 5, 40).Keys("\b\b\b\b\b\b\b\bnew\ruSy ").Entry(0x011B)),
              0);
    EXPECT_EQ(field(3), "NEW");
    EXPECT_EQ(ReadFile(dir.File("levels/longname_tiles.set")), tiles);
    EXPECT_EQ(Entries(dir.File("levels")), (std::set<std::string>{"NEW.set", "longname_tiles.set"}));
    fs::current_path(dir.path);
}

// What a run makes of its argument, seen from where it starts, and what to
// type to reach the same set again.
TEST_F(LongSetNameTest, TheSetFileOfAnArgumentAndWhatToTypeForIt) {
    fs::create_directory("levels");
    WriteFile("levels/longname_tiles.set", SetBytes(1));
    WriteFile("levels/short.set", SetBytes(1));
    WriteFile("levels/UPPER_LONG.SET", SetBytes(1));
    const struct {
        std::string argument, stem;
    } stems[] = {
        {"", "Default"},
        {"grassland", "grasslan"},
        {"longname_tiles.set", "longname"},  // a name, not a path: as always
        {"levels/longname_tiles.set", "levels/longname_tiles"},
        {dir.File("levels/longname_tiles.set"), dir.path + "/levels/longname_tiles"},
        {"levels/short.set", "levels/short"},
        {"levels/UPPER_LONG.SET", "levels/UPPER_LONG"},  // the extension in any case
        {"levels/upper_long.set", "levels/upper_long"},  // found as the PC finds it
        {"levels/nothere.set", "levels/n"},              // no such set: a name
        {"levels/longname_tiles", "levels/l"},
    };
    for (const auto& c : stems) EXPECT_EQ(startup::StemFromArgument(c.argument), c.stem) << c.argument;
    const struct {
        std::string stem, typed;
    } typed[] = {
        {"Tiles", "Tiles"},
        {"no/x", "no/x"},
        {"longname_tiles", "./longname_tiles.set"},
        {"/home/u/longname_tiles", "/home/u/longname_tiles.set"},
    };
    for (const auto& c : typed) EXPECT_EQ(startup::TypedFor(c.stem), c.typed) << c.stem;
}

}  // namespace
