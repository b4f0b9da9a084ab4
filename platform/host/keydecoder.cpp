// The terminal's keys: the bytes a terminal sends for each key, decoded into
// BIOS keyboard entries. Pure: no terminal, no clock, no state but its own.
#include "platform/host/terminal.h"

#include "platform/pc/keys.h"

namespace host::terminal {

namespace {

constexpr std::uint8_t Esc = 0x1B;

void Emit(KeyDecoder::Output& out, std::uint16_t entry) {
    if (entry != 0) out.keys.push_back(entry);
}

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
unsigned ModifiersOf(unsigned parameter) {
    if (parameter < 2) return 0;
    const unsigned bits = parameter - 1;
    unsigned m = 0;
    if (bits & 1) m |= pc::keys::Shift;
    if (bits & (2 | 8)) m |= pc::keys::Alt;
    if (bits & 4) m |= pc::keys::Ctrl;
    return m;
}

// The number in ESC [ n ~ names the key.
bool TildeKey(unsigned n, pc::keys::Key& key, unsigned& modifiers) {
    using pc::keys::Key;
    switch (n) {
        case 1: case 7: key = Key::Home; return true;
        case 2: key = Key::Insert; return true;
        case 3: key = Key::Delete; return true;
        case 4: case 8: key = Key::End; return true;
        case 5: key = Key::PageUp; return true;
        case 6: key = Key::PageDown; return true;
        case 11: key = Key::F1; return true;
        case 12: key = Key::F2; return true;
        case 13: key = Key::F3; return true;
        case 14: key = Key::F4; return true;
        case 15: key = Key::F5; return true;
        case 17: key = Key::F6; return true;
        case 18: key = Key::F7; return true;
        case 19: key = Key::F8; return true;
        case 20: key = Key::F9; return true;
        case 21: key = Key::F10; return true;
        case 23: key = Key::F11; return true;
        case 24: key = Key::F12; return true;
        // The Linux console's shifted function keys.
        case 25: key = Key::F1; modifiers |= pc::keys::Shift; return true;
        case 26: key = Key::F2; modifiers |= pc::keys::Shift; return true;
        case 28: key = Key::F3; modifiers |= pc::keys::Shift; return true;
        case 29: key = Key::F4; modifiers |= pc::keys::Shift; return true;
        case 31: key = Key::F5; modifiers |= pc::keys::Shift; return true;
        case 32: key = Key::F6; modifiers |= pc::keys::Shift; return true;
        case 33: key = Key::F7; modifiers |= pc::keys::Shift; return true;
        case 34: key = Key::F8; modifiers |= pc::keys::Shift; return true;
        default: return false;
    }
}

// A final letter that names a key by itself (CSI and SS3 alike).
bool LetterKey(std::uint8_t final, pc::keys::Key& key) {
    using pc::keys::Key;
    switch (final) {
        case 'A': key = Key::Up; return true;
        case 'B': key = Key::Down; return true;
        case 'C': key = Key::Right; return true;
        case 'D': key = Key::Left; return true;
        case 'H': key = Key::Home; return true;
        case 'F': key = Key::End; return true;
        case 'P': key = Key::F1; return true;
        case 'Q': key = Key::F2; return true;
        case 'R': key = Key::F3; return true;
        case 'S': key = Key::F4; return true;
        default: return false;
    }
}

// rxvt's arrows: lower-case finals, shifted after CSI and with Ctrl after SS3.
bool RxvtArrow(std::uint8_t final, pc::keys::Key& key) {
    using pc::keys::Key;
    switch (final) {
        case 'a': key = Key::Up; return true;
        case 'b': key = Key::Down; return true;
        case 'c': key = Key::Right; return true;
        case 'd': key = Key::Left; return true;
        default: return false;
    }
}

// Splits "n;m" parameters; false for private or malformed ones, which name
// reports rather than keys.
bool Parameters(const std::uint8_t* p, std::size_t count, unsigned (&values)[4], std::size_t& used) {
    used = 0;
    for (unsigned& v : values) v = 0;
    if (count == 0) return true;
    used = 1;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = p[i];
        if (b >= '0' && b <= '9') {
            unsigned& v = values[used - 1];
            if (v < 10000) v = v * 10 + (b - '0');
        } else if (b == ';') {
            if (used == 4) return false;
            ++used;
        } else {
            return false;  // '<', '?', ':' and intermediates
        }
    }
    return true;
}

// ESC [ params final, with `body` the bytes between '[' and the final.
void DecodeCsi(const std::uint8_t* body, std::size_t count, std::uint8_t final, KeyDecoder::Output& out) {
    using pc::keys::Key;
    unsigned values[4];
    std::size_t used = 0;
    if (!Parameters(body, count, values, used)) return;
    unsigned modifiers = used >= 2 ? ModifiersOf(values[1]) : 0;
    Key key{};
    if (final == '~' || final == '^' || final == '$' || final == '@') {
        if (final == '^') modifiers |= pc::keys::Ctrl;
        if (final == '$') modifiers |= pc::keys::Shift;
        if (final == '@') modifiers |= pc::keys::Ctrl | pc::keys::Shift;
        if (TildeKey(values[0], key, modifiers)) Emit(out, pc::keys::Entry(key, modifiers));
        return;
    }
    if (final == 'Z') {
        Emit(out, pc::keys::Entry(Key::Tab, pc::keys::Shift));
        return;
    }
    if (RxvtArrow(final, key)) {
        if (used == 0) Emit(out, pc::keys::Entry(key, pc::keys::Shift));
        return;
    }
    if (LetterKey(final, key)) Emit(out, pc::keys::Entry(key, modifiers));
}

// ESC O params final.
void DecodeSs3(const std::uint8_t* body, std::size_t count, std::uint8_t final, KeyDecoder::Output& out) {
    using pc::keys::Key;
    unsigned values[4];
    std::size_t used = 0;
    if (!Parameters(body, count, values, used)) return;
    // Some terminals put the modifier as the only parameter: ESC O 5 P.
    const unsigned modifiers = used >= 2 ? ModifiersOf(values[1]) : (used == 1 ? ModifiersOf(values[0]) : 0);
    Key key{};
    if (RxvtArrow(final, key)) {
        Emit(out, pc::keys::Entry(key, pc::keys::Ctrl));
    } else if (LetterKey(final, key)) {
        Emit(out, pc::keys::Entry(key, modifiers));
    } else if (final == 'M') {
        Emit(out, pc::keys::Entry(Key::Enter, modifiers));
    } else if (final >= 'j' && final <= 'y') {
        // The keypad in application mode: * + , - . / 0..9.
        static constexpr char keypad[] = "*+,-./0123456789";
        Emit(out, pc::keys::CharEntry(keypad[final - 'j']));
    }
}

// ESC followed by one byte that does not start a sequence: Alt with that key.
// Returns false when the byte is not one Alt combines with.
bool AltWith(std::uint8_t b, KeyDecoder::Output& out) {
    using pc::keys::Key;
    if (b >= 0x20 && b <= 0x7E) {
        Emit(out, pc::keys::AltEntry(static_cast<char>(b)));
        return true;
    }
    switch (b) {
        case 0x7F: case 0x08: Emit(out, pc::keys::Entry(Key::Backspace, pc::keys::Alt)); return true;
        case 0x0D: case 0x0A: Emit(out, pc::keys::Entry(Key::Enter, pc::keys::Alt)); return true;
        case 0x09: Emit(out, pc::keys::Entry(Key::Tab, pc::keys::Alt)); return true;
        default: return false;
    }
}

// A byte outside any sequence.
void Ground(KeyDecoder& d, std::uint8_t b, KeyDecoder::Output& out) {
    using pc::keys::Key;
    switch (b) {
        case Esc:
            d.pending[0] = Esc;
            d.pendingCount = 1;
            d.overlong = false;
            return;
        case 0x03: out.breakPressed = true; return;
        case 0x0D: case 0x0A: Emit(out, pc::keys::Entry(Key::Enter, 0)); return;
        case 0x7F: case 0x08: Emit(out, pc::keys::Entry(Key::Backspace, 0)); return;
        case 0x09: Emit(out, pc::keys::Entry(Key::Tab, 0)); return;
        case 0x00: Emit(out, pc::keys::CtrlEntry('2')); return;
        case 0x1C: Emit(out, pc::keys::CtrlEntry('\\')); return;
        case 0x1D: Emit(out, pc::keys::CtrlEntry(']')); return;
        case 0x1E: Emit(out, pc::keys::CtrlEntry('6')); return;
        case 0x1F: Emit(out, pc::keys::CtrlEntry('-')); return;
        default: break;
    }
    if (b < 0x20) {
        Emit(out, pc::keys::CtrlEntry(static_cast<char>('a' + b - 1)));
    } else if (b < 0x7F) {
        Emit(out, pc::keys::CharEntry(static_cast<char>(b)));
    }
    // Bytes of 0x80 and above (UTF-8 for characters the BIOS code page would
    // need a table for) are left out.
}

void Reset(KeyDecoder& d) {
    d.pendingCount = 0;
    d.overlong = false;
}

// One byte while a sequence is pending (pending[0] is Esc).
void InSequence(KeyDecoder& d, std::uint8_t b, KeyDecoder::Output& out) {
    if (d.pendingCount == 1) {
        if (b == '[' || b == 'O') {
            d.pending[d.pendingCount++] = b;
            return;
        }
        if (b == Esc) {  // the first Esc was a key of its own
            Emit(out, pc::keys::Entry(pc::keys::Key::Escape, 0));
            return;
        }
        Reset(d);
        if (AltWith(b, out)) return;
        Emit(out, pc::keys::Entry(pc::keys::Key::Escape, 0));
        Ground(d, b, out);
        return;
    }
    const bool csi = d.pending[1] == '[';
    // The Linux console's F1..F5: ESC [ [ A..E.
    if (csi && d.pendingCount >= 3 && d.pending[2] == '[') {
        Reset(d);
        if (b >= 'A' && b <= 'E') {
            Emit(out, pc::keys::Entry(static_cast<pc::keys::Key>(static_cast<int>(pc::keys::Key::F1) + (b - 'A')), 0));
        } else if (b < 0x20 || b >= 0x7F) {
            Ground(d, b, out);
        }
        return;
    }
    if (csi && d.pendingCount == 2 && b == '[') {
        d.pending[d.pendingCount++] = b;
        return;
    }
    if (b >= 0x20 && b <= 0x3F) {  // parameters and intermediates
        if (d.pendingCount < sizeof d.pending) {
            d.pending[d.pendingCount++] = b;
        } else {
            d.overlong = true;
        }
        return;
    }
    if (b >= 0x40 && b <= 0x7E) {
        const bool skip = d.overlong;
        const std::uint8_t* body = d.pending + 2;
        const std::size_t count = d.pendingCount - 2;
        Reset(d);
        if (skip) return;
        if (csi) {
            DecodeCsi(body, count, b, out);
        } else {
            DecodeSs3(body, count, b, out);
        }
        return;
    }
    // A control byte or a high byte breaks off the sequence; it counts by itself.
    Reset(d);
    Ground(d, b, out);
}

}  // namespace

void KeyDecoder::Feed(const std::uint8_t* bytes, std::size_t count, Output& out) {
    if (pendingCount > sizeof pending) Reset(*this);
    for (std::size_t i = 0; i < count; ++i) {
        if (pendingCount == 0) {
            Ground(*this, bytes[i], out);
        } else {
            InSequence(*this, bytes[i], out);
        }
    }
}

void KeyDecoder::Flush(Output& out) {
    if (pendingCount == 1) {
        Emit(out, pc::keys::Entry(pc::keys::Key::Escape, 0));
    } else if (pendingCount == 2 && !overlong) {
        // Alt with '[' or 'O' that nothing followed.
        Emit(out, pc::keys::AltEntry(static_cast<char>(pending[1])));
    }
    Reset(*this);
}

}  // namespace host::terminal
