// The kinds of palette file as rows: what the completion offers matches
// them, text decides before a binary kind's size, and a text that only some
// kinds keep is refused only for those.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "palettefile/palettefile.h"

namespace {

using palettefile::Kind;
using palettefile::KindRow;
using palettefile::Palette;
using Bytes = std::vector<std::uint8_t>;
using Words = std::set<std::string>;

Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

Words Split(const std::string& list) {
    Words out;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, '/');) out.insert(Lower(item));
    return out;
}

// The part `key` ("words=" or "files=") of the completion's line for the
// program's slot, its items lower-cased.
Words Offered(const std::string& description, const std::string& program, const std::string& slot,
              const std::string& key) {
    std::stringstream in(description);
    for (std::string line; std::getline(in, line);) {
        std::stringstream fields(line);
        std::string p, s, kinds;
        fields >> p >> s >> kinds;
        if (p != program || s != slot) continue;
        std::stringstream parts(kinds);
        for (std::string part; std::getline(parts, part, '+');)
            if (part.rfind(key, 0) == 0) return Split(part.substr(key.size()));
        return {};
    }
    ADD_FAILURE() << "no completion line for " << program << " " << slot;
    return {};
}

template <typename Pick>
Words FromRows(Pick pick) {
    Words out;
    for (const KindRow& row : palettefile::Kinds())
        for (const std::string& item : pick(row)) out.insert(Lower(item));
    return out;
}

TEST(PaletteKinds, TheCompletionOffersWhatTheRowsSay) {
    std::ifstream file(COMPLETION_FILE);
    ASSERT_TRUE(file) << COMPLETION_FILE;
    const std::string description((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto names = [](bool written) {
        return FromRows([written](const KindRow& r) {
            return !written || r.write != nullptr ? Words{r.name} : Words{};
        });
    };
    auto extensions = [](bool written) {
        return FromRows([written](const KindRow& r) {
            return !written || r.write != nullptr ? Split(r.extensions) : Words{};
        });
    };
    Words read = extensions(false), written = extensions(true);
    read.erase(""), written.erase("");
    EXPECT_EQ(Offered(description, "palconv", "--format", "words="), names(true));
    EXPECT_EQ(Offered(description, "palconv", "--in-format", "words="), names(false));
    EXPECT_EQ(Offered(description, "palconv", "1", "files="), read);
    EXPECT_EQ(Offered(description, "palconv", "1", "words="), Words{"editor"});
    EXPECT_EQ(Offered(description, "palconv", "2", "files="), written);
    EXPECT_EQ(Offered(description, "tiledit", "--palette", "files="), read);
    EXPECT_EQ(Offered(description, "tilecheck", "--palette", "files="), read);
}

// Each row is one kind, found by its name and, when written, by each of
// its extensions in any case; no two rows share either.
TEST(PaletteKinds, EachRowIsFoundByItsNameAndExtension) {
    Words seenNames, seenExtensions;
    for (const KindRow& row : palettefile::Kinds()) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(seenNames.insert(row.name).second);
        EXPECT_EQ(&palettefile::RowOf(row.kind), &row);
        Kind kind{};
        ASSERT_TRUE(palettefile::KindNamed(row.name, kind));
        EXPECT_EQ(kind, row.kind);
        for (const std::string& ext : Split(row.extensions)) {
            if (ext.empty()) continue;
            EXPECT_TRUE(seenExtensions.insert(ext).second) << ext;
            std::string upper = ext;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            for (const std::string& path : {"dir.x/out" + ext, "OUT" + upper}) {
                Kind found{};
                EXPECT_EQ(palettefile::KindOfOutput(path, found), row.write != nullptr) << path;
                if (row.write != nullptr) {
                    EXPECT_EQ(found, row.kind) << path;
                }
            }
        }
    }
    Kind kind{};
    EXPECT_FALSE(palettefile::KindNamed("editor", kind)) << "tiledit's colours are a name of Load's, not a kind";
}

// Text padded to a binary kind's size: the lines decide, as for any length.
TEST(PaletteKinds, TextDecidesBeforeSize) {
    const auto padded = [](std::string text, std::size_t size) {
        text.resize(size, '\n');
        return Of(text);
    };
    struct Case {
        const char* name;
        Bytes bytes;
        Kind kind;
        int count;
    } cases[] = {
        {"hex list the size of a .btm", padded("666666\n#000000\n", palettefile::BtmFileBytes), Kind::Hex, 2},
        {"Paint.NET the size of a .btm", padded(";c\nFF666666\n", palettefile::BtmFileBytes), Kind::PaintNet, 1},
        {"hex list the size of a counted Adobe table", padded("666666\n", 772), Kind::Hex, 1},
        {"256 entries of CRLF lines, .btm size", padded([] {
             std::string t;
             for (int e = 0; e < 256; ++e) t += "101010\r\n";
             return t;
         }(), palettefile::BtmFileBytes),
         Kind::Hex, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Palette p;
        Kind kind{};
        std::string why;
        ASSERT_TRUE(palettefile::Parse(c.bytes.data(), c.bytes.size(), "", p, kind, why)) << why;
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(p.count, c.count);
    }
    // More lines than a palette holds, at the .btm's size: said as a hex list's fault.
    std::string many;
    for (int e = 0; e < 9000; ++e) many += "000000\n";
    const Bytes tooMany = padded(many, palettefile::BtmFileBytes);
    Palette p;
    Kind kind{};
    std::string why;
    EXPECT_FALSE(palettefile::Parse(tooMany.data(), tooMany.size(), "", p, kind, why));
    EXPECT_EQ(kind, Kind::Hex);
    EXPECT_EQ(why, "more than 256 entries");
}

// A carriage return inside a name, title or comment: refused where the
// output writes that text, with the input's line; any kind that keeps no
// such text takes the palette.
TEST(PaletteKinds, ACarriageReturnIsRefusedOnlyWhereItIsKept) {
    struct Case {
        const char* name;
        std::string text;
        std::set<Kind> refusing;
        std::string reason;
    } cases[] = {
        {"a GIMP entry's name", "GIMP Palette\n1 2 3\tok\n4 5 6\tre\rd\n", {Kind::Gpl},
         "line 3: an entry's name holds a carriage return, which a GIMP palette cannot keep"},
        {"a GIMP title", "GIMP Palette\r\nName: a\rb\r\n1 2 3\r\n", {Kind::Gpl, Kind::PaintNet}, "line 2: the title"},
        {"a GIMP comment", "GIMP Palette\n#\n# a\rb\n1 2 3\n", {Kind::Gpl, Kind::PaintNet}, "line 3: a comment"},
        {"a Paint.NET comment", ";paint.net Palette File\n;x\ry\nFF010203\n", {Kind::Gpl, Kind::PaintNet},
         "line 2: a comment"},
        {"a CR at a line's end only", "GIMP Palette\r\nName: t\r\r\n1 2 3\tn\r\r\n", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = Of(c.text);
        Palette p;
        Kind kind{};
        std::string why;
        ASSERT_TRUE(palettefile::Parse(bytes.data(), bytes.size(), "", p, kind, why)) << why;
        for (const KindRow& row : palettefile::Kinds()) {
            if (row.write == nullptr || row.into != 0) continue;
            SCOPED_TRACE(row.name);
            const bool refused = c.refusing.count(row.kind) != 0;
            std::string reason;
            EXPECT_EQ(palettefile::Keeps(p, row.kind, reason), !refused);
            if (refused) {
                EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
            }
            Bytes out;
            EXPECT_EQ(palettefile::Encode(p, row.kind, out, reason), !refused) << reason;
        }
    }
}

}  // namespace
