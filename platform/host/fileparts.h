// What the file services, the careful save and the fault injection share:
// private to platform/host/files.cpp, save.cpp, signalsafe.cpp and faults.cpp.
#pragma once

#include <sys/stat.h>

#include "platform/host/files.h"

namespace host::files::parts {

constexpr mode_t AnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

// Whether an injected fault fires for this call of the operation (0: none).
int Injected(Op op);

// What an open or a save reports for a name that is not a regular file.
inline int KindError(mode_t mode) { return S_ISDIR(mode) ? EISDIR : EINVAL; }

inline void Attach(File& file, int fd) {
    file.fd = fd;
    file.bufferStart = 0;
    file.bufferFill = 0;
    file.position = 0;
}

}  // namespace host::files::parts
