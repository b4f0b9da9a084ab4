#include "editor/startup.h"

#include <filesystem>
#include <string>
#include <string_view>

#include "editor/editloop.h"
#include "screen/names.h"
#include "editor/namehint.h"
#include "editor/recovery.h"
#include "editor/recoveryfile.h"
#include "tileset/tileset.h"
#include "platform/host/files.h"
#include "platform/host/host.h"
#include "platform/pc/pc.h"
#include "screen/console.h"
#include "screen/editorscreen.h"
#include "screen/font.h"
#include "screen/mouse.h"
#include "screen/video.h"

namespace startup {

namespace {

constexpr std::uint8_t Blue = 1;
constexpr std::uint8_t Green = 2;
constexpr std::uint8_t Cyan = 3;
constexpr std::uint8_t LightGreen = 10;
constexpr std::uint8_t LightRed = 12;
constexpr std::uint8_t LightMagenta = 13;

// While the start-up screen waits for its key: a window that shows only the
// lines gives its prompt in the title, as pcx2btm's does.
bool waitingForKey = false;

// The window's title: the set's file, and a star while the tiles hold edits
// that the file does not.
void WindowTitle(std::string& title) {
    title = "tiledit - " + names::Printable(tileset::SetStem()) + ".set";
    if (tileset::DiffersFromStored()) title += " *";
    if (waitingForKey) title += " - press a key";
}

// A set file handed over by its path, as a desktop opens a file with a
// program: the set is edited in its own folder under its own name, as if
// tiledit had been started there with that name. Anything else is a name.
struct ByPath {
    std::string folder;  // empty: not a path to a set file
    std::string stem;
};
ByPath SetFileByPath(std::string_view argument) {
    constexpr std::string_view Suffix = ".set";
    const std::filesystem::path path{std::string(argument)};
    const std::string file = path.filename().string();
    std::error_code error;
    // The extension in any case, as a desktop's file types match it; the
    // file as the PC's file system finds it, as a load does.
    if (argument.find('/') == std::string_view::npos || file.size() <= Suffix.size() ||
        !host::EndsWithIgnoringCase(file, Suffix) ||
        !std::filesystem::is_regular_file(host::files::AsThePcFindsIt(std::string(argument)), error))
        return {};
    return {path.parent_path().empty() ? std::string("/") : path.parent_path().string(),
            file.substr(0, file.size() - Suffix.size())};
}

}  // namespace

std::string NameFromArgument(std::string_view argument) {
    if (argument.empty()) return "Default";
    return names::CutAt(argument, tileset::NameLimit);
}

std::string StemFromArgument(std::string_view argument) {
    const ByPath opened = SetFileByPath(argument);
    if (opened.folder.empty()) return NameFromArgument(argument);
    return opened.folder + (opened.folder == "/" ? "" : "/") + opened.stem;
}

bool OpensByPath(std::string_view argument) { return !SetFileByPath(argument).folder.empty(); }

std::string TypedFor(const std::string& stem) {
    if (NameFromArgument(stem) == stem) return stem;
    return (stem.find('/') == std::string::npos ? "./" : "") + stem + ".set";
}

void StartUp(const commandline::Options& options) {
    std::string argument = options.name;
    const ByPath opened = SetFileByPath(options.name);
    std::error_code error;
    if (!opened.folder.empty()) std::filesystem::current_path(opened.folder, error);
    const bool byPath = !opened.folder.empty() && !error;
    if (byPath) argument = opened.stem;
    tileset::BlockName = "blank";
    console::ClearScreen();
    font::LoadFont();
    console::TextColour(LightRed);
    console::WriteLine("Font loaded");
    console::TextColour(Cyan);
    tileset::AllocateTileSet();
    console::WriteLine("Pointers set up");

    tileset::SetName = NameFromArgument(argument);
    // The field holds the first 8 characters; the file is the one handed over.
    if (byPath && tileset::SetName != argument) tileset::KeepLongFile(argument);
    recoveryfile::StartRun();
    recoveryfile::NoteSetName();
    console::TextColour(Green);
    console::Write("Current file name-");
    console::TextColour(LightGreen);
    console::WriteLine(names::Printable(tileset::SetName));

    bool found = false;
    tileset::LoadSet(found);
    console::TextColour(Blue);
    console::WriteLine(found ? "File found" : "File not found, creating new.");
    waitingForKey = true;
    pc::SetTitleSource(WindowTitle);
    namehint::WriteStartUpHints(argument, tileset::SetStem(), found);
    recovery::AfterLoad(found);

    // Only the first code is taken: an extended key leaves its scan code
    // for the edit loop's first pass.
    console::ReadKey();
    waitingForKey = false;
    video::SetVideoMode(pc::ModeGraphics);
}

void ShutDown() {
    video::SetVideoMode(pc::ModeText);
    font::FreeFont();
    console::TextColour(Cyan);
    console::WriteLine("Font disposed of.");
    recoveryfile::Disarm();
    tileset::ReleaseTileSet();
    console::TextColour(LightMagenta);
    console::WriteLine("Pointer disposed of.");
}

void RunTiledit(const commandline::Options& options) {
    if (options.gameColours) editorscreen::UseGameColours(*options.gameColours);
    video::VideoInit();
    console::ConsoleInit();
    mouse::MouseInit();
    tileset::TileSetInit();
    StartUp(options);
    editloop::EditLoop();
    ShutDown();
    console::EndProgram(0);
}

}  // namespace startup
