// The page's keyboard events -> BIOS keyboard entries, natively: each event
// made by hand as Chromium gives its `code`, `key` and modifiers, through the
// decoder that the window shares. The page gives a key and its text in one
// event, so a row is one event or a few in a row.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/web/page_keys.h"

namespace {

using web::PageKey;
using Keys = std::vector<std::uint16_t>;

constexpr bool Shift = true;

PageKey Key(std::string_view code, std::string_view key, bool shift = false, bool ctrl = false, bool alt = false) {
    return PageKey{code, key, shift, ctrl, alt, false};
}

struct Case {
    const char* name;
    std::vector<PageKey> events;
    Keys keys;
    bool breakPressed = false;
};

class PageKeys : public ::testing::TestWithParam<Case> {};

TEST_P(PageKeys, GiveTheBiosEntries) {
    const Case& c = GetParam();
    pc::keyevents::Decoder decoder;
    Keys keys;
    bool breakPressed = false;
    for (const PageKey& event : c.events) {
        pc::keyevents::Decoder::Output out;
        web::Decode(decoder, event, out);
        keys.insert(keys.end(), out.keys.begin(), out.keys.end());
        breakPressed = breakPressed || out.breakPressed;
    }
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(breakPressed, c.breakPressed);
}

INSTANTIATE_TEST_SUITE_P(
    Events, PageKeys,
    ::testing::Values(
        Case{"Letter", {Key("KeyA", "a")}, {0x1E61}},
        Case{"ShiftedLetter", {Key("KeyA", "A", Shift)}, {0x1E41}},
        Case{"Space", {Key("Space", " ")}, {0x3920}},
        Case{"ShiftedDigitTypesItsCharacter", {Key("Digit4", "$", Shift)}, {0x0524}},
        Case{"NonAsciiIsLeftOut", {Key("Semicolon", "\xC3\xB6")}, {}},
        Case{"ModifierAlone", {Key("ShiftLeft", "Shift", Shift), Key("ControlLeft", "Control", false, true)}, {}},
        Case{"F1", {Key("F1", "F1")}, {0x3B00}},
        Case{"ShiftF2", {Key("F2", "F2", Shift)}, {0x5500}},
        Case{"F12", {Key("F12", "F12")}, {0x8600}},
        Case{"Arrows", {Key("ArrowUp", "ArrowUp"), Key("ArrowLeft", "ArrowLeft")}, {0x4800, 0x4B00}},
        Case{"CtrlRight", {Key("ArrowRight", "ArrowRight", false, true)}, {0x7400}},
        Case{"EnterEscBackspaceTab",
             {Key("Enter", "Enter"), Key("Escape", "Escape"), Key("Backspace", "Backspace"), Key("Tab", "Tab")},
             {0x1C0D, 0x011B, 0x0E08, 0x0F09}},
        Case{"KeypadEnter", {Key("NumpadEnter", "Enter")}, {0x1C0D}},
        // Num Lock on: the keypad types digits with its own scan codes.
        Case{"KeypadDigitWithNumLock", {Key("Numpad8", "8")}, {0x4838}},
        Case{"KeypadPeriodWithNumLock", {Key("NumpadDecimal", ".")}, {0x532E}},
        // Num Lock off: the keypad is the cursor block.
        Case{"KeypadWithoutNumLock", {Key("Numpad8", "ArrowUp"), Key("Numpad0", "Insert")}, {0x4800, 0x5200}},
        Case{"KeypadOperators", {Key("NumpadAdd", "+"), Key("NumpadSubtract", "-")}, {0x4E2B, 0x4A2D}},
        Case{"KeypadEqualIsNothing", {Key("NumpadEqual", "=")}, {}},
        Case{"CtrlLetter", {Key("KeyZ", "z", false, true)}, {0x2C1A}},
        Case{"CtrlShiftLetter", {Key("KeyY", "Y", Shift, true)}, {0x1519}},
        // A layout whose letter is not ASCII: the key's US place names it.
        Case{"CtrlOnNonAsciiLayout", {Key("KeyC", "\xD1\x81", false, true)}, {0x2E03}},
        Case{"AltLetter", {Key("KeyX", "x", false, false, true)}, {0x2D00}},
        Case{"AltDigit", {Key("Digit1", "1", false, false, true)}, {0x7800}},
        Case{"CtrlAltGivesNothing", {Key("KeyQ", "q", false, true, true)}, {}},
        // AltGr on a German layout: the character, not Alt+Q.
        Case{"AltGrCharacter", {Key("KeyQ", "@", false, false, true)}, {0x0340}},
        Case{"AltGrAsCtrlAlt", {Key("KeyQ", "@", false, true, true)}, {0x0340}},
        Case{"AltPunctuation", {Key("Minus", "-", false, false, true)}, {0x8200}},
        Case{"CtrlShiftMinus", {Key("Minus", "_", Shift, true)}, {0x0C1F}},
        Case{"CtrlBreak", {Key("Pause", "Cancel", false, true)}, {}, true},
        Case{"PauseAloneIsNothing", {Key("Pause", "Pause")}, {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
