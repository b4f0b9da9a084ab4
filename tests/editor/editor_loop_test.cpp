// The edit loop on the headless PC: every key of the table, the mouse
// regions in their order, the buttons' press-and-release, painting, the
// chooser, the neighbours, and the ways out of the editor.
#include <functional>
#include <set>
#include <utility>

#include "tileset/tileset.h"
#include "tests/support/editor_run.h"
#include "tileops/neighbour.h"
#include "tileops/paint.h"
#include "tileops/smooth.h"
#include "tileops/transform.h"

namespace {

using namespace testing_support;

constexpr std::uint8_t Marker = 7;  // a colour nothing on the editor screen uses

const Tile A = Pattern(1);  // tile 0: the eight neighbours show it from the start
const Tile B = Pattern(2);  // tile 1: the tile being edited
const Tile C = Pattern(3);  // tile 2
// What the tests write into blank.bkl. It differs from the patterns of tiles 0 to 2, so an import
// shows up as a change of tile 1.
const Tile Block = Pattern(9);

// Three different patterns in tiles 0 to 2 let a check tell which tile a picture came from. Tile 0
// also surrounds the edited one, so an operation that reads the neighbours has something other
// than B to work with.
struct EditLoopTest : EditorFixture {
    void SetUp() override {
        EditorFixture::SetUp();
        SetTile(0, A);
        SetTile(1, B);
        SetTile(2, C);
    }
    // The input that starts on tile 1 with tile 0 around it.
    static Input OnTileOne() { return Input().Move(Input::QuietX, Input::QuietY).Key('+'); }

    // Runs the operation itself on a copy of tile 1 as it was, in the state
    // the run left the screen and palette in.
    static Tile Reference(void (*op)()) {
        ReopenInput();
        // The run's tile is put aside before B overwrites it and is put back at the end. Callers
        // can therefore go on comparing Current() with what the run made.
        const Tile result = Current();
        Current() = B;
        // The screen is brought back to B before the operation runs, so that it starts from the
        // picture the key found and not from the views of its own result.
        editorscreen::DrawTileViews();
        video::FlipScreen();
        op();
        const Tile reference = Current();
        Current() = result;
        return reference;
    }
};

// --- The key table --------------------------------------------------------

enum class End { Leaves, RunsOn };

// One row of the key table. With an operation given, the tile must equal what Reference gets from
// B. Without one, tile 1 must still be B unless tileOneKept is false, and then the row's own check
// has to judge the pixels.
struct KeyCase {
    const char* name;
    Input keys;  // after the start on tile 1
    Log log;     // the dialogs shown, in order
    // RunsOn means that the loop was still asking for keys when the script ran out, which ends the
    // run with 255. Leaves means that the editor ended by itself, and Run gives -1.
    End end = End::RunsOn;
    void (*op)() = nullptr;  // the operation the key runs on tile 1
    std::function<void(EditLoopTest&)> check = nullptr;
    // The tile number expected at the end of the run. The start on tile 1 makes 1 the value for a
    // key that does not step.
    int current = 1;
    bool tilesKept = true;     // no other tile changes
    bool tileOneKept = true;   // without an operation, tile 1 keeps its pixels
};

// googletest prints a failing parameter with this operator, so the report names the row instead of
// dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const KeyCase& c) { return out << c.name; }

Input K() { return Input(); }

void ExpectSaved(EditLoopTest&) { EXPECT_EQ(ReadFile("Tiles.set"), Memory()); }
void ExpectNoSetFile(EditLoopTest&) { EXPECT_FALSE(std::filesystem::exists("Tiles.set")); }

// The mouse rests on column 6, row 8, which is pixel 8 * 20 + 6 = 166 of tile 1. The guard against
// 100 matters because a key that picked nothing would leave that colour and still pass. The two
// screen pixels show that the swatch was redrawn as well.
void ExpectPickedColour(EditLoopTest&) {
    const std::uint8_t want = B[8 * 20 + 6];
    ASSERT_NE(want, 100) << "the colour the loop starts with: a weak case";
    EXPECT_EQ(tileset::DrawColour, want);
    EXPECT_EQ(At(EditorFixture::Shown(), 297, 3), want);
    EXPECT_EQ(At(EditorFixture::Shown(), 316, 9), want);
}

void ExpectBackground(std::uint8_t grey) {
    // The 9s differ from both greys the table expects, 0 and 32, so a component that GetPal left
    // unset cannot pass for a right one.
    std::uint8_t r = 9, g = 9, b = 9;
    video::GetPal(0, r, g, b);
    EXPECT_EQ(r, grey);
    EXPECT_EQ(g, grey);
    EXPECT_EQ(b, grey);
}

// Builds the check for a key that steps to another tile. The closure holds its own copy of the
// pixels, because it is called long after this function has returned.
std::function<void(EditLoopTest&)> ShowsTile(int t, const Tile& pixels, const char* number) {
    return [=](EditLoopTest&) {
        EXPECT_TRUE(ViewsShow(EditorFixture::Shown(), pixels)) << "tile " << t;
        // The number is padded on the left to three characters, so tile 2 reads as two spaces and
        // a 2.
        EXPECT_EQ(TextAt(EditorFixture::Shown(), 230, 14, 246, 3, 250), number);
        // Stepping changes the edited tile only; the pictures around it must still be those of
        // tile 0.
        for (int n = 1; n <= 8; ++n) EXPECT_EQ(NeighbourPicture(EditorFixture::Shown(), n), A) << "neighbour " << n;
    };
}

// An extended key is matched by its scan code as if that were a character: Home is 0x47, the code
// of G, and Alt-X is 0x2D, the code of the minus sign. The rows for F1, F2 and F4 pin the
// exceptions. The table copies A and C while it is initialised, so it must stay below them: within
// one file, initialisation follows the order of definition.
const KeyCase KeyCases[] = {
    {"EscLeavesAtOnce", K().Entry(0x011B), {}, End::Leaves, nullptr, ExpectNoSetFile},
    {"AnExtendedKeyWithScanCode27ActsAsEsc", K().Ext(0x1B), {}, End::Leaves},
    {"GPicksTheColourUnderTheMouse", K().Move(at::CellX(6), at::CellY(8)).Key('g'), {}, End::RunsOn, nullptr,
     ExpectPickedColour},
    {"HomeActsAsG", K().Move(at::CellX(6), at::CellY(8)).Ext(0x47), {}, End::RunsOn, nullptr, ExpectPickedColour},
    {"GOverANeighbourGetsIt", K().Move(at::NeighbourX[3], at::NeighbourY[3]).Keys("Gy"), {"ask: GET"}, End::RunsOn,
     [] { neighbour::GetNeighbour(3); }},
    {"TOverANeighbourTransfers", K().Move(at::NeighbourX[5], at::NeighbourY[5]).Keys("ty"), {"ask:TRAN"},
     End::RunsOn, [] { neighbour::TransNeighbour(5); }},
    {"EOverANeighbourTakesTheEdge", K().Move(at::NeighbourX[7], at::NeighbourY[7]).Keys("Ey"), {"ask:EDGE"},
     End::RunsOn, [] { neighbour::EdgeNeighbour(7); }},
    {"GTAndEOverNothingDoNothing", K().Keys("GTE"), {}},
    {"GOverThePreviewCentreOrTheChooserDoesNothing", K().Move(483, 131).Key('g').Move(599, 81).Key('G'), {},
     End::RunsOn, nullptr, [](EditLoopTest&) { EXPECT_EQ(tileset::DrawColour, 100); }},
    {"FFills", K().Keys("fy"), {"ask:FILL"}, End::RunsOn, paint::FillWithDrawColour},
    {"MMixes", K().Keys("My"), {"ask: Mix"}, End::RunsOn, paint::CheckerMix},
    {"RightArrowActsAsM", K().Ext(0x4D).Key('y'), {"ask: Mix"}, End::RunsOn, paint::CheckerMix},
    {"UCheckersUp", K().Key('u'), {}, End::RunsOn, paint::CheckerUp},
    {"DCheckersDown", K().Key('D'), {}, End::RunsOn, paint::CheckerDown},
    {"F10ActsAsD", K().Ext(0x44), {}, End::RunsOn, paint::CheckerDown},
    {"SSaves", K().Keys("sy "), {"ask:SAVE", "box:File Saved"}, End::RunsOn, nullptr, ExpectSaved},
    {"DelActsAsS", K().Ext(0x53).Keys("y "), {"ask:SAVE", "box:File Saved"}, End::RunsOn, nullptr, ExpectSaved},
    {"CtrlLeftActsAsS", K().Ext(0x73).Keys("y "), {"ask:SAVE", "box:File Saved"}, End::RunsOn, nullptr,
     ExpectSaved},
    {"XNoSaveThenExitLeaves", K().Keys("xny"), {"ask:Save", "ask:EXIT"}, End::Leaves, nullptr, ExpectNoSetFile},
    {"XSaveThenStaySavesSilently", K().Keys("Xyn"), {"ask:Save", "ask:EXIT"}, End::RunsOn, nullptr, ExpectSaved},
    {"XNoAndNoGoesOn", K().Keys("xnn"), {"ask:Save", "ask:EXIT"}, End::RunsOn, nullptr, ExpectNoSetFile},
    {"F1SmoothsWrapped", K().Ext(0x3B), {}, End::RunsOn, smooth::SmoothWrap},
    {"SemicolonIsNotF1", K().Key(';'), {}},
    // F2 and F4 bring the scan codes of < and >, which only the plain keys act on.
    {"F2SmoothsWithTheNeighbours", K().Key('>').Ext(0x3C), {}, End::RunsOn, smooth::SmoothNeighbours,
     [](EditLoopTest&) { ExpectBackground(32); }},
    {"F4IsNotGreaterThan", K().Ext(0x3E), {}, End::RunsOn, nullptr, [](EditLoopTest&) { ExpectBackground(0); }},
    {"WRemapsTheBlueRamp", K().Keys("wy"), {"ask:B2W"}, End::RunsOn, paint::RemapBlueRamp},
    {"CImportsABlock", K().Keys("c\ry"), {"name:blank", "ask:This"}, End::RunsOn, nullptr,
     [](EditLoopTest&) { EXPECT_EQ(EditorFixture::Current(), Block); }, 1, true, false},
    {"F9ActsAsC", K().Ext(0x43).Keys("\ry"), {"name:blank", "ask:This"}, End::RunsOn, nullptr,
     [](EditLoopTest&) { EXPECT_EQ(EditorFixture::Current(), Block); }, 1, true, false},
    // The key that stops the cycling does nothing else; the next one acts.
    {"TildeCyclesUntilAKey", K().Keys("~fu"), {}, End::RunsOn, paint::CheckerUp},
    {"GreaterThanGreysTheBackground", K().Key('>'), {}, End::RunsOn, nullptr,
     [](EditLoopTest&) { ExpectBackground(32); }},
    {"LessThanBlackensItAndIsNotF2", K().Keys("><"), {}, End::RunsOn, nullptr,
     [](EditLoopTest&) { ExpectBackground(0); }},
    {"FourShiftsLeft", K().Key('4'), {}, End::RunsOn, [] { transform::ShiftTile(1); }},
    {"EightShiftsUp", K().Key('8'), {}, End::RunsOn, [] { transform::ShiftTile(2); }},
    {"SixShiftsRight", K().Key('6'), {}, End::RunsOn, [] { transform::ShiftTile(3); }},
    {"TwoShiftsDown", K().Key('2'), {}, End::RunsOn, [] { transform::ShiftTile(4); }},
    {"OpenBraceBrightens", K().Key('{'), {}, End::RunsOn, paint::BrightenTile},
    {"CloseBraceDarkens", K().Key('}'), {}, End::RunsOn, paint::DarkenTile},
    {"LLoads", K().Keys("ly "), {"ask:LOAD", "box:  Loaded"}, End::RunsOn, nullptr,
     [](EditLoopTest&) {
         // The load replaces all the tiles, which is why this row switches off both tilesKept and
         // tileOneKept and compares the whole memory instead.
         EXPECT_EQ(Memory(), SetBytes(5));
         // Memory alone would not show a missing redraw, so the views are compared with the tile
         // just loaded.
         EXPECT_TRUE(ViewsShow(EditorFixture::Shown(), EditorFixture::Current()));
     },
     1, false, false},
    {"LoadRefusedLoadsNothing", K().Keys("ln"), {"ask:LOAD"}},
    {"PlusShowsTheNextTile", K().Key('+'), {}, End::RunsOn, nullptr, ShowsTile(2, C, "  2"), 2},
    {"MinusShowsThePreviousTile", K().Key('-'), {}, End::RunsOn, nullptr, ShowsTile(0, A, "  0"), 0},
    {"AltXActsAsMinus", K().Ext(0x2D), {}, End::RunsOn, nullptr, ShowsTile(0, A, "  0"), 0},
    {"SpaceDoesNothing", K().Key(' '), {}},
};

// WithParamInterface adds the table row to an ordinary fixture, so these tests share the set-up of
// the TEST_F tests.
struct KeyTable : EditLoopTest, ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTable, KeyActsAsTheTableSays) {
    const KeyCase& c = GetParam();
    WriteFile("blank.bkl", Bytes(Block.begin(), Block.end()));
    // Only the loading row gets a set file. Written for every row, it would make the rows that
    // expect no Tiles.set fail. The row is found by its name, so renaming it means changing this
    // line too.
    if (std::string(c.name) == "LLoads") WriteFile("Tiles.set", SetBytes(5));
    // A space at the end: the operations that empty the keyboard buffer
    // when they are done find it, so their pass runs to its end.
    const int code = Run(OnTileOne().Then(c.keys).Key(' '));
    EXPECT_EQ(code, c.end == End::Leaves ? -1 : 255);
    EXPECT_EQ(rec.log, c.log);
    EXPECT_EQ(tileset::CurrentTile, c.current);
    if (c.tilesKept) {
        EXPECT_EQ(*tileset::TileSet[0], A);
        EXPECT_EQ(*tileset::TileSet[2], C);
        // The tiles that no pattern was put into must still be all zero, which catches an
        // operation that writes to the wrong tile.
        for (int t = 3; t < 20; ++t) EXPECT_EQ(*tileset::TileSet[t], Uniform(0)) << "tile " << t;
    }
    if (c.op != nullptr) {
        // A copy, taken before Reference writes to the same tile.
        const Tile result = *tileset::TileSet[1];
        // If the operation left B as it was, a key that did nothing would match the reference as
        // well, and the row would prove nothing.
        EXPECT_NE(result, B) << "the operation changed nothing: a weak case";
        // This has to come before Reference, which redraws the views and runs the operation once
        // more on the same screen.
        EXPECT_TRUE(ViewsShow(Shown(), result)) << "the views do not show the result";
        EXPECT_EQ(result, Reference(c.op));
    } else if (c.tileOneKept) {
        EXPECT_EQ(*tileset::TileSet[1], B);
    }
    // The row's own check comes last, so in a row that also has an operation it sees the screen
    // after Reference. The F2 row can live with that, because it looks only at the background
    // colour.
    if (c.check) c.check(*this);
}

// The row names become part of the test names, so they must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(EveryKey, KeyTable, ::testing::ValuesIn(KeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Each letter command acts the same in both cases.
TEST_F(EditLoopTest, LowerCaseLettersActAsCapitals) {
    WriteFile("blank.bkl", Bytes(Block.begin(), Block.end()));
    struct Outcome {
        Log log;
        Bytes memory;
        int code;
    };
    // Both runs of a pair must start alike: tile 1 is B again, the number is back at 0 for the +
    // in OnTileOne, and a set file saved by the run before is gone. The mouse rests on neighbour 2
    // because G, T and E do nothing elsewhere.
    auto runWith = [this](const std::string& keys) {
        SetTile(1, B);
        tileset::CurrentTile = 0;
        std::filesystem::remove("Tiles.set");
        const int code = Run(OnTileOne().Move(at::NeighbourX[2], at::NeighbourY[2]).Keys(keys));
        return Outcome{rec.log, Memory(), code};
    };
    // A space changes nothing, so this run gives the memory to compare with when a key must be
    // shown to have done something.
    const Bytes untouched = runWith(" ").memory;
    for (const char* keys : {"gy", "ty", "ey", "fy", "my", "u", "d", "sy ", "xyn", "wy", "c\ry", "ly "}) {
        std::string upper = keys;
        // Capital letters lie 32 below the small ones in ASCII: g is 103 and G is 71. Only the
        // command changes case; the answers after it stay as they are.
        upper[0] = static_cast<char>(upper[0] - 32);
        const Outcome lower = runWith(keys);
        const Outcome capital = runWith(upper);
        EXPECT_EQ(lower.log, capital.log) << keys;
        // Two runs that both do nothing would agree with each other. U and D ask no question, so
        // for them the changed memory is the only proof that they ran.
        EXPECT_FALSE(lower.log.empty() && lower.memory == untouched) << keys << " did nothing";
        EXPECT_EQ(lower.memory, capital.memory) << keys;
        EXPECT_EQ(lower.code, capital.code) << keys;
    }
}

// --- Painting ----------------------------------------------------------------

TEST_F(EditLoopTest, PaintsWithColour100FromTheStart) {
    Current().fill(0);
    EXPECT_EQ(Run(Input().Hold(at::CellX(3), at::CellY(4), 30)), 255);
    EXPECT_EQ(At(Shown(), 297, 3), 100);
    Tile want = Uniform(0);
    want[4 * 20 + 3] = 100;
    EXPECT_EQ(Current(), want);
    EXPECT_TRUE(ViewsShow(Shown(), want));
}

// One pass with the button held at a mouse position paints exactly these
// cells: the first column and row are narrower, columns have gaps at odd x,
// and at x 18 of row 0 two cells overlap.
TEST_F(EditLoopTest, OnePassPaintsEveryCellUnderTheMouse) {
    // Each cell is a pair of column and row, while the pixel index is row * 20 + column.
    struct Case {
        int x, y;
        std::set<std::pair<int, int>> cells;
    };
    // In row 0, x 18 paints columns 0 and 1 together, while x 17 paints column 0 alone. One row
    // down, x 17 lies in the gap and paints nothing, and 16 is still column 0.
    const Case cases[] = {
        {18, 5, {{0, 0}, {1, 0}}}, {17, 5, {{0, 0}}},   {0, 0, {{0, 0}}},   {17, 15, {}},
        {16, 15, {{0, 1}}},        {18, 9, {{1, 1}}},   {36, 8, {{1, 0}}},  {37, 8, {}},
        {38, 9, {{2, 1}}},         {396, 198, {{19, 19}}}, {397, 100, {}},  {200, 100, {{10, 10}}},
    };
    for (const Case& c : cases) {
        // The tile keeps its pixels from one run to the next, so without this the cells of earlier
        // cases would be counted again.
        Current().fill(0);
        Run(Input().Hold(c.x, c.y, 1));
        std::set<std::pair<int, int>> painted;
        for (int r = 0; r < 20; ++r)
            for (int col = 0; col < 20; ++col)
                if (Current()[r * 20 + col] == 100) painted.insert({col, r});
        EXPECT_EQ(painted, c.cells) << "mouse (" << c.x << ", " << c.y << ")";
        EXPECT_TRUE(ViewsShow(Shown(), Current()));
    }
}

// Holding the button over a pixel that already has the colour copies no
// frame: a mark put into the visible frame after the first paint survives.
TEST_F(EditLoopTest, HoldingOverAPaintedPixelCopiesNoFrame) {
    Current().fill(0);
    bool marked = false;
    // Pixel (51, 51) belongs to the enlarged cell at column 5, row 5, so the mark is set in the
    // first frame that shows the paint. It goes into the last byte of the frame, 199 * 320 + 319 =
    // 63999, and any later copy would wipe it out.
    rec.onPresent = [&](std::uint8_t* frame) {
        if (!marked && At(frame, 51, 51) == 100) {
            frame[199 * 320 + 319] = Marker;
            marked = true;
        }
    };
    Run(Input().Hold(at::CellX(5), at::CellY(5), 5000));
    ASSERT_TRUE(marked);
    EXPECT_EQ(At(Shown(), 319, 199), Marker);
}

// --- Colour chooser and transparent swatch ------------------------------------

TEST_F(EditLoopTest, ChooserCellsGiveTheirColours) {
    struct Case {
        int x, y, colour;
    };
    // The values fit rows of five colours starting at 64: 65 lies to the right of 64 and 69 below
    // it, 116 is 64 + 10 * 5 + 2, and 188 is 64 + 24 * 5 + 4. Each run starts with colour 100
    // again, so the gap expects 100 and not the 69 of the case before.
    const Case cases[] = {
        {570, 19, 64}, {580, 24, 64}, {599, 81, 116}, {628, 168, 188}, {582, 19, 65}, {575, 25, 69},
        {581, 50, 100},  // the gap between two columns: nothing changes
    };
    for (const Case& c : cases) {
        Run(Input().Click(c.x, c.y, 300));
        EXPECT_EQ(tileset::DrawColour, c.colour) << "mouse (" << c.x << ", " << c.y << ")";
        EXPECT_EQ(At(Shown(), 297, 3), c.colour);
    }
}

TEST_F(EditLoopTest, TransparentSwatchPicksColourZeroAndPaintsWithIt) {
    // The tile must not be 0 beforehand, or painting with colour 0 would leave no trace.
    Current().fill(50);
    Run(Input().Click(548, 24, 300).Hold(at::CellX(2), at::CellY(2), 600));
    EXPECT_EQ(tileset::DrawColour, 0);
    EXPECT_EQ(At(Shown(), 297, 3), 0);
    EXPECT_EQ(Current()[2 * 20 + 2], 0);
}

// A click on the colour already in use, chooser or transparent swatch, redraws nothing.
TEST_F(EditLoopTest, ClickingTheColourInUseRedrawsNothing) {
    struct Case {
        int x, y;
        std::uint8_t colour;
    };
    // Both colours differ from the 100 that a run starts with, so the first click does redraw the
    // swatch, and the hook can set its mark on seeing the new colour there.
    for (const Case c : {Case{599, 81, 116}, Case{548, 24, 0}}) {
        bool marked = false;
        rec.onPresent = [&](std::uint8_t* frame) {
            if (!marked && At(frame, 297, 3) == c.colour) {
                frame[199 * 320 + 319] = Marker;
                marked = true;
            }
        };
        // Moving away between the clicks makes the second one a new press on the same spot, after
        // the mark is in place.
        Run(Input().Click(c.x, c.y, 300).Move(Input::QuietX, Input::QuietY, 5).Click(c.x, c.y, 300));
        ASSERT_TRUE(marked);
        EXPECT_EQ(tileset::DrawColour, c.colour);
        // The braces turn the byte into a number; streamed as it is, it would be printed as a
        // character.
        EXPECT_EQ(At(Shown(), 319, 199), Marker) << "colour " << int{c.colour};
        // The hook refers to locals of this pass of the loop, so it is removed before they go out
        // of scope.
        rec.onPresent = nullptr;
    }
}

// --- Buttons ------------------------------------------------------------------

struct ButtonCase {
    const char* name;
    editorscreen::Control control;
    Input answer;  // what the user does after the release inside
    Log log;
    End end;
    std::function<void(EditLoopTest&)> check;  // after a release inside
};

std::ostream& operator<<(std::ostream& out, const ButtonCase& c) { return out << c.name; }

// Comparing Current() with Reference in one expression works although Reference overwrites that
// same tile, because it has put the run's pixels back by the time the two are compared. The load
// answered with yes ends in an error because no Tiles.set was written.
const ButtonCase ButtonCases[] = {
    {"Rotate", editorscreen::RotateButton, K(), {}, End::RunsOn,
     [](EditLoopTest& t) { EXPECT_EQ(t.Current(), EditLoopTest::Reference(transform::RotateTile)); }},
    {"Mirror", editorscreen::MirrorButton, K(), {}, End::RunsOn,
     [](EditLoopTest& t) { EXPECT_EQ(t.Current(), EditLoopTest::Reference(transform::MirrorTile)); }},
    {"Flip", editorscreen::FlipButton, K(), {}, End::RunsOn,
     [](EditLoopTest& t) { EXPECT_EQ(t.Current(), EditLoopTest::Reference(transform::FlipTile)); }},
    {"SetName", editorscreen::SetNameField, K().Keys("ab\r"), {"name:Tiles", "name:TilesA", "name:TilesAB"},
     End::RunsOn,
     [](EditLoopTest&) {
         // The field starts with the old name and appends to it, and the small letters typed
         // arrive as capitals.
         EXPECT_EQ(tileset::SetName, "TilesAB");
         EXPECT_EQ(TextAt(EditorFixture::Shown(), 232, 2, 246, 7), "TilesAB");
     }},
    {"LoadAnsweredNo", editorscreen::LoadButton, K().Key('n'), {"ask:LOAD"}, End::RunsOn,
     [](EditLoopTest& t) { EXPECT_EQ(t.Current(), B); }},
    {"LoadAnsweredYes", editorscreen::LoadButton, K().Keys("y "), {"ask:LOAD", "err:Not  Found"},
     End::RunsOn, [](EditLoopTest& t) { EXPECT_EQ(t.Current(), B); }},
    {"Save", editorscreen::SaveButton, K().Keys("y "), {"ask:SAVE", "box:File Saved"}, End::RunsOn,
     ExpectSaved},
    {"Fill", editorscreen::FillButton, K().Key('y'), {"ask:FILL"}, End::RunsOn,
     [](EditLoopTest& t) { EXPECT_EQ(t.Current(), Uniform(100)); }},
    {"Exit", editorscreen::ExitButton, K().Keys("ny"), {"ask:Save", "ask:EXIT"}, End::Leaves,
     ExpectNoSetFile},
};

struct Buttons : EditLoopTest, ::testing::WithParamInterface<ButtonCase> {
    bool pressedSeen = false;
    // A pressed button swaps its edge colours: 251 at (x1, y1) and 255 at (x2, y2), the reverse of
    // the raised look. That state lasts only while the button is held, so it has to be caught in a
    // presented frame, and the hook must be set before Run.
    void WatchPressed(const mouse::Rect& box) {
        rec.onPresent = [this, box](std::uint8_t* frame) {
            if (At(frame, box.x1, box.y1) == 251 && At(frame, box.x2, box.y2) == 255) pressedSeen = true;
        };
    }
    // Looks at the frame left after the run, where the button must have come up again whether or
    // not its command ran.
    static bool ShownRaised(const mouse::Rect& box) {
        return At(Shown(), box.x1, box.y1) == 255 && At(Shown(), box.x2, box.y2) == 251;
    }
};

TEST_P(Buttons, ReleasedInsideRunsTheCommand) {
    const ButtonCase& c = GetParam();
    WatchPressed(c.control.box);
    EXPECT_EQ(Run(OnTileOne().Click(at::X(c.control), at::Y(c.control), 40).Then(c.answer)), c.end == End::Leaves ? -1 : 255);
    EXPECT_TRUE(pressedSeen);
    EXPECT_EQ(rec.log, c.log);
    EXPECT_TRUE(ShownRaised(c.control.box));
    // Last, because for Rotate, Mirror and Flip the check calls Reference, which draws the screen
    // anew.
    c.check(*this);
}

TEST_P(Buttons, SlidOffBeforeTheReleaseRunsNothing) {
    const ButtonCase& c = GetParam();
    WatchPressed(c.control.box);
    // The result is 255 for the Exit button too: without a release inside, no command starts and
    // no question is asked.
    EXPECT_EQ(Run(OnTileOne().SlideOff(at::X(c.control), at::Y(c.control))), 255);
    EXPECT_TRUE(pressedSeen);
    EXPECT_EQ(rec.log, Log{});
    EXPECT_TRUE(ShownRaised(c.control.box));
    // Rotate, Mirror and Flip ask nothing, so the empty log says little about them; the unchanged
    // tile does.
    EXPECT_EQ(Current(), B);
    EXPECT_EQ(tileset::SetName, "Tiles");
    EXPECT_FALSE(std::filesystem::exists("Tiles.set"));
}

INSTANTIATE_TEST_SUITE_P(EveryButton, Buttons, ::testing::ValuesIn(ButtonCases),
                         [](const ::testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

// --- Neighbours ---------------------------------------------------------------

TEST_F(EditLoopTest, DraggingOverNeighbourCellsPlacesTheCurrentTileInEach) {
    Input input = OnTileOne();
    for (int n : {1, 2, 3}) input.Hold(at::NeighbourX[n], at::NeighbourY[n], 100);
    input.Hold(483, 131, 100);  // the centre is no region
    Run(input);
    // Neighbours 1 to 3 were dragged over and show tile 1, while 4 to 8 keep the picture of tile 0
    // from the start.
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(NeighbourPicture(Shown(), n), n <= 3 ? B : A) << "neighbour " << n;
    EXPECT_EQ(rec.log, Log{});
    EXPECT_EQ(Current(), B);
}

// The picture is drawn again on every pass while the button is held.
TEST_F(EditLoopTest, HeldOverANeighbourItIsDrawnOnEveryPass) {
    bool marked = false;
    // Works the opposite way to the test on painted pixels: here the mark must vanish. It is set
    // once the neighbour first shows B, and only a later redraw can make the picture equal to B
    // again.
    rec.onPresent = [&](std::uint8_t* frame) {
        if (!marked && NeighbourPicture(frame, 4) == B) {
            frame[123 * 320 + 213] = Marker;
            marked = true;
        }
    };
    Run(OnTileOne().Hold(at::NeighbourX[4], at::NeighbourY[4], 500));
    ASSERT_TRUE(marked);
    EXPECT_EQ(NeighbourPicture(Shown(), 4), B);
}

// --- Tile numbers wrap ----------------------------------------------------------

TEST_F(EditLoopTest, PlusAndMinusWrapAround) {
    // Tiles 3 to 19 are otherwise blank, so the last one needs a pattern of its own to be
    // recognised in the views.
    const Tile last = Pattern(19);
    SetTile(19, last);
    tileset::CurrentTile = 19;
    Run(Input().Key('+'));
    EXPECT_EQ(tileset::CurrentTile, 0);
    EXPECT_TRUE(ViewsShow(Shown(), A));
    EXPECT_EQ(TextAt(Shown(), 230, 14, 246, 3, 250), "  0");

    tileset::CurrentTile = 0;
    Run(Input().Key('-'));
    EXPECT_EQ(tileset::CurrentTile, 19);
    EXPECT_TRUE(ViewsShow(Shown(), last));
    EXPECT_EQ(TextAt(Shown(), 230, 14, 246, 3, 250), " 19");
}

// --- The mouse's range ------------------------------------------------------------

TEST_F(EditLoopTest, FromTheFirstQuestionOnTheMouseStopsAtRow197) {
    int x = 0, y = 0;
    // Esc leaves without a question, so the position read afterwards is the one the script set,
    // cut to the range in force. Row 199 becomes 198 here, before any question has been asked.
    Run(Input().Move(300, 199, 3).Entry(0x011B));
    MousePosition(x, y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 198);

    // The refused fill only serves to bring up a question. After it the same move to row 199 stops
    // at 197.
    Run(Input().Keys("fn").Move(639, 0, 3).Move(300, 199, 3).Entry(0x011B));
    MousePosition(x, y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 197);
    // The opposite corner needs a run of its own, since only the last position can be read: (639,
    // 0) is pulled in to (634, 1).
    Run(Input().Keys("fn").Move(639, 0, 3).Entry(0x011B));
    MousePosition(x, y);
    EXPECT_EQ(x, 634);
    EXPECT_EQ(y, 1);
}

// --- Leaving -------------------------------------------------------------------------

// The save offered on the way out says nothing when it works, but a failed
// save is shown before the user is asked whether to leave.
TEST_F(EditLoopTest, AFailedSaveOnTheWayOutIsShownBeforeTheExitQuestion) {
    struct Case {
        const char* name;
        const char* setName;
        Input input;
        Log log;
    };
    // The folder nofolder does not exist, so saving under that name fails. The space in those
    // scripts dismisses the error box, and the last y answers the exit question.
    const Case cases[] = {
        {"X, save fails", "nofolder/Tiles", K().Keys("xy y"), {"ask:Save", "err:  Error", "ask:EXIT"}},
        {"X, save works", "Tiles", K().Keys("xyy"), {"ask:Save", "ask:EXIT"}},
        {"button, save fails", "nofolder/Tiles", K().Click(600, 191, 40).Keys("y y"),
         {"ask:Save", "err:  Error", "ask:EXIT"}},
        {"button, save works", "Tiles", K().Click(600, 191, 40).Keys("yy"), {"ask:Save", "ask:EXIT"}},
    };
    for (const Case& c : cases) {
        tileset::SetName = c.setName;
        std::filesystem::remove("Tiles.set");
        // The mouse comes from its rest to the button: the case before left it
        // where its question pulled it, beside the button.
        EXPECT_EQ(Run(K().Move(Input::QuietX, Input::QuietY).Then(c.input)), -1) << c.name;
        EXPECT_EQ(rec.log, c.log) << c.name;
        // Making one side a std::string compares the characters; two plain pointers would be
        // compared by address.
        EXPECT_EQ(std::filesystem::exists("Tiles.set"), c.setName == std::string("Tiles")) << c.name;
    }
}

// Closing the window asks as the "EXIT" button does; it never drops the edits.
TEST_F(EditLoopTest, ClosingTheWindowActsAsTheExitButton) {
    struct Case {
        const char* name;
        const char* setName;
        Input input;
        Log log;
        int code;
        bool saved;
    };
    const Case cases[] = {
        {"no save, leave", "Tiles", K().Keys("ny"), {"ask:Save", "ask:EXIT"}, -1, false},
        {"save, leave", "Tiles", K().Keys("yy"), {"ask:Save", "ask:EXIT"}, -1, true},
        {"save fails, stay", "nofolder/Tiles", K().Keys("y n"), {"ask:Save", "err:  Error", "ask:EXIT"}, 255, false},
        // Refused, the editor goes on as before, and the next close asks again.
        {"stay, then edit", "Tiles", K().Keys("nnfy"), {"ask:Save", "ask:EXIT", "ask:FILL"}, 255, false},
    };
    for (const Case& c : cases) {
        tileset::SetName = c.setName;
        std::filesystem::remove("Tiles.set");
        // The request is made before the loop starts and is still pending when it looks for input,
        // so the scripts hold only answers and no X.
        pc::input::CloseRequested();
        EXPECT_EQ(Run(c.input), c.code) << c.name;
        EXPECT_EQ(rec.log, c.log) << c.name;
        EXPECT_EQ(std::filesystem::exists("Tiles.set"), c.saved) << c.name;
    }
    // Of the four cases only the last edits anything: after the two refusals, F and Y fill the
    // tile with the starting colour 100, which shows that the loop still took commands.
    EXPECT_EQ(Current(), Uniform(100));
}

}  // namespace
