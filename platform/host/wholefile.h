// A whole file read into memory, up to a limit that the caller knows no
// file of its kind reaches: the readers of palettes, pictures and exact-size
// files share it, so that a huge file, a FIFO or a file that grows while it
// is read costs no more than the limit. It goes through the file services
// (files.h), so the faults that tests inject reach it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::files {

struct WholeFile {
    enum class Status {
        Read,        // `bytes` holds the file (perhaps empty)
        TooBig,      // more than the limit: `size` is what the file holds, at least
        NotRegular,  // a folder, a FIFO, a device or a socket, never opened
        Failed,      // `error` is the system's reason
    };
    Status status = Status::Failed;
    int error = 0;           // errno for NotRegular (EISDIR, EINVAL) and Failed
    std::uint64_t size = 0;  // for TooBig
    std::vector<std::uint8_t> bytes;
};

// Reads `name` when it is a regular file of at most `limit` bytes. Memory
// is never taken beyond the limit (and a small read ahead), whatever the
// size that the file claims; out of memory is a failure with ENOMEM.
WholeFile ReadWhole(const std::string& name, std::uint64_t limit);

// The system's text for NotRegular and Failed; empty for Read and TooBig,
// whose words (what the limit means) are the caller's.
std::string SystemReason(const WholeFile& file);

}  // namespace host::files
