#include "editor/signalsave.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <string>

#include "editor/names.h"
#include "editor/tileset.h"

namespace signalsave {

namespace {

// A name of 8 bytes with ".set.save" fits many times over; the buffers are
// fixed so that the handler reads only memory that never moves.
constexpr std::size_t PathLimit = 64;
constexpr std::size_t MessageLimit = 160;
constexpr const char* Suffix = ".set.save";

char Path[PathLimit] = {};
char SavedMessage[MessageLimit] = {};
std::size_t SavedLength = 0;
char FailedMessage[MessageLimit] = {};
std::size_t FailedLength = 0;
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

}  // namespace

void NoteSetName() {
    Armed = 0;
    const std::string path = tileset::SetName + Suffix;
    // A name too long for the buffer cannot happen (8 bytes); should it, the
    // handler saves nothing rather than write to a cut name.
    if (path.size() >= PathLimit) return;
    Store(Path, PathLimit, path);
    const std::string shown = names::Printable(path);
    SavedLength = Store(SavedMessage, MessageLimit, "tiledit: the 20 tiles in memory were saved to " + shown + "\n");
    FailedLength = Store(FailedMessage, MessageLimit, "tiledit: the tiles in memory could not be saved to " + shown + "\n");
    Armed = 1;
}

void Disarm() { Armed = 0; }

const char* SavePath() { return Path; }

void SaveOnSignal(int) {
    if (!Armed) return;
    const int savedErrno = errno;
    bool saved = false;
    const int fd = open(Path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0) {
        saved = true;
        for (const tileset::Tile* tile : tileset::TileSet) {
            if (tile == nullptr || !WriteAll(fd, tile->data(), tile->size())) {
                saved = false;
                break;
            }
        }
        if (close(fd) != 0) saved = false;
    }
    if (saved)
        WriteAll(STDERR_FILENO, SavedMessage, SavedLength);
    else
        WriteAll(STDERR_FILENO, FailedMessage, FailedLength);
    errno = savedErrno;
}

}  // namespace signalsave
