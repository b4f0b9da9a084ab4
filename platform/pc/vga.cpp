// The VGA in mode 0x13 and text mode: the frame segment at 0xA000, the DAC's
// ports 3C7h-3C9h, input status 1 (3DAh) with its retrace bit, the mode set
// of INT 10h, and when the picture is handed to the backend.
#include <sys/mman.h>

#include <cstring>
#include <new>

#include "platform/pc/pcstate.h"
#include "platform/pc/testhooks.h"

namespace pc {

namespace detail {

namespace {

constexpr std::uint64_t RetraceMicros = 1000;  // vertical blank of each refresh

bool CursorVisible(const State& s) { return s.mouse.hideCounter >= 0 && s.mode == ModeGraphics; }

bool CursorChanged(const State& s) {
    const bool cursor = CursorVisible(s);
    return cursor != s.shownCursor || (cursor && (s.mouse.x / 2 != s.shownCursorX || s.mouse.y != s.shownCursorY));
}

}  // namespace

void RebuildColours(State& s) {
    for (int e = 0; e < 256; ++e) {
        s.colours[e] = 0xFF000000u | (std::uint32_t{DacTo8(s.dac.entries[e][0])} << 16) |
                       (std::uint32_t{DacTo8(s.dac.entries[e][1])} << 8) | DacTo8(s.dac.entries[e][2]);
    }
    s.coloursStale = false;
    s.shownColoursStale = true;
}

FreshPages::FreshPages(std::size_t bytes)
    : bytes(static_cast<std::uint8_t*>(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))),
      size(bytes) {
    if (this->bytes == MAP_FAILED) throw std::bad_alloc();
}

FreshPages::~FreshPages() { munmap(bytes, size); }

void MaybePresent(State& s) {
    if (s.mode == ModeGraphics && s.backend->TakesPictures()) MaybePresent(s, s.backend->Microseconds());
}

// At most once a refresh, and only to a backend that takes pictures.
void MaybePresent(State& s, std::uint64_t now) {
    if (s.mode != ModeGraphics || !s.backend->TakesPictures()) return;
    if (s.pointerHint && now >= s.pointerMovedAt + PointerAnswerMicros) s.hint = true;
    // A call that may have changed the picture (the DAC, the mode, the
    // cursor, a request for the frame's segment) is looked at as soon as a
    // present is allowed; anything else is found by one look a refresh.
    if (s.everShown && !s.hint && now - s.lastLook < UnhintedLookMicros) return;
    if (s.everShown && s.pacedFrom != 0 && now - s.pacedFrom < RefreshMicros) return;  // the hint waits for its turn
    s.hint = false;
    s.pointerHint = false;
    s.lastLook = now;
    if (s.coloursStale) RebuildColours(s);
    const bool cursor = CursorVisible(s);
    const int cx = s.mouse.x / 2, cy = s.mouse.y;
    const bool cursorChanged = CursorChanged(s);
    // The rows are compared here once, and the backend is told where each
    // changed: it need not compare them again.
    std::array<RowSpan, FrameHeight> changed;
    bool anyRow = false;
    for (int y = 0; y < FrameHeight; ++y) {
        const std::uint8_t* now = s.vram + static_cast<std::size_t>(y) * FrameWidth;
        std::uint8_t* was = s.shown + static_cast<std::size_t>(y) * FrameWidth;
        int left = 0, right = FrameWidth;
        if (s.everShown) {
            if (std::memcmp(was, now, FrameWidth) == 0) {
                changed[y] = RowSpan{};
                continue;
            }
            while (now[left] == was[left]) ++left;
            while (now[right - 1] == was[right - 1]) --right;
        }
        std::memcpy(was + left, now + left, static_cast<std::size_t>(right - left));
        changed[y] = RowSpan{static_cast<std::uint16_t>(left), static_cast<std::uint16_t>(right)};
        anyRow = true;
    }
    if (s.everShown && !cursorChanged && !s.shownColoursStale && !anyRow) return;
    s.shownCursor = cursor;
    s.shownCursorX = cx;
    s.shownCursorY = cy;
    s.shownColoursStale = false;
    s.everShown = true;
    s.lastPresent = now;
    s.pacedFrom = now;
    ++s.presents;
    s.quietPolls = 0;
    s.backend->Present(Picture{s.shown, &s.colours, cursor, cx, cy, changed.data()});
    FollowTitle(s);
}

bool PictureChanged(const State& s) {
    return s.coloursStale || s.shownColoursStale || !s.everShown || CursorChanged(s) ||
           std::memcmp(s.shown, s.vram, FrameBytes) != 0;
}

}  // namespace detail

using detail::Dac;
using detail::MaybePresent;
using detail::RefreshMicros;
using detail::S;
using detail::State;

// A program that writes the frame in a long run (the converter's blind) asks
// for the segment at each row: the picture is shown at the refresh rate
// while the run lasts.
std::uint8_t* VideoMemory() {
    State& s = S();
    MaybePresent(s);
    s.hint = true;  // the caller is about to write
    s.vramWritten = true;
    return s.vram;
}

void OutPort(std::uint16_t port, std::uint8_t value) {
    State& s = S();
    Dac& d = s.dac;
    switch (port) {
        case DacWriteIndex:
            d.writeIndex = value;
            d.writeComponent = 0;
            break;
        case DacReadIndex:
            d.readIndex = value;
            d.readComponent = 0;
            break;
        case DacData:
            d.entries[d.writeIndex][d.writeComponent] = value & 0x3F;
            if (++d.writeComponent == 3) {
                d.writeComponent = 0;
                ++d.writeIndex;
            }
            s.coloursStale = true;
            s.hint = true;
            break;
        default:
            break;
    }
}

std::uint8_t InPort(std::uint16_t port) {
    State& s = S();
    if (port == DacData) {
        Dac& d = s.dac;
        const std::uint8_t v = d.entries[d.readIndex][d.readComponent];
        if (++d.readComponent == 3) {
            d.readComponent = 0;
            ++d.readIndex;
        }
        return v;
    }
    if (port != InputStatus1) return 0xFF;
    s.clockWatched = true;  // the retrace is a clock too
    const std::uint64_t now = detail::Service(s);
    const std::uint64_t phase = now % RefreshMicros;
    const std::uint64_t displayEnds = RefreshMicros - detail::RetraceMicros;
    if (phase < displayEnds) {
        // A program waiting for the retrace spins on this port; rather than
        // burn the whole frame, the second look in a row at the displayed
        // part sleeps until just before the blank. The first look answers at
        // once, so a wait for the end of a blank ends when the blank does.
        const std::uint64_t left = displayEnds - phase;
        if (s.sawDisplay && left > 2000) s.backend->Sleep(static_cast<std::uint32_t>((left - 1000) / 1000));
        s.sawDisplay = true;
        return 0;
    }
    s.sawDisplay = false;
    return RetraceBit;
}

void SetMode(std::uint8_t mode) {
    State& s = S();
    if (mode == ModeGraphics) {
        // Fresh pages are zero already: only a written segment is cleared.
        if (s.vramWritten) std::memset(s.vram, 0, SegmentSize);
        s.vramWritten = false;
        // The BIOS default palette begins with the 16 text colours; entry 0 is black.
        static constexpr std::uint8_t ega[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                                    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                                    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                                    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
        for (int e = 0; e < 256; ++e) {
            for (int c = 0; c < 3; ++c) {
                std::uint8_t v;
                if (e < 16) {
                    v = ega[e][c];
                } else if (e < 32) {
                    v = static_cast<std::uint8_t>((e - 16) * 63 / 15);  // grey ramp
                } else {
                    v = 0;
                }
                s.dac.entries[e][c] = v;
            }
        }
        s.coloursStale = true;
        s.mode = ModeGraphics;
        s.everShown = false;
        s.backend->GraphicsMode(true);
        MaybePresent(s);
        // The black picture of the mode set is not one to pace behind: the
        // program's first picture follows it at once.
        if (s.backend->SleepsUntilInput()) s.pacedFrom = 0;
    } else if (mode == ModeText) {
        s.mode = ModeText;
        s.backend->GraphicsMode(false);
        ConsoleClear();
    }
}

std::uint8_t CurrentMode() { return S().mode; }

bool PresentCanHappen() {
    State& s = S();
    return s.mode == ModeGraphics && s.backend->ShowsPictures();
}

bool FrameIsTaken() { return S().backend->TakesPictures(); }

long PresentCount() { return S().presents; }
std::uint64_t LastPresentMicros() { return S().lastPresent; }

}  // namespace pc
