/*
 * Converts tile sets and .btm records to palette images and back, working only on arrays and
 * images in memory. Both directions of the tile conversion walk the same set-to-sheet mapping, so
 * a sheet made from a set gives back the same indices when they are copied unmapped. A picture
 * that is not indexed is first reduced to a palette and indices, then packed as palette, pixels
 * and spare byte. Sizes are checked before any pixel is read, because the copying loops take their
 * bounds from those sizes. A refusal is returned as false with its reason in `why`.
 */
#include "tool/layouts.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "screen/editorpalette.h"
#include "tileops/nearest.h"

namespace layouts {

namespace {

using tileset::TileBytes;
using tileset::TileCount;
using tileset::TileSide;

constexpr std::uint32_t Side = static_cast<std::uint32_t>(TileSide);

std::string Size(std::uint32_t width, std::uint32_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// The layout of a sheet of `columns` columns: row r of tile t (its 20
// pixels, bytes 20r.. of the tile in the set) lies at sheet column
// (t % columns) x 20 and sheet row (t / columns) x 20 + r. `row(set, sheet)`
// is called with both offsets for every row of every tile.
template <typename Row>
void ForEachTileRow(int columns, Row row) {
    // With 5 columns, tile 7 has x = 40 and top = 20, so its row 3 starts at sheet offset 23 x 100
    // + 40 = 2340.
    const std::size_t across = static_cast<std::size_t>(columns);
    for (std::size_t tile = 0; tile < TileCount; ++tile) {
        const std::size_t x = (tile % across) * Side, top = (tile / across) * Side;
        for (std::size_t r = 0; r < Side; ++r) row(tile * TileBytes + r * Side, (top + r) * Side * across + x);
    }
}

}  // namespace

image::Image SheetFromSet(const SetBytes& set, int columns, bool transparent) {
    image::Image sheet;
    sheet.width = Side * columns;
    sheet.height = Side * SheetRows(columns);
    // The zero fill matters when the tiles don't fill the last row: 6 columns need 4 rows, and the
    // 4 cells left over are never visited by the loop below.
    sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * sheet.height, 0);
    ForEachTileRow(columns, [&](std::size_t from, std::size_t to) {
        std::copy_n(set.begin() + from, Side, sheet.pixels.begin() + to);
    });
    for (const auto& c : editorpalette::EditorPalette) sheet.palette.push_back({To8(c.red), To8(c.green), To8(c.blue)});
    // One alpha value is enough: it belongs to entry 0, and SetFromSheet likewise takes entries
    // past the end of the alpha list as not clear.
    if (transparent) sheet.alpha = {0};
    return sheet;
}

bool SheetColumns(std::uint32_t width, std::uint32_t height, int& columns, std::string& why) {
    // `columns` is written even when the size is refused. The test for at least 1 must stand
    // before SheetRows, which divides by it. 120x80 passes as 6 columns of 4 rows; 120x100 does
    // not.
    columns = static_cast<int>(width / Side);
    if (width % Side == 0 && columns >= 1 && columns <= MaxColumns &&
        height == Side * static_cast<std::uint32_t>(SheetRows(columns)))
        return true;
    why = Size(width, height) + " is not a sheet of the 20 tiles of 20x20 (5 across: 100x80; 1 to 20 across, 20x400 to 400x20)";
    return false;
}

std::uint8_t NearestEditorColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const std::uint8_t r = To6(red), g = To6(green), b = To6(blue);
    return nearest::NearestIn(editorpalette::EditorPalette, r, g, b);
}

bool SetFromSheet(const image::Image& sheet, SetBytes& set, bool byColour, std::string& why) {
    int columns = 0;
    if (!SheetColumns(sheet.width, sheet.height, columns, why)) return false;
    // Here the sheet's palette plays no part; EntriesUnlikeEditor can tell whether its colours
    // differ from the editor's.
    if (sheet.indexed && !byColour) {
        // The walk passes the set offset first and the sheet offset second, so the parameter names
        // are swapped against SheetFromSet.
        ForEachTileRow(columns, [&](std::size_t to, std::size_t from) {
            std::copy_n(sheet.pixels.begin() + from, Side, set.begin() + to);
        });
        return true;
    }
    // The nearest colour of each palette entry, found once.
    std::array<std::uint8_t, 256> mapped{};
    for (std::size_t e = 0; sheet.indexed && e < mapped.size(); ++e) {
        const bool clear = e < sheet.alpha.size() && sheet.alpha[e] == 0;
        const bool coloured = e < sheet.palette.size();
        // The missing colour is tested first: an index past the palette keeps its number even if
        // its alpha is 0. Only an alpha of exactly 0 maps to index 0; a partly transparent entry
        // goes by its colour.
        mapped[e] = !coloured ? static_cast<std::uint8_t>(e)
                    : clear   ? 0
                              : NearestEditorColour(sheet.palette[e].red, sheet.palette[e].green, sheet.palette[e].blue);
    }
    ForEachTileRow(columns, [&](std::size_t to, std::size_t from) {
        for (std::size_t k = 0; k < Side; ++k) {
            if (sheet.indexed) {
                set[to + k] = mapped[sheet.pixels[from + k]];
            } else {
                const std::uint8_t* p = &sheet.pixels[4 * (from + k)];
                set[to + k] = p[3] == 0 ? 0 : NearestEditorColour(p[0], p[1], p[2]);
            }
        }
    });
    return true;
}

int EntriesUnlikeEditor(const image::Image& sheet, const SetBytes& set, int& first) {
    std::array<bool, 256> used{};
    for (const std::uint8_t index : set) used[index] = true;
    int count = 0;
    first = -1;
    for (std::size_t e = 0; e < used.size() && e < sheet.palette.size(); ++e) {
        const image::Colour& c = sheet.palette[e];
        const editorpalette::Rgb six{To6(c.red), To6(c.green), To6(c.blue)};
        // Compared in 6 bits, so 8-bit colours that differ only in what To6 drops count as equal.
        // Used indices past the end of the sheet's palette are not counted.
        if (!used[e] || six == editorpalette::EditorPalette[e]) continue;
        if (first < 0) first = static_cast<int>(e);
        ++count;
    }
    return count;
}

image::Image PictureFromBtm(const BtmBytes& btm, bool& clamped) {
    clamped = false;
    image::Image picture;
    picture.width = pc::FrameWidth;
    picture.height = pc::FrameHeight;
    for (std::size_t e = 0; e < BtmPaletteBytes; e += 3) {
        std::uint8_t c[3];
        for (int k = 0; k < 3; ++k) {
            // Once set, the flag stays set for the rest of the palette; a component of 70, for
            // example, sets it and is taken as 63.
            clamped = clamped || btm[e + k] > DacMax;
            c[k] = To8(std::min(btm[e + k], DacMax));
        }
        picture.palette.push_back({c[0], c[1], c[2]});
    }
    // The pixels are the bytes from 768 up to, but not including, the spare byte at 64768.
    picture.pixels.assign(btm.begin() + BtmPaletteBytes, btm.begin() + BtmSpareAt);
    picture.texts.push_back({SpareByteKeyword, std::to_string(btm[BtmSpareAt])});
    return picture;
}

bool PictureSize(std::uint32_t width, std::uint32_t height, std::string& why) {
    if (width == pc::FrameWidth && height == pc::FrameHeight) return true;
    why = Size(width, height) + " is not the 320x200 of a .btm picture";
    return false;
}

bool BtmFromPicture(const image::Image& picture, BtmBytes& btm, std::string& why) {
    if (!PictureSize(picture.width, picture.height, why)) return false;
    image::Image indexed;
    if (!picture.indexed) {
        // IndexColours rewrites its argument, so it works on a copy and the caller's picture stays
        // as it was.
        indexed = picture;
        if (!IndexColours(indexed, why)) return false;
    }
    const image::Image& source = picture.indexed ? picture : indexed;
    int spare = 0;
    const image::Text* found = nullptr;
    for (const auto& text : picture.texts) {
        if (text.keyword != SpareByteKeyword) continue;
        int value = -1;
        const char* end = text.text.data() + text.text.size();
        const auto [stop, error] = std::from_chars(text.text.data(), end, value);
        // The number must fill the whole text: "12 " stops short of the end, an empty text is a
        // parse error and "300" is out of range.
        if (error != std::errc() || stop != end || value < 0 || value > 255) {
            why = "its \"" + std::string(SpareByteKeyword) + "\" text is \"" + text.text + "\", not a number 0..255";
            return false;
        }
        // A repeated text is accepted if its value is the same. With no such text the spare byte
        // is 0.
        if (found != nullptr && value != spare) {
            why = "it has two \"" + std::string(SpareByteKeyword) + "\" texts that differ";
            return false;
        }
        found = &text;
        spare = value;
    }
    // Entries past a short palette are 0; the pixels and the spare byte
    // fill all the rest.
    std::fill_n(btm.begin(), BtmPaletteBytes, std::uint8_t{0});
    for (std::size_t e = 0; e < source.palette.size() && e < 256; ++e) {
        btm[3 * e] = To6(source.palette[e].red);
        btm[3 * e + 1] = To6(source.palette[e].green);
        btm[3 * e + 2] = To6(source.palette[e].blue);
    }
    std::copy_n(source.pixels.begin(), pc::FrameBytes, btm.begin() + BtmPaletteBytes);
    btm[BtmSpareAt] = static_cast<std::uint8_t>(spare);
    return true;
}

bool IndexColours(image::Image& picture, std::string& why) {
    if (picture.indexed) return true;
    const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
    std::size_t clear = 0, firstClear = 0;
    // An alpha below 255 is enough to refuse the picture. The post-increment lets only the first
    // such pixel set `firstClear`; at width 320, pixel 645 is reported as (5,2).
    for (std::size_t i = 0; i < count; ++i)
        if (picture.pixels[4 * i + 3] != 0xff && clear++ == 0) firstClear = i;
    if (clear > 0) {
        why = std::to_string(clear) + (clear == 1 ? " pixel" : " pixels") + " not opaque, the first at (" + std::to_string(firstClear % picture.width) +
              "," + std::to_string(firstClear / picture.width) + "); a .btm has no transparency: flatten the picture first";
        return false;
    }
    // Each colour's entry, by its place among the picture's sorted colours.
    std::vector<std::uint32_t> colours(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = &picture.pixels[4 * i];
        colours[i] = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    }
    std::vector<std::uint32_t> sorted = colours;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.size() > 256) {
        why = std::to_string(sorted.size()) + " colours, more than the 256 of a .btm: reduce them to 256 first, as with " +
              "convert IN -dither None -colors 256 PNG8:OUT.png";
        return false;
    }
    // Can't clash with a real entry, since at most 256 colours get this far and entries end at
    // 255.
    constexpr std::uint16_t Unplaced = 0xffff;
    std::vector<std::uint16_t> entryOf(sorted.size(), Unplaced);
    image::Image indexed;
    indexed.width = picture.width;
    indexed.height = picture.height;
    // The first change to `picture`; both refusals come earlier and leave it whole.
    indexed.texts = std::move(picture.texts);
    indexed.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The search always finds its colour, because `sorted` holds each colour of the picture
        // once. Rank only finds the slot; entries are numbered by first appearance. Pixels red,
        // blue, red have ranks 1, 0, 1 and get entries 0, 1, 0.
        const std::size_t rank = std::lower_bound(sorted.begin(), sorted.end(), colours[i]) - sorted.begin();
        if (entryOf[rank] == Unplaced) {
            entryOf[rank] = static_cast<std::uint16_t>(indexed.palette.size());
            indexed.palette.push_back({static_cast<std::uint8_t>(colours[i] >> 16),
                                       static_cast<std::uint8_t>(colours[i] >> 8),
                                       static_cast<std::uint8_t>(colours[i])});
        }
        indexed.pixels[i] = static_cast<std::uint8_t>(entryOf[rank]);
    }
    picture = std::move(indexed);
    return true;
}

image::Image Fitted(const image::Image& image, int side) {
    // Width, height and `side` must be at least 1, as they serve as divisors. 64 bits give the
    // products below room.
    const std::uint64_t w = image.width, h = image.height, n = static_cast<std::uint64_t>(side);
    std::uint64_t width = w, height = h;
    if (w <= n && h <= n) {
        // The smaller quotient keeps both sides within the limit: 100x80 in 256 gives min(2, 3) =
        // 2, so 200x160.
        const std::uint64_t times = std::min(n / w, n / h);
        width = w * times;
        height = h * times;
    } else if (w >= h) {
        width = n;
        // Adding half the divisor rounds to nearest: 320x200 in 128 becomes 128x80. A very flat
        // image such as 1000x1 in 100 would round to height 0, hence the minimum of 1.
        height = std::max<std::uint64_t>(1, (h * n + w / 2) / w);
    } else {
        height = n;
        width = std::max<std::uint64_t>(1, (w * n + h / 2) / h);
    }
    image::Image fitted = image;
    fitted.width = static_cast<std::uint32_t>(width);
    fitted.height = static_cast<std::uint32_t>(height);
    fitted.pixels.assign(width * height, 0);
    for (std::uint64_t y = 0; y < height; ++y) {
        // The centre (y + 1/2) x h / height, doubled to stay in whole numbers. From 200 rows to
        // 80, y = 0 takes row 1 and y = 79 row 198, so the result stays below h.
        const std::uint64_t from = (2 * y + 1) * h / (2 * height);
        for (std::uint64_t x = 0; x < width; ++x)
            fitted.pixels[y * width + x] = image.pixels[from * w + (2 * x + 1) * w / (2 * width)];
    }
    return fitted;
}

}  // namespace layouts
