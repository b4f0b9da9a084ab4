// btm2pcx: a .btm picture as a 320x200 256-colour PCX file.
#include "pcxwrite/pcxwrite.h"
#include "tool/layouts.h"
#include "tool/program.h"

namespace {

constexpr tool::Program Program = {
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

// The job runs inside tool::Main and goes strictly read, convert, encode, save. A failed read is
// reported against the input, a failed encode or save against the output.
int main(int argc, char** argv) {
    const auto job = [](tool::Run& run) {
        std::string why;
        layouts::BtmBytes btm;
        if (!run.ReadExact(run.in, btm.data(), btm.size(), "a .btm file", why)) return run.Fail(run.in, why);
        bool clamped = false;
        std::vector<std::uint8_t> pcx;
        // PictureFromBtm is an argument, so it has run and set clamped before Encode starts. Save
        // is skipped when Encode fails, which leaves the reason from Encode in why.
        if (!pcxwrite::Encode(layouts::PictureFromBtm(btm, clamped), pcx, why) || !run.Save(run.out, pcx, why))
            return run.Fail(run.out, why);
        // Told only after the save went through; clamping is no failure, and the result is still
        // Written.
        if (clamped) run.Note(run.in, "palette components above 63 were taken as 63");
        return tool::Written;
    };
    return tool::Main(argc, argv, Program, {}, job);
}
