#include "pngfile/pngfile.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "pngfile/textchunk.h"
#include "platform/host/printable.h"

namespace pngfile {

namespace {

// Gives the number of bytes it put (fewer only at the end of the input).
using Reader = std::function<std::size_t(std::uint8_t* into, std::size_t bytes)>;

// libpng reports errors by a long jump to the setjmp of the call that is
// running. Each step below that can fail is a function of its own with
// nothing to destroy, and the C++ objects live in the caller's frame.
// The chunks as their bytes pass to libpng: a chunk other than the pixels'
// that is longer than any that these tools keep is refused by its header,
// before libpng allocates a buffer of the length it gives.
struct ChunkWatch {
    std::uint64_t at = 0;    // bytes read so far
    std::uint64_t next = 8;  // where the next chunk begins, after the signature
    std::uint8_t header[8] = {};
    int have = 0;

    // False, with the reason, for a chunk that is too long.
    bool Pass(const std::uint8_t* bytes, std::size_t size, char* why, std::size_t whySize) {
        std::size_t i = 0;
        while (i < size) {
            if (at < next) {
                const std::uint64_t skip = std::min<std::uint64_t>(size - i, next - at);
                i += static_cast<std::size_t>(skip);
                at += skip;
                continue;
            }
            header[have++] = bytes[i++];
            ++at;
            if (have < 8) continue;
            have = 0;
            const std::uint32_t length = png_get_uint_32(header);
            next = at + length + 4;  // the data and the checksum
            const bool pixels = std::memcmp(header + 4, "IDAT", 4) == 0;
            if (!pixels && length > MaxChunkBytes) {
                const bool named = std::all_of(header + 4, header + 8, [](std::uint8_t c) { return std::isalpha(c); });
                std::snprintf(why, whySize, "a %.4s%schunk of %u bytes, more than the %zu that these tools read",
                              named ? reinterpret_cast<const char*>(header + 4) : "", named ? " " : "",
                              static_cast<unsigned>(length), MaxChunkBytes);
                return false;
            }
        }
        return true;
    }
};

struct Session {
    ChunkWatch chunks;
    const Wanted* wanted = nullptr;
    std::vector<Text> texts;
    bool textRefused = false;
    char chunkError[128] = {};
    png_structp png = nullptr;
    png_infop info = nullptr;
    const Reader* read = nullptr;
    std::vector<std::uint8_t>* out = nullptr;
    char message[256] = {};
    char warning[256] = {};  // the first, which may say why an error followed
};

void OnError(png_structp png, png_const_charp text) {
    auto* session = static_cast<Session*>(png_get_error_ptr(png));
    // A text chunk's own reason stands before libpng's "error in user chunk".
    if (!session->textRefused) std::snprintf(session->message, sizeof session->message, "%s", text);
    png_longjmp(png, 1);
}

// Warnings are things libpng has mended or may ignore (an unknown chunk, a
// palette index past the palette, which is kept as it is), or the detail of
// an error that follows (a size past the limits, then "Invalid IHDR data").
void OnWarning(png_structp png, png_const_charp text) {
    auto* session = static_cast<Session*>(png_get_error_ptr(png));
    if (session->warning[0] == '\0') std::snprintf(session->warning, sizeof session->warning, "%s", text);
}

// Every text chunk comes here raw instead of into libpng's own store, which
// unpacks each one whole and keeps only the first 128 chunks or so: only the
// wanted keywords are read, however many other texts come first.
// 1: taken; -1: an error, with the reason in the session.
int Refused(Session& session) {
    session.textRefused = true;
    return -1;
}

int OnTextChunk(png_structp png, png_unknown_chunkp chunk) {
    auto* session = static_cast<Session*>(png_get_user_chunk_ptr(png));
    const auto* data = chunk->data;
    const std::size_t size = chunk->size;
    const auto* keywordEnd = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    if (keywordEnd == nullptr) return 1;  // damaged: libpng would drop it too
    const std::string keyword(reinterpret_cast<const char*>(data), static_cast<std::size_t>(keywordEnd - data));
    const auto& wanted = session->wanted->texts;
    if (std::find(wanted.begin(), wanted.end(), keyword) == wanted.end()) return 1;

    const std::string_view kind(reinterpret_cast<const char*>(chunk->name), 4);
    std::string text;
    if (!detail::ChunkText(kind, keywordEnd + 1, data + size, text)) {
        std::snprintf(session->message, sizeof session->message, "its \"%s\" text cannot be read", keyword.c_str());
        return Refused(*session);
    }
    if (text.size() > MaxTextBytes) {
        std::snprintf(session->message, sizeof session->message, "its \"%s\" text is longer than the %zu bytes that these tools read",
                      keyword.c_str(), MaxTextBytes);
        return Refused(*session);
    }
    for (const Text& t : session->texts)
        if (t.keyword == keyword && t.text == text) return 1;  // the same again
    if (session->texts.size() == MaxTexts) {
        std::snprintf(session->message, sizeof session->message, "more than %zu different \"%s\" texts", MaxTexts,
                      keyword.c_str());
        return Refused(*session);
    }
    session->texts.push_back(Text{keyword, text});
    return 1;
}

void ReadData(png_structp png, png_bytep into, std::size_t bytes) {
    auto* session = static_cast<Session*>(png_get_io_ptr(png));
    if ((*session->read)(into, bytes) < bytes) png_error(png, "the file ends too early");
    if (!session->chunks.Pass(into, bytes, session->chunkError, sizeof session->chunkError))
        png_error(png, session->chunkError);
}

bool Append(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t bytes) noexcept {
    try {
        out.insert(out.end(), data, data + bytes);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void WriteData(png_structp png, png_bytep data, std::size_t bytes) {
    auto* session = static_cast<Session*>(png_get_io_ptr(png));
    if (!Append(*session->out, data, bytes)) png_error(png, "out of memory");
}

void FlushData(png_structp) {}

// The session's libpng structures with its handlers, gone with the frame
// that holds them; info is null when memory ran out.
struct Structs {
    enum Use { Read, Write };
    Session& s;
    const Use use;

    Structs(Session& session, Use u) : s(session), use(u) {
        s.png = (use == Read ? png_create_read_struct : png_create_write_struct)(PNG_LIBPNG_VER_STRING, &s, OnError,
                                                                                 OnWarning);
        if (s.png != nullptr) s.info = png_create_info_struct(s.png);
    }
    ~Structs() {
        png_infopp info = s.info != nullptr ? &s.info : nullptr;
        if (use == Read)
            png_destroy_read_struct(&s.png, info, nullptr);
        else
            png_destroy_write_struct(&s.png, info);
    }
};

bool ReadHeader(Session& s) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_read_info(s.png, s.info);
    return true;
}

// Palette images keep their indices: only bit depths below 8 are spread to
// one byte a pixel. Others become 8-bit RGBA, without gamma correction, so
// that a colour is the one the file holds.
bool Prepare(Session& s, bool indexed, std::size_t& rowBytes) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    if (indexed) {
        png_set_packing(s.png);
    } else {
        png_set_expand(s.png);
        png_set_scale_16(s.png);
        png_set_gray_to_rgb(s.png);
        png_set_add_alpha(s.png, 0xff, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    rowBytes = png_get_rowbytes(s.png, s.info);
    return true;
}

bool ReadRows(Session& s, png_bytepp rows) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_read_image(s.png, rows);
    png_read_end(s.png, s.info);
    return true;
}

bool WriteAll(Session& s, const Image& image, png_bytepp rows, png_colorp palette, png_bytep alpha, png_textp texts,
              int textCount) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_set_IHDR(s.png, s.info, image.width, image.height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(s.png, s.info, palette, static_cast<int>(image.palette.size()));
    if (!image.alpha.empty()) png_set_tRNS(s.png, s.info, alpha, static_cast<int>(image.alpha.size()), nullptr);
    if (textCount > 0) png_set_text(s.png, s.info, texts, textCount);
    png_write_info(s.png, s.info);
    png_write_image(s.png, rows);
    png_write_end(s.png, s.info);
    return true;
}

const char* KindName(int colourType) {
    switch (colourType) {
        case PNG_COLOR_TYPE_GRAY: return "a grey image";
        case PNG_COLOR_TYPE_GRAY_ALPHA: return "a grey image with alpha";
        case PNG_COLOR_TYPE_RGB: return "an RGB image";
        case PNG_COLOR_TYPE_RGB_ALPHA: return "an RGB image with alpha";
        default: return "an image of an unknown kind";
    }
}

// libpng's own words, as the rest of a line: "Not a PNG file" reads
// "not a PNG file", "IDAT: CRC error" stays.
std::string Reason(const Session& s, const Wanted& wanted) {
    std::string why = s.message;
    const std::string detail = s.warning;
    if (detail.find("width exceeds user limit") != std::string::npos)
        return "the picture is wider than " + std::to_string(wanted.maxWidth) + " pixels";
    if (detail.find("height exceeds user limit") != std::string::npos)
        return "the picture is taller than " + std::to_string(wanted.maxHeight) + " pixels";
    if (why.size() > 1 && std::isupper(static_cast<unsigned char>(why[0])) &&
        std::islower(static_cast<unsigned char>(why[1])))
        why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    // One line, whatever bytes a message quotes.
    return why.empty() ? "not a readable PNG" : host::Printable(why);
}

bool Read(const Reader& read, const Wanted& wanted, Image& image, std::string& why) {
    image = Image{};
    Session s;
    s.read = &read;
    const Structs structs(s, Structs::Read);
    if (s.info == nullptr) {
        why = "out of memory";
        return false;
    }
    png_set_read_fn(s.png, &s, ReadData);
    // A header that asks for more than the tool takes is refused at once.
    png_set_user_limits(s.png, wanted.maxWidth, wanted.maxHeight);
    png_set_chunk_malloc_max(s.png, MaxChunkBytes);
    png_set_chunk_cache_max(s.png, 128);
    s.wanted = &wanted;
    static constexpr png_byte TextChunks[] = "tEXt\0zTXt\0iTXt";
    png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, TextChunks, 3);
    png_set_read_user_chunk_fn(s.png, &s, OnTextChunk);
    // A damaged chunk of any kind is an error: a text chunk that is dropped
    // would change what a tool writes.
    png_set_crc_action(s.png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);

    if (!ReadHeader(s)) {
        why = Reason(s, wanted);
        return false;
    }
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(s.png, s.info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    const bool indexed = colourType == PNG_COLOR_TYPE_PALETTE;
    if (!indexed && !wanted.colourToo) {
        why = std::string("not a palette image but ") + KindName(colourType);
        return false;
    }
    if (wanted.acceptSize && !wanted.acceptSize(width, height, why)) return false;

    std::size_t rowBytes = 0;
    if (!Prepare(s, indexed, rowBytes)) {
        why = Reason(s, wanted);
        return false;
    }
    const std::size_t pixelBytes = indexed ? 1 : 4;
    if (rowBytes != pixelBytes * width) {
        why = "a pixel layout that these tools do not read";
        return false;
    }
    image.width = width;
    image.height = height;
    image.indexed = indexed;
    image.pixels.assign(rowBytes * height, 0);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.pixels.data() + rowBytes * y;
    if (!ReadRows(s, rows.data())) {
        why = Reason(s, wanted);
        image = Image{};
        return false;
    }

    png_colorp palette = nullptr;
    int entries = 0;
    if (indexed && png_get_PLTE(s.png, s.info, &palette, &entries) == PNG_INFO_PLTE)
        for (int e = 0; e < entries; ++e) image.palette.push_back(Colour{palette[e].red, palette[e].green, palette[e].blue});
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    if (indexed && png_get_tRNS(s.png, s.info, &alpha, &alphaCount, nullptr) == PNG_INFO_tRNS)
        image.alpha.assign(alpha, alpha + alphaCount);
    image.texts = std::move(s.texts);
    return true;
}

}  // namespace

bool ReadMemory(const std::uint8_t* data, std::size_t size, const Wanted& wanted, Image& image, std::string& why) {
    std::size_t at = 0;
    const Reader read = [&](std::uint8_t* into, std::size_t bytes) {
        const std::size_t n = std::min(bytes, size - at);
        if (n > 0) std::memcpy(into, data + at, n);
        at += n;
        return n;
    };
    return Read(read, wanted, image, why);
}

bool Write(const Image& image, std::vector<std::uint8_t>& png, std::string& why) {
    png.clear();
    if (!image.indexed || image.width == 0 || image.height == 0 || image.palette.empty() ||
        image.palette.size() > 256 || image.alpha.size() > image.palette.size() ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
        why = "not a palette image that a PNG can hold";
        return false;
    }
    std::vector<png_color> palette;
    for (const Colour& c : image.palette) palette.push_back(png_color{c.red, c.green, c.blue});
    std::vector<std::uint8_t> alpha = image.alpha;
    std::vector<png_text> texts;
    for (const Text& t : image.texts) {
        png_text text{};
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        text.key = const_cast<char*>(t.keyword.c_str());
        text.text = const_cast<char*>(t.text.c_str());
        text.text_length = t.text.size();
        texts.push_back(text);
    }
    std::vector<png_bytep> rows(image.height);
    for (std::uint32_t y = 0; y < image.height; ++y)
        rows[y] = const_cast<png_bytep>(image.pixels.data()) + static_cast<std::size_t>(image.width) * y;

    Session s;
    s.out = &png;
    const Structs structs(s, Structs::Write);
    if (s.info == nullptr) {
        why = "out of memory";
        return false;
    }
    png_set_write_fn(s.png, &s, WriteData, FlushData);
    if (!WriteAll(s, image, rows.data(), palette.data(), alpha.data(), texts.data(), static_cast<int>(texts.size()))) {
        why = s.message;
        png.clear();
        return false;
    }
    return true;
}

}  // namespace pngfile
