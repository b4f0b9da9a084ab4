/*
 * Read loads the input within a byte limit and decodes it under the conditions that Sheet or
 * Picture puts together.
 */
#include "pngtools/wanted.h"

#include "tool/layouts.h"

namespace wanted {

bool Read(const tool::Run& run, const pngfile::Wanted& wanted, pngfile::Image& image, std::string& why) {
    // Built once, on the first call; the shift by 20 turns bytes into whole MiB, so 3145728 would
    // read as 3.
    static const std::string beyond =
        "the " + std::to_string(pngfile::MaxFileBytes >> 20) + " MiB that any picture for these tools needs";
    std::vector<std::uint8_t> file;
    return run.ReadWhole(run.in, pngfile::MaxFileBytes, beyond, file, why) &&
           pngfile::ReadMemory(file.data(), file.size(), wanted, image, why);
}

pngfile::Wanted Sheet(bool colourToo) {
    pngfile::Wanted wanted;
    wanted.maxWidth = wanted.maxHeight = layouts::MaxSheetSide;
    wanted.colourToo = colourToo;
    // Only the verdict and the reason count here; the column number found is dropped.
    wanted.acceptSize = [](std::uint32_t width, std::uint32_t height, std::string& why) {
        int columns = 0;
        return layouts::SheetColumns(width, height, columns, why);
    };
    return wanted;
}

pngfile::Wanted Picture() {
    pngfile::Wanted wanted;
    wanted.colourToo = true;
    wanted.maxWidth = pc::FrameWidth;
    wanted.maxHeight = pc::FrameHeight;
    wanted.acceptSize = layouts::PictureSize;
    wanted.texts = {layouts::SpareByteKeyword};
    return wanted;
}

}  // namespace wanted
