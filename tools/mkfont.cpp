// mkfont: turns the readable glyph rows of font.txt into the font file that
// tiledit loads and into a C++ source with the same bytes built in.
//
//   mkfont font.txt KW7X9.Fnt builtin_font.cpp
//
// font.txt holds, for each code 32..126 once, a line "char <code> ..." and
// then nine rows of seven characters: '.' is 0, '1'..'9' the shade value.
// Empty lines and lines starting with '#' between glyphs are ignored.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr int FirstCode = 32;
constexpr int LastCode = 126;
constexpr int Columns = 7;
constexpr int Rows = 9;
constexpr int GlyphBytes = Columns * Rows;
constexpr int FontBytes = (LastCode - FirstCode + 1) * GlyphBytes;

using Font = std::array<std::uint8_t, FontBytes>;

[[noreturn]] void Fail(const std::string& where, int line, const std::string& what) {
    std::cerr << where << ":" << line << ": " << what << "\n";
    std::exit(1);
}

std::string StripLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    return line;
}

Font Parse(const std::string& path) {
    std::ifstream in(path);
    if (!in) Fail(path, 0, "cannot be read");
    Font font{};
    std::array<bool, LastCode - FirstCode + 1> seen{};
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        line = StripLineEnd(line);
        if (line.empty() || line[0] == '#') continue;
        std::istringstream header(line);
        std::string word;
        int code = -1;
        if (!(header >> word >> code) || word != "char") Fail(path, number, "expected \"char <code>\"");
        if (code < FirstCode || code > LastCode) Fail(path, number, "code outside 32..126");
        if (seen[code - FirstCode]) Fail(path, number, "code " + std::to_string(code) + " given twice");
        seen[code - FirstCode] = true;
        std::uint8_t* glyph = font.data() + (code - FirstCode) * GlyphBytes;
        for (int row = 0; row < Rows; ++row) {
            if (!std::getline(in, line)) Fail(path, number, "glyph ends early");
            ++number;
            line = StripLineEnd(line);
            if (line.size() != Columns) Fail(path, number, "a row has seven columns");
            for (int col = 0; col < Columns; ++col) {
                const char c = line[col];
                std::uint8_t value = 0;
                if (c >= '1' && c <= '9')
                    value = static_cast<std::uint8_t>(c - '0');
                else if (c != '.')
                    Fail(path, number, std::string("unknown shade '") + c + "'");
                // Stored column by column, as the loader and DrawChar read it.
                glyph[col * Rows + row] = value;
            }
        }
    }
    for (int code = FirstCode; code <= LastCode; ++code)
        if (!seen[code - FirstCode]) Fail(path, number, "no glyph for code " + std::to_string(code));
    return font;
}

// The build asks for outputs in directories that may not exist yet.
void MakeParent(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ignored;
    if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
}

void WriteFontFile(const std::string& path, const Font& font) {
    MakeParent(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(font.data()), font.size());
    if (!out.flush()) Fail(path, 0, "cannot be written");
}

void WriteSource(const std::string& path, const Font& font) {
    MakeParent(path);
    std::ofstream out(path, std::ios::trunc);
    out << "// Built by tools/mkfont from screen/font.txt; do not edit.\n"
           "#include \"screen/font.h\"\n\n"
           "namespace font {\n\n"
           "const std::array<std::uint8_t, FontBytes> BuiltInFont = {{\n";
    for (int code = FirstCode; code <= LastCode; ++code) {
        out << "    // " << code << "\n    ";
        for (int i = 0; i < GlyphBytes; ++i) {
            out << static_cast<int>(font[(code - FirstCode) * GlyphBytes + i]) << ",";
            if (i % 9 == 8 && i + 1 < GlyphBytes) out << " ";
        }
        out << "\n";
    }
    out << "}};\n\n}  // namespace font\n";
    if (!out.flush()) Fail(path, 0, "cannot be written");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: mkfont font.txt out.Fnt out_builtin.cpp\n";
        return 2;
    }
    const Font font = Parse(argv[1]);
    WriteFontFile(argv[2], font);
    WriteSource(argv[3], font);
    return 0;
}
