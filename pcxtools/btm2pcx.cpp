// btm2pcx: a .btm picture as a 320x200 256-colour PCX file.
#include "pcxtools/pcxwrite.h"
#include "pngtools/command.h"
#include "pngtools/formats.h"

namespace {

constexpr command::Program Program = {
    "btm2pcx",
    "Usage: btm2pcx IN.btm [OUT.PCX]\n"
    "Writes the 320x200 picture IN.btm as a run-length encoded 256-colour PCX\n"
    "file (version 5, 8 bits in one plane) with its 256 palette entries at the\n"
    "end, each 6-bit component v as round(v*255/63); pcx2btm gives the same\n"
    ".btm back, but for the last, spare byte, which a PCX has no place for: it\n"
    "comes back as 0. OUT.PCX is IN with the extension .PCX unless named.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n",
    ".PCX"};

}  // namespace

// Exit codes come from command: Written after help, version or a finished file, Misused for a bad
// command line, and whatever Fail returns for a file error.
int main(int argc, char** argv) {
    std::string in, out;
    switch (command::Parse(argc, argv, Program, {}, in, out)) {
        case command::Parsed::Answered: return command::Written;
        case command::Parsed::Wrong: return command::Misused;
        case command::Parsed::Run: break;
    }

    std::string why;
    formats::BtmBytes btm;
    // The array's fixed size sets how many bytes are asked for, so PictureFromBtm gets a filled
    // buffer.
    if (!command::ReadExact(in, btm.data(), btm.size(), "a .btm file", why)) return command::Fail(Program, in, why);
    bool clamped = false;
    std::vector<std::uint8_t> pcx;
    // The || stops at the first failure, so Save runs only on a complete encoding, and why holds
    // the reason of the step that failed.
    if (!pcxwrite::Encode(formats::PictureFromBtm(btm, clamped), pcx, why) || !command::Save(out, pcx, why))
        return command::Fail(Program, out, why);
    // Clamping is only noted, after the file is saved; the exit code stays Written.
    if (clamped) command::Note(Program, in, "palette components above 63 were taken as 63");
    return command::Written;
}
