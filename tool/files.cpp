// A run's reads and saves: files by name, the program's own streams by "-"
// and the names of their descriptors.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/host/closing.h"
#include "platform/host/robust.h"
#include "platform/host/save.h"
#include "platform/host/wholefile.h"
#include "tool/program.h"

namespace tool {

namespace {

// Up to `size` bytes from the descriptor, fewer only at its end (a pipe
// gives what its writer wrote so far); 0 or the error number.
int ReadUpTo(int fd, std::uint8_t* into, std::size_t size, std::size_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t n = host::robust::Read(fd, into + got, size - got);
        if (n < 0) return errno;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return 0;
}

bool SameInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// What a name is when it is there but is no file that a save may write:
// empty for a regular file, a folder (the save gives its own reason) or
// nothing at all.
const char* SpecialKind(const struct stat& st) {
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISCHR(st.st_mode)) return "a character device";
    if (S_ISBLK(st.st_mode)) return "a block device";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return "";
}

// The input that the output is, by whatever name or link, or null. "-" is
// standard input, which is such a file when the shell opened one there.
const std::string* InputThatIs(const std::vector<std::string>& inputs, const struct stat& output) {
    for (const std::string& input : inputs) {
        struct stat st;
        const int e = input == StandardStream ? fstat(STDIN_FILENO, &st) : stat(input.c_str(), &st);
        if (e == 0 && S_ISREG(st.st_mode) && SameInode(st, output)) return &input;
    }
    return nullptr;
}

std::string OverInput(const std::string& input) {
    if (input == StandardStream) return "not written: it is the input, the file on standard input";
    return "not written: it is the input " + input + " itself";
}

}  // namespace

bool Run::ReadExact(const std::string& name, std::uint8_t* into, std::size_t size, const char* what,
                    std::string& why) const {
    if (name == StandardStream) {
        std::size_t got = 0;
        std::uint8_t more = 0;
        std::size_t extra = 0;
        int error = ReadUpTo(STDIN_FILENO, into, size, got);
        if (error == 0 && got == size) error = ReadUpTo(STDIN_FILENO, &more, 1, extra);
        if (error != 0) {
            why = std::strerror(error);
            return false;
        }
        if (got != size || extra != 0) {
            why = (extra != 0 ? "more than " + std::to_string(size) : std::to_string(got)) + " bytes, not the " +
                  std::to_string(size) + " of " + what;
            return false;
        }
        return true;
    }
    host::files::WholeFile file = host::files::ReadWhole(name, size);
    if (file.status == host::files::WholeFile::Status::NotRegular || file.status == host::files::WholeFile::Status::Failed) {
        why = host::files::SystemReason(file);
        return false;
    }
    const std::uint64_t actual = file.status == host::files::WholeFile::Status::TooBig ? file.size : file.bytes.size();
    if (actual != size) {
        why = std::to_string(actual) + " bytes, not the " + std::to_string(size) + " of " + what;
        return false;
    }
    std::copy(file.bytes.begin(), file.bytes.end(), into);
    return true;
}

bool Run::ReadWhole(const std::string& name, std::size_t limit, std::string_view beyond,
                    std::vector<std::uint8_t>& bytes, std::string& why) const {
    bytes.clear();
    if (name == StandardStream) {
        // A stream tells no size: read until its end or one byte past the
        // limit, in steps, so that a short input takes little memory.
        constexpr std::size_t Step = 64 * 1024;
        int error = 0;
        while (error == 0 && bytes.size() <= limit) {
            const std::size_t before = bytes.size();
            bytes.resize(before + std::min(Step, limit + 1 - before));
            std::size_t got = 0;
            error = ReadUpTo(STDIN_FILENO, bytes.data() + before, bytes.size() - before, got);
            bytes.resize(before + got);
            if (got == 0) break;
        }
        if (error != 0) why = std::strerror(error);
        else if (bytes.empty()) why = "the input is empty";
        else if (bytes.size() > limit) why = "more than " + std::string(beyond);
        else return true;
        bytes.clear();
        return false;
    }
    host::files::WholeFile file = host::files::ReadWhole(name, limit);
    switch (file.status) {
        case host::files::WholeFile::Status::Read:
            if (file.bytes.empty()) break;
            bytes = std::move(file.bytes);
            return true;
        case host::files::WholeFile::Status::TooBig:
            why = std::to_string(file.size) + " bytes, more than " + std::string(beyond);
            return false;
        default: why = host::files::SystemReason(file); return false;
    }
    why = "the file is empty";
    return false;
}

bool Run::Refuses(const std::string& name, std::string& why) const {
    struct stat st;
    if (const int fd = StreamNamed(name); fd >= 0) {
        if (fstat(fd, &st) != 0) {
            why = std::string("not written: ") + std::strerror(errno);
            return true;
        }
        if (const std::string* input = InputThatIs(inputs, st)) {
            why = OverInput(*input);
            return true;
        }
        return false;
    }
    if (stat(name.c_str(), &st) == 0) {
        if (const std::string* input = InputThatIs(inputs, st)) {
            why = OverInput(*input);
            return true;
        }
        if (const char* kind = SpecialKind(st); *kind != '\0') {
            why = "not written: " + name + " is " + kind + ", not a regular file";
            return true;
        }
    }
    return false;
}

bool Run::Save(const std::string& name, const std::uint8_t* bytes, std::size_t size, std::string& why) const {
    if (Refuses(name, why)) return false;
    if (const int fd = StreamNamed(name); fd >= 0) {
        // Written where the shell opened it: appended where it appends, into
        // a pipe as a stream; a new file renamed over it would lose what
        // was there and not be where the shell points.
        if (!host::robust::WriteAll(fd, bytes, size)) {
            why = std::string("not written: ") + std::strerror(errno);
            return false;
        }
        return true;
    }
    // A signal that would end the run waits until the new file has taken
    // its place or is gone, so none is left behind; the run then ends as the
    // signal asks.
    int e = 0;
    {
        const pc::EndingSignalsHeld held(pc::WithBreak::Yes);
        // A converter's output is made again from its input: not flushed.
        e = host::files::SaveWhole(name, bytes, size, host::files::Durable::Never);
    }
    if (e != 0) {
        why = std::string("not written: ") + std::strerror(e);
        return false;
    }
    return true;
}

}  // namespace tool
