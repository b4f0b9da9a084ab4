// Boot's window where the desktop backend is linked into the program itself.
#include "platform/window/desktop.h"

namespace pc {

std::unique_ptr<Backend> OpenDesktopBackend(const WindowSettings& settings, NoWindow* failure) {
    return MakeDesktopBackend(settings, &failure->why);
}

}  // namespace pc
