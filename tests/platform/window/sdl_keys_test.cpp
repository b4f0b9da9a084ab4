// SDL key and text events -> BIOS keyboard entries, without a display: the
// events are made by hand as SDL delivers them for each layout and modifier.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/sdl_parts.h"

namespace {

using window::sdl::KeyDecoder;
using Keys = std::vector<std::uint16_t>;

struct Event {
    bool isText = false;
    SDL_Keysym key{};
    bool repeat = false;
    std::string text;
};

Event Down(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false) {
    Event e;
    e.key.scancode = scancode;
    e.key.sym = sym;
    e.key.mod = mod;
    e.repeat = repeat;
    return e;
}

Event Text(std::string text) {
    Event e;
    e.isText = true;
    e.text = std::move(text);
    return e;
}

struct Decoded {
    Keys keys;
    bool breakPressed = false;
    int fullscreenToggles = 0;
};

// The events of one pump in order, then the end of the pump.
Decoded Decode(const std::vector<Event>& events) {
    KeyDecoder decoder;
    Decoded d;
    auto take = [&d](const KeyDecoder::Output& out) {
        d.keys.insert(d.keys.end(), out.keys.begin(), out.keys.end());
        d.breakPressed = d.breakPressed || out.breakPressed;
        if (out.toggleFullscreen) ++d.fullscreenToggles;
    };
    for (const Event& e : events) {
        KeyDecoder::Output out;
        if (e.isText) {
            decoder.Text(e.text.c_str(), out);
        } else {
            decoder.KeyDown(e.key, e.repeat, out);
        }
        take(out);
    }
    KeyDecoder::Output out;
    decoder.Flush(out);
    take(out);
    return d;
}

struct Case {
    const char* name;
    std::vector<Event> events;
    Keys keys;
    bool breakPressed = false;
    int fullscreenToggles = 0;
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class SdlKeys : public ::testing::TestWithParam<Case> {};

TEST_P(SdlKeys, GiveTheBiosEntries) {
    const Case& c = GetParam();
    const Decoded d = Decode(c.events);
    EXPECT_EQ(d.keys, c.keys);
    EXPECT_EQ(d.breakPressed, c.breakPressed);
    EXPECT_EQ(d.fullscreenToggles, c.fullscreenToggles);
}

constexpr SDL_Keycode Ef = 0x444;  // Cyrillic small ef, on the A key of a Russian layout

INSTANTIATE_TEST_SUITE_P(
    Events, SdlKeys,
    ::testing::Values(
        // Plain typing comes from the text, with the US scan code of the character.
        Case{"Letter", {Down(SDL_SCANCODE_A, 'a'), Text("a")}, {0x1E61}},
        Case{"ShiftedLetter", {Down(SDL_SCANCODE_A, 'a', KMOD_LSHIFT), Text("A")}, {0x1E41}},
        Case{"ComposedText", {Text("ab")}, {0x1E61, 0x3062}},
        Case{"NonAsciiTextIsLeftOut", {Down(SDL_SCANCODE_SEMICOLON, 0xF6), Text("\xC3\xB6")}, {}},
        // Alt waits for the text: none, or the letter itself, is Alt+letter.
        Case{"AltLetterWithoutText", {Down(SDL_SCANCODE_X, 'x', KMOD_LALT)}, {0x2D00}},
        Case{"AltLetterWithItsText", {Down(SDL_SCANCODE_X, 'x', KMOD_LALT), Text("x")}, {0x2D00}},
        Case{"AltShiftLetter", {Down(SDL_SCANCODE_X, 'x', KMOD_LALT | KMOD_LSHIFT), Text("X")}, {0x2D00}},
        Case{"AltDigit", {Down(SDL_SCANCODE_1, '1', KMOD_LALT)}, {0x7800}},
        Case{"AltThenNextKey", {Down(SDL_SCANCODE_X, 'x', KMOD_LALT), Down(SDL_SCANCODE_B, 'b'), Text("b")},
             {0x2D00, 0x3062}},
        // AltGr types the layout's character, whether SDL calls it right Alt or Mode.
        Case{"AltGrAsRightAlt", {Down(SDL_SCANCODE_Q, 'q', KMOD_RALT), Text("@")}, {0x0340}},
        Case{"AltGrAsMode", {Down(SDL_SCANCODE_Q, 'q', KMOD_MODE), Text("@")}, {0x0340}},
        Case{"AltGrNonAscii", {Down(SDL_SCANCODE_E, 'e', KMOD_RALT), Text("\xE2\x82\xAC")}, {}},
        // Ctrl combinations take the key whole; a layout that is not Latin
        // names the key by its US place.
        Case{"CtrlLetter", {Down(SDL_SCANCODE_C, 'c', KMOD_LCTRL), Text("c")}, {0x2E03}},
        Case{"CtrlOnNonLatinLayout", {Down(SDL_SCANCODE_A, Ef, KMOD_RCTRL)}, {0x1E01}},
        Case{"CtrlAltGivesNothing", {Down(SDL_SCANCODE_X, 'x', KMOD_LCTRL | KMOD_LALT), Text("x")}, {}},
        Case{"CtrlBreak", {Down(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL)}, {}, true},
        Case{"CtrlCancel", {Down(SDL_SCANCODE_CANCEL, SDLK_CANCEL, KMOD_RCTRL)}, {}, true},
        Case{"AltEnterIsFullscreen", {Down(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)}, {}, false, 1},
        Case{"AltEnterRepeatIsNot", {Down(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, true)}, {}, false, 0},
        // Named keys with their modifiers; any text they make is not a second key.
        Case{"Enter", {Down(SDL_SCANCODE_RETURN, SDLK_RETURN), Text("\r")}, {0x1C0D}},
        Case{"ShiftF1", {Down(SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT)}, {0x5400}},
        Case{"AltF12", {Down(SDL_SCANCODE_F12, SDLK_F12, KMOD_LALT)}, {0x8C00}},
        Case{"CtrlUp", {Down(SDL_SCANCODE_UP, SDLK_UP, KMOD_LCTRL)}, {0x8D00}},
        Case{"Tab", {Down(SDL_SCANCODE_TAB, SDLK_TAB), Text("\t")}, {0x0F09}},
        // The keypad: digits with Num Lock, the cursor block without.
        Case{"KeypadDigit", {Down(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM), Text("8")}, {0x4838}},
        Case{"KeypadCursor", {Down(SDL_SCANCODE_KP_8, SDLK_KP_8)}, {0x4800}},
        Case{"KeypadPeriodIsDelete", {Down(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD)}, {0x5300}},
        Case{"KeypadEnter", {Down(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM)}, {0x1C0D}},
        Case{"KeypadPlus", {Down(SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS), Text("+")}, {0x4E2B}},
        Case{"CtrlKeypadCursor", {Down(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_LCTRL)}, {0x8D00}},
        Case{"CtrlKeypadDigit", {Down(SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NUM | KMOD_LCTRL), Text("5")}, {}},
        // Dead keys: the dead key itself types nothing; what it composes is
        // typed only when it is ASCII.
        Case{"DeadKeyThenLetter", {Down(SDL_SCANCODE_EQUALS, SDLK_UNKNOWN), Down(SDL_SCANCODE_E, 'e'), Text("\xC3\xA9")},
             {}},
        Case{"DeadKeyThenSpace", {Down(SDL_SCANCODE_APOSTROPHE, '\''), Down(SDL_SCANCODE_SPACE, ' '), Text("'")},
             {0x2827}},
        Case{"DeadKeyWithAltGr", {Down(SDL_SCANCODE_RIGHTBRACKET, SDLK_UNKNOWN, KMOD_RALT), Down(SDL_SCANCODE_SPACE, ' '),
                                  Text("~")},
             {0x297E}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A key taken whole swallows the one text event that follows it, not the next.
TEST(SdlKeys, SwallowOnlyTheTextOfTheKeyTakenWhole) {
    EXPECT_EQ(Decode({Down(SDL_SCANCODE_F1, SDLK_F1), Text("x"), Text("y")}).keys, (Keys{0x3B00, 0x1579}));
}

}  // namespace
