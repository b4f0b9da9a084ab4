/*
 * Keeps unsaved tiles in a recovery file and finds such a file again after a load. AfterLoad
 * compares the recovery files with the stored set and either announces the newest that differs or,
 * on a --recover run, puts its tiles in memory; EditingStarts then enters that in the undo
 * history. During editing, Pass and BeforeWait call Look, which writes through signalsave once the
 * tiles have rested or changes have gone on too long, and removes the owned file when the tiles
 * equal the stored ones. Look keeps its timer in file-level state, which AfterLoad resets before
 * anything else uses it.
 */
#include "editor/recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "editor/signalsave.h"
#include "editor/undo.h"
#include "platform/host/host.h"
#include "platform/pc/pc.h"
#include "screen/names.h"
#include "tileset/tileset.h"

namespace recovery {

namespace {

using tileset::SetFileBytes;
using Set = std::array<std::uint8_t, SetFileBytes>;
using Clock = std::chrono::steady_clock;

// How often the pass looks at the tiles, how long a pause is, and how long
// changes may go on before they are written all the same.
constexpr auto LookEvery = std::chrono::milliseconds(100);
constexpr auto PauseAfter = std::chrono::seconds(2);
// Counted from the first unwritten change, not the last: edits at least every second from 0 s on
// are written at about 30 s, while a single edit is written after about 2 s.
constexpr auto WriteWithin = std::chrono::seconds(30);

// One readable recovery file. The place is an index into signalsave::PlacesOf, the number is 0 for
// a name without a suffix, and the time is the file's last modification.
struct Found {
    int place;
    unsigned number;
    std::string shown;
    struct timespec time;
    Set tiles;
};

bool RecoverWanted = false;
bool PausesWritten = false;

// The tiles of a --recover run: the stored set they replaced, for undo.
bool Recovered = false;
// Filled by PutInMemory and read by EditingStarts; it means something only while Recovered is
// true.
Set StoredBefore{};

// The pause timer's state.
Set Seen{};
bool SeenValid = false;
// The tiles known to be in the owned recovery file, so that Look does not write the same bytes
// twice.
Set InFile{};
bool InFileValid = false;
Clock::time_point NextLook{}, LastChange{}, PendingSince{}, LastTry{};
bool Pending = false, LastTryFailed = false;
bool SaidFailure = false, SaidElsewhere = false;

void Say(const std::string& line) { std::cerr << "tiledit: " << line << '\n' << std::flush; }

// A number after the prefix: ".N" with N from 1 to the last, no leading zero.
std::optional<unsigned> NumberOf(const std::string& name, const std::string& prefix) {
    if (name == prefix) return 0u;
    if (name.size() < prefix.size() + 2 || name.compare(0, prefix.size(), prefix) != 0 || name[prefix.size()] != '.')
        return std::nullopt;
    const std::string digits = name.substr(prefix.size() + 1);
    // At most four digits keep the number to 9999, so the sum below cannot overflow. Refusing a
    // leading zero gives each number one spelling: ".12" is 12, ".012" and ".0" are no match.
    if (digits.size() > 4 || digits[0] == '0') return std::nullopt;
    unsigned number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    return number;
}

// A whole set from the file, or why not. Never follows a link, never waits
// on a FIFO.
std::string ReadWhole(const std::string& path, Set& tiles, struct timespec& time) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (st.st_size != SetFileBytes) return "it is " + std::to_string(st.st_size) + " bytes long, not 8000";
    // The path may name something else by now than it did at lstat, so the open itself also
    // refuses a link and does not block on a FIFO.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    std::size_t got = 0;
    while (got < tiles.size()) {
        const ssize_t n = read(fd, tiles.data() + got, tiles.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    // Taken before close, which may change errno.
    const int error = errno;
    close(fd);
    if (got != tiles.size()) return got == 0 && error != 0 ? std::strerror(error) : "it ends early";
    time = st.st_mtim;
    return "";
}

// The set file's bytes as a load takes them: the first 8000, `covered` of
// them there; false when there is no set file to read.
bool ReadSet(const std::string& setName, Set& bytes, std::size_t& covered) {
    // Unlike ReadWhole this follows links and accepts any length. A short file leaves the rest of
    // the bytes as the caller had them, and `covered` tells how many were read.
    covered = 0;
    const int fd = open((setName + ".set").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    while (covered < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + covered, bytes.size() - covered);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        covered += static_cast<std::size_t>(n);
    }
    close(fd);
    return true;
}

// On equal times the earlier place wins, and within one place the higher number: place 0 number 1
// comes before place 1 number 5.
bool Newer(const Found& a, const Found& b) {
    if (a.time.tv_sec != b.time.tv_sec) return a.time.tv_sec > b.time.tv_sec;
    if (a.time.tv_nsec != b.time.tv_nsec) return a.time.tv_nsec > b.time.tv_nsec;
    return a.place == b.place ? a.number > b.number : a.place < b.place;
}

// The newest recovery file of the set whose tiles differ from its set file.
// With `sayIgnored`, each file that is not a whole set gets a line.
std::optional<Found> Newest(const std::string& setName, bool sayIgnored) {
    Set set{};
    std::size_t covered = 0;
    const bool setThere = ReadSet(setName, set, covered);
    std::optional<Found> newest;
    const std::vector<signalsave::Place> places = signalsave::PlacesOf(setName);
    for (std::size_t k = 0; k < places.size(); ++k) {
        const signalsave::Place& place = places[k];
        DIR* folder = opendir(place.folder.c_str());
        if (folder == nullptr) continue;
        std::vector<std::pair<unsigned, std::string>> names;
        while (const dirent* entry = readdir(folder))
            if (const auto number = NumberOf(entry->d_name, place.prefix)) names.emplace_back(*number, entry->d_name);
        closedir(folder);
        // readdir gives no fixed order; sorting makes the lines about ignored files come by
        // number.
        std::sort(names.begin(), names.end());
        for (const auto& [number, name] : names) {
            Found found{static_cast<int>(k), number, place.shown + names::Printable(name), {}, {}};
            const std::string why = ReadWhole(place.folder + "/" + name, found.tiles, found.time);
            if (!why.empty()) {
                if (sayIgnored) Say("the recovery file " + found.shown + " is ignored: " + why);
                continue;
            }
            // A missing or short set file counts as different whatever the recovery file holds,
            // since the stored set is then not whole.
            const bool differs = !setThere || covered < SetFileBytes || found.tiles != set;
            if (differs && (!newest || Newer(found, *newest))) newest = std::move(found);
        }
    }
    return newest;
}

std::string LocalTime(const struct timespec& time) {
    struct tm parts {};
    char text[32] = "";
    if (localtime_r(&time.tv_sec, &parts) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return text;
}

std::string RecoverCommand(const std::string& setName) {
    return "tiledit --recover " + pc::host::ShellWord(names::Printable(setName));
}

void ResetTimer() {
    SeenValid = false;
    InFileValid = false;
    Pending = false;
    LastTryFailed = false;
    SaidFailure = false;
    SaidElsewhere = false;
    // With NextLook at zero the next Pass looks at once instead of waiting out the interval.
    NextLook = LastChange = PendingSince = LastTry = Clock::time_point{};
}

void PutInMemory(const Found& found) {
    // Must come before the copy below, which overwrites the stored tiles that undo is to bring
    // back.
    tileset::WholeTiles(StoredBefore.data());
    tileset::BeginChange();
    for (int t = 0; t < tileset::TileCount; ++t)
        std::copy_n(found.tiles.begin() + t * tileset::TileBytes, tileset::TileBytes, tileset::TileSet[t]->begin());
    tileset::EndChange();
    Recovered = true;
    // Once adopted, the file already holds these tiles, so Look need not write them again. If it
    // is not adopted, InFileValid stays false and Look writes them after a pause.
    if (signalsave::Adopt(found.place, found.number)) {
        InFile = found.tiles;
        InFileValid = true;
    }
}

}  // namespace

bool CanRecover(const std::string& setName) {
    // The first search is silent, so a usable file is found without lines about its neighbours;
    // only a failure searches again to explain itself.
    if (Newest(setName, false)) return true;
    Newest(setName, true);  // the lines for files that were ignored
    std::string where = names::Printable(setName) + ".set.save";
    const std::vector<signalsave::Place> places = signalsave::PlacesOf(setName);
    if (places.size() > 1) where += " or in " + places[1].shown;
    Say("no recovery file of " + names::Printable(setName) + " holds tiles that differ from its set (looked for " +
        where + ")");
    return false;
}

void RecoverAtStart() { RecoverWanted = true; }

void WritePauses(bool on) { PausesWritten = on; }

void AfterLoad(bool) {
    Recovered = false;
    ResetTimer();
    const std::optional<Found> newest = Newest(tileset::SetName, true);
    if (!newest) {
        if (RecoverWanted) Say("the recovery file of " + names::Printable(tileset::SetName) + " has gone; the set is as stored");
        return;
    }
    if (RecoverWanted) {
        PutInMemory(*newest);
        return;
    }
    Say(newest->shown + " (" + LocalTime(newest->time) + ") holds unsaved tiles of " +
        names::Printable(tileset::SetName) + "; " + RecoverCommand(tileset::SetName) + " opens them");
}

void EditingStarts() {
    // EditLoop calls this after it has cleared the history, or the step would be lost. Clearing
    // the flag keeps the step from being recorded twice.
    if (Recovered) undo::RecordWholeSet(StoredBefore.data());
    Recovered = false;
}

namespace {

// The look that writes the pause comes then even when the user stops: a
// window that waits for input would otherwise sleep through the pause.
void LookAgainBy(Clock::time_point when, Clock::time_point now) {
    // Rounded up, so that the wake does not come just short of the deadline: 1999.4 ms become
    // 2000. A deadline already past gives 0, not a huge unsigned number.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
    pc::WakeWithin(static_cast<std::uint32_t>(std::max<decltype(left)>(left, 0)));
}

void Look(Clock::time_point now) {
    NextLook = now + LookEvery;

    // A change is dated by the look that notices it. Looks that find the same tiles leave
    // LastChange alone, which is how a pause grows.
    if (!SeenValid || !tileset::WholeTilesAre(Seen.data())) {
        SeenValid = tileset::WholeTiles(Seen.data());
        if (!SeenValid) return;
        LastChange = now;
    }
    // Saving, or undoing back to the stored tiles, leads here: nothing is unsaved, so the recovery
    // file has no use.
    if (!tileset::DiffersFromStored(Seen.data())) {
        if (signalsave::Owns()) signalsave::RemoveNow();
        InFileValid = false;
        Pending = false;
        return;
    }
    if (signalsave::Owns() && InFileValid && InFile == Seen) {
        Pending = false;
        return;
    }
    if (!Pending) {
        Pending = true;
        PendingSince = now;
    }
    // After a failed try the same resting tiles do not count as a new pause, or every look would
    // try again. Only a later change or the longer limit brings the next try.
    const bool pauseCounts = !LastTryFailed || LastChange > LastTry;
    const bool paused = now - LastChange >= PauseAfter && pauseCounts;
    if (!paused && now - PendingSince < WriteWithin) {
        LookAgainBy(pauseCounts ? std::min(LastChange + PauseAfter, PendingSince + WriteWithin) : PendingSince + WriteWithin,
                    now);
        return;
    }

    LastTry = now;
    const signalsave::Written written = signalsave::WriteNow(Seen.data());
    LastTryFailed = !written.done;
    if (written.done) {
        InFile = Seen;
        InFileValid = true;
        Pending = false;
        SaidFailure = false;
        if (written.besideSet != 0 && !SaidElsewhere) {
            Say("the set's folder cannot take the recovery file (" + std::string(std::strerror(written.besideSet)) +
                "); the unsaved tiles are kept in " + signalsave::OwnedShown());
            SaidElsewhere = true;
        }
        return;
    }
    // Pending stays true, so the next try comes 30 s from now at the latest, or sooner when a new
    // change is followed by a pause.
    PendingSince = now;
    if (!SaidFailure) {
        // The folder's own error is preferred to the other place's, and EIO stands in when neither
        // gave a number.
        const int error = written.besideSet != 0 ? written.besideSet : written.inState;
        Say("the recovery file of " + names::Printable(tileset::SetName) + " cannot be written: " +
            std::strerror(error != 0 ? error : EIO) + "; it is tried again when the editing pauses");
        SaidFailure = true;
    }
}

}  // namespace

void Pass() {
    if (!PausesWritten) return;
    const Clock::time_point now = Clock::now();
    if (now >= NextLook) Look(now);
}

// The last pass before a wait may have changed the tiles after its look.
void BeforeWait() {
    // Ignores NextLook, because a change made within the last 100 ms would otherwise set no wake
    // before the wait.
    if (PausesWritten) Look(Clock::now());
}

}  // namespace recovery
