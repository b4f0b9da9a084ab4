#include "editor/signalsave.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <string>

#include "screen/names.h"
#include "tileset/tileset.h"

namespace signalsave {

namespace {

// A name of 8 bytes with ".set.save" and a number fits many times over; the
// buffers are fixed so that the handler reads only memory that never moves.
constexpr std::size_t PathLimit = 64;
constexpr std::size_t NumberRoom = 8;  // "." and the digits of LastNumber
constexpr const char* Suffix = ".set.save";
// As nano numbers its rescue files: an earlier rescue is never overwritten.
constexpr unsigned LastNumber = 9999;

char Path[PathLimit + NumberRoom] = {};
std::size_t PathLength = 0;
char Shown[PathLimit] = {};
std::size_t ShownLength = 0;
constexpr char SavedText[] = "tiledit: the 20 tiles in memory were saved to ";
constexpr char FailedText[] = "tiledit: the tiles in memory could not be saved to ";
volatile std::sig_atomic_t Armed = 0;

// Copies text into a fixed buffer, cut to fit; returns the length.
std::size_t Store(char* into, std::size_t limit, const std::string& text) {
    const std::size_t n = text.size() < limit - 1 ? text.size() : limit - 1;
    std::memcpy(into, text.data(), n);
    into[n] = '\0';
    return n;
}

bool WriteAll(int fd, const void* data, std::size_t bytes) {
    const auto* p = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t n = write(fd, p, bytes);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

// Puts ".number" behind the base name in Path (nothing for 0); returns the
// length of the suffix. Plain digit arithmetic: no library call.
std::size_t Number(unsigned number) {
    char* at = Path + PathLength;
    if (number == 0) {
        *at = '\0';
        return 0;
    }
    char digits[NumberRoom];
    std::size_t count = 0;
    for (; number > 0; number /= 10) digits[count++] = static_cast<char>('0' + number % 10);
    *at++ = '.';
    while (count > 0) *at++ = digits[--count];
    *at = '\0';
    return static_cast<std::size_t>(at - (Path + PathLength));
}

// The tiles into a file of their own, made by this call: never through a
// link, never into a file or FIFO that is there already, never waiting.
// Returns 0, or the error of the open (EEXIST: the name is taken).
int WriteRescue() {
    int fd;
    do {
        fd = open(Path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    bool whole = true;
    for (const tileset::Tile* tile : tileset::TileSet)
        if (tile == nullptr || !WriteAll(fd, tile->data(), tile->size())) whole = false;
    if (whole && fsync(fd) != 0 && errno != EINVAL) whole = false;
    if (close(fd) != 0 && errno != EINTR) whole = false;
    if (whole) return 0;
    unlink(Path);  // a part of the tiles would pass for a rescue
    return EIO;
}

}  // namespace

void NoteSetName() {
    Armed = 0;
    const std::string path = tileset::SetName + Suffix;
    // A name too long for the buffer cannot happen (8 bytes); should it, the
    // handler saves nothing rather than write to a cut name.
    if (path.size() >= PathLimit) return;
    PathLength = Store(Path, PathLimit, path);
    ShownLength = Store(Shown, PathLimit, names::Printable(path));
    Armed = 1;
}

void Disarm() { Armed = 0; }

const char* SavePath() {
    Path[PathLength] = '\0';
    return Path;
}

void SaveOnSignal(int) {
    // Nothing to rescue when the tiles are as last loaded or saved.
    if (!Armed || !tileset::DiffersFromStored()) return;
    const int savedErrno = errno;
    std::size_t suffix = 0;
    int error = EEXIST;
    for (unsigned number = 0; number <= LastNumber && error == EEXIST; ++number) {
        suffix = Number(number);
        error = WriteRescue();
    }
    // The line goes out in one write, so that a reader sees it whole.
    char line[sizeof FailedText + PathLimit + NumberRoom + 1];
    std::size_t length = 0;
    auto append = [&](const char* text, std::size_t bytes) {
        for (std::size_t k = 0; k < bytes; ++k) line[length++] = text[k];
    };
    if (error == 0)
        append(SavedText, sizeof SavedText - 1);
    else
        append(FailedText, sizeof FailedText - 1);
    append(Shown, ShownLength);
    append(Path + PathLength, suffix);
    append("\n", 1);
    WriteAll(STDERR_FILENO, line, length);
    errno = savedErrno;
}

}  // namespace signalsave
