// The PNG reader of the PNG tools on any bytes, as png2set (with and without
// --nearest) and png2btm read them: a refusal is one line of reason; a file
// that is taken gives a set or a .btm that goes out as PNG and comes back
// byte for byte.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pngtools/wanted.h"
#include "tool/layouts.h"
#include "pngfile/pngfile.h"

namespace {

void RefusedInOneLine(const std::string& why) {
    if (why.empty() || why.find('\n') != std::string::npos) abort();
}

void AsSheet(const std::uint8_t* data, std::size_t size, bool nearest) {
    pngfile::Image sheet;
    std::string why;
    if (!pngfile::ReadMemory(data, size, wanted::Sheet(nearest), sheet, why)) return RefusedInOneLine(why);
    if (!nearest && !sheet.indexed) abort();
    layouts::SetBytes set{};
    if (!layouts::SetFromSheet(sheet, set, nearest, why)) abort();  // the size was accepted already
    std::vector<std::uint8_t> png;
    pngfile::Image back;
    layouts::SetBytes again{};
    if (!pngfile::Write(layouts::SheetFromSet(set, layouts::DefaultColumns, false), png, why)) abort();
    if (!pngfile::ReadMemory(png.data(), png.size(), wanted::Sheet(false), back, why)) abort();
    if (!layouts::SetFromSheet(back, again, false, why) || again != set) abort();
}

void AsPicture(const std::uint8_t* data, std::size_t size) {
    pngfile::Image picture;
    std::string why;
    if (!pngfile::ReadMemory(data, size, wanted::Picture(), picture, why)) return RefusedInOneLine(why);
    layouts::BtmBytes btm{};
    if (!layouts::BtmFromPicture(picture, btm, why)) return RefusedInOneLine(why);
    bool clamped = true;
    std::vector<std::uint8_t> png;
    pngfile::Image back;
    layouts::BtmBytes again{};
    if (!pngfile::Write(layouts::PictureFromBtm(btm, clamped), png, why) || clamped) abort();
    if (!pngfile::ReadMemory(png.data(), png.size(), wanted::Picture(), back, why)) abort();
    if (!layouts::BtmFromPicture(back, again, why) || again != btm) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AsSheet(data, size, false);
    AsSheet(data, size, true);
    AsPicture(data, size);
    return 0;
}
