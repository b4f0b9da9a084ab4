// Test support: the whole converter run in-process on the headless PC, and
// what it left behind.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "converter/converter.h"
#include "platform/pc/pc.h"
#include "tests/support/headless.h"
#include "tests/support/pcxfile.h"

namespace testing_support {

using Dac = std::array<std::uint8_t, 768>;

inline Dac ReadDac() {
    Dac dac{};
    pc::OutPort(pc::DacReadIndex, 0);
    for (auto& component : dac) component = pc::InPort(pc::DacData);
    return dac;
}

// The DAC as the mode switch leaves it.
inline Dac DefaultDac() {
    HeadlessPc pc;
    pc::SetMode(pc::ModeGraphics);
    return ReadDac();
}

struct ConverterRun {
    int exitCode = -1;
    std::optional<Bytes> btm;  // the .btm file, when one was written
    Bytes segment;             // the 64 KiB of video memory at the end
    Dac dac{};
    std::uint8_t mode = 0;
    std::string console;
};

// Runs pcx2btm with the names on its command line (the first is taken) in the current
// directory, typing the keys. `installed` runs on the fresh PC before the
// program starts. The PC stays installed until the next run.
inline ConverterRun RunConverter(std::vector<std::string> args, host::Script keys = host::Script().Char('k'),
                                 const std::function<void()>& installed = {}, const std::string& btmName = "t.btm") {
    static std::unique_ptr<HeadlessPc> machine;
    machine = std::make_unique<HeadlessPc>(std::move(keys));
    if (installed) installed();

    ConverterRun run;
    int returned = -1;
    run.exitCode = RunUntilEnd([&] { returned = converter::RunPcx2btm(args.empty() ? std::string() : args.front()); });
    if (run.exitCode == -1) run.exitCode = returned;
    run.btm = ReadFile(btmName);
    run.segment.assign(pc::VideoMemory(), pc::VideoMemory() + pc::SegmentSize);
    run.dac = ReadDac();
    run.mode = pc::CurrentMode();
    run.console = machine->record.console;
    return run;
}

// Writes the picture as t.PCX and converts it.
inline ConverterRun ConvertPicture(const Bytes& file, host::Script keys = host::Script().Char('k')) {
    WriteFile("t.PCX", file);
    return RunConverter({"t"}, std::move(keys));
}

}  // namespace testing_support
