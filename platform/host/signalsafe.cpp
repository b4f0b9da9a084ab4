#include "platform/host/signalsafe.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/fileparts.h"
#include "platform/host/robust.h"

namespace host {

namespace {

using host::files::Op;

// Only while a test has armed a fault is anything looked at.
int Fault(Op op) { return host::files::detail::armedFaults != 0 ? host::files::parts::Injected(op) : 0; }

}  // namespace

int WriteAll(int fd, const void* bytes, std::size_t size) {
    if (const int e = Fault(Op::Write)) return e;
    return host::robust::WriteAll(fd, bytes, size) ? 0 : errno;
}

int FlushFile(int fd) {
    if (const int e = Fault(Op::Flush)) return e;
    return fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
}

int MakeTemporary(int folder, const char* base, mode_t mode, host::files::TemporaryNameText& name, int& fd) {
    fd = -1;
    if (const int e = Fault(Op::Create)) return e;
    return host::files::MakeTemporaryFile(folder, base, mode, name, fd);
}

int RenameIn(int folder, const char* from, const char* to, Replace replace) {
    if (const int e = Fault(Op::Rename)) return e;
    if (replace == Replace::Over) return renameat(folder, from, folder, to) == 0 ? 0 : errno;
    if (renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a new link fails on a taken name too.
    if (linkat(folder, from, folder, to, 0) != 0) return errno;
    unlinkat(folder, from, 0);
    return 0;
}

}  // namespace host
