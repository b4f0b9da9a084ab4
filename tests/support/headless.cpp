/*
 * Gives each test a fresh emulated PC under reset modules, and a scratch directory that stays the
 * working directory until its TempDir is destroyed.
 */
#include "tests/support/headless.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "editor/recoveryfile.h"
#include "tileset/tileset.h"
#include "screen/console.h"
#include "screen/mouse.h"

namespace testing_support {

void ResetModules() {
    console::ConsoleInit();
    mouse::MouseInit();
    tileset::TileSetInit();
    recoveryfile::Disarm();
}

void InstallPc(std::unique_ptr<pc::Backend> backend, host::Script script) {
    pc::Install(std::move(backend), std::move(script));
    ResetModules();
}

TempDir::TempDir() {
    char pattern[] = "/tmp/tiledit-test-XXXXXX";
    // mkdtemp fills in the X's in place, so the pattern must be a writable array.
    path = mkdtemp(pattern);
    previous = std::filesystem::current_path().string();
    std::filesystem::current_path(path);
}

TempDir::~TempDir() {
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
    // A directory is visited before it is entered, so one without owner rights regains them in
    // time to be listed and emptied.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path, ignored);
}

}  // namespace testing_support
