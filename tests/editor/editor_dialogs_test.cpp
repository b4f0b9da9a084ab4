// The dialogs as the edit loop opens them: the yes/no question answered in
// every way, the result boxes, and the name editor.
#include <algorithm>

#include "editor/dialogs.h"
#include "tileset/tileset.h"
#include "tests/support/editor_run.h"
#include "tileops/paint.h"

namespace {

using namespace testing_support;

const Tile Start = Pattern(4);

struct DialogTest : EditorFixture {
    void SetUp() override {
        EditorFixture::SetUp();
        Current() = Start;
    }
    // What CheckerUp makes of the tile: the U key typed after a dialog shows
    // that the loop went on.
    static Tile CheckedUp(const Tile& before) {
        const Tile result = Current();
        ReopenInput();
        Current() = before;
        paint::CheckerUp();
        const Tile want = Current();
        Current() = result;
        return want;
    }
};

// Bytes without a glyph read back as blanks.
std::string Printable(const std::string& text) {
    std::string shown;
    for (char ch : text) shown += (static_cast<unsigned char>(ch) < 32 || static_cast<unsigned char>(ch) > 126) ? ' ' : ch;
    return shown;
}

// --- The question -------------------------------------------------------------

struct AnswerCase {
    const char* name;
    Input answer;  // after the F key has asked "FILL"
    bool yes;
};

std::ostream& operator<<(std::ostream& out, const AnswerCase& c) { return out << c.name; }

Input Q() { return Input().Key('f'); }

const AnswerCase AnswerCases[] = {
    {"LowerY", Q().Key('y'), true},
    {"CapitalY", Q().Key('Y'), true},
    {"LowerN", Q().Key('n'), false},
    {"CapitalN", Q().Key('N'), false},
    {"Esc", Q().Entry(0x011B), false},
    {"ClickOnY", Q().Click(at::YesX, at::YesY, 20), true},
    {"ClickOnN", Q().Click(at::NoX, at::NoY, 20), false},
    {"ClickOnTheCornerOfY", Q().Click(512, 196, 20), true},
    {"ClickOnTheCornerOfN", Q().Click(516, 186, 20), false},
    // Pressed on Y and slid off into the gap between the buttons: no answer yet.
    {"SlidOffYThenN", Q().Hold(at::YesX, at::YesY, 20).Hold(514, 191, 20).Move(514, 191, 1).Key('n'), false},
    {"SlidOffYThenY", Q().Hold(at::YesX, at::YesY, 20).Hold(514, 191, 20).Move(514, 191, 1).Key('y'), true},
    {"SlidOffNThenY", Q().Hold(at::NoX, at::NoY, 20).Hold(514, 191, 20).Move(514, 191, 1).Key('y'), true},
    // Enter, space, other letters and every extended key leave the question
    // open, whatever scan code they bring (Shift+F6 is 0x59, the code of Y).
    {"OtherKeysThenY",
     Q().Keys("\r q").Ext(0x3B).Ext(0x4D).Ext(0x59).Ext(0x4E).Ext(0x1B).Ext(0x15).Key('y'), true},
    {"OtherKeysThenN", Q().Keys("\r q").Ext(0x59).Key('n'), false},
    // A key and a click that answer in the same pass: the key stands.
    {"KeyNBeatsClickOnY", Q().Key('n').MoveAtOnce(at::YesX, at::YesY, 1).Click(at::YesX, at::YesY, 20), false},
    {"KeyYBeatsClickOnN", Q().Key('y').MoveAtOnce(at::NoX, at::NoY, 1).Click(at::NoX, at::NoY, 20), true},
};

struct Answers : DialogTest, ::testing::WithParamInterface<AnswerCase> {};

TEST_P(Answers, AnswerTheQuestion) {
    const AnswerCase& c = GetParam();
    EXPECT_EQ(Run(Input(c.answer).Key('u')), 255);
    EXPECT_EQ(rec.log, Log{"ask:FILL"});
    // The question is gone, the panel is plain again, and the loop goes on (U acts).
    EXPECT_EQ(Current(), CheckedUp(c.yes ? Uniform(100) : Start));
    for (int x = 201; x <= 284; ++x)
        for (int y = 186; y <= 198; ++y) ASSERT_EQ(At(Shown(), x, y), 253) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(EveryWay, Answers, ::testing::ValuesIn(AnswerCases),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST_F(DialogTest, QuestionIsDrawnInItsPlaceAndKeepsTheMouseByItsButtons) {
    std::vector<std::uint8_t> asked;
    int minX = 999, maxX = -1, minY = 999, maxY = -1;
    rec.onPresent = [&](std::uint8_t* frame) {
        if (DialogOf(frame) != "ask: Mix") return;
        if (asked.empty()) asked.assign(frame, frame + 64000);
        minX = std::min(minX, rec.record.cursorX), maxX = std::max(maxX, rec.record.cursorX);
        minY = std::min(minY, rec.record.cursorY), maxY = std::max(maxY, rec.record.cursorY);
    };
    Run(Input().Key('m').Move(0, 0, 3).Move(639, 199, 3).Key('n'));
    ASSERT_FALSE(asked.empty());
    const std::uint8_t* f = asked.data();
    EXPECT_EQ(At(f, 201, 186), 251);  // sunken line
    EXPECT_EQ(At(f, 284, 198), 255);
    EXPECT_EQ(At(f, 240, 187), 255);  // raised Y and N buttons
    EXPECT_EQ(At(f, 258, 197), 251);
    EXPECT_EQ(At(f, 260, 187), 255);
    EXPECT_EQ(At(f, 278, 197), 251);
    EXPECT_EQ(TextAt(f, 203, 188, 246, 4), " Mix");
    EXPECT_EQ(TextAt(f, 245, 188, 241, 1), "Y");
    EXPECT_EQ(TextAt(f, 265, 188, 241, 1), "N");
    // Moved far away while the question waited, the cursor stayed in its area.
    EXPECT_EQ(minX, 239);
    EXPECT_EQ(maxX, 277);
    EXPECT_EQ(minY, 186);
    EXPECT_EQ(maxY, 196);
}

// --- Result boxes ---------------------------------------------------------------

TEST_F(DialogTest, ResultBoxesSayWhatHappenedInTheirColours) {
    struct Case {
        const char* name;
        const char* setName;
        bool fileThere;
        Input input;
        Log log;
        std::uint8_t interior;
    };
    const Case cases[] = {
        {"saved", "Tiles", false, Input().Keys("sy"), {"ask:SAVE", "box:File Saved"}, 253},
        {"not saved", "nofolder/Tiles", false, Input().Keys("sy"), {"ask:SAVE", "err:  Error"}, 255},
        {"loaded", "Tiles", true, Input().Keys("ly"), {"ask:LOAD", "box:  Loaded"}, 253},
        {"not found", "Tiles", false, Input().Keys("ly"), {"ask:LOAD", "err:Not  Found"}, 255},
    };
    for (const Case& c : cases) {
        tileset::SetName = c.setName;
        std::filesystem::remove("Tiles.set");
        if (c.fileThere) WriteFile("Tiles.set", SetBytes(6));
        std::vector<std::uint8_t> box;
        rec.onPresent = [&](std::uint8_t* frame) {
            if (box.empty() && DialogOf(frame).rfind("ask:", 0) != 0 && !DialogOf(frame).empty())
                box.assign(frame, frame + 64000);
        };
        // The box waits for a key or a button: here the input ends first.
        EXPECT_EQ(Run(c.input), 255) << c.name;
        EXPECT_EQ(rec.log, c.log) << c.name;
        ASSERT_FALSE(box.empty()) << c.name;
        EXPECT_EQ(At(box.data(), 201, 186), 251) << c.name;
        EXPECT_EQ(At(box.data(), 202, 187), c.interior) << c.name;
        EXPECT_EQ(At(box.data(), 283, 197), c.interior) << c.name;
        EXPECT_EQ(DialogOf(Shown()), DialogOf(box.data())) << c.name << ": the box is still up";
    }
}

// After a load the box shows the loaded tile at once; the neighbours keep
// their pictures. After a failed load no view is redrawn.
TEST_F(DialogTest, LoadBoxShowsTheLoadedTileAndOnlyIt) {
    const Tile neighbours = Current();
    WriteFile("Tiles.set", SetBytes(6));
    Run(Input().Keys("ly "));
    EXPECT_EQ(Memory(), SetBytes(6));
    EXPECT_TRUE(ViewsShow(Shown(), Current()));
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(NeighbourPicture(Shown(), n), neighbours) << n;

    // A mark in the composed grid survives a failed load: nothing redrew it.
    std::filesystem::remove("Tiles.set");
    bool marked = false;
    rec.onPresent = [&](std::uint8_t* frame) {
        if (!marked && DialogOf(frame) == "ask:LOAD") {
            video::VirtualScreen[1 * 320 + 1] = 7;
            marked = true;
        }
    };
    Run(Input().Keys("ly "));
    ASSERT_TRUE(marked);
    EXPECT_EQ(rec.log, (Log{"ask:LOAD", "err:Not  Found"}));
    EXPECT_EQ(At(Shown(), 1, 1), 7);
}

// Keys typed while the box is shown are all dropped; the next key typed
// after it reaches the loop.
TEST_F(DialogTest, KeysTypedWhileABoxIsUpAreDiscarded) {
    bool typed = false;
    rec.onPresent = [&](std::uint8_t* frame) {
        if (!typed && DialogOf(frame) == "box:File Saved") {
            for (char c : {'f', 'm', 'x'}) pc::input::PushKey(static_cast<std::uint16_t>(c));
            pc::input::PushKey(0x3B00);  // F1
            typed = true;
        }
    };
    Run(Input().Keys("sy").Key('u'));
    ASSERT_TRUE(typed);
    EXPECT_EQ(rec.log, (Log{"ask:SAVE", "box:File Saved"}));
    EXPECT_EQ(Current(), CheckedUp(Start));
}

// A button dismisses the box and is still held when the loop takes over,
// which acts on it as usual: here it paints.
TEST_F(DialogTest, AButtonDismissesTheBoxAndTheLoopActsOnIt) {
    Current().fill(0);
    Run(Input().Keys("sy").Hold(at::CellX(4), at::CellY(4), 200));
    EXPECT_EQ(rec.log, (Log{"ask:SAVE", "box:File Saved"}));
    EXPECT_EQ(tileset::Pixel(Current(), 4, 4), 100);
    EXPECT_EQ(DialogOf(Shown()), "");
}

// Save or Load clicked, Y typed, and a click without moving the mouse to
// dismiss the box: the question pulled the mouse into its area and it stays
// there when the range is widened again, so the click lands on nothing and
// Esc then leaves the editor instead of answering a second question.
struct ClickAgainCase {
    const char* name;
    int x, y;  // the button's middle
    Log log;
};

std::ostream& operator<<(std::ostream& out, const ClickAgainCase& c) { return out << c.name; }

const ClickAgainCase ClickAgainCases[] = {
    {"Save", at::X(editorscreen::SaveButton), at::Y(editorscreen::SaveButton), {"ask:SAVE", "box:File Saved"}},
    {"Load", at::X(editorscreen::LoadButton), at::Y(editorscreen::LoadButton), {"ask:LOAD", "box:  Loaded"}},
};

struct ClickAgain : DialogTest, ::testing::WithParamInterface<ClickAgainCase> {};

TEST_P(ClickAgain, AClickWithoutMovingAfterTheBoxPressesNothing) {
    const ClickAgainCase& c = GetParam();
    WriteFile("Tiles.set", SetBytes(3));
    const Input input = Input().Click(c.x, c.y, 40).Key('y').Click(c.x, c.y, 40).Entry(0x011B);
    EXPECT_EQ(Run(input), -1);
    EXPECT_EQ(rec.log, c.log);
    int x = 0, y = 0;
    MousePosition(x, y);
    EXPECT_EQ(x, std::clamp(c.x, 478, 554));
    EXPECT_EQ(y, 186);
}

INSTANTIATE_TEST_SUITE_P(SaveAndLoad, ClickAgain, ::testing::ValuesIn(ClickAgainCases),
                         [](const ::testing::TestParamInfo<ClickAgainCase>& info) { return std::string(info.param.name); });

// --- The name editor ---------------------------------------------------------------

struct NameCase {
    const char* name;
    const char* before;
    Input keys;  // after the click on the field
    const char* after;
};

std::ostream& operator<<(std::ostream& out, const NameCase& c) { return out << c.name; }

constexpr const char* Erase5 = "\b\b\b\b\b";

Input Typed(const std::string& keys) { return Input().Keys(keys); }

const NameCase NameCases[] = {
    {"LettersAndDigitsInCapitals", "Tiles", Typed(std::string(Erase5) + "ab1\r"), "AB1"},
    {"ANinthCharacterIsIgnored", "Tiles", Typed(std::string(Erase5) + "abcdefghi\r"), "ABCDEFGH"},
    {"AppendsUpToEight", "Tiles", Typed("123456\r"), "Tiles123"},
    {"BackspaceOnEmptyDoesNothing", "Tiles", Typed(std::string(Erase5) + "\b\bx\r"), "X"},
    {"SignsAreIgnored", "Tiles", Typed(std::string(Erase5) + "a b.c-d/e\r"), "ABCDE"},
    {"EnterOnEmptyKeepsTheName", "Tiles", Typed(std::string(Erase5) + "\r"), "Tiles"},
    {"EscKeepsTheName", "Tiles", Typed(std::string(Erase5) + "zz\x1b"), "Tiles"},
    // F7's scan code is the code of A; an extended key types nothing.
    {"ExtendedKeysTypeNothing", "Tiles", Typed(Erase5).Ext(0x41).Ext(0x3B).Ext(0x4B).Keys("q\r"), "Q"},
    // Characters from the command line stay until erased.
    {"OtherCharactersStay", "a-b.c", Typed("\bx\r"), "a-b.X"},
    {"AUtf8CharacterGoesAsAWhole", "gr\xC3\xBCn", Typed("\b\b\r"), "gr"},
};

struct NameEditor : DialogTest, ::testing::WithParamInterface<NameCase> {};

TEST_P(NameEditor, EditsTheName) {
    const NameCase& c = GetParam();
    tileset::SetName = c.before;
    EXPECT_EQ(Run(Input().Click(516, 5, 40).Then(c.keys)), 255);
    EXPECT_EQ(tileset::SetName, c.after);
    // Afterwards the field is raised again and shows the name centred.
    const std::string shown = tileset::SetName;
    EXPECT_EQ(At(Shown(), 225, 1), 255);
    EXPECT_EQ(At(Shown(), 294, 11), 251);
    EXPECT_EQ(TextAt(Shown(), 260 - 4 * static_cast<int>(shown.size()), 2, 246, static_cast<int>(shown.size())),
              Printable(shown));
    // The field first offers the name as it was, left-aligned.
    ASSERT_FALSE(rec.log.empty());
    EXPECT_EQ(rec.log.front(), "name:" + Printable(c.before));
}

INSTANTIATE_TEST_SUITE_P(Cases, NameEditor, ::testing::ValuesIn(NameCases),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// The text stands left-aligned in red, the cursor bar after it shaded from
// its ends (246) to its middle (250), the middle column the other way.
TEST_F(DialogTest, NameEditorShowsTheTextAndTheShadedCursor) {
    std::vector<std::uint8_t> editing;
    rec.onPresent = [&](std::uint8_t* frame) {
        if (DialogOf(frame) == "name:TilesA") editing.assign(frame, frame + 64000);
    };
    Run(Input().Click(516, 5, 40).Keys("a\x1b"));
    ASSERT_FALSE(editing.empty());
    const std::uint8_t* f = editing.data();
    EXPECT_EQ(TextAt(f, 226, 2, 241, 6), "TilesA");
    const int x0 = 227 + 8 * 6;
    for (int k = 0; k <= 4; ++k) {
        for (int row : {2 + k, 10 - k}) {
            EXPECT_EQ(At(f, x0, row), 246 + k) << "row " << row;
            EXPECT_EQ(At(f, x0 + 1, row), 250 - k) << "row " << row;
            EXPECT_EQ(At(f, x0 + 2, row), 246 + k) << "row " << row;
        }
    }
    EXPECT_EQ(At(f, x0 + 3, 6), 253);
    EXPECT_EQ(At(f, 225, 1), 251);  // sunken while edited
    EXPECT_EQ(At(f, 294, 11), 255);
    // The mouse cursor is hidden while the name is typed.
    EXPECT_EQ(rec.log, (Log{"name:Tiles", "name:TilesA"}));
    EXPECT_EQ(tileset::SetName, "Tiles");
}

// The pointer may wander while the name is typed (the name editor reads
// keys only); the click that opened the field is spent on it, so a button
// that the pointer ends over does not act by itself when Enter ends the edit.
TEST_F(DialogTest, TheButtonUnderThePointerAfterTheNameEditDoesNotAct) {
    using namespace editorscreen;
    for (const Control* button : {&FillButton, &SaveButton, &LoadButton, &ExitButton}) {
        const int x = at::X(*button), y = at::Y(*button);
        EXPECT_EQ(Run(Input().Click(at::X(SetNameField), at::Y(SetNameField), 40).Keys("a").MoveAtOnce(x, y, 1).Keys("\r").Move(x, y, 5)), 255);
        EXPECT_EQ(rec.log, (Log{"name:Tiles", "name:TilesA"})) << x << "," << y;
        EXPECT_EQ(tileset::SetName, "TilesA");
        tileset::SetName = "Tiles";
    }
}

TEST_F(DialogTest, NamesOfEightAndOneCharactersAreCentred) {
    Run(Input().Click(516, 5, 40).Keys(std::string(Erase5) + "abcdefgh\r"));
    EXPECT_EQ(TextAt(Shown(), 228, 2, 246, 8), "ABCDEFGH");
    Run(Input().Click(516, 5, 40).Keys(std::string(8, '\b') + "z\r"));
    EXPECT_EQ(TextAt(Shown(), 256, 2, 246, 1), "Z");
}

TEST_F(DialogTest, TheMouseIsHiddenWhileTheNameIsEdited) {
    bool hiddenWhileEditing = true, seenEditing = false;
    rec.onPresent = [&](std::uint8_t*) {
        if (DialogOf(rec.record.shownFrame.data()).rfind("name:", 0) == 0) {
            seenEditing = true;
            hiddenWhileEditing = hiddenWhileEditing && !rec.record.shownCursor;
        }
    };
    Run(Input().Click(516, 5, 40).Keys("ab\r"));
    EXPECT_TRUE(seenEditing);
    EXPECT_TRUE(hiddenWhileEditing);
    EXPECT_TRUE(rec.record.shownCursor);
}

}  // namespace
