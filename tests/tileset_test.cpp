// The tile set in memory and its set file: loading files of every length,
// saving without ever losing the previous file, and the start-up state.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "editor/tileset.h"
#include "platform/files.h"
#include "platform/testhooks.h"
#include "tests/support/files.h"
#include "tests/support/headless.h"

namespace {

using testing_support::Bytes;
using testing_support::HeadlessPc;
using testing_support::ReadFile;
using testing_support::RunUntilEnd;
using testing_support::TempDir;
using testing_support::WriteFile;

// Names only, without descending: a subfolder counts as one name and its contents aren't listed.
// Comparing the whole set with the expected one therefore also shows up a leftover working file,
// whatever it is called.
std::set<std::string> FolderContents(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The mask drops the file type bits that st_mode also holds: a regular file with mode 0100444
// gives 0444. The file must exist, as the result of stat isn't looked at.
mode_t ModeOf(const std::string& name) {
    struct stat st {};
    stat(name.c_str(), &st);
    return st.st_mode & 07777;
}

// The pixels in memory before a load: every byte differs from the file's.
std::uint8_t Before(int offset) { return static_cast<std::uint8_t>(offset * 7 + offset / 400 * 31 + 5); }
// Flipping the top bit makes each of the 8000 bytes differ from Before: offset 400 has 2800 + 31 +
// 5 = 2836, which is 20 as a byte, and 148 in the file. The same pixel also moves on by 15 from
// one tile to the next, so a tile loaded into the wrong place is noticed.
std::uint8_t InFile(int offset) { return offset < 8000 ? static_cast<std::uint8_t>(Before(offset) ^ 0x80) : 0xEE; }

// Lengths above 8000 end in 0xEE bytes that belong to no tile; 8400 gives 400 of them.
Bytes FileOf(int bytes) {
    Bytes b(static_cast<std::size_t>(bytes));
    for (int k = 0; k < bytes; ++k) b[k] = InFile(k);
    return b;
}

// Joins the blocks in tile order, so byte k is pixel k % 400 of tile k / 400, the same layout the
// set file is compared with. The tiles must be allocated.
Bytes Memory() {
    Bytes b;
    for (const auto* tile : tileset::TileSet) b.insert(b.end(), tile->begin(), tile->end());
    return b;
}

// Takes the layout Memory() returns; b must hold at least TileCount * TileBytes bytes.
void SetMemory(const Bytes& b) {
    for (int t = 0; t < tileset::TileCount; ++t)
        std::copy_n(b.begin() + t * tileset::TileBytes, tileset::TileBytes, tileset::TileSet[t]->begin());
}

// Two different salts below 256 give patterns that differ in every byte.
Bytes MemoryPattern(int salt) {
    Bytes b(tileset::SetFileBytes);
    for (int k = 0; k < tileset::SetFileBytes; ++k) b[k] = static_cast<std::uint8_t>(k * 3 + salt);
    return b;
}

// The tile set, its name and the injected faults are global, so each test sets them up and puts
// them back. The tests rely on a relative SetName ending up inside dir, with ".set" added.
struct TileSetTest : ::testing::Test {
    HeadlessPc pc;
    TempDir dir;
    void SetUp() override {
        tileset::AllocateTileSet();
        tileset::SetName = "Tiles";
    }
    // Faults go first, because a test may end with one still injected.
    void TearDown() override {
        pc::files::ClearFaults();
        tileset::ReleaseTileSet();
        tileset::SetName = "Default";
    }
    std::string SetFile() const { return dir.File("Tiles.set"); }
};

TEST_F(TileSetTest, StartsWithTwentyClearedBlocksOnTileZero) {
    // Dirty blocks given back to the heap are likely to come back dirty.
    for (auto* tile : tileset::TileSet) tile->fill(0xAB);
    tileset::ReleaseTileSet();
    // Set after the release, so only the allocation can bring it back to 0.
    tileset::CurrentTile = 7;
    tileset::AllocateTileSet();

    EXPECT_EQ(tileset::CurrentTile, 0);
    std::set<const tileset::Tile*> blocks;
    for (const auto* tile : tileset::TileSet) {
        ASSERT_NE(tile, nullptr);
        blocks.insert(tile);
        EXPECT_TRUE(std::all_of(tile->begin(), tile->end(), [](std::uint8_t p) { return p == 0; }));
    }
    // The set holds addresses, so two tiles sharing one block would make it smaller than 20.
    EXPECT_EQ(blocks.size(), 20u);
}

// Doesn't use the fixture, whose SetUp would already have allocated the tiles.
TEST(TileSetMemory, NoMemoryForABlockIsFatalStop203) {
    HeadlessPc pc;
    pc::FailAllocation(6);
    EXPECT_EQ(RunUntilEnd([] { tileset::AllocateTileSet(); }), 203);
    EXPECT_NE(pc.record.console.find("Runtime error 203 at "), std::string::npos);
    // The stop comes with tiles 0 to 5 already allocated. They are handed back one by one, and the
    // array is then nulled so that no stale pointer reaches the next test.
    for (int t = 0; t < 6; ++t) pc::Release(reinterpret_cast<std::uint8_t*>(tileset::TileSet[t]));
    tileset::TileSet.fill(nullptr);
}

TEST_F(TileSetTest, FillTileChangesOnlyTheCurrentTile) {
    tileset::CurrentTile = 5;
    tileset::FillTile(9);
    for (int t = 0; t < 20; ++t) {
        const std::uint8_t want = t == 5 ? 9 : 0;
        EXPECT_TRUE(std::all_of(tileset::TileSet[t]->begin(), tileset::TileSet[t]->end(),
                                [want](std::uint8_t p) { return p == want; }))
            << "tile " << t;
    }
}

enum class Place { File, Missing, ReadOnly, NoFolder };

struct LoadCase {
    const char* label;
    Place place;
    int bytes;  // length of the file on disk
    bool found;
};

// Each file covers the pixels it holds, from tile 0 on; the rest keep what
// they had. Bytes past the 20 tiles are never read.
TEST_F(TileSetTest, LoadReplacesWhatTheFileCoversAndNothingElse) {
    // An empty file still counts as found, though it changes nothing, while a read-only one counts
    // as not found and leaves memory alone. With 1000 bytes, tiles 0 and 1 and the first 200
    // pixels of tile 2 come from the file; pixel 200 of tile 2 is the first to keep its old value.
    const LoadCase cases[] = {
        {"whole set", Place::File, 8000, true},
        {"a tile too many", Place::File, 8400, true},
        {"two and a half tiles", Place::File, 1000, true},
        {"one byte", Place::File, 1, true},
        {"empty", Place::File, 0, true},
        {"missing", Place::Missing, 0, false},
        {"read-only", Place::ReadOnly, 8000, false},
        {"no such folder", Place::NoFolder, 0, false},
    };
    Bytes before(8000);
    for (int k = 0; k < 8000; ++k) before[k] = Before(k);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears away the previous case's file, without which the "missing" case would find one.
        // Removing a file that isn't there is no error.
        std::filesystem::remove(SetFile());
        tileset::SetName = c.place == Place::NoFolder ? "nowhere/Tiles" : "Tiles";
        if (c.place == Place::File || c.place == Place::ReadOnly) WriteFile(SetFile(), FileOf(c.bytes));
        if (c.place == Place::ReadOnly) chmod(SetFile().c_str(), 0444);
        SetMemory(before);
        tileset::CurrentTile = 3;

        // Starts as the opposite of the expected answer, so a load that leaves the flag unset
        // fails.
        bool found = !c.found;
        tileset::LoadSet(found);

        EXPECT_EQ(found, c.found);
        EXPECT_EQ(tileset::CurrentTile, 3);
        const int covered = c.found ? std::min(c.bytes, 8000) : 0;
        const Bytes now = Memory();
        for (int k = 0; k < 8000; ++k) {
            if (now[k] != (k < covered ? InFile(k) : Before(k))) {
                ADD_FAILURE() << "tile " << k / 400 << " pixel " << k % 400 << " is " << int(now[k]);
                // One wrong pixel is enough for a case; going on could report thousands.
                break;
            }
        }
        if (c.place == Place::File || c.place == Place::ReadOnly) {
            EXPECT_EQ(ReadFile(SetFile()), FileOf(c.bytes));
        }
        chmod(SetFile().c_str(), 0644);
    }
}

TEST_F(TileSetTest, SaveThenLoadGivesBackEveryByteValue) {
    Bytes all(8000);
    // The same pixel moves on by 657, or 145 as a byte, from tile to tile, so swapped tiles would
    // show.
    for (int k = 0; k < 8000; ++k) all[k] = static_cast<std::uint8_t>(k * 257 / 400 + k);  // every value, often
    ASSERT_EQ(std::set<std::uint8_t>(all.begin(), all.end()).size(), 256u);
    SetMemory(all);

    bool saved = false;
    tileset::SaveSet(saved);
    ASSERT_TRUE(saved);
    EXPECT_EQ(ReadFile(SetFile()), all);  // tile 0 first, no header

    // Wipes the pattern from memory, so that only the load can bring it back.
    SetMemory(Bytes(8000, 0x55));
    bool found = false;
    tileset::LoadSet(found);
    EXPECT_TRUE(found);
    EXPECT_EQ(Memory(), all);
}

// A save that merely overwrote the start would leave 2000 old bytes at the end.
TEST_F(TileSetTest, SaveOverALongerFileLeavesExactlyTheSet) {
    WriteFile(SetFile(), Bytes(10000, 0x33));
    SetMemory(MemoryPattern(1));
    bool saved = false;
    tileset::SaveSet(saved);
    EXPECT_TRUE(saved);
    EXPECT_EQ(ReadFile(SetFile()), MemoryPattern(1));
    EXPECT_EQ(FolderContents(dir.path), std::set<std::string>{"Tiles.set"});
}

TEST_F(TileSetTest, SaveKeepsTheOldFilesPermissionsOrGivesTheUsualOnes) {
    // The umask belongs to the whole process, so it is fixed here and restored at the end. With
    // 022, the usual 0666 for a new file becomes 0644.
    const mode_t previous = umask(022);
    bool saved = false;
    tileset::SaveSet(saved);
    EXPECT_TRUE(saved);
    EXPECT_EQ(ModeOf(SetFile()), 0644u);

    chmod(SetFile().c_str(), 0600);
    tileset::SaveSet(saved);
    EXPECT_TRUE(saved);
    EXPECT_EQ(ModeOf(SetFile()), 0600u);
    umask(previous);
}

TEST_F(TileSetTest, SaveThroughALinkWritesTheFileItPointsAt) {
    std::filesystem::create_directory(dir.File("store"));
    WriteFile(dir.File("store/real.set"), Bytes(8000, 1));
    // The link's target is relative to the folder the link is in. Renaming a new file onto the
    // link itself would replace the link and leave real.set old, which the checks below would
    // catch.
    std::filesystem::create_symlink("store/real.set", SetFile());
    SetMemory(MemoryPattern(2));
    bool saved = false;
    tileset::SaveSet(saved);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(std::filesystem::is_symlink(SetFile()));
    EXPECT_EQ(ReadFile(dir.File("store/real.set")), MemoryPattern(2));
    EXPECT_EQ(FolderContents(dir.File("store")), std::set<std::string>{"real.set"});
}

// A file without any write permission is read-only for every user, root
// included, as the file attribute was on the original system.
TEST_F(TileSetTest, ReadOnlySetFileIsNeitherSavedNorTouched) {
    const Bytes old = FileOf(8000);
    WriteFile(SetFile(), old);
    chmod(SetFile().c_str(), 0444);
    SetMemory(MemoryPattern(3));
    bool saved = true;
    tileset::SaveSet(saved);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(SetFile()), old);
    EXPECT_EQ(ModeOf(SetFile()), 0444u);
    EXPECT_EQ(FolderContents(dir.path), std::set<std::string>{"Tiles.set"});
    EXPECT_EQ(Memory(), MemoryPattern(3));
}

TEST_F(TileSetTest, SaveIntoAMissingFolderFails) {
    tileset::SetName = "nowhere/Tiles";
    bool saved = true;
    tileset::SaveSet(saved);
    EXPECT_FALSE(saved);
    // The missing folder isn't created either.
    EXPECT_TRUE(FolderContents(dir.path).empty());
}

TEST_F(TileSetTest, SaveIntoAFolderOfTheName) {
    std::filesystem::create_directory(dir.File("sub"));
    tileset::SetName = "sub/Tiles";
    SetMemory(MemoryPattern(4));
    bool saved = false;
    tileset::SaveSet(saved);
    EXPECT_TRUE(saved);
    EXPECT_EQ(ReadFile(dir.File("sub/Tiles.set")), MemoryPattern(4));
}

struct SaveFault {
    const char* label;
    pc::files::Op op;
    int error;
    int afterCalls;
};

// However the write goes wrong, the previous set stays on disk byte for
// byte, the failure is reported, the tiles in memory are kept, no stray
// file is left, and the next save works.
TEST_F(TileSetTest, FailedSaveKeepsThePreviousFile) {
    using pc::files::Op;
    // The rows go through the steps of a save in order. At the rename the new contents are already
    // complete in a file of their own, which must be gone afterwards too.
    const SaveFault cases[] = {
        {"no room for a new file", Op::Create, ENOSPC, 0},
        {"disk full while writing", Op::Write, ENOSPC, 0},
        {"device error while writing", Op::Write, EIO, 0},
        {"device error on flush", Op::Flush, EIO, 0},
        {"disk full on flush", Op::Flush, ENOSPC, 0},
        {"device error on close", Op::Close, EIO, 0},
        {"rename refused", Op::Rename, EACCES, 0},
        {"device error on rename", Op::Rename, EIO, 0},
    };
    const Bytes old = FileOf(8000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Needed in each round, as the one before ended with a good save that replaced the old
        // contents.
        WriteFile(SetFile(), old);
        SetMemory(MemoryPattern(5));
        pc::files::ClearFaults();
        pc::files::InjectFault(c.op, c.error, c.afterCalls);

        bool saved = true;
        tileset::SaveSet(saved);

        EXPECT_FALSE(saved);
        EXPECT_EQ(ReadFile(SetFile()), old);
        EXPECT_EQ(Memory(), MemoryPattern(5));
        EXPECT_EQ(FolderContents(dir.path), std::set<std::string>{"Tiles.set"});

        // The retry runs without the fault, and saved is false from the failed attempt, so the
        // true expected next has to come from this save.
        pc::files::ClearFaults();
        tileset::SaveSet(saved);
        EXPECT_TRUE(saved);
        EXPECT_EQ(ReadFile(SetFile()), MemoryPattern(5));
    }
}

// Creating the file succeeds and writing fails, so the new file has to be removed again; with no
// earlier set, the folder must end up empty.
TEST_F(TileSetTest, FailedFirstSaveLeavesNoFile) {
    pc::files::InjectFault(pc::files::Op::Write, ENOSPC, 0);
    bool saved = true;
    tileset::SaveSet(saved);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(FolderContents(dir.path).empty());
}

}  // namespace
