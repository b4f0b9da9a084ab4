// The idle wait of a program that found nothing new: on X11 one poll of the
// connection and of the input together, so that an idle program sleeps
// until a person does something. SDL's own wait looks at the socket a
// dozen times a call and could not watch the terminal.
#include <SDL_syswm.h>
#include <poll.h>

#include "platform/pc/input.h"
#include "platform/window/sdl_parts.h"
#include "platform/window/sdl_state.h"

namespace window::sdl::video {

bool WaitForEvents(std::uint32_t maxMicros) {
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
    const int input = pc::WatchedInputFd();
#if defined(SDL_VIDEO_DRIVER_X11)
    if (Display* display = S().video.xDisplay; display != nullptr) {
        if (QLength(display) > 0) return true;
        pollfd watched[2] = {{ConnectionNumber(display), POLLIN, 0}, {input, POLLIN, 0}};
        const timespec timeout{maxMicros / 1000000, static_cast<long>(maxMicros % 1000000) * 1000};
        const bool forever = maxMicros == pc::Backend::NothingDue;
        return ::ppoll(watched, input >= 0 ? 2 : 1, forever ? nullptr : &timeout, nullptr) != 0;
    }
#endif
    // Elsewhere SDL waits; it cannot see the terminal, so wait briefly.
    SDL_WaitEventTimeout(nullptr, maxMicros >= 1000 ? 1 : 0);
    return true;
}

}  // namespace window::sdl::video
