// The terminal's key decoder on any bytes, in chunks of any size: it never
// reads or writes out of bounds, keeps a bounded remainder, and every entry
// it gives is one the BIOS could give.
#include <cstdint>
#include <cstdlib>

#include "platform/host/terminal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    host::terminal::KeyDecoder decoder;
    host::terminal::KeyDecoder::Output out;
    std::size_t at = 0;
    std::size_t chunk = 1;
    while (at < size) {
        // The bytes themselves choose how the terminal splits them up.
        chunk = 1 + (data[at] % 7);
        if (chunk > size - at) chunk = size - at;
        decoder.Feed(data + at, chunk, out);
        if (decoder.pendingCount > sizeof decoder.pending) abort();
        at += chunk;
    }
    decoder.Flush(out);
    if (decoder.pendingCount != 0) abort();
    for (std::uint16_t entry : out.keys) {
        if (entry == 0) abort();  // 0000h is the break's, never a key's
    }
    return 0;
}
