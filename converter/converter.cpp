#include "converter/converter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "converter/fit.h"
#include "converter/hint.h"
#include "converter/pcx.h"
#include "platform/host/files.h"
#include "platform/host/save.h"
#include "platform/host/closing.h"
#include "platform/pc/pc.h"
#include "screen/console.h"
#include "screen/names.h"

namespace converter {

std::string BaseName;
std::uint8_t* BtmRecord = nullptr;

namespace {

constexpr int ShortWrite = 101;
constexpr int RowBytes = pc::FrameWidth;

pc::ExitProc PreviousExit = nullptr;

static_assert(BtmRecordBytes == pcx::PaletteBytes + pcx::PictureBufferBytes);

// What DOS does for a program at its end, whichever way it ends: the open
// picture file is closed and the heap blocks go back.
void ConverterExit() {
    if (pcx::PcxFile.fd >= 0) {
        host::files::Close(pcx::PcxFile);
        pcx::PcxFile.fd = -1;
    }
    if (BtmRecord != nullptr) {
        pc::Release(BtmRecord);
        BtmRecord = nullptr;
        pcx::PictureBuffer = nullptr;
    }
    pc::SetExitProc(PreviousExit);
}

// A full disk (a write that stores fewer bytes than asked) is the short
// write's own number; any other failure keeps the system's.
[[noreturn]] void WriteFailed(int error, const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    pc::FatalStop(error == ENOSPC ? ShortWrite : error, file, line);
}

// The picture buffer goes with the record it is the tail of.
void ReleasePictureBuffer() {
    pc::Release(BtmRecord);
    BtmRecord = nullptr;
    pcx::PictureBuffer = nullptr;
}

// Line `line` of the buffer, as 320 bytes from 320 x line, into screen row
// `row`. The copy never reads past the end of the buffer.
void CopyLineToRow(int line, int row) {
    const std::size_t source = static_cast<std::size_t>(RowBytes) * line;
    if (source >= pcx::PictureBufferBytes)
        return;
    const std::size_t bytes = std::min<std::size_t>(RowBytes, pcx::PictureBufferBytes - source);
    std::memcpy(pc::VideoMemory() + static_cast<std::size_t>(RowBytes) * row, pcx::PictureBuffer + source, bytes);
}

// Shows each line as it is decoded, over its own row and every row below it
// down to the picture's last, so that the picture unrolls like a blind.
// The blind is there to be watched: where no present can show it, each row
// gets only its own line, the last copy the blind makes of it, and the frame
// ends the same; where the frame goes nowhere at all, it is left alone.
void DecodeAndUnroll() {
    const auto h = static_cast<std::int16_t>(static_cast<std::uint16_t>(pcx::Ymax()) -
                                             static_cast<std::uint16_t>(pcx::Ymin()));
    const int lastLine = std::min<int>(h, pcx::LastDecodedLine);
    const int lastRow = std::min<int>(h, pc::FrameHeight - 1);
    const bool watched = pc::PresentCanHappen();
    const bool drawn = pc::FrameIsTaken();
    for (int line = 0; line <= lastLine; ++line) {
        pcx::DecodeLine(static_cast<std::uint8_t>(line));
        if (watched) {
            for (int row = line; row <= lastRow; ++row)
                CopyLineToRow(line, row);
        } else if (drawn && line <= lastRow) {
            CopyLineToRow(line, line);
        }
    }
}

}  // namespace

void SetVideoMode(std::uint8_t mode) { pc::SetMode(mode); }

void ShowPcx() {
    SetVideoMode(pc::ModeGraphics);
    const std::string inputName = BaseName + ".PCX";
    pc::SetWindowTitle("pcx2btm - " + names::Printable(inputName));
    // The picture is only read, so a read-only one is converted too.
    if (host::files::OpenReadOnly(host::files::AsThePcFindsIt(inputName), pcx::PcxFile) != 0) {
        pcx::PcxFile.fd = -1;
        SetVideoMode(pc::ModeText);
        ReleasePictureBuffer();
        console::WriteLine("file" + names::Printable(inputName) + " not found");
        hint::WriteNotFoundHint(BaseName);
        console::EndProgram(1);
    }

    const bool headerPassed = pcx::ReadPcxHeader();
    // The run goes on to its usual end and exit code 0, but a batch of
    // conversions should not pass the file by unseen.
    if (!headerPassed)
        std::fprintf(stderr, "pcx2btm: %s: not a PCX picture\n", names::Printable(inputName).c_str());
    const bool paletteFound = pcx::ApplyPalette();
    if (headerPassed) {
        // Converted all the same, as callers expect, but not in silence.
        fit::WriteMisfits(names::Printable(inputName), paletteFound);
        DecodeAndUnroll();
    } else {
        if (int error = host::files::Close(pcx::PcxFile); error != 0)
            pc::FatalStop(error);
        pcx::PcxFile.fd = -1;
    }

    pc::SetWindowTitle("pcx2btm - " + names::Printable(inputName) + " - press a key");
    // An extended key comes as 0 and then its scan code; both are taken.
    while (console::ReadKey() == 0) {
    }
}

// A .btm name that reaches the picture itself (p.btm -> p.PCX) would
// replace the picture by its own conversion: refused, and nothing written.
void RefuseOutputThatIsTheInput() {
    const std::string output = host::files::AsThePcFindsIt(BaseName + ".btm");
    const std::string input = host::files::AsThePcFindsIt(BaseName + ".PCX");
    if (!host::files::SameFile(output, input)) return;
    SetVideoMode(pc::ModeText);
    ReleasePictureBuffer();
    std::fprintf(stderr, "pcx2btm: %s: it is the picture %s itself; nothing written\n",
                 names::Printable(output).c_str(), names::Printable(input).c_str());
    console::EndProgram(1);
}

void WriteBtm() {
    RefuseOutputThatIsTheInput();
    // The pixels are in the record already: the palette goes in front of them.
    std::memcpy(BtmRecord, pcx::PaletteTable.data(), pcx::PaletteTable.size());

    // Saved whole: whatever fails, an old .btm stays as it was and no part of
    // the new one is left behind. Not flushed: the picture makes it again.
    const std::string outputName = host::files::AsThePcFindsIt(BaseName + ".btm");
    if (int error = host::files::SaveWhole(outputName, BtmRecord, BtmRecordBytes, host::files::Durable::Never); error != 0)
        WriteFailed(error);
}

int RunPcx2btm(const std::string& baseName) {
    console::ConsoleInit();
    pc::SetCloseMeans(pc::CloseMeans::Key);

    // The module's state as a fresh program start has it, so that a test can
    // run the whole program more than once in one process.
    pcx::PcxFile = host::files::File{};
    pcx::PcxHeader.fill(0);
    pcx::PaletteTable.fill(0);
    pcx::PictureBuffer = nullptr;
    pcx::PcxFileSize = 0;
    pcx::PcxFileSizeKnown = false;
    BtmRecord = nullptr;
    BaseName = baseName;
    PreviousExit = pc::GetExitProc();
    pc::SetExitProc(ConverterExit);

    // The record that WriteBtm saves, made before anything else: the picture
    // buffer is its tail, so that the decoder writes each pixel where the
    // .btm takes it, and no second block of 64 KiB is filled by a copy.
    BtmRecord = pc::Allocate(BtmRecordBytes);
    pcx::PictureBuffer = BtmRecord + pcx::PaletteTable.size();
    // Bytes that no line fills are written to the .btm file as they are;
    // zero makes the file the same on every run.
    std::fill_n(pcx::PictureBuffer, pcx::PictureBufferBytes, std::uint8_t{0});

    ShowPcx();
    WriteBtm();
    SetVideoMode(pc::ModeText);
    ReleasePictureBuffer();
    pc::TakeConsoleFailure();  // only the closing line's own write counts
    console::WriteLine("Greets and thanks to Zentrovar....");
    if (int error = pc::TakeConsoleFailure(); error != 0)
        WriteFailed(error);
    return pc::Finish(0);
}

}  // namespace converter
