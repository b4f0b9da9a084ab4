#include "editor/editloop.h"

#include "editor/blockimport.h"
#include "editor/dialogs.h"
#include "editor/recovery.h"
#include "editor/recoveryfile.h"
#include "tileset/tileset.h"
#include "editor/undo.h"
#include "platform/host/closing.h"
#include "screen/console.h"
#include "screen/editorscreen.h"
#include "screen/mouse.h"
#include "tileops/neighbour.h"
#include "tileops/paint.h"
#include "tileops/smooth.h"
#include "tileops/transform.h"

namespace editloop {

namespace {

using mouse::MouseIn;
using mouse::RefreshScreen;

constexpr std::uint8_t StartColour = 100;
constexpr std::uint8_t NoKey = ' ';

// Codes the key table tests that are not the character they stand for.
constexpr std::uint8_t EscCode = 27;
constexpr std::uint8_t CtrlZ = 26;
constexpr std::uint8_t CtrlY = 25;
constexpr std::uint8_t F1Scan = 59;
constexpr std::uint8_t F2Scan = 60;

// The grid's guard: the mouse must lie in it before any cell is tested.
constexpr mouse::Rect GridGuard = {0, 0, 396, 199};

// The mouse range while the editor runs; the first question narrows it to
// rows 1..197 (the dialogs set that themselves).
constexpr std::uint16_t RangeLeft = 1, RangeRight = 634, RangeTop = 1, RangeBottom = 198;

// The loop's own state: the key that this pass read (an extended key's
// scan code, flagged) and whether the loop ends after the pass.
struct State {
    std::uint8_t keyCode = NoKey;
    bool extended = false;
    bool exitFlag = false;
};
State Loop;

// The grid's cells in the order they are tested. The first column and row
// are narrower; at mouse x 18 of row 0 the cells (0, 0) and (1, 0) overlap,
// so both match.
template <typename Each>
void ForEachGridCellHit(Each each) {
    if (MouseIn(0, 0, 18, 8)) each(0, 0);
    for (int r = 1; r < tileset::TileSide; ++r)
        if (MouseIn(0, static_cast<std::uint16_t>(10 * r - 1), 16, static_cast<std::uint16_t>(10 * r + 8))) each(0, r);
    for (int c = 1; c < tileset::TileSide; ++c)
        if (MouseIn(static_cast<std::uint16_t>(20 * c - 2), 0, static_cast<std::uint16_t>(20 * c + 16), 8)) each(c, 0);
    for (int c = 1; c < tileset::TileSide; ++c)
        for (int r = 1; r < tileset::TileSide; ++r)
            if (MouseIn(static_cast<std::uint16_t>(20 * c - 2), static_cast<std::uint16_t>(10 * r - 1),
                        static_cast<std::uint16_t>(20 * c + 16), static_cast<std::uint16_t>(10 * r + 8)))
                each(c, r);
}

// --- What the commands do ----------------------------------------------------

void SelectColour(std::uint8_t colour) {
    tileset::DrawColour = colour;
    editorscreen::DrawColourSwatch();
    RefreshScreen();
}

// The save offered on the way out. Its success shows nothing, but a failed
// save must not pass unseen before the user is asked whether to leave.
void OfferSaveAndExit() {
    if (dialogs::Confirm("Save")) {
        bool saved = false;
        tileset::SaveSet(saved);
        if (!saved) dialogs::ShowSaveResult(false);
    }
    Loop.exitFlag = dialogs::Confirm("EXIT");
}

void Load() {
    bool found = false;
    tileset::LoadSet(found);
    dialogs::ShowLoadResult(found);
}

void Save() {
    bool saved = false;
    tileset::SaveSet(saved);
    dialogs::ShowSaveResult(saved);
}

void EditName() {
    dialogs::EditSetName();
    recoveryfile::NoteSetName();
}

// The tile `step` places after the current one, round from 19 to 0.
std::uint8_t TileAfter(int step) {
    return static_cast<std::uint8_t>((tileset::CurrentTile + step + tileset::TileCount) % tileset::TileCount);
}

void ShowCurrentTile() {
    editorscreen::DrawTileViews();
    editorscreen::DrawTileNumber();
    RefreshScreen();
}

void Undo() {
    if (undo::Undo()) ShowCurrentTile();
}

void Redo() {
    if (undo::Redo()) ShowCurrentTile();
}

// The eyedropper: the last matching cell gives the colour.
void PickColourFromGrid() {
    ForEachGridCellHit([](int c, int r) { tileset::DrawColour = tileset::Pixel(tileset::Current(), c, r); });
}

// The regions of the mouse table that act at once, as long as the button is
// held, each testing its own cells.
void PlaceNeighbours() {
    for (std::uint8_t n = 1; n <= 8; ++n) {
        if (MouseIn(editorscreen::Neighbour(n).hit)) {
            editorscreen::DrawNeighbour(n);
            RefreshScreen();
        }
    }
}

void PickTransparent() {
    if (MouseIn(editorscreen::TransparentSwatch.hit) && tileset::DrawColour != 0) SelectColour(0);
}

void PickFromChooser() {
    using namespace editorscreen;
    if (!MouseIn(Chooser.hit)) return;
    for (int i = 0; i < ChooserColumns; ++i)
        for (int j = 0; j < ChooserRows; ++j)
            if (MouseIn(ChooserCell(i, j).hit) && ChooserColour(i, j) != tileset::DrawColour)
                SelectColour(ChooserColour(i, j));
}

void PaintGrid() {
    if (!MouseIn(GridGuard)) return;
    undo::OpenStroke();
    ForEachGridCellHit([](int c, int r) { paint::PaintCell(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(r)); });
}

// --- The two tables ------------------------------------------------------------

// What the loop shows after a command.
enum class Redraw : std::uint8_t {
    None,          // the command or its dialog has shown what it changed
    Refresh,       // RefreshScreen, also when the question was refused
    Swatch,        // DrawColourSwatch, RefreshScreen
    TileViews,     // DrawTileViews, RefreshScreen, also when refused
    TileAndNumber, // DrawTileViews, DrawTileNumber, RefreshScreen
    // RefreshScreen only when the command did not run; when it did, it has
    // shown the screen, and the click is spent: no later region is tested.
    UnlessRun,
};

// How a command enters the history: as one step, whatever it changed (if
// anything); as the paint stroke, which the command opens over the grid;
// not at all, as it changes no tile; or not at all, as it walks the history
// (undo and redo).
enum class Record : std::uint8_t { Step, Stroke, None, Walk };

void Show(Redraw redraw) {
    switch (redraw) {
        case Redraw::None:
        case Redraw::UnlessRun: return;
        case Redraw::Refresh: break;
        case Redraw::Swatch: editorscreen::DrawColourSwatch(); break;
        case Redraw::TileViews: editorscreen::DrawTileViews(); break;
        case Redraw::TileAndNumber:
            editorscreen::DrawTileViews();
            editorscreen::DrawTileNumber();
            break;
    }
    RefreshScreen();
}

template <typename Body>
void Recorded(Record record, Body body) {
    if (record == Record::Step) undo::BeginStep();
    body();
    if (record == Record::Step) undo::EndStep();
}

// The question, when there is one, and on yes the action. True when the
// action ran.
bool AskAndRun(const char* question, void (*action)()) {
    if (question != nullptr && !dialogs::Confirm(question)) return false;
    action();
    return true;
}

// How a row of the key table tests the key of the pass: the code alone (an
// extended key whose scan code is that code acts as the key), the code with
// a..z upper-cased (the same, in either case), an extended key's scan code
// only, or a plain key's code only.
enum class Match : std::uint8_t { Code, Upper, Extended, Plain };

struct KeyTest {
    Match match;
    std::uint8_t code;
    bool operator()(std::uint8_t code, bool extended) const {
        switch (match) {
            case Match::Code: return code == this->code;
            case Match::Upper: return console::UpCase(code) == this->code;
            case Match::Extended: return extended && code == this->code;
            case Match::Plain: return !extended && code == this->code;
        }
        return false;
    }
};

constexpr KeyTest Code(std::uint8_t code) { return {Match::Code, code}; }
constexpr KeyTest Upper(char letter) { return {Match::Upper, static_cast<std::uint8_t>(letter)}; }
constexpr KeyTest ExtendedOnly(std::uint8_t scan) { return {Match::Extended, scan}; }
constexpr KeyTest PlainOnly(char c) { return {Match::Plain, static_cast<std::uint8_t>(c)}; }

// Where the mouse must be for a key command: anywhere; over the grid (its
// guard); over a neighbour cell of the preview, once for the cell it is
// in, with the question for that cell and the redraw after it.
enum class Over : std::uint8_t { Anywhere, Grid, Neighbour };

struct KeyCommand {
    KeyTest test;
    const char* question = nullptr;  // asked first; the action runs on yes
    void (*action)() = nullptr;
    Redraw redraw = Redraw::None;
    Over over = Over::Anywhere;
    void (*transfer)(std::uint8_t neighbour) = nullptr;  // the action over a neighbour cell
    Record record = Record::Step;
};

// Tested in this order on every pass, each independently of the others.
constexpr KeyCommand KeyTable[] = {
    {Code(EscCode), nullptr, [] { Loop.exitFlag = true; }},
    {Upper('G'), nullptr, PickColourFromGrid, Redraw::Swatch, Over::Grid},
    {Upper('G'), " GET", nullptr, Redraw::TileViews, Over::Neighbour, neighbour::GetNeighbour},
    {Upper('T'), "TRAN", nullptr, Redraw::TileViews, Over::Neighbour, neighbour::TransNeighbour},
    {Upper('E'), "EDGE", nullptr, Redraw::TileViews, Over::Neighbour, neighbour::EdgeNeighbour},
    {Upper('F'), "FILL", paint::FillWithDrawColour, Redraw::Refresh},
    {Upper('M'), " Mix", paint::CheckerMix, Redraw::Refresh},
    {Upper('U'), nullptr, paint::CheckerUp, Redraw::Refresh},
    {Upper('D'), nullptr, paint::CheckerDown, Redraw::Refresh},
    {Upper('S'), "SAVE", Save},
    {Upper('X'), nullptr, OfferSaveAndExit},  // asks "Save", then "EXIT"
    {ExtendedOnly(F1Scan), nullptr, smooth::SmoothWrap},
    {ExtendedOnly(F2Scan), nullptr, smooth::SmoothNeighbours},
    {Upper('W'), "B2W", paint::RemapBlueRamp},
    {Upper('C'), nullptr, blockimport::ImportBlock},  // asks "This" itself
    {Code('~'), nullptr, editorscreen::CycleColours},
    {PlainOnly('>'), nullptr, editorscreen::SetBackgroundGrey},
    {PlainOnly('<'), nullptr, editorscreen::SetBackgroundBlack},
    {Code('4'), nullptr, [] { transform::ShiftTile(1); }},
    {Code('8'), nullptr, [] { transform::ShiftTile(2); }},
    {Code('6'), nullptr, [] { transform::ShiftTile(3); }},
    {Code('2'), nullptr, [] { transform::ShiftTile(4); }},
    {Code('{'), nullptr, paint::BrightenTile},
    {Code('}'), nullptr, paint::DarkenTile},
    {Upper('L'), "LOAD", Load},
    {Code('+'), nullptr, [] { tileset::CurrentTile = TileAfter(1); }, Redraw::TileAndNumber},
    {Code('-'), nullptr, [] { tileset::CurrentTile = TileAfter(-1); }, Redraw::TileAndNumber},
    // The history; each shows the tile it made current. Alt+[ and Alt+P,
    // whose scan codes these are, act the same.
    {.test = Code(CtrlZ), .action = Undo, .record = Record::Walk},
    {.test = Code(CtrlY), .action = Redo, .record = Record::Walk},
};

void RunKeyCommand(const KeyCommand& command) {
    switch (command.over) {
        case Over::Anywhere: break;
        case Over::Grid:
            if (!MouseIn(GridGuard)) return;
            break;
        case Over::Neighbour:
            for (std::uint8_t n = 1; n <= 8; ++n) {
                if (!MouseIn(editorscreen::Neighbour(n).hit)) continue;
                if (dialogs::Confirm(command.question)) command.transfer(n);
                Show(command.redraw);
            }
            return;
    }
    AskAndRun(command.question, command.action);
    Show(command.redraw);
}

// A region of the mouse table: a control that is pressed and released
// (TrackButton), or, without one, a region that acts at once and tests its
// own cells.
struct MouseCommand {
    const editorscreen::Control* control;
    const char* question;  // asked after the release inside
    void (*action)();
    Redraw redraw;
    Record record;
};

// Tested in this order while a button is held, each independently of the
// others, at the mouse position of that moment.
constexpr MouseCommand MouseTable[] = {
    {&editorscreen::RotateButton, nullptr, transform::RotateTile, Redraw::Refresh, Record::Step},
    {&editorscreen::MirrorButton, nullptr, transform::MirrorTile, Redraw::Refresh, Record::Step},
    {&editorscreen::FlipButton, nullptr, transform::FlipTile, Redraw::Refresh, Record::Step},
    {nullptr, nullptr, PlaceNeighbours, Redraw::None, Record::None},
    {nullptr, nullptr, PickTransparent, Redraw::None, Record::None},
    {nullptr, nullptr, PickFromChooser, Redraw::None, Record::None},
    {nullptr, nullptr, PaintGrid, Redraw::None, Record::Stroke},
    {&editorscreen::SetNameField, nullptr, EditName, Redraw::UnlessRun, Record::Step},
    {&editorscreen::LoadButton, "LOAD", Load, Redraw::Refresh, Record::Step},
    {&editorscreen::SaveButton, "SAVE", Save, Redraw::Refresh, Record::Step},
    {&editorscreen::FillButton, "FILL", paint::FillWithDrawColour, Redraw::Refresh, Record::Step},
    {&editorscreen::ExitButton, nullptr, OfferSaveAndExit, Redraw::Refresh, Record::Step},
};

void MouseSection() {
    for (const MouseCommand& command : MouseTable) {
        if (command.control == nullptr) {
            Recorded(command.record, command.action);
            continue;
        }
        if (!MouseIn(command.control->hit)) continue;
        bool ran = false;
        Recorded(command.record, [&] {
            ran = editorscreen::TrackButton(*command.control) && AskAndRun(command.question, command.action);
        });
        if (command.redraw != Redraw::UnlessRun) {
            Show(command.redraw);
        } else if (ran) {
            // The set-name editor reads keys only and sets no range, so the
            // pointer may have wandered onto a button meanwhile; the click
            // that opened it is spent, and that button must not act on it.
            return;
        } else {
            RefreshScreen();
        }
    }
}

void ReadKeyOfPass() {
    Loop.keyCode = NoKey;
    Loop.extended = false;
    if (!console::KeyAvailable()) return;
    Loop.keyCode = console::ReadKey();
    if (Loop.keyCode == 0) {
        Loop.extended = true;
        Loop.keyCode = console::ReadKey();
    }
}

void KeySection() {
    if (Loop.keyCode == NoKey) return;
    for (const KeyCommand& command : KeyTable)
        if (command.test(Loop.keyCode, Loop.extended)) Recorded(command.record, [&] { RunKeyCommand(command); });
}

}  // namespace

void EditLoop() {
    tileset::DrawColour = StartColour;
    editorscreen::DrawEditorScreen();
    mouse::MouseShow();
    mouse::MouseSetRange(RangeLeft, RangeRight, RangeTop, RangeBottom);
    Loop.exitFlag = false;
    undo::ClearHistory();
    recovery::EditingStarts();
    do {
        recovery::Pass();
        ReadKeyOfPass();
        if (mouse::MouseButtonDown())
            MouseSection();
        else
            undo::CloseStroke();
        KeySection();
        // A closed window is the "EXIT" button: the user is asked, edits are
        // never dropped silently.
        if (!Loop.exitFlag && pc::TakeCloseRequest()) {
            OfferSaveAndExit();
            RefreshScreen();
        }
    } while (!Loop.exitFlag);
    undo::ClearHistory();
}

}  // namespace editloop
