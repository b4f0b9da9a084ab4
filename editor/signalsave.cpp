#include "editor/signalsave.h"

#include <fcntl.h>
#include <linux/limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/closing.h"
#include "platform/host/host.h"
#include "platform/host/xdg.h"
#include "screen/names.h"
#include "tileset/tileset.h"

namespace signalsave {

namespace {

using tileset::SetFileBytes;

constexpr std::size_t PathRoom = PATH_MAX;
// The prefix leaves room for the temporary file's name around it: a dot
// before, ".<pid>-<attempt>" after.
constexpr std::size_t PrefixRoom = NAME_MAX - 32;
constexpr int PlaceCount = 2;
constexpr int NoPlace = -1;
constexpr mode_t NewSetMode = 0600;  // the tiles of a set nobody has given a mode yet

// A text in fixed memory, built with plain byte copies: nothing here may
// allocate or call what a signal handler must not.
template <std::size_t N>
struct Text {
    char bytes[N] = {};
    std::size_t length = 0;
    bool fits = true;
    void Clear() {
        length = 0;
        fits = true;
        bytes[0] = '\0';
    }
    void Add(const char* text, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) {
            if (length + 1 >= N) {
                fits = false;
                break;
            }
            bytes[length++] = text[k];
        }
        bytes[length] = '\0';
    }
    template <std::size_t M>
    void Add(const Text<M>& other) { Add(other.bytes, other.length); }
    void Add(const char* text) { Add(text, std::strlen(text)); }
    void Add(const std::string& text) { Add(text.data(), text.size()); }
    void Number(unsigned long number) {
        char digits[24];
        std::size_t count = 0;
        do {
            digits[count++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number > 0);
        while (count > 0) Add(&digits[--count], 1);
    }
};

using Path = Text<PathRoom>;

struct FixedPlace {
    bool present = false;
    bool make = false;  // the folder is made when it is missing
    Path folder;
    Text<NAME_MAX + 1> prefix;
    Path shown;  // the folder as shown, with the printable prefix behind it
    Path shownFolder;
};

// Which file the run owns: its place, number and identity, so that a name
// that someone else has taken meanwhile is never written over or removed.
struct Held {
    int place = NoPlace;
    unsigned number = 0;
    dev_t device = 0;
    ino_t inode = 0;
};

FixedPlace Places[PlaceCount];
Path SetFile;         // whose mode a recovery file takes
Path Command;         // "; tiledit --recover NAME opens them\n"
Held Owned;           // the run's file
Held Stale;           // its file under the set name before a rename
volatile std::sig_atomic_t Armed = 0;
std::atomic<int> Ended{0};

// The tiles when the blocks are gone, and the copy a signal writes from.
std::uint8_t EndCopy[SetFileBytes];
volatile std::sig_atomic_t HaveEndCopy = 0;
std::uint8_t SignalCopy[SetFileBytes];

constexpr char KeptText[] = "tiledit: the unsaved tiles are in ";
constexpr char LostText[] = "tiledit: the unsaved tiles could not be written to ";
constexpr char NorText[] = " nor in ";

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

void PathOf(int place, unsigned number, Path& into) {
    into.Clear();
    into.Add(Places[place].folder);
    into.Add("/", 1);
    into.Add(Places[place].prefix);
    if (number > 0) {
        into.Add(".", 1);
        into.Number(number);
    }
}

template <std::size_t N>
void ShownOf(int place, unsigned number, Text<N>& into) {
    into.Add(Places[place].shown);
    if (number > 0) {
        into.Add(".", 1);
        into.Number(number);
    }
}

// Whether the name still holds the file the run made there.
bool StillHeld(const Held& held) {
    if (held.place == NoPlace || !Places[held.place].present) return false;
    Path path;
    PathOf(held.place, held.number, path);
    struct stat st;
    return path.fits && lstat(path.bytes, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == held.device &&
           st.st_ino == held.inode;
}

void Drop(Held& held) {
    if (StillHeld(held)) {
        Path path;
        PathOf(held.place, held.number, path);
        unlink(path.bytes);
    }
    held = Held{};
}

// The state folder and the folders above it, private to the user.
int MakeFolder(const Path& folder) {
    Path part;
    for (std::size_t k = 1; k <= folder.length; ++k) {
        if (k < folder.length && folder.bytes[k] != '/') continue;
        part.Clear();
        part.Add(folder.bytes, k);
        if (mkdir(part.bytes, 0700) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

void FlushFolder(const Path& folder) {
    const int fd = open(folder.bytes, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// The bytes into a new hidden file in the place's folder, flushed, with the
// set's mode (0600 when there is no set yet). Returns 0 or the error; the
// file's name is in `temporary` and its identity in `made`.
int WriteTemporary(int place, const std::uint8_t* set, Path& temporary, Held& made) {
    const FixedPlace& p = Places[place];
    int fd = -1;
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary.Clear();
        temporary.Add(p.folder);
        temporary.Add("/.", 2);
        temporary.Add(p.prefix);
        temporary.Add(".", 1);
        temporary.Number(static_cast<unsigned long>(getpid()));
        temporary.Add("-", 1);
        temporary.Number(attempt);
        if (!temporary.fits) return ENAMETOOLONG;
        fd = open(temporary.bytes, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, NewSetMode);
        if (fd < 0 && errno != EEXIST && errno != EINTR) return errno;
    }
    if (fd < 0) return EEXIST;
    int error = 0;
    struct stat st;
    if (stat(SetFile.bytes, &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, st.st_mode & 0777);
    if (!WriteAll(fd, set, SetFileBytes)) error = errno != 0 ? errno : EIO;
    if (error == 0 && fsync(fd) != 0 && errno != EINVAL) error = errno;
    if (error == 0 && fstat(fd, &st) != 0) error = errno;
    if (close(fd) != 0 && errno != EINTR && error == 0) error = errno;
    if (error != 0) {
        unlink(temporary.bytes);
        return error;
    }
    made.place = place;
    made.device = st.st_dev;
    made.inode = st.st_ino;
    return 0;
}

// The temporary file takes a name that nothing holds: a file, a link or a
// FIFO under a name stays as it is.
int Claim(const Path& temporary, Held& made) {
    Path path;
    for (unsigned number = 0; number <= LastNumber; ++number) {
        PathOf(made.place, number, path);
        if (!path.fits) return ENAMETOOLONG;
        int done = renameat2(AT_FDCWD, temporary.bytes, AT_FDCWD, path.bytes, RENAME_NOREPLACE);
        if (done != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the flag: a new link fails on a taken name too.
            done = link(temporary.bytes, path.bytes);
            if (done == 0) unlink(temporary.bytes);
        }
        if (done == 0) {
            made.number = number;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int WriteIn(int place, const std::uint8_t* set) {
    const FixedPlace& p = Places[place];
    if (!p.present) return ENOENT;
    if (p.make)
        if (const int e = MakeFolder(p.folder)) return e;
    Path temporary;
    Held made;
    if (const int e = WriteTemporary(place, set, temporary, made)) return e;
    int error = 0;
    if (Owned.place == place && StillHeld(Owned)) {
        Path path;
        PathOf(place, Owned.number, path);
        made.number = Owned.number;
        if (rename(temporary.bytes, path.bytes) != 0) error = errno;
    } else {
        error = Claim(temporary, made);
    }
    if (error != 0) {
        unlink(temporary.bytes);
        return error;
    }
    FlushFolder(p.folder);
    // One file a run: an older one elsewhere holds older tiles.
    if (Owned.place != NoPlace && (Owned.place != made.place || Owned.number != made.number)) Drop(Owned);
    Owned = made;
    Drop(Stale);
    return 0;
}

// The place the run's file is in first, then the set's folder, then the
// state folder.
Written Write(const std::uint8_t* set) {
    Written result;
    int order[PlaceCount + 1] = {Owned.place, 0, 1};
    for (int k = 0; k <= PlaceCount && !result.done; ++k) {
        const int place = order[k];
        if (place == NoPlace || (k > 0 && place == order[0])) continue;
        const int error = WriteIn(place, set);
        if (error == 0)
            result.done = true;
        else if (place == 0)
            result.besideSet = error;
        else
            result.inState = error;
    }
    return result;
}

void HoldEndingSignals(sigset_t* previous) {
    const sigset_t ending = pc::EndingSignals();
    pthread_sigmask(SIG_BLOCK, &ending, previous);
}

// The end, wherever it comes from: the tiles of this moment (or of before
// a change under way) into the run's file, and one line.
void End() {
    if (!Armed || Ended.exchange(1) != 0) return;
    const int savedErrno = errno;
    bool have = false;
    if (HaveEndCopy) {
        for (int i = 0; i < SetFileBytes; ++i) SignalCopy[i] = EndCopy[i];
        have = true;
    } else {
        have = tileset::WholeTiles(SignalCopy);
    }
    if (!have) {
        errno = savedErrno;
        return;
    }
    if (!tileset::DiffersFromStored(SignalCopy)) {
        Drop(Owned);
        Drop(Stale);
        errno = savedErrno;
        return;
    }
    const Written written = Write(SignalCopy);
    // The line goes out in one write, so that a reader sees it whole.
    Text<3 * PathRoom> line;
    if (written.done) {
        line.Add(KeptText, sizeof KeptText - 1);
        ShownOf(Owned.place, Owned.number, line);
        line.Add(Command);
    } else {
        line.Add(LostText, sizeof LostText - 1);
        line.Add(Places[0].shown);
        if (Places[1].present) {
            line.Add(NorText, sizeof NorText - 1);
            line.Add(Places[1].shownFolder);
        }
        line.Add("\n", 1);
    }
    WriteAll(STDERR_FILENO, line.bytes, line.length);
    errno = savedErrno;
}

template <std::size_t N>
void Store(Text<N>& into, const std::string& text) {
    into.Clear();
    into.Add(text);
}

}  // namespace

std::vector<Place> PlacesOf(const std::string& setName) {
    std::vector<Place> places;
    const std::string own = setName + ".set.save";
    const auto slash = own.rfind('/');
    Place beside;
    beside.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : own.substr(0, slash);
    beside.prefix = slash == std::string::npos ? own : own.substr(slash + 1);
    beside.shown = slash == std::string::npos ? "" : names::Printable(own.substr(0, slash + 1));
    places.push_back(beside);

    // Named after the set's whole path, as Vim names its swap files there:
    // every slash a '%'.
    const std::string state = pc::xdg::StateFolder();
    if (state.empty()) return places;
    std::string folder;
    if (char* real = realpath(beside.folder.c_str(), nullptr)) {
        folder = real;
        std::free(real);
    } else if (setName[0] == '/') {
        folder = beside.folder;
    } else {
        char* cwd = getcwd(nullptr, 0);
        if (cwd == nullptr) return places;
        folder = std::string(cwd) + (beside.folder == "." ? "" : "/" + beside.folder);
        std::free(cwd);
    }
    std::string encoded = folder + (folder == "/" ? "" : "/") + beside.prefix;
    for (char& c : encoded)
        if (c == '/') c = '%';
    if (encoded.size() > PrefixRoom || state.size() + 1 + encoded.size() >= PathRoom) return places;
    places.push_back(Place{state, encoded, names::Printable(state) + "/"});
    return places;
}

std::string FileName(const Place& place, unsigned number) {
    return number == 0 ? place.prefix : place.prefix + "." + std::to_string(number);
}

void StartRun() {
    Armed = 0;
    Ended = 0;
    HaveEndCopy = 0;
    Owned = Held{};
    Stale = Held{};
}

void NoteSetName() {
    sigset_t previous;
    HoldEndingSignals(&previous);
    Armed = 0;
    if (Owned.place != NoPlace) {
        Drop(Stale);
        Stale = Owned;
        Owned = Held{};
    }
    const std::vector<Place> places = PlacesOf(tileset::SetName);
    for (int k = 0; k < PlaceCount; ++k) {
        FixedPlace& fixed = Places[k];
        fixed = FixedPlace{};
        if (k >= static_cast<int>(places.size())) continue;
        Store(fixed.folder, places[k].folder);
        Store(fixed.prefix, places[k].prefix);
        Store(fixed.shown, places[k].shown + names::Printable(places[k].prefix));
        Store(fixed.shownFolder, places[k].shown.empty() ? std::string(".") : places[k].shown);
        fixed.make = k > 0;
        // A name too long for the fixed buffers cannot come from an 8-byte
        // set name; should it, nothing is written rather than a cut name.
        fixed.present = fixed.folder.fits && fixed.prefix.fits && fixed.shown.fits && fixed.shownFolder.fits;
    }
    Store(SetFile, tileset::SetName + ".set");
    Store(Command, "; tiledit --recover " + pc::host::ShellWord(names::Printable(tileset::SetName)) + " opens them\n");
    if (Places[0].present && SetFile.fits && Command.fits) Armed = 1;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void Disarm() {
    if (HaveEndCopy) return;
    if (tileset::WholeTiles(EndCopy)) {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        HaveEndCopy = 1;
    }
}

Written WriteNow(const std::uint8_t* set) {
    sigset_t previous;
    HoldEndingSignals(&previous);
    Written result;
    if (Armed && Ended == 0) result = Write(set);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return result;
}

void RemoveNow() {
    sigset_t previous;
    HoldEndingSignals(&previous);
    if (Ended == 0) {
        Drop(Owned);
        Drop(Stale);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

bool Owns() { return Owned.place != NoPlace; }

std::string OwnedShown() {
    if (Owned.place == NoPlace) return "";
    Path shown;
    ShownOf(Owned.place, Owned.number, shown);
    return shown.bytes;
}

bool Adopt(int place, unsigned number) {
    if (place < 0 || place >= PlaceCount || !Places[place].present) return false;
    Path path;
    PathOf(place, number, path);
    struct stat st;
    if (!path.fits || lstat(path.bytes, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    Owned = Held{place, number, st.st_dev, st.st_ino};
    return true;
}

void SaveOnSignal(int) { End(); }

void SaveAtEnd() {
    // The end is this one: a signal that comes now waits for the exit.
    HoldEndingSignals(nullptr);
    End();
}

}  // namespace signalsave
