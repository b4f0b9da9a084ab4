/*
 * Converts tile sets and .btm pictures to images in memory and back, without touching files
 * itself. SheetWanted and PictureWanted give the PNG reader its limits and size test; SetFromSheet
 * and BtmFromPicture repeat that test on the image they get before they write any bytes. Both
 * sheet directions go through SheetOffset, so a set's byte and its pixel always correspond.
 */
#include "pngtools/formats.h"

#include <algorithm>
#include <charconv>

#include "screen/editorpalette.h"
#include "tileops/nearest.h"

namespace formats {

namespace {

using tileset::TileBytes;
using tileset::TileCount;
using tileset::TileSide;

constexpr std::uint32_t Side = static_cast<std::uint32_t>(TileSide);

std::string Size(std::uint32_t width, std::uint32_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// Where byte i of the set lies in a sheet of `columns` columns.
std::size_t SheetOffset(std::size_t i, int columns) {
    // With 5 columns, byte 2421 is byte 21 of tile 6: x = 1*20+1 = 21, y = 1*20+1 = 21, so the
    // offset is 21*100+21 = 2121. columns must not be 0, since it divides here.
    const std::size_t tile = i / TileBytes, inTile = i % TileBytes;
    const std::size_t x = (tile % columns) * Side + inTile % Side;
    const std::size_t y = (tile / columns) * Side + inTile / Side;
    return y * Side * columns + x;
}

}  // namespace

pngfile::Wanted SheetWanted(bool colourToo) {
    pngfile::Wanted wanted;
    wanted.maxWidth = wanted.maxHeight = MaxSheetSide;
    wanted.colourToo = colourToo;
    wanted.acceptSize = [](std::uint32_t width, std::uint32_t height, std::string& why) {
        int columns = 0;
        return SheetColumns(width, height, columns, why);
    };
    return wanted;
}

pngfile::Wanted PictureWanted() {
    pngfile::Wanted wanted;
    // These maxima alone would let a smaller image through; PictureSize demands the exact size.
    wanted.maxWidth = pc::FrameWidth;
    wanted.maxHeight = pc::FrameHeight;
    wanted.acceptSize = PictureSize;
    return wanted;
}

pngfile::Image SheetFromSet(const SetBytes& set, int columns, bool transparent) {
    pngfile::Image sheet;
    sheet.width = Side * columns;
    sheet.height = Side * SheetRows(columns);
    sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * sheet.height, 0);
    for (std::size_t i = 0; i < set.size(); ++i) sheet.pixels[SheetOffset(i, columns)] = set[i];
    for (const auto& c : editorpalette::EditorPalette) sheet.palette.push_back({To8(c.red), To8(c.green), To8(c.blue)});
    // Gives an alpha for entry 0 alone. SetFromSheet matches this by reading a fully transparent
    // RGBA pixel as index 0.
    if (transparent) sheet.alpha = {0};
    return sheet;
}

bool SheetColumns(std::uint32_t width, std::uint32_t height, int& columns, std::string& why) {
    // A width below 20 gives 0 columns, which is refused before SheetRows is asked about it.
    // columns is overwritten even when the result is false.
    columns = static_cast<int>(width / Side);
    if (width % Side == 0 && columns >= 1 && columns <= MaxColumns &&
        height == Side * static_cast<std::uint32_t>(SheetRows(columns)))
        return true;
    why = Size(width, height) + " is not a sheet of the 20 tiles of 20x20 (5 across: 100x80; 1 to 20 across, 20x400 to 400x20)";
    return false;
}

std::uint8_t NearestEditorColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    // The editor palette holds 6-bit components, so the colour is brought to that scale before
    // distances are measured.
    const std::uint8_t r = To6(red), g = To6(green), b = To6(blue);
    return nearest::NearestOf([&](std::uint8_t entry) {
        const auto& p = editorpalette::EditorPalette[entry];
        return nearest::Distance(r, g, b, p.red, p.green, p.blue);
    });
}

bool SetFromSheet(const pngfile::Image& sheet, SetBytes& set, std::string& why) {
    int columns = 0;
    if (!SheetColumns(sheet.width, sheet.height, columns, why)) return false;
    for (std::size_t i = 0; i < set.size(); ++i) {
        const std::size_t at = SheetOffset(i, columns);
        if (sheet.indexed) {
            // The index is taken as it stands; the sheet's own palette is not compared with the
            // editor's.
            set[i] = sheet.pixels[at];
        } else {
            // at counts pixels and RGBA has four bytes for each, so pixel 2121 starts at byte
            // 8484. Only alpha 0 means index 0; at alpha 1 the colour already counts.
            const std::uint8_t* p = &sheet.pixels[4 * at];
            set[i] = p[3] == 0 ? 0 : NearestEditorColour(p[0], p[1], p[2]);
        }
    }
    return true;
}

pngfile::Image PictureFromBtm(const BtmBytes& btm, bool& clamped) {
    clamped = false;
    pngfile::Image picture;
    picture.width = pc::FrameWidth;
    picture.height = pc::FrameHeight;
    for (std::size_t e = 0; e < BtmPaletteBytes; e += 3) {
        std::uint8_t c[3];
        for (int k = 0; k < 3; ++k) {
            // Once set, the flag stays set for the rest of the palette. A component of 64 sets it
            // and is stored as 63 would be.
            clamped = clamped || btm[e + k] > DacMax;
            c[k] = To8(std::min(btm[e + k], DacMax));
        }
        picture.palette.push_back({c[0], c[1], c[2]});
    }
    picture.pixels.assign(btm.begin() + BtmPaletteBytes, btm.begin() + BtmSpareAt);
    picture.texts.push_back({SpareByteKeyword, std::to_string(btm[BtmSpareAt])});
    return picture;
}

bool PictureSize(std::uint32_t width, std::uint32_t height, std::string& why) {
    if (width == pc::FrameWidth && height == pc::FrameHeight) return true;
    why = Size(width, height) + " is not the 320x200 of a .btm picture";
    return false;
}

bool BtmFromPicture(const pngfile::Image& picture, BtmBytes& btm, std::string& why) {
    if (!PictureSize(picture.width, picture.height, why)) return false;
    if (!picture.indexed) {
        why = "not a palette image";
        return false;
    }
    int spare = 0;
    const pngfile::Text* found = nullptr;
    for (const auto& text : picture.texts) {
        if (text.keyword != SpareByteKeyword) continue;
        int value = -1;
        const char* end = text.text.data() + text.text.size();
        // from_chars takes no leading space or plus sign, and the test on stop refuses trailing
        // characters: "26" passes, while "26 ", "+26" and an empty text do not.
        const auto [stop, error] = std::from_chars(text.text.data(), end, value);
        if (error != std::errc() || stop != end || value < 0 || value > 255) {
            why = "its \"" + std::string(SpareByteKeyword) + "\" text is \"" + text.text + "\", not a number 0..255";
            return false;
        }
        // A repeated text with the same value is harmless. found only records that an earlier one
        // was seen, since spare is 0 both before any text and after a text of "0".
        if (found != nullptr && value != spare) {
            why = "it has two \"" + std::string(SpareByteKeyword) + "\" texts that differ";
            return false;
        }
        found = &text;
        spare = value;
    }
    // Cleared only after every check, so a refused picture leaves btm as it was. Entries beyond a
    // short palette stay black.
    btm.fill(0);
    for (std::size_t e = 0; e < picture.palette.size() && e < 256; ++e) {
        btm[3 * e] = To6(picture.palette[e].red);
        btm[3 * e + 1] = To6(picture.palette[e].green);
        btm[3 * e + 2] = To6(picture.palette[e].blue);
    }
    std::copy(picture.pixels.begin(), picture.pixels.end(), btm.begin() + BtmPaletteBytes);
    btm[BtmSpareAt] = static_cast<std::uint8_t>(spare);
    return true;
}

pngfile::Image Fitted(const pngfile::Image& image, int side) {
    // side must be at least 1 and the image not empty, as both sides are divisors. 320x200 in 1000
    // takes min(3, 5) = 3 and becomes 960x600; in 100 it becomes 100 by (20000+160)/320 = 63. The
    // max keeps a very thin image from shrinking to nothing.
    const std::uint64_t w = image.width, h = image.height, n = static_cast<std::uint64_t>(side);
    std::uint64_t width = w, height = h;
    if (w <= n && h <= n) {
        const std::uint64_t times = std::min(n / w, n / h);
        width = w * times;
        height = h * times;
    } else if (w >= h) {
        width = n;
        height = std::max<std::uint64_t>(1, (h * n + w / 2) / w);
    } else {
        height = n;
        width = std::max<std::uint64_t>(1, (w * n + h / 2) / h);
    }
    pngfile::Image fitted = image;
    fitted.width = static_cast<std::uint32_t>(width);
    fitted.height = static_cast<std::uint32_t>(height);
    fitted.pixels.assign(width * height, 0);
    for (std::uint64_t y = 0; y < height; ++y) {
        // Takes the source row under the middle of the new row: from 200 rows to 63, row 0 reads
        // row 1 and row 62 reads row 198. Indexes are picked, never blended, because a mean of two
        // indexes is no colour between them. It reads one byte per pixel, so the image must be
        // indexed.
        const std::uint64_t from = (2 * y + 1) * h / (2 * height);
        for (std::uint64_t x = 0; x < width; ++x)
            fitted.pixels[y * width + x] = image.pixels[from * w + (2 * x + 1) * w / (2 * width)];
    }
    return fitted;
}

}  // namespace formats
