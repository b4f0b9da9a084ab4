#include "editor/recoveryfile.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cerrno>
#include <vector>

#include "editor/recoveryfilestate.h"
#include "editor/recoveryplaces.h"
#include "platform/host/closing.h"
#include "platform/host/robust.h"
#include "platform/host/xdg.h"
#include "screen/names.h"
#include "tileset/tileset.h"

namespace recoveryfile {

namespace detail {
State Run;
}  // namespace detail

namespace {

using namespace detail;

constexpr char KeptText[] = "tiledit: the unsaved tiles are in ";
constexpr char LostText[] = "tiledit: the unsaved tiles could not be written to ";
constexpr char NorText[] = " nor in ";

// The end, wherever it comes from: the tiles of this moment (or of before
// a change under way) into the run's file, and one line.
void End() {
    if (!Run.armed || Run.ended.exchange(1) != 0) return;
    const int savedErrno = errno;
    bool have = false;
    if (Run.haveEndCopy) {
        for (int i = 0; i < tileset::SetFileBytes; ++i) Run.signalCopy[i] = Run.endCopy[i];
        have = true;
    } else {
        have = tileset::WholeTiles(Run.signalCopy);
    }
    if (!have) {
        errno = savedErrno;
        return;
    }
    if (!tileset::DiffersFromStored(Run.signalCopy)) {
        Drop(Run.owned);
        Drop(Run.stale);
        errno = savedErrno;
        return;
    }
    const Written written = Write(Run.signalCopy);
    // The line goes out in one write, so that a reader sees it whole.
    host::FixedText<3 * PATH_MAX> line;
    if (written.done) {
        line.Add(KeptText, sizeof KeptText - 1);
        ShownOf(Run.owned.place, Run.owned.number, line);
        line.Add(Run.command);
    } else {
        line.Add(LostText, sizeof LostText - 1);
        line.Add(Run.places[0].shown);
        if (Run.places[1].present) {
            line.Add(NorText, sizeof NorText - 1);
            line.Add(Run.places[1].shownFolder);
        }
        line.Add("\n", 1);
    }
    host::robust::WriteAll(STDERR_FILENO, line.bytes, line.length);
    errno = savedErrno;
}

}  // namespace

void StartRun() {
    Run.armed = 0;
    Run.ended = 0;
    Run.haveEndCopy = 0;
    Run.owned = Held{};
    Run.stale = Held{};
}

void NoteSetName() {
    // The places are worked out first; only taking them in waits for no
    // signal, so that a handler finds the old or the new, never half.
    const std::string stem = tileset::SetStem();
    const std::vector<Place> places = PlacesOf(stem);
    const std::string command = "; " + RecoverCommand(stem) + " opens them\n";
    const char* home = std::getenv("HOME");
    const pc::EndingSignalsHeld held;
    Run.armed = 0;
    if (Run.owned.place != NoPlace) {
        Drop(Run.stale);
        Run.stale = Run.owned;
        Run.owned = Held{};
    }
    for (int k = 0; k < PlaceCount; ++k) {
        FixedPlace& fixed = Run.places[k];
        fixed = FixedPlace{};
        if (k >= static_cast<int>(places.size())) continue;
        fixed.folder.Set(places[k].folder);
        fixed.prefix.Set(places[k].prefix);
        fixed.shown.Set(places[k].shown + names::Printable(places[k].prefix));
        fixed.shownFolder.Set(places[k].shown.empty() ? std::string(".") : places[k].shown);
        fixed.state = k > 0;
        if (fixed.state) fixed.keep = host::xdg::HomePart(places[k].folder.c_str(), home);
        // A name too long for the fixed buffers; should one come, nothing
        // is written rather than a cut name.
        fixed.present = fixed.folder.fits && fixed.prefix.fits && fixed.shown.fits && fixed.shownFolder.fits;
    }
    Run.setFile.Set(stem + ".set");
    Run.command.Set(command);
    if (Run.places[0].present && Run.setFile.fits && Run.command.fits) Run.armed = 1;
}

void Disarm() {
    if (Run.haveEndCopy) return;
    if (tileset::WholeTiles(Run.endCopy)) {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        Run.haveEndCopy = 1;
    }
}

Written WriteNow(const std::uint8_t* set) {
    const pc::EndingSignalsHeld held;
    Written result;
    if (Run.armed && Run.ended == 0) result = Write(set);
    return result;
}

void RemoveNow() {
    const pc::EndingSignalsHeld held;
    if (Run.ended == 0) {
        Drop(Run.owned);
        Drop(Run.stale);
    }
}

bool Owns() { return Run.owned.place != NoPlace; }

std::string OwnedShown() {
    if (Run.owned.place == NoPlace) return "";
    Path shown;
    ShownOf(Run.owned.place, Run.owned.number, shown);
    return shown.bytes;
}

bool Adopt(int place, unsigned number) {
    if (place < 0 || place >= PlaceCount || !Run.places[place].present) return false;
    Path path;
    PathOf(place, number, path);
    struct stat st;
    if (!path.fits || lstat(path.bytes, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return false;
    Run.owned = Held{place, number, st.st_dev, st.st_ino};
    return true;
}

void SaveOnSignal(int) { End(); }

void SaveAtEnd() {
    // The end is this one: a signal that comes now waits for the exit.
    pc::HoldEndingSignals(nullptr);
    End();
}

}  // namespace recoveryfile
