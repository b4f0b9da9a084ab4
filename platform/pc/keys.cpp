#include "platform/pc/keys.h"

#include <array>

#include "platform/host/script.h"

namespace pc::keys {

namespace {

struct Entries {
    std::uint16_t plain, shift, ctrl, alt;
};

// In the order of Key. The grey cursor keys of an enhanced keyboard come
// with character 0 through function 0, like the keypad's.
constexpr std::array<Entries, 26> Table = {{
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},
    {0x3D00, 0x5600, 0x6000, 0x6A00},
    {0x3E00, 0x5700, 0x6100, 0x6B00},
    {0x3F00, 0x5800, 0x6200, 0x6C00},
    {0x4000, 0x5900, 0x6300, 0x6D00},
    {0x4100, 0x5A00, 0x6400, 0x6E00},
    {0x4200, 0x5B00, 0x6500, 0x6F00},
    {0x4300, 0x5C00, 0x6600, 0x7000},
    {0x4400, 0x5D00, 0x6700, 0x7100},  // F10
    {0x8500, 0x8700, 0x8900, 0x8B00},  // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // F12
    {0x4800, 0x4800, 0x8D00, 0x9800},  // Up
    {0x5000, 0x5000, 0x9100, 0xA000},  // Down
    {0x4B00, 0x4B00, 0x7300, 0x9B00},  // Left
    {0x4D00, 0x4D00, 0x7400, 0x9D00},  // Right
    {0x4700, 0x4700, 0x7700, 0x9700},  // Home
    {0x4F00, 0x4F00, 0x7500, 0x9F00},  // End
    {0x4900, 0x4900, 0x8400, 0x9900},  // PgUp
    {0x5100, 0x5100, 0x7600, 0xA100},  // PgDn
    {0x5200, 0x5200, 0x9200, 0xA200},  // Ins
    {0x5300, 0x5300, 0x9300, 0xA300},  // Del
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},  // Enter
    {0x011B, 0x011B, 0x011B, 0x0100},  // Esc
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // Backspace
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // Tab
}};

}  // namespace

std::uint16_t Entry(Key key, unsigned modifiers) {
    const auto index = static_cast<std::size_t>(key);
    if (index >= Table.size()) return 0;
    const Entries& e = Table[index];
    if (modifiers & Alt) return e.alt;
    if (modifiers & Ctrl) return e.ctrl;
    if (modifiers & Shift) return e.shift;
    return e.plain;
}

std::uint16_t AltEntry(char c) {
    if (c == ' ') return 0x3920;
    const std::uint8_t scan = host::ScanCodeOf(c);
    if (scan == 0 || c < ' ' || c > '~') return 0;
    // The top row (1..0, -, =) has scan codes of its own with Alt.
    if (scan >= 0x02 && scan <= 0x0D) return static_cast<std::uint16_t>((scan + 0x76) << 8);
    return static_cast<std::uint16_t>(scan << 8);
}

std::uint16_t CtrlEntry(char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z') {
        return static_cast<std::uint16_t>((host::ScanCodeOf(c) << 8) | (c - 'a' + 1));
    }
    switch (c) {
        case '[': return 0x1A1B;
        case '\\': return 0x2B1C;
        case ']': return 0x1B1D;
        case '6': return 0x071E;
        case '-': return 0x0C1F;
        case '2': return 0x0300;
        case ' ': return 0x3920;
        default: return 0;
    }
}

std::uint16_t CharEntry(char c) {
    const auto u = static_cast<unsigned char>(c);
    return static_cast<std::uint16_t>((host::ScanCodeOf(c) << 8) | u);
}

}  // namespace pc::keys
