#include "editor/dialogs.h"

#include <string>

#include "screen/names.h"
#include "tileset/tileset.h"
#include "screen/console.h"
#include "screen/editorscreen.h"
#include "screen/font.h"
#include "screen/mouse.h"
#include "screen/video.h"

namespace dialogs {

namespace {

using editorscreen::FillRect;
using editorscreen::PanelColour;
using editorscreen::RedTextBase;
using editorscreen::TextBase;
using mouse::Rect;

constexpr std::uint8_t FailureColour = 255;

constexpr Rect DialogLine = {201, 186, 284, 198};
constexpr Rect DialogInterior = {202, 187, 283, 197};
constexpr std::uint16_t TextX = 203, TextY = 188;

// Their hit areas are not their boxes moved by one pixel: both lie two mouse
// units further left, and No reaches one row further down.
constexpr editorscreen::Control YesButton = {{240, 187, 258, 197}, {476, 186, 512, 196}};
constexpr editorscreen::Control NoButton = {{260, 187, 278, 197}, {516, 186, 552, 197}};

// While a question waits the cursor stays by its buttons; afterwards the
// editor's range comes back one row short of the edit loop's own.
constexpr std::uint16_t AskLeft = 478, AskRight = 554, AskTop = 186, AskBottom = 196;
constexpr std::uint16_t RangeLeft = 1, RangeRight = 634, RangeTop = 1, RangeBottom = 197;

constexpr Rect NameInterior = {226, 2, 293, 10};
constexpr std::uint16_t NameTextX = 226, NameTextY = 2;
constexpr std::uint16_t CursorStart = 227;
constexpr std::uint16_t GlyphAdvance = 8;
constexpr std::uint8_t CursorShade = 246;  // 246..250, from the bar's ends to its middle

constexpr std::uint8_t EscKey = 27, EnterKey = 13, BackspaceKey = 8;

void Fill(const Rect& r, std::uint8_t colour) { FillRect(r.x1, r.y1, r.x2, r.y2, colour); }

void ClearDialogLine() { Fill(DialogLine, PanelColour); }

// The result boxes share one scheme; after a load the new tile is shown
// together with the message.
void ShowResult(bool good, const char* goodText, const char* badText, bool showTile) {
    editorscreen::BoxSunken(DialogLine);
    if (good) {
        Fill(DialogInterior, PanelColour);
        font::DrawText(TextX, TextY, TextBase, goodText);
        if (showTile) editorscreen::DrawTileViews();
    } else {
        Fill(DialogInterior, FailureColour);
        font::DrawText(TextX, TextY, RedTextBase, badText);
    }
    mouse::RefreshScreen();
    while (!console::KeyAvailable() && !mouse::MouseButtonDown()) {
    }
    // Whatever dismissed the box goes no further. A held button does: the
    // edit loop acts on it as usual.
    console::DiscardKeys();
    ClearDialogLine();
    mouse::RefreshScreen();
}

// The text left-aligned, and after it a bar shaded from its ends to its
// middle: the outer columns light to dark, the middle one dark to light.
void DrawNameText(const std::string& text) {
    font::DrawText(NameTextX, NameTextY, RedTextBase, text);
    const auto x0 = static_cast<std::uint16_t>(CursorStart + GlyphAdvance * text.size());
    for (int k = 0; k <= 4; ++k) {
        const auto outer = static_cast<std::uint8_t>(CursorShade + k);
        const auto middle = static_cast<std::uint8_t>(CursorShade + 4 - k);
        for (const int row : {NameInterior.y1 + k, NameInterior.y2 - k}) {
            const auto y = static_cast<std::uint16_t>(row);
            video::PutPixel(x0, y, outer);
            video::PutPixel(static_cast<std::uint16_t>(x0 + 1), y, middle);
            video::PutPixel(static_cast<std::uint16_t>(x0 + 2), y, outer);
        }
    }
}

}  // namespace

bool Confirm(std::string_view label) {
    editorscreen::BoxSunken(DialogLine);
    editorscreen::BoxRaised(YesButton.box);
    editorscreen::BoxRaised(NoButton.box);
    font::DrawText(TextX, TextY, TextBase, label);
    font::DrawText(245, 188, RedTextBase, "Y");
    font::DrawText(265, 188, RedTextBase, "N");
    mouse::MouseHide();
    video::FlipScreen();
    mouse::MouseSetRange(AskLeft, AskRight, AskTop, AskBottom);
    mouse::MouseShow();

    // The last key read stays in force while no new one waits.
    std::uint8_t code = 0;
    bool extended = false;
    bool answered = false;
    bool answer = false;
    while (!answered) {
        if (console::KeyAvailable()) {
            extended = false;
            code = console::ReadKey();
            if (code == 0) {
                extended = true;
                code = console::ReadKey();
            }
        }
        if (mouse::MouseButtonDown()) {
            if (mouse::MouseIn(YesButton.hit)) {
                if (editorscreen::TrackButton(YesButton)) {
                    answered = true;
                    answer = true;
                }
                mouse::RefreshScreen();
            }
            if (mouse::MouseIn(NoButton.hit)) {
                if (editorscreen::TrackButton(NoButton)) {
                    answered = true;
                    answer = false;
                }
                mouse::RefreshScreen();
            }
        }
        // Tested after the buttons: a key that answers in the same pass wins.
        if (!extended) {
            const std::uint8_t upper = console::UpCase(code);
            if (code == EscKey || upper == 'N') {
                answered = true;
                answer = false;
            } else if (upper == 'Y') {
                answered = true;
                answer = true;
            }
        }
    }

    ClearDialogLine();
    mouse::MouseHide();
    video::FlipScreen();
    mouse::MouseSetRange(RangeLeft, RangeRight, RangeTop, RangeBottom);
    mouse::MouseShow();
    return answer;
}

void ShowSaveResult(bool saved) { ShowResult(saved, "File Saved", "  Error", false); }

void ShowLoadResult(bool found) { ShowResult(found, "  Loaded", "Not  Found", true); }

void EditSetName() {
    std::string text = tileset::SetName;
    Fill(editorscreen::SetNameField.box, PanelColour);
    editorscreen::BoxSunken(editorscreen::SetNameField.box);
    DrawNameText(text);
    // The mouse is neither shown nor read while the name is typed.
    mouse::MouseHide();
    video::FlipScreen();
    for (;;) {
        Fill(NameInterior, PanelColour);
        DrawNameText(text);
        video::FlipScreen();
        std::uint8_t code = console::UpCase(console::ReadKey());
        const bool room = text.size() < tileset::NameLimit;
        if (code >= 'A' && code <= 'Z' && room) text.push_back(static_cast<char>(code));
        if (code >= '0' && code <= '9' && room) text.push_back(static_cast<char>(code));
        // Backspace takes one character: a UTF-8 one from the command line as a whole.
        if (code == BackspaceKey && !text.empty()) names::RemoveLastCharacter(text);
        // An extended key's scan code stands in for the code in the two tests below.
        if (code == 0) code = console::ReadKey();
        if (code == EscKey) break;
        if (code == EnterKey) {
            if (!text.empty()) tileset::SetName = text;
            break;
        }
    }
    Fill(editorscreen::SetNameField.box, PanelColour);
    editorscreen::DrawSetName();
    video::FlipScreen();
    mouse::MouseShow();
}

}  // namespace dialogs
