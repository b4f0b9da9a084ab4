// File services with DOS-like results: every call returns 0 or the system's
// error number, and the caller decides whether a failure is tested or fatal.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host::files {

struct File {
    int fd = -1;
    // A small read-ahead buffer, so that a decoder that takes one byte at a
    // time does not cost one system call a byte.
    std::uint8_t buffer[4096];
    std::uint64_t bufferStart = 0;  // file position of buffer[0]
    std::uint64_t bufferFill = 0;
    std::uint64_t position = 0;
};

namespace detail {
// Faults armed for tests (InjectFault below). While any is armed, every read
// goes through Read, so that a fault counts calls as the caller made them.
inline int armedFaults = 0;
}  // namespace detail

// Only regular files are opened, and an open never waits (a FIFO without a
// writer, a device): a name that is something else gives EISDIR for a folder
// and EINVAL for any other kind, without being opened at all.
int OpenExisting(const std::string& name, File& file);  // read and write access
int OpenReadOnly(const std::string& name, File& file);
int Create(const std::string& name, File& file);        // create or truncate
int Read(File& file, void* into, std::size_t bytes, std::size_t& got);
int Write(File& file, const void* from, std::size_t bytes, std::size_t& put);
int Seek(File& file, std::uint64_t position);  // from the start
int Size(File& file, std::uint64_t& size);

inline int Position(const File& file, std::uint64_t& position) {
    if (file.fd < 0) return EBADF;
    position = file.position;
    return 0;
}

// One byte, as Read(file, &byte, 1, got) gives it. A decoder that reads a
// byte at a time takes it straight from the read-ahead buffer here, with no
// call into the file layer while the buffer holds it.
inline int ReadByte(File& file, std::uint8_t& byte, std::size_t& got) {
    const std::uint64_t offset = file.position - file.bufferStart;
    if (detail::armedFaults == 0 && file.position >= file.bufferStart && offset < file.bufferFill) {
        byte = file.buffer[offset];
        ++file.position;
        got = 1;
        return 0;
    }
    return Read(file, &byte, 1, got);
}
// The bytes that the read-ahead buffer holds from the read position on, as
// [from, to); none while a fault is armed. A decoder may take them in place
// and then move the read position past those it used with Skip.
struct Ahead {
    const std::uint8_t* from = nullptr;
    const std::uint8_t* to = nullptr;
};
inline Ahead Buffered(const File& file) {
    const std::uint64_t offset = file.position - file.bufferStart;
    if (detail::armedFaults != 0 || file.position < file.bufferStart || offset >= file.bufferFill) return {};
    return {file.buffer + offset, file.buffer + file.bufferFill};
}
inline void Skip(File& file, std::size_t bytes) { file.position += bytes; }
int Flush(File& file);  // to the disk: fsync
int Close(File& file);

// Whether the existing file may be written by us (false when it does not exist).
bool Writable(const std::string& name);

// A name of a set, block, font or picture file as the PC's file system
// found it, which ignored case: the name itself when anything is there by
// it; else the one entry of its folder whose name matches it ignoring case
// (a folder never does), under that entry's own name, so that a read takes
// that file and a save writes it. When there are several, none is taken:
// the name stays as typed, and one line on standard error names them, once
// a run for each name.
std::string AsThePcFindsIt(const std::string& name);
// The entries that match the last part of `name` ignoring case but not
// exactly, folders left out, with the folder part as typed, in name order.
std::vector<std::string> OtherCaseMatches(const std::string& name);

// Whether two names mean one file: the same device and inode, links
// followed. False when either is not there.
bool SameFile(const std::string& a, const std::string& b);

// A full disk is a short write, as DOS reported it: Write returns 0 with
// put < bytes. Any other failure returns its error number.
//
// Fault injection for tests: the n-th next call (0 = the next) of the given
// operation fails with the error and does nothing; an injected ENOSPC on
// Write stores nothing and reports the short write.
enum class Op { Open, Create, Read, Write, Seek, Flush, Close, Rename };
void InjectFault(Op op, int error, int afterCalls = 0);
void ClearFaults();

}  // namespace host::files
