// A layer's cells in each of Tiled's encodings, read and written back, each
// read stopping at the layer's size whatever the data claims.
#include "tiledmap/internal.h"

#include <array>
#include <cstring>

#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

namespace tiledmap::detail {

namespace {

// A fixed set instead of isspace, which depends on the locale and must not be given a negative
// char.
constexpr bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A character's place in this string is its 6-bit value; the encoder reads it directly and the
// decoder through the table below.
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of the alphabet, built at compile time, with -1 for bytes that are no digit. Index
// it with an unsigned char, since a plain char may be negative.
constexpr std::array<int8_t, 256> kSextets = [] {
  std::array<int8_t, 256> table{};
  table.fill(-1);
  for (size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}();

// Base64 with white space anywhere (Tiled puts the data on a line of its
// own) and its padding only at the end; any other byte is refused.
bool DecodeBase64(std::string_view text, std::string& bytes, std::string& reason) {
  bytes.clear();
  bytes.reserve(text.size() / 4 * 3 + 3);
  // Only the lowest `bits` bits of acc still wait for output; older ones are shifted out at the
  // top. For "TW", 19 and 22 make 1238 in 12 bits: 1238 >> 4 gives the byte 77, "M", and 4 bits
  // stay.
  uint32_t acc = 0;
  int bits = 0;
  size_t padding = 0, digits = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsSpace(c)) continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const int8_t v = kSextets[static_cast<unsigned char>(c)];
    if (v < 0 || padding) {
      reason = "its base64 data has a stray byte " + Shown(std::string_view(&c, 1)) +
               " at offset " + std::to_string(i);
      return false;
    }
    ++digits;
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((acc >> bits) & 0xff);
    }
  }
  // One digit left over holds 6 bits, too few for a byte. Padding may be missing altogether, but
  // where there is some it must fill the last group: "TQ" and "TQ==" pass, "TQ=" does not.
  if (digits % 4 == 1 || padding > 2 || (padding && (digits + padding) % 4 != 0)) {
    reason = "its base64 data is cut short";
    return false;
  }
  return true;
}

std::string EncodeBase64(std::string_view bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                       static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) text += kAlphabet[(v >> shift) & 63];
  }
  // One byte left gives two digits and "==", two bytes give three digits and "=": "M" becomes
  // "TQ==".
  if (i < bytes.size()) {
    uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    text += kAlphabet[(v >> 18) & 63];
    text += kAlphabet[(v >> 12) & 63];
    text += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

// Inflates into exactly `size` bytes: a stream that would give more is
// refused at that point, one that gives fewer is refused at its end.
bool Inflate(std::string_view in, bool gzip, unsigned char* out, size_t size, size_t& got,
             std::string& reason) {
  z_stream z{};
  // 15 is the largest window, which takes any zlib stream; adding 16 makes zlib expect a gzip
  // header instead.
  if (inflateInit2(&z, gzip ? 15 + 16 : 15) != Z_OK) {
    reason = "out of memory";
    return false;
  }
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out;
  z.avail_out = static_cast<uInt>(size);
  int status = Z_OK;
  while (status == Z_OK && z.avail_out > 0) status = inflate(&z, Z_NO_FLUSH);
  // Taken before the probe below, which points avail_out at its own single byte.
  got = size - z.avail_out;
  // The output can be full before zlib has read the stream's end and checksum. One more call lets
  // it finish, and shows whether more data would follow. A layer of size 0 skips the loop and
  // comes straight here.
  if (status == Z_OK && z.avail_out == 0) {
    // The layer is full: one byte more of output would be past its size.
    unsigned char extra;
    z.next_out = &extra;
    z.avail_out = 1;
    status = inflate(&z, Z_NO_FLUSH);
    if (z.avail_out == 0) {
      inflateEnd(&z);
      reason = "its compressed data inflates past the layer's " + std::to_string(size / 4) + " cells";
      return false;
    }
  }
  // Input left over counts only once the stream has ended properly; a damaged stream also leaves
  // some, and is reported as damaged instead.
  const bool rest = z.avail_in > 0;
  inflateEnd(&z);
  if (status != Z_STREAM_END) {
    reason = std::string("its ") + (gzip ? "gzip" : "zlib") + " data is damaged or cut short";
    return false;
  }
  if (rest) {
    reason = "its compressed data has bytes after its end";
    return false;
  }
  // The stream may still have been shorter than the layer; CellsFromBase64 finds that from got.
  return true;
}

bool Unzstd(std::string_view in, unsigned char* out, size_t size, size_t& got, std::string& reason) {
  // Decompressed in one call straight into the layer, so no window is
  // allocated whatever the frame claims, and nothing is written past size.
  const size_t n = ZSTD_decompress(out, size, in.data(), in.size());
  // Too small an output means that the data holds more than the layer; other errors are put down
  // to the data. got is set only on success.
  if (ZSTD_isError(n)) {
    reason = ZSTD_getErrorCode(n) == ZSTD_error_dstSize_tooSmall
                 ? "its compressed data inflates past the layer's " + std::to_string(size / 4) + " cells"
                 : "its zstd data is damaged or cut short";
    return false;
  }
  got = n;
  return true;
}

// Put together from single bytes, so the result is the same on any machine. Each byte is widened
// first, as a shift by 24 could otherwise reach the sign bit of an int.
uint32_t LittleEndian(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

std::string CellCountReason(size_t got, size_t cells) {
  return "its data has " + std::to_string(got) + " cells where its width x height is " + std::to_string(cells);
}

// For readers that stop at the layer's size and so cannot say how many cells the data has.
std::string MoreCellsReason(size_t cells) {
  return "its data has more cells than its width x height, " + std::to_string(cells);
}

// An empty name means no compression. Names must match exactly, and c is left alone when one is
// unknown.
bool CompressionNamed(std::string_view name, Compression& c, std::string& reason) {
  if (name.empty()) c = Compression::None;
  else if (name == "zlib") c = Compression::Zlib;
  else if (name == "gzip") c = Compression::Gzip;
  else if (name == "zstd") c = Compression::Zstd;
  else {
    reason = "unknown compression " + Shown(name);
    return false;
  }
  return true;
}

// Expects room for `cells` values at out, which may be partly filled when this fails. Empty text
// is right only for a layer of 0 cells.
bool CellsFromCsv(std::string_view text, size_t cells, uint32_t* out, std::string& reason) {
  size_t got = 0, i = 0;
  const size_t n = text.size();
  for (;;) {
    while (i < n && IsSpace(text[i])) ++i;
    if (i == n) break;
    // A number is due here, so an empty field as in "1,,2" is refused at the second comma.
    if (text[i] < '0' || text[i] > '9') {
      reason = "its CSV data has a stray byte " + Shown(text.substr(i, 1)) + " at offset " + std::to_string(i);
      return false;
    }
    // Wider than a cell so that the overflow can be seen: value is at most 4294967295 before each
    // step, and ten times that plus 9 fits easily.
    uint64_t value = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
      value = value * 10 + static_cast<uint64_t>(text[i++] - '0');
      if (value > 0xffffffffu) {
        reason = "its CSV data has a number past 4294967295";
        return false;
      }
    }
    // Tested before the write, which keeps out within its room.
    if (got == cells) {
      reason = MoreCellsReason(cells);
      return false;
    }
    out[got++] = static_cast<uint32_t>(value);
    while (i < n && IsSpace(text[i])) ++i;
    if (i == n) break;
    // Numbers need a comma between them: "1 2" is refused at the 2.
    if (text[i] != ',') {
      reason = "its CSV data has a stray byte " + Shown(text.substr(i, 1)) + " at offset " + std::to_string(i);
      return false;
    }
    // A last comma before the end is taken, as Tiled's own reader takes it.
    ++i;
  }
  if (got != cells) {
    reason = CellCountReason(got, cells);
    return false;
  }
  return true;
}

bool CellsFromBase64(std::string_view text, Compression c, size_t cells, uint32_t* out,
                     std::string& reason) {
  std::string bytes;
  if (!DecodeBase64(text, bytes, reason)) return false;
  const size_t size = cells * 4;
  // Inflated straight into the layer's cells, then put in the machine's
  // order where they lie: no second copy of a large layer.
  auto* dst = reinterpret_cast<unsigned char*>(out);
  size_t got = bytes.size();
  if (c == Compression::None) {
    // Copied only when the length is exactly right; otherwise got carries the real length down to
    // the checks that refuse it.
    if (got == size) std::memcpy(dst, bytes.data(), size);
  } else {
    const bool ok = c == Compression::Zstd ? Unzstd(bytes, dst, size, got, reason)
                                           : Inflate(bytes, c == Compression::Gzip, dst, size, got, reason);
    if (!ok) return false;
  }
  // Tested before the count: for 2 cells, 7 bytes end within a cell, while 4 bytes are reported as
  // 1 cell.
  if (got % 4 != 0) {
    reason = "its data ends within a cell";
    return false;
  }
  if (got != size) {
    // Only uncompressed data can be larger here, since both decompressors refuse output past size
    // themselves.
    reason = got > size ? MoreCellsReason(cells) : CellCountReason(got / 4, cells);
    return false;
  }
  // Each cell is read whole into v before its four bytes are overwritten, so it can be done in
  // place. On a little-endian machine this changes nothing.
  for (size_t k = 0; k < cells; ++k) {
    const uint32_t v = LittleEndian(dst + 4 * k);
    std::memcpy(dst + 4 * k, &v, 4);
  }
  return true;
}

// Replaces each run of digits and keeps all else, so line breaks and a last comma survive:
// "1,22,\n3" with 7, 8, 9 becomes "7,8,\n9". There must be a cell for each number in the text, as
// there is after CellsFromCsv has accepted it with the same count.
std::string CsvWith(std::string_view text, const uint32_t* cells) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  size_t k = 0;
  for (size_t i = 0; i < text.size();) {
    if (text[i] >= '0' && text[i] <= '9') {
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
      out += std::to_string(cells[k++]);
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string Base64With(std::string_view old, Compression c, const uint32_t* cells, size_t count) {
  std::string raw(count * 4, '\0');
  // The lowest byte goes first, the order that CellsFromBase64 reads.
  for (size_t k = 0; k < count; ++k)
    for (int b = 0; b < 4; ++b) raw[4 * k + b] = static_cast<char>((cells[k] >> (8 * b)) & 0xff);
  std::string packed;
  if (c == Compression::Zstd) {
    // The bound is large enough for the worst case in one call; the second resize cuts the buffer
    // to what was used.
    packed.resize(ZSTD_compressBound(raw.size()));
    packed.resize(ZSTD_compress(packed.data(), packed.size(), raw.data(), raw.size(), ZSTD_CLEVEL_DEFAULT));
  } else if (c != Compression::None) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, c == Compression::Gzip ? 15 + 16 : 15, 8,
                 Z_DEFAULT_STRATEGY);
    // The whole stream has to fit, because deflate is called just once, with Z_FINISH.
    packed.resize(deflateBound(&z, static_cast<uLong>(raw.size())) + 32);
    z.next_in = reinterpret_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(packed.size() - z.avail_out);
    deflateEnd(&z);
  } else {
    packed = std::move(raw);
  }
  // The white space around the old data is kept, that within it is not. The trailing count stops
  // where the leading one ended: for three blanks alone, lead is 3 and trail 0, so they are not
  // written twice.
  size_t lead = 0, trail = 0;
  while (lead < old.size() && IsSpace(old[lead])) ++lead;
  while (trail < old.size() - lead && IsSpace(old[old.size() - 1 - trail])) ++trail;
  return std::string(old.substr(0, lead)) + EncodeBase64(packed) +
         std::string(old.substr(old.size() - trail));
}

// The smallest rectangle around all the chunks, gaps included; without chunks it is the default
// one.
bool ChunkBounds(const std::vector<Rect>& chunks, Rect& bounds, std::string& reason) {
  if (chunks.empty()) {
    bounds = Rect{};
    return true;
  }
  // 64 bits, so that a chunk's far edge cannot overflow. Chunks 16 wide at x = -16 and x = 0 give
  // x0 = -16 and x1 = 16, a width of 32.
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  for (const Rect& c : chunks) {
    x0 = std::min<int64_t>(x0, c.x);
    y0 = std::min<int64_t>(y0, c.y);
    x1 = std::max<int64_t>(x1, int64_t{c.x} + c.width);
    y1 = std::max<int64_t>(y1, int64_t{c.y} + c.height);
  }
  // These limits also make the narrowing casts below exact.
  if (x1 - x0 > kMaxSide || y1 - y0 > kMaxSide || x1 > INT32_MAX || y1 > INT32_MAX) {
    reason = "its chunks spread over more than " + std::to_string(kMaxSide) + " cells";
    return false;
  }
  bounds = Rect{static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<uint32_t>(x1 - x0),
                static_cast<uint32_t>(y1 - y0)};
  return true;
}

// The chunk must lie within layer.bounds, and gids must already have the size of those bounds;
// neither is checked here. With bounds starting at x = -16, a chunk at x = 0 goes to column 16.
// Where chunks overlap, the one placed last stays.
void PlaceChunk(Layer& layer, const Rect& chunk, const uint32_t* cells) {
  const size_t column = static_cast<uint32_t>(chunk.x - layer.bounds.x);
  const size_t top = static_cast<uint32_t>(chunk.y - layer.bounds.y);
  for (size_t row = 0; row < chunk.height; ++row)
    std::copy_n(cells + row * chunk.width, chunk.width,
                layer.gids.data() + (top + row) * layer.bounds.width + column);
}

// The caller keeps the total from layer to layer, so the limit holds for their sum. The total has
// already grown when this refuses.
bool CountCells(uint64_t& total, uint64_t more, std::string& reason) {
  total += more;
  if (total > kMaxCells) {
    reason = "more than " + std::to_string(kMaxCells) + " cells in its layers";
    return false;
  }
  return true;
}

}  // namespace tiledmap::detail
