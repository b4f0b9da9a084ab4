// How every program shows a name or value that came from outside (a file
// name, an option's value, a set name) on a terminal or in a one-line
// message: a control character would drive the terminal (an Esc can clear
// or retitle it) or break the line in two, so each is shown as '?'. The name
// itself keeps it; it is the file's name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// The bytes of the well-formed UTF-8 character at text[at], or 0 when none
// starts there (a stray continuation byte, a lead byte cut short).
inline std::size_t Utf8Length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                               : (lead & 0xF8) == 0xF0                ? 4
                                                                      : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
    return length;
}

// C0 controls, DEL, the C1 controls (as UTF-8, U+0080..U+009F, or as the
// lone bytes 0x80..0x9F that an 8-bit terminal takes for them) each become
// one '?'; every other byte, UTF-8 or not, is kept.
inline std::string Printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t length = Utf8Length(text, i);
        const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1 || (length == 0 && byte >= 0x80 && byte <= 0x9F)) {
            shown += '?';
            i += c1 ? 2 : 1;
        } else if (length > 1) {
            shown.append(text.substr(i, length));
            i += length;
        } else {
            shown += static_cast<char>(byte);
            ++i;
        }
    }
    return shown;
}

}  // namespace host
