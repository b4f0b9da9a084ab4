// Terminal bytes -> BIOS keyboard entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/host/terminal.h"

namespace {

using host::terminal::KeyDecoder;
using Keys = std::vector<std::uint16_t>;

// Break is held apart from the key list, so a test can check that it was noticed and that it left
// no entry among the keys.
struct Decoded {
    Keys keys;
    bool breakPressed = false;
};

// Feeds the bytes in one piece, or one byte a call, then flushes as a quiet
// terminal would.
Decoded Decode(const std::string& bytes, bool byteByByte = false, bool flush = true) {
    // A fresh decoder for each call keeps bytes pending from one case out of the next. The output
    // is shared by all the calls to Feed, which add to it, so both ways of feeding can be compared
    // with the same list.
    KeyDecoder decoder;
    KeyDecoder::Output out;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (byteByByte) {
        for (std::size_t i = 0; i < bytes.size(); ++i) decoder.Feed(data + i, 1, out);
    } else {
        decoder.Feed(data, bytes.size(), out);
    }
    if (flush) decoder.Flush(out);
    return {out.keys, out.breakPressed};
}

struct Case {
    const char* name;
    std::string bytes;
    Keys keys;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in place of a
    // dump of the struct.
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class Sequences : public ::testing::TestWithParam<Case> {};

TEST_P(Sequences, GiveTheBiosEntries) {
    const Case& c = GetParam();
    EXPECT_EQ(Decode(c.bytes).keys, c.keys) << c.name;
    // A terminal may hand a sequence over in pieces.
    EXPECT_EQ(Decode(c.bytes, /*byteByByte=*/true).keys, c.keys) << c.name << " byte by byte";
}

// An entry holds the scan code in its high byte and the character in its low byte: 'a' is 0x1E61,
// scan code 0x1E with 0x61. Keys without a character have a low byte of zero, as F1 has in 0x3B00.
// In the xterm forms the number after the semicolon is the modifier: 2 for Shift, 3 for Alt, 5 for
// Ctrl, so "[1;5D" is Ctrl+Left.
const Case cases[] = {
    {"printable", "aA 1~", {0x1E61, 0x1E41, 0x3920, 0x0231, 0x297E}},
    {"Enter as CR and as LF", "\r\n", {0x1C0D, 0x1C0D}},
    {"Backspace as DEL and as BS", std::string("\x7f\x08"), {0x0E08, 0x0E08}},
    {"Tab", "\t", {0x0F09}},
    {"Ctrl+A, Ctrl+Z and Ctrl+Y", "\x01\x1a\x19", {0x1E01, 0x2C1A, 0x1519}},
    {"F1 xterm", "\x1bOP", {0x3B00}},
    {"F1 vt220", "\x1b[11~", {0x3B00}},
    {"F1 Linux console", "\x1b[[A", {0x3B00}},
    {"F2 xterm and Linux console", "\x1bOQ\x1b[[B", {0x3C00, 0x3C00}},
    {"F5 Linux console and xterm", "\x1b[[E\x1b[15~", {0x3F00, 0x3F00}},
    {"F6 F10 F11 F12", "\x1b[17~\x1b[21~\x1b[23~\x1b[24~", {0x4000, 0x4400, 0x8500, 0x8600}},
    {"Shift+F1 and Ctrl+F2", "\x1b[1;2P\x1b[1;5Q", {0x5400, 0x5F00}},
    {"Alt+F10", "\x1b[21;3~", {0x7100}},
    {"arrows", "\x1b[A\x1b[B\x1b[D\x1b[C", {0x4800, 0x5000, 0x4B00, 0x4D00}},
    {"arrows in application mode", "\x1bOA\x1bOB\x1bOD\x1bOC", {0x4800, 0x5000, 0x4B00, 0x4D00}},
    {"Ctrl+Left and Ctrl+Right", "\x1b[1;5D\x1b[1;5C", {0x7300, 0x7400}},
    {"Home in all forms", "\x1b[H\x1bOH\x1b[1~\x1b[7~", {0x4700, 0x4700, 0x4700, 0x4700}},
    {"End in all forms", "\x1b[F\x1bOF\x1b[4~\x1b[8~", {0x4F00, 0x4F00, 0x4F00, 0x4F00}},
    {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0x5200, 0x5300, 0x4900, 0x5100}},
    {"Ctrl+Del rxvt", "\x1b[3^", {0x9300}},
    {"Shift+Tab", "\x1b[Z", {0x0F00}},
    {"Alt+x either case", "\x1bx\x1bX", {0x2D00, 0x2D00}},
    {"Alt+1 and Alt+=", "\x1b\x31\x1b=", {0x7800, 0x8300}},
    {"Alt+Backspace", "\x1b\x7f", {0x0E00}},
    {"lone Esc", "\x1b", {0x011B}},
    {"two Escs", "\x1b\x1b", {0x011B, 0x011B}},
    {"Esc before a control key", "\x1b\x01", {0x011B, 0x1E01}},
    {"Alt+O that nothing followed", "\x1bO", {0x1800}},
    {"sequence then text", "\x1b[Aq", {0x4800, 0x1071}},
    {"unknown sequence is dropped", "\x1b[99~b", {0x3062}},
    {"mouse report is dropped", "\x1b[<0;10;20Mb", {0x3062}},
    {"control byte breaks off a sequence", "\x1b[1;\x01", {0x1E01}},
    {"overlong sequence skipped to its end",
     "\x1b[" + std::string(40, '1') + "Ab", {0x3062}},
    {"UTF-8 is left out", "\xc3\xa9" "a\xe2\x82\xac", {0x1E61}},
};

// GoogleTest takes only letters, digits and underscores in these names, and they must differ from
// each other. A run of other characters becomes one underscore, and none is put at the front:
// "Alt+1 and Alt+=" gives "Alt_1_and_Alt_". Two labels that differ only in punctuation would
// therefore clash.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.name; *p != 0; ++p) {
        const char c = *p;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) name += c;
        else if (!name.empty() && name.back() != '_') name += '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Terminal, Sequences, ::testing::ValuesIn(cases), CaseName);

TEST(TerminalDecoder, CtrlCIsTheBreakNotAKey) {
    // The literal is split because a hex escape takes in all the hex digits after it: "\x03b"
    // would be the single byte 0x3B.
    const Decoded d = Decode("a\x03" "b");
    EXPECT_TRUE(d.breakPressed);
    EXPECT_EQ(d.keys, (Keys{0x1E61, 0x3062}));
    EXPECT_FALSE(Decode("abc").breakPressed);
}

TEST(TerminalDecoder, EscWaitsForWhatFollows) {
    // Until the quiet time, an Esc may still be the start of a sequence.
    EXPECT_TRUE(Decode("\x1b", false, /*flush=*/false).keys.empty());
    EXPECT_TRUE(Decode("\x1b[", false, /*flush=*/false).keys.empty());
    EXPECT_EQ(Decode("\x1b[1;5", false, /*flush=*/false).keys, Keys{});

    // A sequence cut off by the quiet time is not a key; what follows is read afresh.
    KeyDecoder decoder;
    KeyDecoder::Output out;
    const std::uint8_t partial[] = {0x1B, '[', '1', ';'};
    decoder.Feed(partial, sizeof partial, out);
    decoder.Flush(out);
    EXPECT_TRUE(out.keys.empty());
    const std::uint8_t next[] = {'A'};
    // Had the flush left "[1;" pending, this 'A' would be taken as the sequence's final byte
    // instead of a typed letter.
    decoder.Feed(next, 1, out);
    EXPECT_EQ(out.keys, Keys{0x1E41});
}

// Arbitrary bytes in arbitrary pieces: no key is a zero entry, the pending
// bytes stay within their buffer, and the decoder comes back to normal typing.
TEST(TerminalDecoder, SurvivesGarbage) {
    // The fixed seed gives the same bytes and pieces on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    // One decoder serves all the rounds, so a sequence begun in one round can run on into the next
    // when no flush falls between them.
    KeyDecoder decoder;
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::uint8_t> bytes(random() % 64);
        for (auto& b : bytes) {
            // Lean towards the bytes that make sequences.
            const unsigned pick = random() % 4;
            // About a quarter of the bytes are Esc and a quarter come from the 24 listed
            // characters; the modulus keeps the literal's closing zero out of reach. The rest may
            // be any byte.
            b = pick == 0 ? 0x1B : pick == 1 ? static_cast<std::uint8_t>("[O;~1234567890ABCDHFPQRS"[random() % 24])
                                             : static_cast<std::uint8_t>(random());
        }
        KeyDecoder::Output out;
        std::size_t at = 0;
        while (at < bytes.size()) {
            // Pieces are one to eight bytes, cut to what remains, so the loop ends exactly at the
            // end of the bytes.
            const std::size_t piece = std::min<std::size_t>(bytes.size() - at, 1 + random() % 8);
            decoder.Feed(bytes.data() + at, piece, out);
            ASSERT_LE(decoder.pendingCount, sizeof decoder.pending);
            at += piece;
        }
        if (random() % 2) decoder.Flush(out);
        for (std::uint16_t key : out.keys) ASSERT_NE(key, 0);
    }
    KeyDecoder::Output out;
    // The last round may have stopped inside a sequence, and a pending Esc would turn the 'o' into
    // an Alt key. The flush itself may give an entry, such as a lone Esc, so the keys are cleared
    // after it and not before.
    decoder.Flush(out);
    out.keys.clear();
    const std::uint8_t typed[] = {'o', 'k'};
    decoder.Feed(typed, sizeof typed, out);
    EXPECT_EQ(out.keys, (Keys{0x186F, 0x256B}));
}

}  // namespace
