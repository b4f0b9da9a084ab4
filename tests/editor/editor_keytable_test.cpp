// The key table row by row, the editor run headless: which keys each row's
// test takes (the code alone, upper-cased, an extended key's scan code only,
// a plain key's code only), the question it asks, and whether the loop shows
// the screen again after that question is refused.
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/editor_run.h"

namespace {

using namespace testing_support;

constexpr std::uint8_t Marker = 7;  // a colour nothing on the editor screen uses

enum class Match { Code, Upper, Extended, Plain };

struct Row {
    const char* key;
    Match test;
    std::uint8_t code;
    const char* question = nullptr;  // the first dialog the key opens, as the log names it
    bool refreshAfterNo = false;     // the loop shows the screen after a refused question
    const char* before = "";         // typed first, so that the row's effect shows
    char answer = 'y';               // typed after the key
};

const Row Rows[] = {
    {"Esc", Match::Code, 27},
    {"G", Match::Upper, 'G', "ask: GET", true},
    {"T", Match::Upper, 'T', "ask:TRAN", true},
    {"E", Match::Upper, 'E', "ask:EDGE", true},
    {"F", Match::Upper, 'F', "ask:FILL", true},
    {"M", Match::Upper, 'M', "ask: Mix", true},
    {"U", Match::Upper, 'U'},
    {"D", Match::Upper, 'D'},
    {"S", Match::Upper, 'S', "ask:SAVE", false},
    {"X", Match::Upper, 'X', "ask:Save", false},
    {"F1", Match::Extended, 59},
    {"F2", Match::Extended, 60},
    {"W", Match::Upper, 'W', "ask:B2W", false},
    {"C", Match::Upper, 'C', "name:blank", false},
    // The key that stops the cycling does nothing else: U checkers nothing.
    {"Tilde", Match::Code, '~', nullptr, false, "", 'u'},
    {"Greater", Match::Plain, '>'},
    {"Less", Match::Plain, '<', nullptr, false, ">"},
    {"Four", Match::Code, '4'},
    {"Eight", Match::Code, '8'},
    {"Six", Match::Code, '6'},
    {"Two", Match::Code, '2'},
    {"OpenBrace", Match::Code, '{'},
    {"CloseBrace", Match::Code, '}'},
    {"L", Match::Upper, 'L', "ask:LOAD", false},
    {"Plus", Match::Code, '+'},
    {"Minus", Match::Code, '-'},
};

// The row's key names its case in the test's name and in a failure.
void PrintTo(const Row& row, std::ostream* out) { *out << row.key; }

// The rows whose key asks one question of the loop's own: X asks to save
// and then ends the run whatever the answer.
std::vector<Row> RowsThatAsk() {
    std::vector<Row> rows;
    for (const Row& row : Rows)
        if (row.question != nullptr && std::string_view(row.question).starts_with("ask:") && std::string_view(row.key) != "X")
            rows.push_back(row);
    return rows;
}

struct Outcome {
    Log log;
    Bytes memory;
    int current = 0;
    int code = 0;
    std::uint8_t background = 0, drawColour = 0;
    bool saved = false;
    bool operator==(const Outcome& o) const {
        return log == o.log && memory == o.memory && current == o.current && code == o.code &&
               background == o.background && drawColour == o.drawColour && saved == o.saved;
    }
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    out << "exit " << o.code << ", tile " << o.current << ", log";
    for (const auto& line : o.log) out << " [" << line << "]";
    return out;
}

struct KeyTableRows : EditorFixture, ::testing::WithParamInterface<Row> {
    // One run on tile 1, the mouse over neighbour 2, from the same tiles.
    Outcome RunWith(const Input& key, char answer) {
        for (int t = 0; t < tileset::TileCount; ++t) SetTile(t, Pattern(40 + static_cast<unsigned>(t)));
        tileset::CurrentTile = 0;
        std::filesystem::remove("Tiles.set");
        Outcome o;
        Input input = Input().Key('+').Keys(GetParam().before).Move(at::NeighbourX[2], at::NeighbourY[2]);
        o.code = Run(input.Then(key).Key(answer).Key(' '));
        o.log = rec.log;
        o.memory = Memory();
        o.current = tileset::CurrentTile;
        std::uint8_t g = 0, b = 0;
        video::GetPal(0, o.background, g, b);
        o.drawColour = tileset::DrawColour;
        o.saved = std::filesystem::exists("Tiles.set");
        return o;
    }
    static Input Plain(std::uint8_t code) {
        return code == 27 ? Input().Entry(0x011B) : Input().Key(static_cast<char>(code));
    }
    static Input Extended(std::uint8_t scan) { return Input().Ext(scan); }
};

TEST_P(KeyTableRows, TheRowTakesItsKeysAndAsksItsQuestion) {
    const Row& row = GetParam();
    WriteFile("blank.bkl", Bytes(400, 9));
    const Outcome nothing = RunWith(Input().Key(' '), row.answer);
    const Outcome acted = RunWith(row.test == Match::Extended ? Extended(row.code) : Plain(row.code), row.answer);
    EXPECT_FALSE(acted == nothing) << "the key did nothing: a weak case";
    if (row.question != nullptr) {
        ASSERT_FALSE(acted.log.empty());
        EXPECT_EQ(acted.log.front(), row.question);
    }

    // Every form of the key, and whether the row's test takes it.
    struct Form {
        const char* what;
        Input key;
        bool takes;
    };
    std::vector<Form> forms = {
        {"plain", Plain(row.code), row.test != Match::Extended},
        {"extended", Extended(row.code), row.test != Match::Plain},
    };
    if (row.test == Match::Upper) {
        const auto lower = static_cast<std::uint8_t>(row.code + 32);
        forms.push_back({"lower case", Plain(lower), true});
        forms.push_back({"extended, lower case", Extended(lower), true});
    }
    for (const Form& form : forms) {
        const Outcome o = RunWith(form.key, row.answer);
        if (form.takes)
            EXPECT_EQ(o, acted) << form.what;
        else
            EXPECT_FALSE(o == acted) << form.what << ": " << o;
    }
}

// Refused, a question has cleared its box and shown the screen; some rows
// copy the screen to the display once more. A mark put into the displayed
// frame right after the refusal survives only where nothing is copied.
struct RowsThatAskAQuestion : KeyTableRows {};

TEST_P(RowsThatAskAQuestion, WhatTheLoopShowsAfterARefusal) {
    const Row& row = GetParam();
    bool asked = false, marked = false;
    rec.onPresent = [&](std::uint8_t* frame) {
        const std::string dialog = DialogOf(frame);
        if (dialog.rfind("ask:", 0) == 0) asked = true;
        if (asked && !marked && dialog.empty()) {
            frame[199 * 320 + 319] = Marker;
            marked = true;
        }
    };
    RunWith(Plain(row.code), 'n');
    ASSERT_TRUE(marked);
    EXPECT_EQ(At(Shown(), 319, 199) != Marker, row.refreshAfterNo);
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) { return info.param.key; }

INSTANTIATE_TEST_SUITE_P(EveryRow, KeyTableRows, ::testing::ValuesIn(Rows), RowName);
INSTANTIATE_TEST_SUITE_P(EveryRow, RowsThatAskAQuestion, ::testing::ValuesIn(RowsThatAsk()), RowName);

}  // namespace
