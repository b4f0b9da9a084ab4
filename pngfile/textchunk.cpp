#include "pngfile/textchunk.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "pngfile/pngfile.h"

namespace pngfile::detail {

namespace {

// The text of a compressed text chunk, unpacked to at most MaxTextBytes + 1
// bytes: one more than that tells that it is too long.
bool Inflate(const std::uint8_t* data, std::size_t size, std::string& text) {
    char out[MaxTextBytes + 1];
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = sizeof out;
    const int result = inflate(&z, Z_FINISH);
    const std::size_t got = sizeof out - z.avail_out;
    inflateEnd(&z);
    if (result != Z_STREAM_END && !(result == Z_BUF_ERROR && got == sizeof out)) return false;
    text.assign(out, got);
    return true;
}

}  // namespace

bool ChunkText(std::string_view kind, const std::uint8_t* at, const std::uint8_t* end, std::string& text) {
    bool read = true;
    if (kind == "tEXt") {
        text.assign(reinterpret_cast<const char*>(at), std::min<std::size_t>(end - at, MaxTextBytes + 1));
    } else if (kind == "zTXt") {
        read = end - at >= 1 && at[0] == 0 && Inflate(at + 1, static_cast<std::size_t>(end - at - 1), text);
    } else {  // iTXt: compressed or not, a method, a language and a translated keyword before the text
        read = end - at >= 2 && at[1] == 0;
        const bool compressed = read && at[0] != 0;
        at += 2;
        for (int field = 0; read && field < 2; ++field) {
            const auto* fieldEnd = static_cast<const std::uint8_t*>(std::memchr(at, 0, static_cast<std::size_t>(end - at)));
            read = fieldEnd != nullptr;
            if (read) at = fieldEnd + 1;
        }
        if (read && compressed)
            read = Inflate(at, static_cast<std::size_t>(end - at), text);
        else if (read)
            text.assign(reinterpret_cast<const char*>(at), std::min<std::size_t>(end - at, MaxTextBytes + 1));
    }
    return read;
}

}  // namespace pngfile::detail
