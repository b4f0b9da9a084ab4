// A working directory of its own for a fuzzing session, in memory where the
// system has a tmpfs.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace fuzzing {

inline void EnterScratchDirectory(const char* name) {
    static bool entered = false;
    if (entered) return;
    char pattern[64], fallback[64];
    std::snprintf(pattern, sizeof pattern, "/dev/shm/%s-XXXXXX", name);
    std::snprintf(fallback, sizeof fallback, "/tmp/%s-XXXXXX", name);
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr) dir = mkdtemp(fallback);
    if (dir == nullptr || chdir(dir) != 0) abort();
    entered = true;
}

inline void WriteWhole(const char* name, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr) abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) abort();
    std::fclose(file);
}

}  // namespace fuzzing
