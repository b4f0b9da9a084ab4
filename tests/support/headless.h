// Test support: the emulated PC on its headless backend, installed afresh
// for each test under modules set back to their start, and a way to run code
// that may end the program.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/host/headless.h"
#include "platform/pc/input.h"
#include "platform/pc/install.h"
#include "platform/pc/pc.h"
#include "platform/host/script.h"

namespace testing_support {

// Every module with state of the two programs as a run starts with it: the
// console's pending scan code, the mouse hidden, the tile set's names, colour
// and current tile, the rescue disarmed. The modules that own memory (video,
// font, tiles) start and end with the test instead.
void ResetModules();

// pc::Install, then ResetModules: a fresh PC beneath fresh modules.
void InstallPc(std::unique_ptr<pc::Backend> backend, host::Script script = {});

// Installs a headless PC with the script and records what it shows.
struct HeadlessPc {
    host::HeadlessRecord record;
    explicit HeadlessPc(host::Script script = {}) { InstallPc(host::MakeHeadlessBackend(&record), std::move(script)); }
};

// Runs the body; returns the exit code if it ended the program, or -1 if it
// returned normally.
inline int RunUntilEnd(const std::function<void()>& body) {
    try {
        body();
    } catch (const pc::ProgramEnd& end) {
        return end.code;
    }
    return -1;
}

// A fresh, empty directory for a test's files; the working directory is
// changed to it for the test's lifetime and restored afterwards.
struct TempDir {
    std::string path;
    std::string previous;
    TempDir();
    ~TempDir();
    std::string File(const std::string& name) const { return path + "/" + name; }
};

}  // namespace testing_support
