// The PIT: channel 0 as the clock the programs read and sleep on, channel 2
// as the speaker's tone.
#include "platform/pc/pcstate.h"

namespace pc {

using detail::S;
using detail::State;

void SpeakerTone(std::uint16_t hz) { S().backend->Tone(hz); }
void SpeakerOff() { S().backend->Tone(0); }
std::uint64_t Milliseconds() {
    State& s = S();
    s.clockWatched = true;
    return s.backend->Microseconds() / 1000;
}

void Sleep(std::uint32_t ms) {
    State& s = S();
    s.clockWatched = true;
    if (ms == 0) return;
    const std::uint64_t until = s.backend->Microseconds() + std::uint64_t{ms} * 1000;
    // Keep the window alive while waiting: events and presents in slices.
    for (;;) {
        detail::Service(s);
        const std::uint64_t now = s.backend->Microseconds();
        if (now >= until) break;
        const std::uint64_t left = until - now;
        s.backend->Sleep(static_cast<std::uint32_t>(left > 5000 ? 5 : (left + 999) / 1000));
    }
}

void SetIdleWork(IdleWork work) { S().idleWork = work; }

void WakeWithin(std::uint32_t ms) {
    State& s = S();
    const std::uint64_t by = s.backend->Microseconds() + std::uint64_t{ms} * 1000;
    if (s.wakeBy == 0 || by < s.wakeBy) s.wakeBy = by;
}

}  // namespace pc
