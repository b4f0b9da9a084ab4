// The PNG reader of the PNG tools on any bytes, as png2set (with and without
// --nearest) and png2btm read them: a refusal is one line of reason; a file
// that is taken gives a set or a .btm that goes out as PNG and comes back
// byte for byte.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pngtools/formats.h"
#include "pngtools/pngfile.h"

namespace {

void RefusedInOneLine(const std::string& why) {
    if (why.empty() || why.find('\n') != std::string::npos) abort();
}

void AsSheet(const std::uint8_t* data, std::size_t size, bool nearest) {
    pngfile::Image sheet;
    std::string why;
    if (!pngfile::ReadMemory(data, size, formats::SheetWanted(nearest), sheet, why)) return RefusedInOneLine(why);
    if (!nearest && !sheet.indexed) abort();
    formats::SetBytes set{};
    if (!formats::SetFromSheet(sheet, set, nearest, why)) abort();  // the size was accepted already
    std::vector<std::uint8_t> png;
    pngfile::Image back;
    formats::SetBytes again{};
    if (!pngfile::Write(formats::SheetFromSet(set, formats::DefaultColumns, false), png, why)) abort();
    if (!pngfile::ReadMemory(png.data(), png.size(), formats::SheetWanted(false), back, why)) abort();
    if (!formats::SetFromSheet(back, again, false, why) || again != set) abort();
}

void AsPicture(const std::uint8_t* data, std::size_t size) {
    pngfile::Image picture;
    std::string why;
    if (!pngfile::ReadMemory(data, size, formats::PictureWanted(), picture, why)) return RefusedInOneLine(why);
    formats::BtmBytes btm{};
    if (!formats::BtmFromPicture(picture, btm, why)) return RefusedInOneLine(why);
    bool clamped = true;
    std::vector<std::uint8_t> png;
    pngfile::Image back;
    formats::BtmBytes again{};
    if (!pngfile::Write(formats::PictureFromBtm(btm, clamped), png, why) || clamped) abort();
    if (!pngfile::ReadMemory(png.data(), png.size(), formats::PictureWanted(), back, why)) abort();
    if (!formats::BtmFromPicture(back, again, why) || again != btm) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    AsSheet(data, size, false);
    AsSheet(data, size, true);
    AsPicture(data, size);
    return 0;
}
