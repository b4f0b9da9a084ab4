// btm2png: a .btm picture as a 320x200 palette PNG, exactly.
#include "pngfile/pngfile.h"
#include "tool/layouts.h"
#include "tool/program.h"

namespace {

constexpr tool::Program Program = {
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
    // Stays 0 when --size is not given. The option's range starts at 1, so 0 cannot be a requested
    // size.
    int side = 0;
    const auto job = [&](tool::Run& run) {
        std::string why;
        layouts::BtmBytes btm;
        if (!run.ReadExact(run.in, btm.data(), btm.size(), "a .btm file", why)) return run.Fail(run.in, why);
        bool clamped = false;
        image::Image picture = layouts::PictureFromBtm(btm, clamped);
        if (side != 0) picture = layouts::Fitted(picture, side);
        std::vector<std::uint8_t> png;
        // The PNG is built whole in memory first, and the || stops before Save when Write fails,
        // so a failed encoding never touches the output. Either failure is reported against the
        // output's name.
        if (!pngfile::Write(picture, png, why) || !run.Save(run.out, png, why)) return run.Fail(run.out, why);
        // Reached only once the output is saved: clamping changes colours but is no failure, so
        // the result is still Written.
        if (clamped) run.Note(run.in, "palette components above 63 were taken as 63");
        return tool::Written;
    };
    // The job holds side by reference, so it sees the value stored through this pointer.
    return tool::Main(argc, argv, Program, {{"--size", 1, layouts::MaxPreviewSide, &side}}, job);
}
