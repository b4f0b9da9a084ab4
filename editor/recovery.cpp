/*
 * Keeps a recovery file in step with unsaved tiles and can bring such tiles back at the start of a
 * run. AfterLoad scans for a recovery file and either puts its tiles in memory or tells the user
 * how to open them; EditingStarts then makes that replacement undoable. From there Pass and
 * BeforeWait call Look, which compares the tiles with the stored set and with the file, and
 * writes, removes or waits. All of them share Run, whose timer starts afresh with each AfterLoad.
 */
#include "editor/recovery.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/recoveryfile.h"
#include "editor/recoveryplaces.h"
#include "editor/recoveryscan.h"
#include "editor/undo.h"
#include "platform/pc/pc.h"
#include "screen/names.h"
#include "tileset/tileset.h"

namespace recovery {

namespace {

using recoveryscan::Found;
using recoveryscan::Set;
using Clock = std::chrono::steady_clock;

// How often the pass looks at the tiles, how long a pause is, and how long
// changes may go on before they are written all the same.
constexpr auto LookEvery = std::chrono::milliseconds(100);
constexpr auto PauseAfter = std::chrono::seconds(2);
constexpr auto WriteWithin = std::chrono::seconds(30);

// The pause timer: the tiles it saw last and those in the run's file, when
// it looks next, and what it said.
struct Timer {
    Set seen{};
    bool seenValid = false;
    // Meaningful only while inFileValid is true; Look clears that flag when the tiles match the
    // stored set again.
    Set inFile{};
    bool inFileValid = false;
    Clock::time_point nextLook{}, lastChange{}, pendingSince{}, lastTry{};
    bool pending = false, lastTryFailed = false;
    bool saidFailure = false, saidElsewhere = false;
};

struct State {
    bool recoverWanted = false;
    bool pausesWritten = false;
    // The tiles of a --recover run: the stored set they replaced, for undo.
    bool recovered = false;
    // Holds a set only while recovered is true.
    Set storedBefore{};
    Timer timer;
};
State Run;

void Say(const std::string& line) { std::cerr << "tiledit: " << line << '\n' << std::flush; }

std::string LocalTime(const struct timespec& time) {
    struct tm parts {};
    char text[32] = "";
    // If the time cannot be converted the text stays empty, and the message shows empty brackets.
    if (localtime_r(&time.tv_sec, &parts) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return text;
}

void PutInMemory(const Found& found) {
    // The stored tiles must be copied out before the loop overwrites them, as undo is later given
    // this copy.
    tileset::WholeTiles(Run.storedBefore.data());
    tileset::BeginChange();
    for (int t = 0; t < tileset::TileCount; ++t)
        std::copy_n(found.tiles.begin() + t * tileset::TileBytes, tileset::TileBytes, tileset::TileSet[t]->begin());
    tileset::EndChange();
    Run.recovered = true;
    // Once the file is adopted it counts as already holding these tiles, so Look does not write
    // them again. If adoption fails, inFileValid stays false and the tiles are written like any
    // other unsaved change.
    if (recoveryfile::Adopt(found.place, found.number)) {
        Run.timer.inFile = found.tiles;
        Run.timer.inFileValid = true;
    }
}

}  // namespace

bool CanRecover(const std::string& stem) {
    const recoveryscan::Scan scan = recoveryscan::Look(stem);
    if (scan.newest) return true;
    // The notes are said only on failure here; on success AfterLoad scans again and says them
    // then.
    for (const std::string& note : scan.notes) Say(note);
    std::string where = names::Printable(stem) + ".set.save";
    const std::vector<recoveryfile::Place> places = recoveryfile::PlacesOf(stem);
    if (places.size() > 1) where += " or in " + places[1].shown;
    Say("no recovery file of " + names::Printable(stem) + " holds tiles that differ from its set (looked for " +
        where + ")");
    return false;
}

void RecoverAtStart() { Run.recoverWanted = true; }

void WritePauses(bool on) { Run.pausesWritten = on; }

void AfterLoad(bool) {
    // --recover is for the run's first set only.
    const bool recoverWanted = std::exchange(Run.recoverWanted, false);
    Run.recovered = false;
    // The reset must come before PutInMemory, which records the adopted file's tiles in the new
    // timer.
    Run.timer = Timer{};
    const std::string stem = tileset::SetStem();
    const recoveryscan::Scan scan = recoveryscan::Look(stem);
    for (const std::string& note : scan.notes) Say(note);
    if (!scan.newest) {
        // CanRecover found a file earlier, but this is a second scan and the file may have
        // disappeared in between.
        if (recoverWanted)
            Say("the recovery file of " + names::Printable(stem) + " has gone; the set is as stored");
        return;
    }
    if (recoverWanted) {
        PutInMemory(*scan.newest);
        return;
    }
    Say(scan.newest->shown + " (" + LocalTime(scan.newest->time) + ") holds unsaved tiles of " +
        names::Printable(stem) + "; " + recoveryfile::RecoverCommand(stem) + " opens them");
}

void EditingStarts() {
    // Must run after the history is cleared, as EditLoop does, or this step would be lost.
    // Clearing the flag afterwards keeps a second call from recording it twice.
    if (Run.recovered) undo::RecordWholeSet(Run.storedBefore.data());
    Run.recovered = false;
}

namespace {

// The look that writes the pause comes then even when the user stops: a
// window that waits for input would otherwise sleep through the pause.
void LookAgainBy(Clock::time_point when, Clock::time_point now) {
    // Rounding up keeps the wake from coming just before the deadline: 1.2 ms left gives 2 ms. A
    // deadline already past gives 0, as a negative count would wrap round in the unsigned cast.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
    pc::WakeWithin(static_cast<std::uint32_t>(std::max<decltype(left)>(left, 0)));
}

void Look(Clock::time_point now) {
    Timer& t = Run.timer;
    t.nextLook = now + LookEvery;

    // The first look after a load also counts as a change, since there is no earlier copy to
    // compare with.
    if (!t.seenValid || !tileset::WholeTilesAre(t.seen.data())) {
        t.seenValid = tileset::WholeTiles(t.seen.data());
        if (!t.seenValid) return;
        t.lastChange = now;
    }
    // Saving, or undoing back to the stored set, makes the file pointless. Dropping pending lets
    // the next change start its own 30 seconds.
    if (!tileset::DiffersFromStored(t.seen.data())) {
        if (recoveryfile::Owns()) recoveryfile::RemoveNow();
        t.inFileValid = false;
        t.pending = false;
        return;
    }
    if (recoveryfile::Owns() && t.inFileValid && t.inFile == t.seen) {
        t.pending = false;
        return;
    }
    if (!t.pending) {
        t.pending = true;
        t.pendingSince = now;
    }
    // After a failed try the pause counts again only once the tiles have changed since. Otherwise
    // unchanged tiles would be tried again at every look.
    const bool pauseCounts = !t.lastTryFailed || t.lastChange > t.lastTry;
    const bool paused = now - t.lastChange >= PauseAfter && pauseCounts;
    // With a change every second the 2-second pause never comes, so the write happens once 30
    // seconds have gone by since pendingSince.
    if (!paused && now - t.pendingSince < WriteWithin) {
        // The earlier deadline wins. With pendingSince at 0 s, a last change at 10 s wakes at 12
        // s, while one at 29 s wakes at 30 s rather than 31 s.
        LookAgainBy(pauseCounts ? std::min(t.lastChange + PauseAfter, t.pendingSince + WriteWithin)
                                : t.pendingSince + WriteWithin,
                    now);
        return;
    }

    t.lastTry = now;
    const recoveryfile::Written written = recoveryfile::WriteNow(t.seen.data());
    t.lastTryFailed = !written.done;
    if (written.done) {
        t.inFile = t.seen;
        t.inFileValid = true;
        t.pending = false;
        // A success re-arms the failure message, so a later failure is reported again.
        t.saidFailure = false;
        if (written.besideSet != 0 && !t.saidElsewhere) {
            Say("the set's folder cannot take the recovery file (" + std::string(std::strerror(written.besideSet)) +
                "); the unsaved tiles are kept in " + recoveryfile::OwnedShown());
            t.saidElsewhere = true;
        }
        return;
    }
    // pending stays true and its clock restarts, so without further changes the next try comes 30
    // seconds from now.
    t.pendingSince = now;
    if (!t.saidFailure) {
        // The error from the set's folder is preferred, then the one from the other place; EIO
        // stands in when neither gave a number.
        const int error = written.besideSet != 0 ? written.besideSet : written.inState;
        Say("the recovery file of " + names::Printable(tileset::SetStem()) + " cannot be written: " +
            std::strerror(error != 0 ? error : EIO) + "; it is tried again when the editing pauses");
        t.saidFailure = true;
    }
}

}  // namespace

void Pass() {
    if (!Run.pausesWritten) return;
    const Clock::time_point now = Clock::now();
    if (now >= Run.timer.nextLook) Look(now);
}

// The last pass before a wait may have changed the tiles after its look.
void BeforeWait() {
    // Ignores nextLook, since a wait could begin less than 100 ms after the last look and leave a
    // change unnoticed.
    if (Run.pausesWritten) Look(Clock::now());
}

}  // namespace recovery
