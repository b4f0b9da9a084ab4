// The font loader on files of any size and content, and every byte value
// drawn with it in every base colour: nothing outside the frame is touched,
// and what the file did not give comes from the built-in font.
#include <cstdint>
#include <string>

#include "fuzz/scratch.h"
#include "platform/host/headless.h"
#include "platform/pc/install.h"
#include "platform/pc/pc.h"
#include "screen/font.h"
#include "screen/video.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::EnterScratchDirectory("fuzz_font");
    fuzzing::WriteWhole(font::FontFileName, data, size);
    pc::Install(host::MakeHeadlessBackend(nullptr));
    video::VideoInit();
    font::LoadFont();
    for (std::size_t i = 0; i < font::FontBytes; ++i) {
        const std::uint8_t want = i < size ? data[i] : font::BuiltInFont[i];
        if (font::FontData[i] != want) abort();
    }
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    // 40 characters fill a row; the text's last glyph ends at column 318.
    for (int row = 0; row < 7; ++row)
        font::DrawText(0, static_cast<std::uint16_t>(row * 10 + 120), static_cast<std::uint8_t>(row * 37),
                       std::string_view(all).substr(static_cast<std::size_t>(row) * 40, 40));
    font::FreeFont();
    video::VideoExit();
    return 0;
}
