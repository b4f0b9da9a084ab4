// The text of a tEXt, zTXt or iTXt chunk after its keyword, from the chunk's
// raw bytes as libpng passes them: every text chunk is read here, not by
// libpng, so that only a wanted keyword's text is ever unpacked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pngfile::detail {

// The text between at (past the keyword's NUL) and end, kept or unpacked
// to at most MaxTextBytes + 1 bytes: one more than that tells that it is
// too long. False for a chunk that cannot be read (an unknown compression,
// a field without its end, damaged data).
bool ChunkText(std::string_view kind, const std::uint8_t* at, const std::uint8_t* end, std::string& text);

}  // namespace pngfile::detail
