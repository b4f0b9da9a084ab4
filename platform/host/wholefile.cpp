#include "platform/host/wholefile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/host/files.h"

namespace host::files {

namespace {

// What one read asks for: big enough that a file of the limit's size takes
// few calls, small enough that a file which lied about its size costs no
// more than this beyond what it really holds.
constexpr std::size_t Chunk = 64 * 1024;

}  // namespace

WholeFile ReadWhole(const std::string& name, std::uint64_t limit) {
    WholeFile out;
    File file;
    if (const int e = OpenReadOnly(name, file)) {
        out.error = e;
        out.status = e == EISDIR || e == EINVAL ? WholeFile::Status::NotRegular : WholeFile::Status::Failed;
        return out;
    }
    std::uint64_t size = 0;
    if (const int e = Size(file, size)) {
        Close(file);
        out.error = e;
        return out;
    }
    if (size > limit) {
        Close(file);
        out.status = WholeFile::Status::TooBig;
        out.size = size;
        return out;
    }
    // The size is only a hint: the file may grow or shrink while it is
    // read, so the reading stops at its end or one byte past the limit.
    try {
        // One byte beyond the size, so that the read which finds the end
        // takes no more memory.
        out.bytes.reserve(static_cast<std::size_t>(size) + 1);
        std::uint64_t total = 0;
        for (;;) {
            std::uint64_t want = std::min<std::uint64_t>(Chunk, limit + 1 - total);
            if (out.bytes.capacity() > total) want = std::min<std::uint64_t>(want, out.bytes.capacity() - total);
            out.bytes.resize(static_cast<std::size_t>(total + want));
            std::size_t got = 0;
            if (const int e = Read(file, out.bytes.data() + total, static_cast<std::size_t>(want), got)) {
                Close(file);
                out.bytes.clear();
                out.error = e;
                return out;
            }
            total += got;
            out.bytes.resize(static_cast<std::size_t>(total));
            if (total > limit) {
                Close(file);
                out.bytes = {};
                out.status = WholeFile::Status::TooBig;
                out.size = std::max(size, total);
                return out;
            }
            if (got < want) break;  // the end of the file
        }
    } catch (const std::bad_alloc&) {
        Close(file);
        out.bytes = {};
        out.error = ENOMEM;
        return out;
    }
    Close(file);
    out.status = WholeFile::Status::Read;
    return out;
}

std::string SystemReason(const WholeFile& file) {
    if (file.status == WholeFile::Status::NotRegular || file.status == WholeFile::Status::Failed)
        return std::strerror(file.error);
    return {};
}

}  // namespace host::files
