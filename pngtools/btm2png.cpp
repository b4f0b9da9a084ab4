// btm2png: a .btm picture as a 320x200 palette PNG, exactly.
#include <cstdio>

#include "pngtools/command.h"
#include "pngtools/formats.h"

namespace {

// Turns one picture file into one PNG: the command line is parsed, the whole input read, the
// picture built and perhaps fitted, and the PNG encoded in memory before anything is saved. A
// failure at any step before the save therefore leaves an existing output as it was.
constexpr command::Program Program = {
    "btm2png",
    "Usage: btm2png [--size N] IN.btm [OUT.png]\n"
    "Writes the 320x200 picture IN.btm as an 8-bit palette PNG with its 256\n"
    "palette entries in their order, each 6-bit component v as round(v*255/63).\n"
    "The file's last, spare byte goes into a text chunk, so that png2btm gives\n"
    "the same .btm back. OUT.png is IN with the extension .png unless named.\n"
    "\n"
    "  --size N   fit the picture in N by N pixels (1 to 4096; enlarged only\n"
    "             by whole multiples), as a preview\n"
    "  --help     show this text\n"
    "  --version  show the version\n",
    ".png"};

}  // namespace

int main(int argc, char** argv) {
    std::string sizeText, in, out;
    switch (command::Parse(argc, argv, Program, {{"--size", nullptr, &sizeText}}, in, out)) {
        case command::Parsed::Answered: return command::Written;
        case command::Parsed::Wrong: return command::Misused;
        case command::Parsed::Run: break;
    }
    int side = 0;
    // Zero stays the mark for no preview: the range starts at 1, so a given size can never be
    // mistaken for it.
    if (!sizeText.empty() && !command::Number(sizeText, 1, formats::MaxPreviewSide, side)) {
        std::fprintf(stderr, "btm2png: --size takes 1 to %d, not \"%s\"\n", formats::MaxPreviewSide, sizeText.c_str());
        return command::Misused;
    }

    std::string why;
    formats::BtmBytes btm;
    if (!command::ReadExact(in, btm.data(), btm.size(), "a .btm file", why)) return command::Fail(Program, in, why);
    bool clamped = false;
    pngfile::Image picture = formats::PictureFromBtm(btm, clamped);
    if (side != 0) picture = formats::Fitted(picture, side);
    std::vector<std::uint8_t> png;
    // Save runs only once the encoding has succeeded, and whichever of the two fails has put its
    // reason in why.
    if (!pngfile::Write(picture, png, why) || !command::Save(out, png, why)) return command::Fail(Program, out, why);
    // Clamping is no failure: the note follows a finished save and the exit status stays Written.
    if (clamped) command::Note(Program, in, "palette components above 63 were taken as 63");
    return command::Written;
}
