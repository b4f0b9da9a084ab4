// The mouse driver of INT 33h: show and hide with the driver's counter (1, 2),
// position and buttons (3), the range (7, 8).
//
// The position is the driver's own, as on a PC. It moves only when the pointer
// moves (to where the pointer is, clamped to the range) and when a range is
// set (clamped into it). A range widened again leaves it where the clamp put
// it until the pointer next moves: a question pulls the mouse into its area,
// and a click made afterwards without moving lands there, not on the button
// that opened the question. A report of the place the pointer already was
// (every button event carries one) is no motion.
//
// Button changes are taken in order, one per poll of function 3, so that a
// tap between two polls is still seen pressed, then released. A program that
// reads only the keyboard (a read that has to wait, or key tests with no
// mouse poll between them) does not see what the buttons did meanwhile: the
// changes are dropped and the buttons read as they are now, as the script's
// mouse steps go by unseen.
#include <algorithm>
#include <utility>

#include "platform/pc/input.h"
#include "platform/pc/pcstate.h"

namespace pc {

namespace {

// A program that only watches the mouse (a held button) waits for events
// after this many polls that found nothing new; one that asks the keyboard
// waits each time the answer is no and nothing else has happened.
constexpr int IdleMousePollsBeforeWait = 1024;

}  // namespace

using detail::Mouse;
using detail::S;
using detail::State;

void detail::ClampMouse(Mouse& m) {
    m.x = std::clamp(m.x, m.xmin, m.xmax);
    m.y = std::clamp(m.y, m.ymin, m.ymax);
}

bool detail::PointerAt(Mouse& m, int x, int y) {
    if (x == m.rawX && y == m.rawY) return false;
    m.rawX = x;
    m.rawY = y;
    m.x = x;
    m.y = y;
    ClampMouse(m);
    return true;
}

void detail::DropUnwatchedButtons(State& s) {
    Mouse& m = s.mouse;
    if (m.pendingButtons.empty()) return;
    m.buttons = m.pendingButtons.back();
    m.pendingButtons.clear();
}

void MouseInterrupt(MouseRegs& r) {
    State& s = S();
    Mouse& m = s.mouse;
    switch (r.ax) {
        case 1:
            if (m.hideCounter < 0) ++m.hideCounter;
            s.hint = true;  // RefreshScreen ends here: the new frame is in place
            detail::MaybePresent(s);
            break;
        case 2:
            --m.hideCounter;
            s.hint = true;
            break;
        case 3: {
            detail::Service(s);
            s.unwatchedKeyTests = 0;
            const int oldX = m.x, oldY = m.y;
            const std::uint16_t oldButtons = m.buttons;
            if (s.pendingRelease) {
                m.buttons = 0;
                s.pendingRelease = false;
            }
            detail::ScriptMousePoll(s);
            if (!s.scriptMouse && !m.pendingButtons.empty()) {
                m.buttons = m.pendingButtons.front();
                m.pendingButtons.pop_front();
            }
            r.bx = m.buttons;
            r.cx = static_cast<std::uint16_t>(m.x);
            r.dx = static_cast<std::uint16_t>(m.y);
            if (m.x != oldX || m.y != oldY || m.buttons != oldButtons) {
                s.idleMousePolls = 0;
                s.quietPolls = 0;
                if (m.x != oldX || m.y != oldY) s.hint = true;
            } else {
                // Input not yet taken in by a test of the keyboard is news to
                // the program still.
                s.quietPolls = s.news ? 0 : s.quietPolls + 1;
                if (++s.idleMousePolls >= IdleMousePollsBeforeWait) detail::Wait(s);
            }
            break;
        }
        case 7:
        case 8: {
            int lo = r.cx, hi = r.dx;
            if (lo > hi) std::swap(lo, hi);
            if (r.ax == 7) {
                m.xmin = lo;
                m.xmax = hi;
            } else {
                m.ymin = lo;
                m.ymax = hi;
            }
            detail::ClampMouse(m);
            s.hint = true;
            break;
        }
        default:
            break;
    }
}

void input::PointerMoved(int x, int y) {
    State& s = S();
    if (s.scriptMouse || !detail::PointerAt(s.mouse, x, y)) return;
    s.news = true;
    if (!s.pointerHint) s.pointerMovedAt = s.backend->Microseconds();
    s.pointerHint = true;
}

void input::Buttons(std::uint16_t buttons) {
    State& s = S();
    if (s.scriptMouse) return;  // the script's buttons are the ones seen
    s.mouse.pendingButtons.push_back(buttons);
    s.news = true;
}

}  // namespace pc
