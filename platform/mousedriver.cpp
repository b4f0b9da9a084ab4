// The mouse driver of INT 33h: show and hide with the driver's counter (1, 2),
// position and buttons (3), the range (7, 8); a press is seen before its release.
#include <utility>

#include "platform/input.h"
#include "platform/pcstate.h"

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
    m.x = m.rawX < m.xmin ? m.xmin : (m.rawX > m.xmax ? m.xmax : m.rawX);
    m.y = m.rawY < m.ymin ? m.ymin : (m.rawY > m.ymax ? m.ymax : m.rawY);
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
                if (m.x != oldX || m.y != oldY) s.hint = true;
            } else if (++s.idleMousePolls >= IdleMousePollsBeforeWait) {
                detail::Wait(s);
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
    if (s.scriptMouse) return;
    s.mouse.rawX = x;
    s.mouse.rawY = y;
    detail::ClampMouse(s.mouse);
    s.news = true;
    s.hint = true;
}

void input::Buttons(std::uint16_t buttons) {
    State& s = S();
    s.mouse.pendingButtons.push_back(buttons);
    s.news = true;
}

}  // namespace pc
