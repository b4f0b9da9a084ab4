#include "editor/startup.h"

#include <string>
#include <string_view>

#include "editor/editloop.h"
#include "editor/namehint.h"
#include "editor/signalsave.h"
#include "editor/tileset.h"
#include "platform/pc.h"
#include "screen/console.h"
#include "screen/font.h"
#include "screen/video.h"

namespace startup {

namespace {

constexpr std::uint8_t Blue = 1;
constexpr std::uint8_t Green = 2;
constexpr std::uint8_t Cyan = 3;
constexpr std::uint8_t LightGreen = 10;
constexpr std::uint8_t LightRed = 12;
constexpr std::uint8_t LightMagenta = 13;

// Bytes a UTF-8 sequence announces by its lead byte; 0 for a byte that
// cannot start one.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

// The name shown on the console: control bytes would drive the terminal
// (an Esc in a name could repaint it), so they are shown as '?'. The name
// itself keeps them; it is the file's name.
std::string Shown(const std::string& name) {
    std::string shown = name;
    for (char& c : shown) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) c = '?';
    }
    return shown;
}

}  // namespace

std::string NameFromArgument(std::string_view argument) {
    if (argument.empty()) return "Default";
    std::string name(argument.substr(0, tileset::NameLimit));
    // The cut is made in bytes. A UTF-8 character that it splits would leave
    // a file name the user never typed; such a partial character is dropped.
    if (argument.size() > tileset::NameLimit) {
        for (std::size_t back = 1; back <= 3 && back < name.size(); ++back) {
            const std::size_t at = name.size() - back;
            const auto byte = static_cast<unsigned char>(name[at]);
            if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
            const std::size_t length = SequenceLength(byte);
            if (length > back) name.resize(at);
            break;
        }
    }
    return name;
}

void StartUp(int argc, char** argv) {
    tileset::BlockName = "blank";
    console::ClearScreen();
    font::LoadFont();
    console::TextColour(LightRed);
    console::WriteLine("Font loaded");
    console::TextColour(Cyan);
    tileset::AllocateTileSet();
    console::WriteLine("Pointers set up");

    tileset::SetName = NameFromArgument(argc > 1 && argv[1] != nullptr ? std::string_view(argv[1]) : std::string_view());
    signalsave::NoteSetName();
    console::TextColour(Green);
    console::Write("Current file name-");
    console::TextColour(LightGreen);
    console::WriteLine(Shown(tileset::SetName));

    bool found = false;
    tileset::LoadSet(found);
    console::TextColour(Blue);
    console::WriteLine(found ? "File found" : "File not found, creating new.");
    namehint::WriteStartUpHints(argc > 1 && argv[1] != nullptr ? argv[1] : "", tileset::SetName, found);

    // Only the first code is taken: an extended key leaves its scan code
    // for the edit loop's first pass.
    console::ReadKey();
    video::SetVideoMode(pc::ModeGraphics);
}

void ShutDown() {
    video::SetVideoMode(pc::ModeText);
    font::FreeFont();
    console::TextColour(Cyan);
    console::WriteLine("Font disposed of.");
    signalsave::Disarm();
    tileset::ReleaseTileSet();
    console::TextColour(LightMagenta);
    console::WriteLine("Pointer disposed of.");
}

void RunTiledit(int argc, char** argv) {
    video::VideoInit();
    console::ConsoleInit();
    StartUp(argc, argv);
    editloop::EditLoop();
    ShutDown();
    console::EndProgram(0);
}

}  // namespace startup
