// Block import through the C key: the name offered in the set-name field,
// files of every length, the "This" question and its undo.
#include <sys/stat.h>

#include "editor/blockimport.h"
#include "tileset/tileset.h"
#include "tests/support/editor_run.h"

namespace {

using namespace testing_support;

const Tile Start = Pattern(11);
const Tile Around = Pattern(12);  // tile 0: the eight neighbours show it
const Tile InFile = Pattern(13);

struct BlockImportTest : EditorFixture {
    void SetUp() override {
        EditorFixture::SetUp();
        SetTile(0, Around);
        SetTile(1, Start);
    }
    static Input OnTileOne() { return Input().Key('+'); }
    static void WriteBlock(const std::string& name, int bytes) {
        Bytes b(static_cast<std::size_t>(bytes));
        for (int k = 0; k < bytes; ++k) b[k] = k < 400 ? InFile[k] : static_cast<std::uint8_t>(200 + k % 7);
        WriteFile(name, b);
    }
    static void ExpectOthersKept() {
        EXPECT_EQ(*tileset::TileSet[0], Around);
        for (int t = 2; t < 20; ++t) EXPECT_EQ(*tileset::TileSet[t], Uniform(0)) << "tile " << t;
        for (int n = 1; n <= 8; ++n) EXPECT_EQ(NeighbourPicture(Shown(), n), Around) << "neighbour " << n;
    }
    static std::string FieldText() {
        const int n = static_cast<int>(tileset::SetName.size());
        return TextAt(Shown(), 260 - 4 * n, 2, 246, n);
    }
};

// What the import leaves in the current tile, for block files of each
// length and kind: a block is only read, so one without write bits is
// imported; a name that is not a regular file reads nothing.
TEST_F(BlockImportTest, ReadsAtMostOneTileFromTheStartOfTheFile) {
    enum class Kind { File, ReadOnly, Fifo, Folder };
    struct Case {
        const char* name;
        int bytes;  // -1: no such file
        int imported;
        Kind kind = Kind::File;
    };
    for (const Case c : {Case{"whole tile", 400, 400}, Case{"longer file", 1000, 400}, Case{"short file", 100, 100},
                         Case{"empty file", 0, 0}, Case{"missing file", -1, 0},
                         Case{"read-only file", 400, 400, Kind::ReadOnly}, Case{"FIFO", -1, 0, Kind::Fifo},
                         Case{"folder", -1, 0, Kind::Folder}}) {
        SetTile(1, Start);
        tileset::CurrentTile = 0;
        tileset::BlockName = "blank";
        std::filesystem::remove("blank.bkl");
        if (c.bytes >= 0) WriteBlock("blank.bkl", c.bytes);
        if (c.kind == Kind::ReadOnly) chmod("blank.bkl", 0444);
        if (c.kind == Kind::Fifo) {
            ASSERT_EQ(mkfifo("blank.bkl", 0644), 0);
        }
        if (c.kind == Kind::Folder) std::filesystem::create_directory("blank.bkl");
        const auto before = c.bytes >= 0 ? ReadFile("blank.bkl") : std::nullopt;  // never a FIFO
        EXPECT_EQ(Run(OnTileOne().Keys("c\ry")), 255) << c.name;
        Tile want = Start;
        std::copy_n(InFile.begin(), c.imported, want.begin());
        EXPECT_EQ(Current(), want) << c.name;
        EXPECT_TRUE(ViewsShow(Shown(), want)) << c.name;
        // The question comes whether or not a file was read; no message.
        EXPECT_EQ(rec.log, (Log{"name:blank", "ask:This"})) << c.name;
        if (c.bytes >= 0) {
            EXPECT_EQ(ReadFile("blank.bkl"), before) << c.name << ": the block file is read, never written";
        }
        EXPECT_EQ(tileset::BlockName, "blank");
        ExpectOthersKept();
    }
}

// Refused, the import gives every pixel back and the views show them; the
// name typed for it is offered by the next import.
TEST_F(BlockImportTest, NoRestoresTheTileAndKeepsTheBlockName) {
    WriteBlock("ROCK.bkl", 400);
    EXPECT_EQ(Run(OnTileOne().Keys("c\b\b\b\b\brock\rn")), 255);
    EXPECT_EQ(Current(), Start);
    EXPECT_TRUE(ViewsShow(Shown(), Start));
    EXPECT_EQ(tileset::BlockName, "ROCK");
    EXPECT_EQ(tileset::SetName, "Tiles");
    EXPECT_EQ(rec.log.back(), "ask:This");
    ExpectOthersKept();

    // The next import offers ROCK; this time it is kept.
    tileset::CurrentTile = 0;
    EXPECT_EQ(Run(OnTileOne().Keys("c\ry")), 255);
    EXPECT_EQ(rec.log, (Log{"name:ROCK", "ask:This"}));
    EXPECT_EQ(Current(), InFile);
    EXPECT_TRUE(ViewsShow(Shown(), InFile));
}

// Esc in the field does not stop the import: the previous block name is used.
TEST_F(BlockImportTest, EscInTheFieldImportsUnderTheOldName) {
    WriteBlock("OLD.bkl", 400);
    tileset::BlockName = "OLD";
    EXPECT_EQ(Run(OnTileOne().Keys("cxyz").Entry(0x011B).Key('y')), 255);
    EXPECT_EQ(tileset::BlockName, "OLD");
    EXPECT_EQ(Current(), InFile);
    EXPECT_EQ(rec.log, (Log{"name:OLD", "name:OLDX", "name:OLDXY", "name:OLDXYZ", "ask:This"}));
}

// While "This" is asked the field shows the block name and the views the
// imported pixels; afterwards the field shows the set's name again.
TEST_F(BlockImportTest, TheFieldShowsTheBlockNameOnlyWhileAsked) {
    WriteBlock("blank.bkl", 400);
    std::vector<std::uint8_t> asked;
    rec.onPresent = [&](std::uint8_t* frame) {
        if (asked.empty() && DialogOf(frame) == "ask:This") asked.assign(frame, frame + 64000);
    };
    EXPECT_EQ(Run(OnTileOne().Keys("c\rn")), 255);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(TextAt(asked.data(), 240, 2, 246, 5), "blank");
    EXPECT_EQ(At(asked.data(), 225, 1), 255);  // raised
    EXPECT_TRUE(ViewsShow(asked.data(), InFile));
    EXPECT_EQ(tileset::SetName, "Tiles");
    EXPECT_EQ(FieldText(), "Tiles");
    EXPECT_EQ(Current(), Start);
}

// The block file's name is the field's text with ".bkl" and nothing else:
// no change of case, looked up where the set is.
TEST_F(BlockImportTest, TheBlockFileNameIsTheTypedNameWithBkl) {
    WriteBlock("AB12.bkl", 400);
    WriteBlock("ab12.bkl", 100);
    EXPECT_EQ(Run(OnTileOne().Keys("c\b\b\b\b\bab12\ry")), 255);
    EXPECT_EQ(Current(), InFile);  // AB12.bkl, all 400 bytes
    EXPECT_EQ(tileset::BlockName, "AB12");
    EXPECT_EQ(tileset::SetName, "Tiles");
}

}  // namespace
