// palconv: a palette from one kind of file to another.
#include <string>
#include <vector>

#include "palettefile/input.h"
#include "palettefile/palettefile.h"
#include "tool/program.h"

namespace {

// The option names and kinds in this text are plain words; the options themselves are bound in
// main's call to tool::Main, so a change to one needs the same change to the other.
constexpr tool::Program Program = {
    "palconv",
    "Usage: palconv [--format F] [--in-format F] IN OUT\n"
    "Writes the palette of IN to OUT. IN is a palette file, a .btm or\n"
    "256-colour PCX picture, a palette PNG, or \"editor\" for tiledit's own\n"
    "colours; its kind is found from its content. OUT's kind is --format, or\n"
    "else its extension: .gpl GIMP, .pal JASC, .act Adobe, .txt Paint.NET,\n"
    ".hex hex list, .png a 16x16 swatch, .btm an existing picture whose\n"
    "palette is replaced.\n"
    "\n"
    "  --format F     OUT's kind: gpl, jasc, act, vga (768 bytes of 6-bit\n"
    "                 values), raw (768 bytes of 8-bit values), paintnet,\n"
    "                 hex, png or btm\n"
    "  --in-format F  read IN as this kind (the same names, and pcx)\n"
    "  --help         show this text\n"
    "  --version      show the version\n",
    "", tool::Names::InAndOut};

using palettefile::Kind;

}  // namespace

// The job reads both option strings by reference, and an empty string means that the option was
// not given. Names are checked before a file is opened, and OUT is saved only after every other
// step has succeeded.
int main(int argc, char** argv) {
    std::string format, inFormat;
    const auto job = [&](tool::Run& run) {
        const std::string& in = run.in;
        const std::string& out = run.out;
        Kind inKind{}, outKind{};
        // inKind serves only this check; the loader gets the name itself, and an empty one leaves
        // the kind to the content.
        if (!inFormat.empty() && !palettefile::KindNamed(inFormat, inKind))
            return run.Wrong("--in-format " + inFormat + " is not a kind of palette file");
        // --format wins over the extension: with --format hex, an OUT of a.gpl gets a hex list. A
        // kind can be known yet have no writer, hence the second test.
        if (!format.empty()) {
            if (!palettefile::KindNamed(format, outKind) || palettefile::RowOf(outKind).write == nullptr)
                return run.Wrong("--format " + format + " is not a kind that palconv writes");
        } else if (!palettefile::KindOfOutput(out, outKind)) {
            return run.Wrong(out + ": its extension names no kind of palette file; give one with --format");
        }

        std::string why;
        palettefile::Palette palette;
        if (!paletteinput::Load(run, in, inFormat, palette, why)) return run.Fail(in, why);

        // A name or comment that the output keeps must be one line: the input says where it is not.
        if (!palettefile::Keeps(palette, outKind, why)) return run.Fail(in, why);
        const palettefile::KindRow& row = palettefile::RowOf(outKind);
        // A nonzero `into` is the size of an existing file that the palette goes into. OUT is then
        // read first, so that Encode has its other bytes to keep.
        std::vector<std::uint8_t> bytes(row.into);
        if (row.into != 0 && !run.ReadExact(out, bytes.data(), bytes.size(), row.what, why)) return run.Fail(out, why);
        if (!palettefile::Encode(palette, outKind, bytes, why)) return run.Fail(out, why);
        if (!run.Save(out, bytes, why)) return run.Fail(out, why);
        // A short palette is noted, not refused: 16 entries to a kind without a count give "16
        // entries; the rest of the 256 written black".
        if (palette.count < palettefile::MaxEntries)
            run.Note(in, std::to_string(palette.count) + (palette.count == 1 ? " entry" : " entries") +
                             (row.keepsCount ? "" : "; the rest of the 256 written black"));
        return tool::Written;
    };
    return tool::Main(argc, argv, Program, {{"--format", &format}, {"--in-format", &inFormat}}, job);
}
