// Every byte of a block written to an open file, in as many writes as it
// takes, a write that a signal broke taken again. Async-signal-safe, for the
// files that a handler writes (a recovery file, a line on standard error).
#pragma once

#include <cstddef>

namespace host {

// 0, or the error: ENOSPC when the system takes no more bytes. Each write
// is a Write of the file services' fault injection, so that a test makes it
// fail as it makes a save fail.
int WriteAll(int fd, const void* bytes, std::size_t size);

}  // namespace host
