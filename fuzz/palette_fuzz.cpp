// The palette-file reader on any bytes, by its content and as each kind: a
// refusal is one line of reason and no entry kept; a palette that is taken
// holds 1 to 256 entries of 6-bit values, black past its count, and goes out
// as every kind of file and comes back the same.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "palettefile/palettefile.h"

namespace {

using palettefile::Kind;

void Sound(const palettefile::Palette& p) {
    if (p.count < 1 || p.count > palettefile::MaxEntries) abort();
    for (int e = 0; e < palettefile::MaxEntries; ++e)
        for (const std::uint8_t v : p.vga[e])
            if (v > 63 || (e >= p.count && v != 0)) abort();
}

void ComesBack(const palettefile::Palette& p) {
    for (const palettefile::KindRow& row : palettefile::Kinds()) {
        if (row.write == nullptr || row.into != 0) continue;
        const Kind kind = row.kind;
        std::vector<std::uint8_t> bytes;
        std::string why;
        // A name or comment of more than one line is the one thing refused.
        if (!palettefile::Encode(p, kind, bytes, why)) {
            if (why.empty() || why.find('\n') != std::string::npos) abort();
            continue;
        }
        palettefile::Palette back;
        Kind found{};
        if (!palettefile::Parse(bytes.data(), bytes.size(), palettefile::KindName(kind), back, found, why)) abort();
        Sound(back);
        for (int e = 0; e < p.count; ++e)
            if (back.vga[e] != p.vga[e]) abort();
        if (kind == Kind::Gpl && (back.count != p.count || back.names != p.names)) abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<const char*> names = [] {
        std::vector<const char*> all = {""};
        for (const palettefile::KindRow& row : palettefile::Kinds()) all.push_back(row.name);
        return all;
    }();
    for (const char* name : names) {
        palettefile::Palette p;
        Kind kind{};
        std::string why;
        if (!palettefile::Parse(data, size, name, p, kind, why)) {
            if (why.empty() || why.find('\n') != std::string::npos || p.count != 0) abort();
            continue;
        }
        Sound(p);
        // Once, on what the content says.
        if (name[0] == '\0') ComesBack(p);
    }
    return 0;
}
