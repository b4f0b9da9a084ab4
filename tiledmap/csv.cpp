// The .csv of one layer that `tiled --export-map csv` writes: a line a row,
// numbers between commas. Read as a stream in a buffer of a fixed size, so
// that the cells are all a large map costs, and a line past kMaxCsvLine is
// refused where it stops fitting.
#include "tiledmap/internal.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/host/files.h"

namespace tiledmap::detail {

namespace {

// Turns the text of one exported layer into gids, and writes the same text again with the gids
// mapped. ReadCsv streams the file through one buffer, hands each whole line to Reader, and fills
// the map once the end is reached without a refusal. RewriteCsv calls ReadCsv first, then opens
// the file a second time and pairs the numbers it meets with the gids already read, in order. That
// second pass parses nothing and leans on the checks of the first. The two number functions are
// the one place where file numbers and raw gids are converted.
constexpr size_t kBlock = size_t{1} << 16;
// At most kMaxCsvLine bytes are carried from one read to the next, so a full block is free for
// each read. A read of zero bytes can then only mean the end of the file.
constexpr size_t kBuffer = kMaxCsvLine + kBlock;

struct Reader {
  std::vector<uint32_t>& gids;
  std::string& reason;
  uint64_t fileSize;
  uint32_t width = 0;
  uint32_t rows = 0;
  bool blankSeen = false;

  // One line without its end; a CR before the LF is taken off.
  bool Line(const char* s, const char* e) {
    if (e > s && e[-1] == '\r') --e;
    if (s == e) {
      blankSeen = true;
      return true;
    }
    // Empty lines are accepted at the end of the file only: the first one sets the flag, and a
    // later line with content is refused here.
    if (blankSeen) return Fail("an empty line among the rows");
    if (rows == kMaxSide) return Fail("more than " + std::to_string(kMaxSide) + " lines");
    const size_t before = gids.size();
    const uint64_t length = static_cast<uint64_t>(e - s) + 1;
    for (;;) {
      while (s < e && (*s == ' ' || *s == '\t')) ++s;
      const bool negative = s < e && *s == '-';
      s += negative;
      const char* digits = s;
      uint64_t value = 0;
      // Stops after 11 digits, so value cannot overflow; a twelfth digit is left at s and refused
      // below, even if the number only has leading zeros.
      while (s < e && static_cast<unsigned>(*s - '0') < 10 && s - digits < 11)
        value = value * 10 + static_cast<unsigned>(*s++ - '0');
      const int64_t number = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
      uint32_t gid = 0;
      // No digits at all covers a lone minus, an empty cell as in "1,,2" and a comma at the line's
      // end, as the loop comes back here after each comma.
      if (s == digits || (s < e && static_cast<unsigned>(*s - '0') < 10) || !GidFromCsvNumber(number, gid))
        return Fail("a number that is not a tile of 32 bits");
      gids.push_back(gid);
      while (s < e && (*s == ' ' || *s == '\t')) ++s;
      if (s == e) break;
      if (*s != ',') return Fail("a stray byte " + Shown(std::string_view(s, 1)));
      ++s;
    }
    const size_t count = gids.size() - before;
    if (rows == 0) {
      if (count > kMaxSide) return Fail("more than " + std::to_string(kMaxSide) + " numbers");
      // The first row sets the width that each later row must match. The reservation is only a
      // hint: "0,1,2" has length 6 with its LF, so a file of 600 bytes gives 101 rows and room for
      // 303 cells.
      width = static_cast<uint32_t>(count);
      // As many rows as the file would hold if all were as long as this one.
      const uint64_t estimate = std::min<uint64_t>(fileSize / length + 1, kMaxSide);
      gids.reserve(static_cast<size_t>(std::min<uint64_t>(estimate * width, kMaxCells)));
    } else if (count != width) {
      return Fail(std::to_string(count) + " numbers where the first line has " + std::to_string(width));
    }
    ++rows;
    // Checked after the row is stored, so gids can pass the limit by one row at most, and a row is
    // bounded by the line length.
    if (gids.size() > kMaxCells) return Fail("more than " + std::to_string(kMaxCells) + " cells");
    return true;
  }

  bool Fail(const std::string& why) {
    reason = "line " + std::to_string(rows + 1 + blankSeen) + ": " + why;
    return false;
  }
};

}  // namespace

// Shifts the tile by one, as gid 0 means no tile, and keeps the top four bits as flips: 5 becomes
// gid 6, and -2147483643 (0x80000005) becomes 0x80000006.
bool GidFromCsvNumber(int64_t number, uint32_t& gid) {
  if (number < INT32_MIN || number > INT32_MAX) return false;
  if (number == -1) {
    gid = 0;
    return true;
  }
  const uint32_t bits = static_cast<uint32_t>(static_cast<int32_t>(number));
  // Adding 1 to a tile with all its low 28 bits set would carry into the flip bits. -1 has these
  // bits set too, so it must be handled before this.
  if (GidOf(bits) == kGidBits) return false;
  gid = FlipsOf(bits) | (GidOf(bits) + 1);
  return true;
}

// The inverse: 0x80000006 gives -2147483643. A gid of 0 gives -1 whatever its flips, which also
// keeps the subtraction from borrowing out of the flip bits.
int64_t CsvNumberFromGid(uint32_t gid) {
  if (GidOf(gid) == 0) return -1;
  return static_cast<int32_t>(FlipsOf(gid) | (GidOf(gid) - 1));
}

// A regular file opened for reading, never a FIFO or a device.
bool Open(const std::string& path, host::files::File& file, uint64_t& size, std::string& reason) {
  // On true the caller owns the open file and must close it; on false nothing is left open.
  if (const int e = host::files::OpenReadOnly(path, file)) {
    reason = e == EISDIR ? "a folder, not a file" : e == EINVAL ? "not a regular file" : std::strerror(e);
    return false;
  }
  if (const int e = host::files::Size(file, size)) {
    host::files::Close(file);
    reason = std::strerror(e);
    return false;
  }
  return true;
}

bool ReadCsv(const std::string& path, Map& map, std::string& reason) {
  uint64_t size = 0;
  host::files::File fd;
  if (!Open(path, fd, size, reason)) return false;
  Layer layer;
  // Holds a reference to layer.gids, so the layer may be moved into the map only after the last
  // line is read.
  Reader reader{layer.gids, reason, size};
  const std::unique_ptr<char[]> buffer(new char[kBuffer]);
  size_t filled = 0;
  uint64_t offset = 0;  // of the buffer's first byte in the file
  bool first = true, ok = true;
  // Failures leave by break, not return, so that the one Close after the loop is reached.
  for (;;) {
    size_t n = 0;
    if (const int e = host::files::Read(fd, buffer.get() + filled, std::min(kBlock, kBuffer - filled), n)) {
      reason = std::strerror(e);
      ok = false;
      break;
    }
    const char* start = buffer.get();
    const char* fresh = start + filled;
    filled += n;
    const char* end = start + filled;
    // Only the new bytes are searched, as the carried ones were searched when they were read.
    if (const void* nul = std::memchr(fresh, 0, n)) {
      reason = "a NUL byte at offset " + std::to_string(offset + static_cast<uint64_t>(static_cast<const char*>(nul) - start));
      ok = false;
      break;
    }
    // A file shorter than a BOM has none worth taking off.
    if (first && filled >= 3 && std::memcmp(start, "\xEF\xBB\xBF", 3) == 0) start += 3;
    first = false;
    const char* line = start;
    for (const char* lf; (lf = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line))));) {
      // Leaves ok true; the check after the loop sees the overlong line still in the buffer and
      // gives the reason.
      if (static_cast<size_t>(lf - line) > kMaxCsvLine) break;
      if (!(ok = reader.Line(line, lf))) break;
      line = lf + 1;
    }
    if (!ok) break;
    if (static_cast<size_t>(end - line) > kMaxCsvLine || (line < end && std::memchr(line, '\n', static_cast<size_t>(end - line)))) {
      reason = "line " + std::to_string(reader.rows + 1) + ": longer than " + std::to_string(kMaxCsvLine >> 20) + " MiB";
      ok = false;
      break;
    }
    if (n == 0) {
      // The last line may lack its LF; what is left in the buffer is then a whole line.
      if (line < end) ok = reader.Line(line, end);
      break;
    }
    // The unfinished line moves to the buffer's front, and offset grows by all the bytes dropped,
    // a BOM included. The two ranges may overlap, hence memmove.
    offset += static_cast<uint64_t>(line - buffer.get());
    filled = static_cast<size_t>(end - line);
    std::memmove(buffer.get(), line, filled);
  }
  host::files::Close(fd);
  if (ok && reader.rows == 0) {
    reason = "no cells";
    ok = false;
  }
  // The map is untouched up to here, so a refusal adds nothing to it.
  if (!ok) return false;
  map.format = Format::Csv;
  map.width = reader.width;
  map.height = reader.rows;
  layer.name = StemOf(path);
  layer.bounds = Rect{0, 0, map.width, map.height};
  map.layers.push_back(std::move(layer));
  Tileset tileset;
  tileset.name = StemOf(path);
  map.tilesets.push_back(tileset);
  return true;
}

bool RewriteCsv(const std::string& path, const GidMapping& mapping, std::string& out, std::string& reason) {
  Map map;
  if (!ReadCsv(path, map, reason)) return false;
  std::vector<uint32_t>& gids = map.layers[0].gids;
  uint64_t size = 0;
  host::files::File fd;
  if (!Open(path, fd, size, reason)) return false;
  // The file again, each number given anew and every other byte kept.
  out.reserve(static_cast<size_t>(std::min<uint64_t>(size + size / 4, kMaxFileBytes)));
  const std::unique_ptr<char[]> buffer(new char[kBlock]);
  size_t next = 0;
  bool inNumber = false;
  for (;;) {
    size_t n = 0;
    if (const int e = host::files::Read(fd, buffer.get(), kBlock, n)) {
      reason = std::strerror(e);
      host::files::Close(fd);
      out.clear();
      return false;
    }
    if (n == 0) break;
    for (size_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      const bool part = c == '-' || (c >= '0' && c <= '9');
      // The first byte of a run of digits and minus writes the whole new number and the rest of
      // the run is skipped. inNumber outlives the block, so a number split between two reads is
      // written once.
      if (part && !inNumber && next < gids.size()) out += std::to_string(CsvNumberFromGid(mapping(gids[next++])));
      if (!part) out += c;
      inNumber = part;
    }
  }
  host::files::Close(fd);
  if (next != gids.size()) {
    reason = "changed while it was read";
    out.clear();
    return false;
  }
  return true;
}

}  // namespace tiledmap::detail
