/*
 * Builds, recognises and creates hidden temporary names beside a given file. MakeTemporaryFile
 * draws a starting serial, has TemporaryName spell it, and lets an exclusive create decide whether
 * the name is free. IsTemporaryName checks the same layout without knowing the serial, so it must
 * cut a long base just as TemporaryName does.
 */
#include "platform/host/temporary.h"

#include <fcntl.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/robust.h"

namespace host::files {

namespace {

constexpr int Letters = 6;
constexpr int Attempts = 100;
// With a NAME_MAX of 255 this is 247: 1 + 247 + 1 + 6 fills a name exactly, and the buffer has one
// more byte for the zero.
constexpr std::size_t Room = NAME_MAX - 2 - Letters;  // the dot before, the dot and the letters after
constexpr char Alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// Random where the system gives it at once, else from the process and the clock.
std::uint32_t FirstSerial() {
    std::uint32_t serial = 0;
    if (getrandom(&serial, sizeof serial, GRND_NONBLOCK) == sizeof serial) return serial;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::uint32_t>(getpid()) * 2654435761u ^ static_cast<std::uint32_t>(now.tv_sec) ^
           static_cast<std::uint32_t>(now.tv_nsec);
}

}  // namespace

void TemporaryName(const char* base, std::uint32_t serial, TemporaryNameText& into) {
    std::size_t n = 0;
    into[n++] = '.';
    for (std::size_t k = 0; base[k] != 0 && k < Room; ++k) into[n++] = base[k];
    into[n++] = '.';
    // The lowest base-36 digit comes first: serial 37 gives "bbaaaa".
    for (int k = 0; k < Letters; ++k, serial /= 36) into[n++] = Alphabet[serial % 36];
    into[n] = 0;
}

bool IsTemporaryName(std::string_view name, std::string_view base) {
    base = base.substr(0, Room);
    // The length is tested first, so the indexes after it stay inside `name`.
    if (name.size() != base.size() + 2 + Letters || name[0] != '.' || name.substr(1, base.size()) != base ||
        name[base.size() + 1] != '.')
        return false;
    return name.substr(base.size() + 2).find_first_not_of(std::string_view(Alphabet)) == std::string_view::npos;
}

int MakeTemporaryFile(int folder, const char* base, mode_t mode, TemporaryNameText& name, int& fd) {
    std::uint32_t serial = FirstSerial();
    for (int attempt = 0; attempt < Attempts; ++attempt, serial = serial * 1103515245u + 12345u) {
        TemporaryName(base, serial, name);
        fd = robust::OpenAt(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return 0;
        // Only a taken name leads to another serial; a different error ends the search at once.
        if (errno != EEXIST) return errno;
    }
    fd = -1;
    return EEXIST;
}

}  // namespace host::files
