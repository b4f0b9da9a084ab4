// Undo and redo in the edit loop: every kind of step taken back and made
// again, what is no step, strokes, the redo steps a new change drops, the
// depth of the history, a load undone, undo across tiles, and the set that
// counts as unchanged again once the undos reach what was stored.
#include <string>
#include <vector>

#include "tileset/tileset.h"
#include "editor/undo.h"
#include "tests/support/editor_run.h"

namespace {

using namespace testing_support;

constexpr std::uint16_t CtrlZ = 0x2C1A, CtrlY = 0x1519;
constexpr std::uint8_t Marker = 7;  // a colour nothing on the editor screen uses

const Tile A = Pattern(1);  // tile 0: the eight neighbours show it from the start
const Tile B = Pattern(2);  // tile 1: the tile being edited
const Tile C = Pattern(3);  // tile 2
const Tile Block = Pattern(9);

Input K() { return Input(); }

// One input after the other, as typed in one go: a mouse step right after
// a key waits for the key's pass, as in a single Input.
Input operator+(Input first, const Input& then) {
    if (!first.script.steps.empty() && first.script.steps.back().isKey && !then.script.steps.empty() &&
        !then.script.steps.front().isKey)
        first.script.Mouse(first.x, first.y, 0, 2);
    return first.Then(then);
}

// Enough polls of the mouse for a whole pass of the loop, which reads the
// position afresh for every region and grid cell it tests.
constexpr long Pass = 1000;

// A press that paints cells 2..6 of a row, released at the quiet place.
Input Stroke(int row = 2) {
    Input in;
    for (int c = 2; c <= 6; ++c) in.Hold(at::CellX(c), at::CellY(row), Pass);
    return in.Move(Input::QuietX, Input::QuietY, Pass);
}

// What a run left: the tiles, the current tile, and whether the screen
// shows that tile and its number.
struct Outcome {
    Bytes memory;
    int current;
    bool viewsShowCurrent;
    std::string number;
    bool neighboursKept;  // all eight still show tile 0 as it was drawn at the start
};

struct UndoTest : EditorFixture {
    Bytes initial;

    void SetUp() override {
        EditorFixture::SetUp();
        Reset();
        initial = Memory();
    }
    // The same set, files and tile before every run.
    void Reset() {
        for (int t = 0; t < tileset::TileCount; ++t) SetTile(t, Uniform(0));
        SetTile(0, A);
        SetTile(1, B);
        SetTile(2, C);
        tileset::CurrentTile = 0;
        tileset::NoteStored();  // as if loaded so
        tileset::SetName = "Tiles";
        tileset::BlockName = "blank";
        std::filesystem::remove("Tiles.set");
        WriteFile("blank.bkl", Bytes(Block.begin(), Block.end()));
    }
    // A fresh run on tile 1 with tile 0 around it.
    Outcome After(const Input& keys) {
        Reset();
        if (!setFile.empty()) WriteFile("Tiles.set", setFile);
        Run((Input().Move(Input::QuietX, Input::QuietY).Key('+') + keys).Key(' '));
        Outcome o{Memory(), tileset::CurrentTile, ViewsShow(Shown(), Current()),
                  TextAt(Shown(), 230, 14, 246, 3, 250), true};
        for (int n = 1; n <= 8; ++n) o.neighboursKept = o.neighboursKept && NeighbourPicture(Shown(), n) == A;
        return o;
    }
    Bytes setFile;  // what Tiles.set holds at the start of a run, if anything
};

Bytes WithTile(Bytes set, int t, const Tile& pixels) {
    std::copy(pixels.begin(), pixels.end(), set.begin() + t * tileset::TileBytes);
    return set;
}

Tile TileOf(const Bytes& set, int t) {
    Tile tile{};
    std::copy(set.begin() + t * tileset::TileBytes, set.begin() + (t + 1) * tileset::TileBytes, tile.begin());
    return tile;
}

// --- Every kind of step ------------------------------------------------------

struct StepCase {
    const char* name;
    Input command;  // run on tile 1
    bool load = false;
};

std::ostream& operator<<(std::ostream& out, const StepCase& c) { return out << c.name; }

const StepCase StepCases[] = {
    {"PaintStroke", Stroke()},
    {"FKeyFills", K().Keys("fy")},
    {"FillButton", K().Click(at::X(editorscreen::FillButton), at::Y(editorscreen::FillButton), 40).Key('y')},
    {"MMixes", K().Keys("my")},
    {"UCheckersUp", K().Key('u')},
    {"DCheckersDown", K().Key('d')},
    {"F10ActsAsD", K().Ext(0x44)},
    {"ShiftF2ActsAsU", K().Ext(0x55)},
    {"OpenBraceBrightens", K().Key('{')},
    {"CloseBraceDarkens", K().Key('}')},
    {"AltFourActsAsOpenBrace", K().Ext(0x7B)},
    {"AltSixActsAsCloseBrace", K().Ext(0x7D)},
    {"FourShiftsLeft", K().Key('4')},
    {"EightShiftsUp", K().Key('8')},
    {"SixShiftsRight", K().Key('6')},
    {"TwoShiftsDown", K().Key('2')},
    {"AltMActsAsTwo", K().Ext(0x32)},
    {"RotateButton", K().Click(at::X(editorscreen::RotateButton), at::Y(editorscreen::RotateButton), 40)},
    {"MirrorButton", K().Click(at::X(editorscreen::MirrorButton), at::Y(editorscreen::MirrorButton), 40)},
    {"FlipButton", K().Click(at::X(editorscreen::FlipButton), at::Y(editorscreen::FlipButton), 40)},
    {"F1SmoothsWrapped", K().Ext(0x3B)},
    {"F2SmoothsWithTheNeighbours", K().Ext(0x3C)},
    {"WRemapsTheBlueRamp", K().Keys("wy")},
    {"GGetsANeighbour", K().Move(at::NeighbourX[3], at::NeighbourY[3]).Keys("gy")},
    {"TTransfersANeighbour", K().Move(at::NeighbourX[5], at::NeighbourY[5]).Keys("ty")},
    {"ETakesANeighboursEdge", K().Move(at::NeighbourX[7], at::NeighbourY[7]).Keys("ey")},
    {"BlockImportKept", K().Keys("c\ry")},
    {"LKeyLoads", K().Keys("ly "), true},
    {"LoadButton", K().Click(at::X(editorscreen::LoadButton), at::Y(editorscreen::LoadButton), 40).Keys("y "), true},
};

struct EveryStep : UndoTest, ::testing::WithParamInterface<StepCase> {};

// The command, then another tile; Ctrl+Z brings back the tiles as they were
// and the step's tile as the current one; another tile again, and Ctrl+Y
// makes the step again on it.
TEST_P(EveryStep, IsUndoneAndRedoneOnItsTile) {
    const StepCase& c = GetParam();
    if (c.load) setFile = SetBytes(5);
    const Input command = Input(c.command).Key(' ');

    const Outcome done = After(command);
    ASSERT_NE(done.memory, initial) << "the command changed nothing: a weak case";
    ASSERT_EQ(done.current, 1);
    if (!c.load) {
        EXPECT_EQ(done.memory, WithTile(initial, 1, TileOf(done.memory, 1))) << "only tile 1 changes";
    }

    const Outcome undone = After(Input(command).Key('+').Entry(CtrlZ));
    EXPECT_EQ(undone.memory, initial);
    EXPECT_EQ(undone.current, 1);
    EXPECT_TRUE(undone.viewsShowCurrent);
    EXPECT_EQ(undone.number, "  1");
    EXPECT_TRUE(undone.neighboursKept);

    const Outcome redone = After(Input(command).Key('+').Entry(CtrlZ).Key('-').Entry(CtrlY));
    EXPECT_EQ(redone.memory, done.memory);
    EXPECT_EQ(redone.current, 1);
    EXPECT_TRUE(redone.viewsShowCurrent);
    EXPECT_EQ(redone.number, "  1");
    EXPECT_TRUE(redone.neighboursKept);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryStep, ::testing::ValuesIn(StepCases),
                         [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// --- What is no step ------------------------------------------------------------

struct NoStepCase {
    const char* name;
    Input command;
};

std::ostream& operator<<(std::ostream& out, const NoStepCase& c) { return out << c.name; }

// A stroke on row 4, then E from the bottom neighbour (rows 16..19): two
// steps that the commands below must leave as the last two.
Input TwoSteps() { return Stroke(4).Move(at::NeighbourX[7], at::NeighbourY[7]).Keys("ey"); }

const NoStepCase NoStepCases[] = {
    {"FillRefused", K().Keys("fn")},
    {"MixRefused", K().Keys("mn")},
    {"RemapRefused", K().Keys("wn")},
    {"BlockImportRefused", K().Keys("c\rn")},
    {"BlockImportOfAMissingFile", K().Keys("c\b\b\b\b\bNONE\ry")},
    {"GetRefused", K().Move(at::NeighbourX[3], at::NeighbourY[3]).Keys("gn")},
    {"EdgeAgainChangesNothing", K().Move(at::NeighbourX[7], at::NeighbourY[7]).Keys("ey")},
    {"LoadRefused", K().Keys("ln")},
    {"LoadOfAMissingFile", K().Keys("ly ")},
    {"Save", K().Keys("sy ")},
    {"ColourPickedWithG", K().Move(at::CellX(6), at::CellY(8)).Key('g')},
    {"ColourPickedInTheChooser", K().Click(599, 81, 300)},
    {"TransparentSwatch", K().Click(at::X(editorscreen::TransparentSwatch), at::Y(editorscreen::TransparentSwatch), 300)},
    {"PlusAndMinus", K().Keys("+-")},
    {"Backgrounds", K().Keys("><")},
    {"ColourCycling", K().Keys("~ ")},
    {"SetName", K().Click(516, 5, 40).Keys("ab\r")},
    {"NeighbourPlaced", K().Click(at::NeighbourX[1], at::NeighbourY[1], 40)},
    {"PressOverCellsOfItsColour", Stroke(4)},
    {"RotateSlidOff", K().SlideOff(at::X(editorscreen::RotateButton), at::Y(editorscreen::RotateButton))},
};

struct NoStep : UndoTest, ::testing::WithParamInterface<NoStepCase> {};

// Whatever follows the two steps changes no tile and adds no step: Ctrl+Z
// takes back the E, a second Ctrl+Z the stroke.
TEST_P(NoStep, LeavesTheHistoryAsItWas) {
    const NoStepCase& c = GetParam();
    const Bytes painted = After(Stroke(4)).memory;
    ASSERT_NE(painted, initial);
    const Input command = (TwoSteps() + c.command).Key(' ');
    ASSERT_NE(After(command).memory, painted);
    const Outcome first = After(Input(command).Entry(CtrlZ));
    EXPECT_EQ(first.memory, painted) << "the first Ctrl+Z takes back the E";
    EXPECT_EQ(first.current, 1);
    EXPECT_EQ(After(Input(command).Entry(CtrlZ).Entry(CtrlZ)).memory, initial) << "the second, the stroke";
}

INSTANTIATE_TEST_SUITE_P(Commands, NoStep, ::testing::ValuesIn(NoStepCases),
                         [](const ::testing::TestParamInfo<NoStepCase>& info) { return std::string(info.param.name); });

// --- The keys ------------------------------------------------------------------

// Alt+[ and Alt+P bring the scan codes 26 and 25, and act as Ctrl+Z and Ctrl+Y.
TEST_F(UndoTest, AltBracketAndAltPActAsCtrlZAndCtrlY) {
    const Bytes done = After(K().Key('u')).memory;
    ASSERT_NE(done, initial);
    EXPECT_EQ(After(K().Key('u').Ext(0x1A)).memory, initial);
    EXPECT_EQ(After(K().Key('u').Ext(0x1A).Ext(0x19)).memory, done);
    EXPECT_EQ(After(K().Key('u').Entry(CtrlZ).Ext(0x19)).memory, done);
    EXPECT_EQ(After(K().Key('u').Ext(0x1A).Entry(CtrlY)).memory, done);
}

// With nothing to undo or redo the keys change nothing: the tiles, the
// current tile and the screen are as after the same run without them.
TEST_F(UndoTest, NothingToUndoOrRedoDoesNothing) {
    struct Case {
        const char* name;
        Input before;
        Input keys;
    };
    const Case cases[] = {
        {"undo at the start", K(), K().Entry(CtrlZ).Entry(CtrlZ)},
        {"redo at the start", K(), K().Entry(CtrlY)},
        {"redo after a change", K().Key('u'), K().Entry(CtrlY)},
        {"undo past the first step", K().Key('u').Entry(CtrlZ), K().Entry(CtrlZ)},
        {"redo past the last step", K().Key('u').Entry(CtrlZ).Entry(CtrlY), K().Entry(CtrlY)},
    };
    auto frame = [] { return Bytes(Shown(), Shown() + 64000); };
    for (const Case& c : cases) {
        const Outcome without = After(c.before);
        const Bytes shownWithout = frame();
        const Outcome with = After(c.before + c.keys);
        EXPECT_EQ(with.memory, without.memory) << c.name;
        EXPECT_EQ(with.current, 1) << c.name;
        EXPECT_TRUE(frame() == shownWithout) << c.name;
    }
}

// --- Strokes -------------------------------------------------------------------

TEST_F(UndoTest, AStrokeIsOneStep) {
    const Outcome painted = After(Stroke());
    int changed = 0;
    for (int i = 0; i < tileset::TileBytes; ++i) changed += TileOf(painted.memory, 1)[i] != B[i];
    ASSERT_GE(changed, 4) << "the stroke painted several cells";
    EXPECT_EQ(After(Input(Stroke()).Entry(CtrlZ)).memory, initial);
    EXPECT_EQ(After(Input(Stroke()).Entry(CtrlZ).Entry(CtrlY)).memory, painted.memory);
}

// The press that paints is the stroke, also when it picks another colour on
// its way and comes back; every press is a stroke of its own.
TEST_F(UndoTest, AStrokeLastsFromThePressToTheRelease) {
    const Input detour = K()
                             .Hold(at::CellX(2), at::CellY(2), Pass)
                             .Hold(599, 81, Pass)  // the chooser: colour 116
                             .Hold(at::CellX(3), at::CellY(2), Pass)
                             .Move(Input::QuietX, Input::QuietY, Pass);
    const Outcome painted = After(detour);
    ASSERT_EQ(TileOf(painted.memory, 1)[2 * 20 + 2], 100);
    ASSERT_EQ(TileOf(painted.memory, 1)[2 * 20 + 3], 116);
    EXPECT_EQ(After(Input(detour).Entry(CtrlZ)).memory, initial);

    const Bytes first = After(Stroke(2)).memory;
    const Input two = Stroke(2) + Stroke(5);
    EXPECT_EQ(After(Input(two).Entry(CtrlZ)).memory, first);
    EXPECT_EQ(After(Input(two).Entry(CtrlZ).Entry(CtrlZ)).memory, initial);
}

// The history itself: a command that changes a tile while the button still
// paints ends the stroke, one that changes nothing does not; painting
// another tile in the same press starts a stroke on it.
TEST_F(UndoTest, AStrokeEndsAtAChangeOfAnotherKind) {
    tileset::CurrentTile = 1;
    undo::ClearHistory();
    undo::OpenStroke();
    Current()[0] = 1;
    undo::BeginStep();
    undo::EndStep();  // the colour cycling, say
    undo::OpenStroke();
    Current()[1] = 2;
    undo::BeginStep();
    Current()[2] = 3;  // U, say
    undo::EndStep();
    undo::OpenStroke();
    Current()[3] = 4;
    tileset::CurrentTile = 2;  // + while the button is held
    undo::OpenStroke();
    Current()[4] = 5;
    undo::CloseStroke();

    auto tileOne = [](std::initializer_list<int> painted) {
        Tile t = B;
        for (int i : painted) t[i] = static_cast<std::uint8_t>(i + 1);
        return t;
    };
    ASSERT_TRUE(undo::Undo());
    EXPECT_EQ(tileset::CurrentTile, 2);
    EXPECT_EQ(*tileset::TileSet[2], C);
    EXPECT_EQ(*tileset::TileSet[1], tileOne({0, 1, 2, 3}));
    ASSERT_TRUE(undo::Undo());
    EXPECT_EQ(tileset::CurrentTile, 1);
    EXPECT_EQ(*tileset::TileSet[1], tileOne({0, 1, 2}));
    ASSERT_TRUE(undo::Undo());
    EXPECT_EQ(*tileset::TileSet[1], tileOne({0, 1}));
    ASSERT_TRUE(undo::Undo());
    EXPECT_EQ(*tileset::TileSet[1], B);
    EXPECT_FALSE(undo::Undo());
    undo::ClearHistory();
}

// --- Redo, across tiles, loads ----------------------------------------------------

// A new change after undos drops what could have been redone, and only that.
TEST_F(UndoTest, ANewChangeDropsTheStepsThatCouldBeRedone) {
    const Input steps = K().Keys("u4").Entry(CtrlZ).Key('d');
    const Bytes upOnly = After(K().Key('u')).memory;
    const Bytes done = After(steps).memory;
    ASSERT_NE(done, upOnly);
    EXPECT_EQ(After(Input(steps).Entry(CtrlY)).memory, done) << "the shift is gone";
    EXPECT_EQ(After(Input(steps).Entry(CtrlZ)).memory, upOnly);
    EXPECT_EQ(After(Input(steps).Entry(CtrlZ).Entry(CtrlZ)).memory, initial);
    EXPECT_EQ(After(Input(steps).Entry(CtrlZ).Entry(CtrlZ).Entry(CtrlY).Entry(CtrlY)).memory, done);
}

// Each undo and redo goes to the tile of its step and shows it with its number.
TEST_F(UndoTest, UndoAndRedoGoToTheTileOfEachStep) {
    const Input steps = K().Keys("u+{++");  // U on tile 1, { on tile 2, then on to tile 4
    const Bytes done = After(steps).memory;
    const Bytes upOnly = WithTile(done, 2, C);
    struct Case {
        Input keys;
        Bytes memory;
        int current;
        const char* number;
    };
    const Case cases[] = {
        {K().Entry(CtrlZ), upOnly, 2, "  2"},
        {K().Entry(CtrlZ).Entry(CtrlZ), initial, 1, "  1"},
        {K().Entry(CtrlZ).Entry(CtrlZ).Keys("---").Entry(CtrlY), upOnly, 1, "  1"},
        {K().Entry(CtrlZ).Entry(CtrlZ).Entry(CtrlY).Entry(CtrlY), done, 2, "  2"},
    };
    for (const Case& c : cases) {
        const Outcome o = After(steps + c.keys);
        EXPECT_EQ(o.memory, c.memory) << c.number;
        EXPECT_EQ(o.current, c.current);
        EXPECT_TRUE(o.viewsShowCurrent) << c.number;
        EXPECT_EQ(o.number, c.number);
        EXPECT_TRUE(o.neighboursKept);
    }
}

// A load is one step of the whole set: one Ctrl+Z brings back all 20 tiles
// as they were, also the ones edited before the load.
TEST_F(UndoTest, ALoadIsUndoneAsAWhole) {
    setFile = SetBytes(5);
    const Input steps = K().Key('u').Key('+').Key('d').Keys("ly ");
    const Bytes beforeLoad = After(K().Key('u').Key('+').Key('d')).memory;
    ASSERT_EQ(After(steps).memory, setFile);
    const Outcome undone = After(Input(steps).Keys("---").Entry(CtrlZ));
    EXPECT_EQ(undone.memory, beforeLoad);
    EXPECT_EQ(undone.current, 2) << "the tile that was current at the load";
    EXPECT_TRUE(undone.viewsShowCurrent);
    EXPECT_EQ(After(Input(steps).Entry(CtrlZ).Entry(CtrlZ).Entry(CtrlZ)).memory, initial);
    EXPECT_EQ(After(Input(steps).Entry(CtrlZ).Entry(CtrlY)).memory, setFile);
}

// --- What was stored --------------------------------------------------------------

// The set counts as changed exactly when it differs from what was last
// loaded or saved, however the undos and redos got it there.
TEST_F(UndoTest, UndoingBackToWhatWasStoredCountsAsUnchanged) {
    struct Case {
        const char* name;
        Input keys;
        bool changed;
    };
    const Case cases[] = {
        {"a step undone", K().Key('u').Entry(CtrlZ), false},
        {"undone and redone", K().Key('u').Entry(CtrlZ).Entry(CtrlY), true},
        {"loaded, painted, undone", (K().Keys("ly ") + Stroke()).Entry(CtrlZ), false},
        {"the load undone", K().Keys("ly ").Entry(CtrlZ), true},
        {"the load undone and redone", K().Keys("ly ").Entry(CtrlZ).Entry(CtrlY), false},
        {"saved after a stroke, undone", Stroke().Keys("sy ").Entry(CtrlZ), true},
        {"saved after a stroke, undone and redone", Stroke().Keys("sy ").Entry(CtrlZ).Entry(CtrlY),
         false},
    };
    setFile = SetBytes(5);
    for (const Case& c : cases) {
        std::filesystem::remove("Tiles.set");
        After(c.keys);
        EXPECT_EQ(tileset::DiffersFromStored(), c.changed) << c.name;
    }
}

// --- Depth -------------------------------------------------------------------------

// Steps beyond the history's bytes drop the oldest: the newest ones stay
// undoable, at least 1000 of them, of single tiles or of the whole set.
TEST_F(UndoTest, TheHistoryKeepsTheNewestStepsWithinItsBytes) {
    struct Case {
        const char* name;
        bool wholeSet;
        int steps;
        bool allKept;
    };
    const Case cases[] = {
        {"1000 loads", true, 1000, true},
        {"1100 loads", true, 1100, false},
        {"25000 tile steps", false, 25000, false},
    };
    // Step k leaves k in the first two pixels of tile 0, or of every tile.
    auto stamp = [](bool wholeSet, int k) {
        for (int t = 0; t < (wholeSet ? tileset::TileCount : 1); ++t) {
            (*tileset::TileSet[t])[0] = static_cast<std::uint8_t>(k & 0xFF);
            (*tileset::TileSet[t])[1] = static_cast<std::uint8_t>(k >> 8);
        }
    };
    auto stampOf = [](int t) { return (*tileset::TileSet[t])[0] | (*tileset::TileSet[t])[1] << 8; };
    for (const Case& c : cases) {
        for (int t = 0; t < tileset::TileCount; ++t) SetTile(t, Uniform(0));
        undo::ClearHistory();
        for (int k = 1; k <= c.steps; ++k) {
            undo::BeginStep();
            stamp(c.wholeSet, k);
            undo::EndStep();
        }
        EXPECT_LE(undo::HistoryUse(), undo::HistoryBytes) << c.name;
        int undone = 0;
        while (undo::Undo()) ++undone;
        if (c.allKept)
            EXPECT_EQ(undone, c.steps) << c.name;
        else
            EXPECT_TRUE(undone >= 1000 && undone < c.steps) << c.name << ": " << undone;
        for (int t = 0; t < (c.wholeSet ? tileset::TileCount : 1); ++t)
            EXPECT_EQ(stampOf(t), c.steps - undone) << c.name << ", tile " << t;
        int redone = 0;
        while (undo::Redo()) ++redone;
        EXPECT_EQ(redone, undone) << c.name;
        EXPECT_EQ(stampOf(0), c.steps) << c.name;
    }
    undo::ClearHistory();
}

}  // namespace
