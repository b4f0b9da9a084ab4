// What one write of the recovery file costs, and what the pause timer costs
// a pass of the edit loop that has nothing to write: the median, 90th
// percentile and largest of many rounds, in the folder given (its file
// system decides most of the figure: the flush of the file and of the
// folder).
//
//   recovery_write [folder] [rounds]
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/recovery.h"
#include "editor/recoveryfile.h"
#include "tileset/tileset.h"

namespace {

using Clock = std::chrono::steady_clock;

void Report(const char* what, std::vector<double>& micros) {
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double share) { return micros[static_cast<std::size_t>(share * (micros.size() - 1))]; };
    std::printf("%s: median %.1f us, p90 %.1f us, max %.1f us (%zu rounds)\n", what, at(0.5), at(0.9), micros.back(),
                micros.size());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : ".";
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 200;
    if (chdir(folder.c_str()) != 0 || rounds < 1) {
        std::fprintf(stderr, "recovery_write: cannot work in %s\n", folder.c_str());
        return 1;
    }
    static std::array<tileset::Tile, tileset::TileCount> tiles{};
    for (int t = 0; t < tileset::TileCount; ++t) tileset::TileSet[t] = &tiles[t];
    tileset::SetName = "bench";
    recoveryfile::StartRun();
    recoveryfile::NoteSetName();

    std::array<std::uint8_t, tileset::SetFileBytes> set{};
    std::vector<double> writes;
    for (int k = 0; k < rounds; ++k) {
        set[k % set.size()] = static_cast<std::uint8_t>(k + 1);
        const auto start = Clock::now();
        const recoveryfile::Written written = recoveryfile::WriteNow(set.data());
        const auto end = Clock::now();
        if (!written.done) {
            std::fprintf(stderr, "recovery_write: the write failed\n");
            return 1;
        }
        writes.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    recoveryfile::RemoveNow();
    Report("a write of the recovery file (8000 bytes, flushed, renamed over the last)", writes);

    // The tiles as stored: the timer looks every 100 ms and finds nothing to do.
    recovery::WritePauses(true);
    constexpr int Passes = 2000000;
    std::vector<double> passes;
    for (int k = 0; k < 20; ++k) {
        const auto start = Clock::now();
        for (int p = 0; p < Passes / 20; ++p) recovery::Pass();
        const auto end = Clock::now();
        passes.push_back(std::chrono::duration<double, std::micro>(end - start).count() / (Passes / 20) * 1000.0);
    }
    std::sort(passes.begin(), passes.end());
    std::printf("the pause timer in a pass with nothing to write: median %.1f ns a pass\n", passes[passes.size() / 2]);
    return 0;
}
