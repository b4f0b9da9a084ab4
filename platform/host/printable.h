// How every program shows a name or value that came from outside (a file
// name, an option's value, a set name) on a terminal or in a one-line
// message: a control character would drive the terminal (an Esc can clear
// or retitle it) or break the line in two, so each is shown as '?'. The name
// itself keeps it; it is the file's name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pc::host {

// C0 controls, DEL, the C1 controls (as UTF-8, U+0080..U+009F, or as the
// lone bytes 0x80..0x9F that an 8-bit terminal takes for them) each become
// one '?'; every other byte, UTF-8 or not, is kept.
inline std::string Printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F)) {
            shown += '?';
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            shown += '?';
            ++i;
        } else {
            shown += static_cast<char>(byte);
        }
    }
    return shown;
}

}  // namespace pc::host
