// Names as bytes: how one is shown on a terminal and how it is cut or
// shortened without splitting a UTF-8 character that a name from the command
// line may hold. Start-up, the rescue message and the name field share them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/host/printable.h"

namespace names {

// Bytes a UTF-8 sequence announces by its lead byte; 0 for a byte that
// cannot start one.
constexpr std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

constexpr bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The name as a terminal should get it: the one rule of every program.
using host::Printable;

// The first `limit` bytes of the text. The cut is made in bytes; a UTF-8
// character that it splits would leave a name the user never typed, so such
// a partial character is dropped.
inline std::string CutAt(std::string_view text, std::size_t limit) {
    std::string cut(text.substr(0, limit));
    if (text.size() <= limit) return cut;
    for (std::size_t back = 1; back <= 3 && back < cut.size(); ++back) {
        const std::size_t at = cut.size() - back;
        const auto byte = static_cast<unsigned char>(cut[at]);
        if (IsContinuation(byte)) continue;  // look further back for the lead byte
        if (SequenceLength(byte) > back) cut.resize(at);
        break;
    }
    return cut;
}

// Takes the last character off a text that is not empty: a whole UTF-8
// character of several bytes, otherwise one byte.
inline void RemoveLastCharacter(std::string& text) {
    std::size_t at = text.size() - 1;
    const std::size_t stop = text.size() >= 4 ? text.size() - 4 : 0;
    while (at > stop && IsContinuation(static_cast<unsigned char>(text[at]))) --at;
    const std::size_t span = text.size() - at;
    if (span > 1 && SequenceLength(static_cast<unsigned char>(text[at])) == span)
        text.resize(at);
    else
        text.pop_back();
}

}  // namespace names
