// tilecheck: which tiles of a set meet cleanly, which seams show, and
// which tiles repeat another under a turn, mirror or flip.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "palette/palettefile.h"
#include "platform/host/options.h"
#include "platform/host/save.h"
#include "pngtools/command.h"
#include "pngtools/formats.h"
#include "tilecheck/check.h"
#include "tilecheck/picture.h"
#include "tilecheck/report.h"

namespace {

// The usage text repeats values that live elsewhere: the scale range 1 to 4 and its default 2 are
// picture's MinScale, MaxScale and DefaultScale, and the 1.00 is tilecheck::Shows. The string
// can't follow them, so change both together.
constexpr command::Program Program = {
    .name = "tilecheck",
    .usage =
    "Usage: tilecheck [--pairs | --twins] [--png FILE [--scale N]] [--palette FILE]\n"
    "                 [--fail-on seams=X,twins] NAME.set\n"
    "Reports how the non-empty tiles of NAME.set meet to the right and below,\n"
    "themselves included (a score of 1.00 or more: the seam shows), and which\n"
    "tiles repeat another one as it is or turned, mirrored or flipped.\n"
    "\n"
    "  --pairs             instead, one line a pair: A, B, right|below, score\n"
    "  --twins             instead, one line a pair of twins: A, B, the commands\n"
    "                      that turn A into B (same, rotate, mirror, flip, ...)\n"
    "  --png FILE          also a picture: each tile tiled 3x3, marked\n"
    "  --scale N           the picture's scale, 1 to 4 (2)\n"
    "  --palette FILE      the colours of a palette file that palconv reads,\n"
    "                      instead of tiledit's\n"
    "  --fail-on seams=X   exit 1 when a tile's seam with itself scores above X\n"
    "  --fail-on twins     exit 1 when two tiles are twins (both: seams=X,twins)\n"
    "  --help              show this text\n"
    "  --version           show the version\n",
    .outExt = nullptr,
    .inputOnly = true};

// For misuse that only main can see, after command::Parse has accepted the words themselves. The
// result is main's exit status, so callers return it at once.
int Misused(const std::string& what) { return pc::options::Wrong({Program.name, Program.usage, ""}, what); }

}  // namespace

// The options are all checked before a file is read. The picture is saved before the text is
// printed, and --fail-on is judged last, so a set that fails it still gets its report and picture.
int main(int argc, char** argv) {
    bool pairs = false, twins = false;
    // The command line takes no empty value: an empty one was not given.
    std::string pngName, scaleText, paletteName, failOnText, in, unused;
    // An option with a bool pointer is a plain switch; one with nullptr and a string pointer takes
    // a value. The name of the set ends up in `in`.
    switch (command::Parse(argc, argv, Program,
                           {{"--pairs", &pairs},
                            {"--twins", &twins},
                            {"--png", nullptr, &pngName},
                            {"--scale", nullptr, &scaleText},
                            {"--palette", nullptr, &paletteName},
                            {"--fail-on", nullptr, &failOnText}},
                           in, unused)) {
        case command::Parsed::Answered: return command::Written;
        case command::Parsed::Wrong: return command::Misused;
        case command::Parsed::Run: break;
    }
    // Without this the choice of text further down would quietly prefer --pairs.
    if (pairs && twins) return Misused("--pairs and --twins: choose one");
    const bool wantPicture = !pngName.empty();
    int scale = picture::DefaultScale;
    // An option left out keeps DefaultScale, as Number is not called for an empty text. The range
    // in the message is written out and has to follow MinScale and MaxScale.
    if (!scaleText.empty() && !command::Number(scaleText, picture::MinScale, picture::MaxScale, scale))
        return Misused("--scale takes 1 to 4, not \"" + scaleText + "\"");
    if (!scaleText.empty() && !wantPicture) return Misused("--scale goes with --png");
    report::FailOn failOn;
    // When the option is not given, failOn keeps its defaults, and Failure then finds nothing to
    // report.
    if (!failOnText.empty() && !report::ParseFailOn(failOnText, failOn))
        return Misused("--fail-on takes seams=X (a score such as 0.5), twins, or both joined by a comma, not \"" +
                       failOnText + "\"");

    std::string why;
    // A copy, since a palette file may replace its entries.
    tilecheck::Palette palette = editorpalette::EditorPalette;
    if (!paletteName.empty()) {
        palettefile::Palette file;
        if (!palettefile::Load(paletteName, "", file, why)) return command::Fail(Program, paletteName, why);
        // The components are copied unscaled; picture::Draw widens them with formats::To8 when it
        // builds the picture's palette.
        for (int i = 0; i < palettefile::MaxEntries; ++i) palette[i] = {file.vga[i][0], file.vga[i][1], file.vga[i][2]};
    }
    formats::SetBytes set;
    // TilesOf takes a bare pointer and copies TileCount * TileBytes bytes from it, so the whole of
    // the set must have been read before.
    if (!command::ReadExact(in, set.data(), set.size(), "a set file", why)) return command::Fail(Program, in, why);
    const tilecheck::Tiles tiles = tilecheck::TilesOf(set.data());
    const tilecheck::Findings findings = tilecheck::Check(tiles, palette);

    if (wantPicture) {
        std::vector<std::uint8_t> png;
        // The PNG is made in memory first: if encoding fails, nothing has been written under
        // pngName yet.
        if (!pngfile::Write(picture::Draw(tiles, findings, palette, scale), png, why))
            return command::Fail(Program, pngName, why);
        // The picture can be made again from the set: not flushed.
        if (const int e = pc::files::SaveWhole(pngName, png.data(), png.size(), pc::files::Durable::Never))
            return command::Fail(Program, pngName, std::string("not written: ") + std::strerror(e));
    }

    const std::string text = pairs   ? report::PairLines(findings)
                             : twins ? report::TwinLines(findings)
                                     : report::Report(in, findings);
    // The count that fwrite returns is not needed: a failed write leaves the stream's error flag
    // set for ferror, and fflush brings out failures of what was still buffered.
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return command::Fail(Program, "standard output", std::strerror(errno));

    // An empty text means that no condition was met. This comes after the flush, so the report is
    // out before the failure is told.
    const std::string failure = report::Failure(findings, failOn);
    if (!failure.empty()) return command::Fail(Program, in, failure);
    return command::Written;
}
