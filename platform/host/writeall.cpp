#include "platform/host/writeall.h"

#include <unistd.h>

#include <cerrno>

#include "platform/host/fileparts.h"

namespace host {

int WriteAll(int fd, const void* bytes, std::size_t size) {
    const auto* at = static_cast<const char*>(bytes);
    while (size > 0) {
        // Only while a test has armed a fault: nothing else is looked at.
        if (pc::files::detail::armedFaults != 0)
            if (const int e = pc::files::parts::Injected(pc::files::Op::Write)) return e;
        const ssize_t n = write(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

}  // namespace host
