// The BIOS keyboard of INT 16h: the 15-key type-ahead buffer, functions 0
// and 1, and the break flag that Ctrl+Break sets.
#include "platform/pc/input.h"
#include "platform/pc/pcstate.h"

namespace pc {

namespace detail {
volatile std::sig_atomic_t breakFlag = 0;
}  // namespace detail

using detail::S;
using detail::State;

bool KeyWaiting() {
    State& s = S();
    detail::Service(s);
    s.idleMousePolls = 0;
    if (!s.keys.empty()) {
        if (s.unwatchedKeyTests >= 3) detail::DropUnwatchedButtons(s);
        return true;
    }
    if (++s.unwatchedKeyTests >= 3) {
        detail::SkipUnwatchedMouseSteps(s);
        detail::DropUnwatchedButtons(s);
    }
    detail::EndIfNoMoreKeys(s);
    detail::TypeScriptKey(s);
    if (s.news) {
        s.news = false;
    } else {
        detail::Wait(s);
    }
    return false;
}

std::uint16_t WaitKey() {
    State& s = S();
    s.hint = true;  // a program that waits for a key has drawn what it shows
    detail::Service(s);
    bool waited = false;
    while (s.keys.empty()) {
        if (detail::breakFlag) return 0;  // the BIOS puts 0000h for Ctrl+Break
        detail::SkipUnwatchedMouseSteps(s);
        detail::DropUnwatchedButtons(s);
        detail::EndIfNoMoreKeys(s);
        detail::TypeScriptKey(s);
        if (!s.keys.empty()) break;
        detail::Wait(s);
        waited = true;
    }
    if (waited) detail::DropUnwatchedButtons(s);  // what came with the key
    s.news = false;
    const std::uint16_t entry = s.keys.front();
    s.keys.pop_front();
    return entry;
}

bool BreakPending() { return detail::breakFlag != 0; }
void ClearBreak() { detail::breakFlag = 0; }

void input::PushKey(std::uint16_t entry) {
    State& s = S();
    if (s.keys.size() < KeyBufferSize) s.keys.push_back(entry);
    s.news = true;
}

void input::PushBreak() { detail::breakFlag = 1; }

}  // namespace pc
