// The page's build has no libpng: a palette PNG, which only a command line
// could name, is refused with a reason as a broken one is.
#include "pngfile/pngfile.h"

namespace pngfile {

namespace {

bool Refused(std::string& why) {
    why = "PNG files are not read in the browser";
    return false;
}

}  // namespace

bool ReadMemory(const std::uint8_t*, std::size_t, const Wanted&, Image&, std::string& why) { return Refused(why); }
bool Write(const Image&, std::vector<std::uint8_t>&, std::string& why) { return Refused(why); }

}  // namespace pngfile
