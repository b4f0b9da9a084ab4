#include "platform/web/page_keys.h"

#include <array>
#include <string>
#include <utility>

namespace web {

namespace {

using pc::keyevents::Place;

// KeyboardEvent.code of the keys known by their place.
constexpr std::array<std::pair<std::string_view, Place>, 49> Places = {{
    {"F1", Place::F1}, {"F2", Place::F2}, {"F3", Place::F3}, {"F4", Place::F4},
    {"F5", Place::F5}, {"F6", Place::F6}, {"F7", Place::F7}, {"F8", Place::F8},
    {"F9", Place::F9}, {"F10", Place::F10}, {"F11", Place::F11}, {"F12", Place::F12},
    {"ArrowUp", Place::Up}, {"ArrowDown", Place::Down}, {"ArrowLeft", Place::Left}, {"ArrowRight", Place::Right},
    {"Home", Place::Home}, {"End", Place::End}, {"PageUp", Place::PageUp}, {"PageDown", Place::PageDown},
    {"Insert", Place::Insert}, {"Delete", Place::Delete},
    {"Enter", Place::Enter}, {"Escape", Place::Escape}, {"Backspace", Place::Backspace}, {"Tab", Place::Tab},
    {"Pause", Place::Pause}, {"Cancel", Place::Cancel},
    {"NumpadEnter", Place::KeypadEnter},
    {"Numpad0", Place::Keypad0}, {"Numpad1", Place::Keypad1}, {"Numpad2", Place::Keypad2},
    {"Numpad3", Place::Keypad3}, {"Numpad4", Place::Keypad4}, {"Numpad5", Place::Keypad5},
    {"Numpad6", Place::Keypad6}, {"Numpad7", Place::Keypad7}, {"Numpad8", Place::Keypad8},
    {"Numpad9", Place::Keypad9}, {"NumpadDecimal", Place::KeypadPeriod},
    {"NumpadDivide", Place::KeypadDivide}, {"NumpadMultiply", Place::KeypadMultiply},
    {"NumpadSubtract", Place::KeypadMinus}, {"NumpadAdd", Place::KeypadPlus},
    {"NumpadEqual", Place::KeypadOther}, {"NumpadComma", Place::KeypadOther},
    {"NumpadParenLeft", Place::KeypadOther}, {"NumpadParenRight", Place::KeypadOther},
    {"NumpadBackspace", Place::KeypadOther},
}};

Place PlaceOf(std::string_view code) {
    for (const auto& [name, place] : Places)
        if (name == code) return place;
    return Place::Other;
}

// The punctuation keys of a US keyboard by their place.
constexpr std::array<std::pair<std::string_view, char>, 11> Punctuation = {{
    {"Minus", '-'}, {"Equal", '='}, {"BracketLeft", '['}, {"BracketRight", ']'}, {"Backslash", '\\'},
    {"Semicolon", ';'}, {"Quote", '\''}, {"Backquote", '`'}, {"Comma", ','}, {"Period", '.'}, {"Slash", '/'},
}};

// "KeyA".."KeyZ", "Digit0".."Digit9" and the punctuation: the US character
// of the place.
char UsCharOf(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return static_cast<char>(code[3] - 'A' + 'a');
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') return code[5];
    for (const auto& [name, c] : Punctuation)
        if (name == code) return c;
    return 0;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool OneChar(std::string_view key) {
    return key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32 && static_cast<unsigned char>(key[0]) <= 126;
}

}  // namespace

pc::keyevents::KeyDown Named(const PageKey& e) {
    pc::keyevents::KeyDown k;
    k.place = PlaceOf(e.code);
    k.usChar = UsCharOf(e.code);
    // The page gives the character the key typed, not the key's own: with
    // Shift or Alt it may be another. Then the key's US place names it.
    if (OneChar(e.key) && !e.shift && !e.alt) k.layoutChar = e.key[0];
    if (OneChar(e.key) && e.key[0] >= 'A' && e.key[0] <= 'Z') k.layoutChar = Lower(e.key[0]);
    k.shift = e.shift;
    k.ctrl = e.ctrl;
    k.alt = e.alt;
    // AltGr as Ctrl+Alt (as some systems give it): a character of the
    // layout, not a combination.
    if (e.ctrl && e.alt && OneChar(e.key) && Lower(e.key[0]) != k.usChar) k.ctrl = k.alt = false;
    k.repeat = e.repeat;
    // The page names no Num Lock: a keypad digit that types itself has it on.
    const unsigned p = static_cast<unsigned>(k.place);
    if (p >= static_cast<unsigned>(Place::Keypad0) && p <= static_cast<unsigned>(Place::KeypadPeriod))
        k.numLock = OneChar(e.key);
    k.pauseSymbol = e.key == "Pause" || e.key == "Cancel";
    return k;
}

std::string_view TextOf(const PageKey& e) { return OneChar(e.key) ? e.key : std::string_view{}; }

void Decode(pc::keyevents::Decoder& decoder, const PageKey& event, pc::keyevents::Decoder::Output& out) {
    decoder.Down(Named(event), out);
    const std::string text(TextOf(event));
    if (!text.empty()) decoder.Text(text.c_str(), out);
    decoder.Flush(out);
}

}  // namespace web
