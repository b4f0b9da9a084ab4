#include "editor/editloop.h"

#include "editor/blockimport.h"
#include "editor/dialogs.h"
#include "editor/signalsave.h"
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
using mouse::Rect;
using mouse::RefreshScreen;

constexpr std::uint8_t StartColour = 100;
constexpr std::uint8_t NoKey = ' ';
constexpr std::uint8_t EscKey = 27;
constexpr std::uint8_t UndoKey = 26;  // Ctrl+Z
constexpr std::uint8_t RedoKey = 25;  // Ctrl+Y

// Hit regions, mouse coordinates (x twice the screen column). Each lies one
// pixel above and left of the element drawn for it.
constexpr Rect RotateRegion = {458, 61, 478, 69};
constexpr Rect MirrorRegion = {438, 49, 478, 58};
constexpr Rect FlipRegion = {408, 49, 426, 69};
constexpr Rect TransparentRegion = {538, 19, 558, 29};
constexpr Rect ChooserGuard = {570, 19, 628, 168};
constexpr Rect GridGuard = {0, 0, 396, 199};
constexpr Rect NameRegion = {448, 0, 586, 10};
constexpr Rect LoadRegion = {406, 173, 470, 183};
constexpr Rect SaveRegion = {486, 173, 550, 183};
constexpr Rect FillRegion = {568, 173, 632, 183};
constexpr Rect ExitRegion = {568, 186, 632, 196};

// Neighbour cells 1..8 of the preview; index 0 unused. The centre, the
// current tile itself, is no region.
constexpr Rect NeighbourRegion[9] = {{0, 0, 0, 0},         {424, 102, 462, 121}, {464, 102, 502, 121},
                                     {504, 102, 542, 121}, {424, 122, 462, 141}, {504, 122, 542, 141},
                                     {424, 142, 462, 161}, {464, 142, 502, 161}, {504, 142, 542, 161}};

// The mouse range while the editor runs; the first question narrows it to
// rows 1..197 (the dialogs set that themselves).
constexpr std::uint16_t RangeLeft = 1, RangeRight = 634, RangeTop = 1, RangeBottom = 198;

std::uint8_t KeyCode = NoKey;
bool Extended = false;
bool ExitFlag = false;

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
    ExitFlag = dialogs::Confirm("EXIT");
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

// A command of the mouse section that may change the tiles: one step of the
// history at most.
void AsStep(void (*command)()) {
    undo::BeginStep();
    command();
    undo::EndStep();
}

void ReadKeyOfPass() {
    KeyCode = NoKey;
    Extended = false;
    if (!console::KeyAvailable()) return;
    KeyCode = console::ReadKey();
    if (KeyCode == 0) {
        Extended = true;
        KeyCode = console::ReadKey();
    }
}

void MouseSection() {
    using namespace editorscreen;
    if (MouseIn(RotateRegion)) {
        if (TrackButton(RotateRegion, RotateButton)) AsStep(transform::RotateTile);
        RefreshScreen();
    }
    if (MouseIn(MirrorRegion)) {
        if (TrackButton(MirrorRegion, MirrorButton)) AsStep(transform::MirrorTile);
        RefreshScreen();
    }
    if (MouseIn(FlipRegion)) {
        if (TrackButton(FlipRegion, FlipButton)) AsStep(transform::FlipTile);
        RefreshScreen();
    }
    for (std::uint8_t n = 1; n <= 8; ++n) {
        if (MouseIn(NeighbourRegion[n])) {
            DrawNeighbour(n);
            RefreshScreen();
        }
    }
    if (MouseIn(TransparentRegion) && tileset::DrawColour != 0) SelectColour(0);
    if (MouseIn(ChooserGuard)) {
        for (int i = 0; i < ChooserColumns; ++i) {
            for (int j = 0; j < ChooserRows; ++j) {
                const auto colour = static_cast<std::uint8_t>(ChooserFirst + ChooserColumns * j + i);
                if (MouseIn(static_cast<std::uint16_t>(570 + 12 * i), static_cast<std::uint16_t>(19 + 6 * j),
                            static_cast<std::uint16_t>(580 + 12 * i), static_cast<std::uint16_t>(24 + 6 * j)) &&
                    colour != tileset::DrawColour)
                    SelectColour(colour);
            }
        }
    }
    if (MouseIn(GridGuard)) {
        undo::OpenStroke();
        ForEachGridCellHit([](int c, int r) { paint::PaintCell(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(r)); });
    }
    if (MouseIn(NameRegion)) {
        if (TrackButton(NameRegion, SetNameField)) {
            dialogs::EditSetName();
            signalsave::NoteSetName();
            // The editor reads keys only and sets no range, so the pointer
            // may have wandered onto a button meanwhile; the click that
            // opened the field is spent, and that button must not act on it.
            return;
        } else {
            RefreshScreen();
        }
    }
    if (MouseIn(LoadRegion)) {
        if (TrackButton(LoadRegion, LoadButton) && dialogs::Confirm("LOAD")) AsStep(Load);
        RefreshScreen();
    }
    if (MouseIn(SaveRegion)) {
        if (TrackButton(SaveRegion, SaveButton) && dialogs::Confirm("SAVE")) Save();
        RefreshScreen();
    }
    if (MouseIn(FillRegion)) {
        if (TrackButton(FillRegion, FillButton) && dialogs::Confirm("FILL")) AsStep(paint::FillWithDrawColour);
        RefreshScreen();
    }
    if (MouseIn(ExitRegion)) {
        if (TrackButton(ExitRegion, ExitButton)) OfferSaveAndExit();
        RefreshScreen();
    }
}

// G, T and E over a neighbour cell: the question, the transfer on yes, and
// the tile views shown again in either case.
void NeighbourCommand(const char* label, void (*transfer)(std::uint8_t)) {
    for (std::uint8_t n = 1; n <= 8; ++n) {
        if (MouseIn(NeighbourRegion[n])) {
            if (dialogs::Confirm(label)) transfer(n);
            editorscreen::DrawTileViews();
            RefreshScreen();
        }
    }
}

// The eyedropper: the last matching cell gives the colour.
void PickColourFromGrid() {
    if (!MouseIn(GridGuard)) return;
    ForEachGridCellHit([](int c, int r) { tileset::DrawColour = tileset::Pixel(tileset::Current(), c, r); });
    editorscreen::DrawColourSwatch();
    RefreshScreen();
}

void ShowCurrentTile() {
    editorscreen::DrawTileViews();
    editorscreen::DrawTileNumber();
    RefreshScreen();
}

// Only F1, F2, > and < look at the extended flag; every other test compares
// the code alone, so an extended key whose scan code matches acts as that key.
void KeySection() {
    const std::uint8_t code = KeyCode;
    const std::uint8_t upper = console::UpCase(code);
    if (code == EscKey) ExitFlag = true;
    if (upper == 'G') {
        PickColourFromGrid();
        NeighbourCommand(" GET", &neighbour::GetNeighbour);
    }
    if (upper == 'T') NeighbourCommand("TRAN", &neighbour::TransNeighbour);
    if (upper == 'E') NeighbourCommand("EDGE", &neighbour::EdgeNeighbour);
    if (upper == 'F') {
        if (dialogs::Confirm("FILL")) paint::FillWithDrawColour();
        RefreshScreen();
    }
    if (upper == 'M') {
        if (dialogs::Confirm(" Mix")) paint::CheckerMix();
        RefreshScreen();
    }
    if (upper == 'U') {
        paint::CheckerUp();
        RefreshScreen();
    }
    if (upper == 'D') {
        paint::CheckerDown();
        RefreshScreen();
    }
    if (upper == 'S' && dialogs::Confirm("SAVE")) Save();
    if (upper == 'X') OfferSaveAndExit();
    if (Extended && code == 59) smooth::SmoothWrap();
    if (Extended && code == 60) smooth::SmoothNeighbours();
    if (upper == 'W' && dialogs::Confirm("B2W")) paint::RemapBlueRamp();
    if (upper == 'C') blockimport::ImportBlock();
    if (code == '~') editorscreen::CycleColours();
    if (!Extended && code == '>') editorscreen::SetBackgroundGrey();
    if (!Extended && code == '<') editorscreen::SetBackgroundBlack();
    if (code == '4') transform::ShiftTile(1);
    if (code == '8') transform::ShiftTile(2);
    if (code == '6') transform::ShiftTile(3);
    if (code == '2') transform::ShiftTile(4);
    if (code == '{') paint::BrightenTile();
    if (code == '}') paint::DarkenTile();
    if (upper == 'L' && dialogs::Confirm("LOAD")) Load();
    if (code == '+') {
        tileset::CurrentTile = tileset::CurrentTile == tileset::TileCount - 1 ? 0 : tileset::CurrentTile + 1;
        ShowCurrentTile();
    }
    if (code == '-') {
        tileset::CurrentTile = tileset::CurrentTile == 0 ? tileset::TileCount - 1 : tileset::CurrentTile - 1;
        ShowCurrentTile();
    }
}

// Ctrl+Z and Ctrl+Y walk the history; every other key is one command and
// so one step at most. Like the table's, these tests compare the code
// alone: Alt+[ and Alt+P, whose scan codes are 26 and 25, act the same.
void KeyOfPass() {
    if (KeyCode == NoKey) return;
    if (KeyCode == UndoKey) {
        if (undo::Undo()) ShowCurrentTile();
        return;
    }
    if (KeyCode == RedoKey) {
        if (undo::Redo()) ShowCurrentTile();
        return;
    }
    undo::BeginStep();
    KeySection();
    undo::EndStep();
}

}  // namespace

void EditLoop() {
    tileset::DrawColour = StartColour;
    editorscreen::DrawEditorScreen();
    mouse::MouseShow();
    mouse::MouseSetRange(RangeLeft, RangeRight, RangeTop, RangeBottom);
    ExitFlag = false;
    undo::ClearHistory();
    do {
        ReadKeyOfPass();
        if (mouse::MouseButtonDown())
            MouseSection();
        else
            undo::CloseStroke();
        KeyOfPass();
        // A closed window is the "EXIT" button: the user is asked, edits are
        // never dropped silently.
        if (!ExitFlag && pc::TakeCloseRequest()) {
            OfferSaveAndExit();
            RefreshScreen();
        }
    } while (!ExitFlag);
    undo::ClearHistory();
}

}  // namespace editloop
