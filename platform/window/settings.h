// What a program asks of its window. It reaches the window module as it is,
// and the module takes only as many bytes as `size` says the program passed:
// a field is only ever added at the end, with the default that keeps the
// window as it was, so the entry point keeps its name as the settings grow.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/window/placement.h"

namespace pc {

struct WindowSettings {
    std::uint32_t size = sizeof(WindowSettings);
    const char* title = "";  // the window's title
    window::placement::Scaling scaling = window::placement::Scaling::Sharp;
};

static_assert(std::is_trivially_copyable_v<WindowSettings> && std::is_standard_layout_v<WindowSettings>,
              "passed byte for byte to a module of its own");

}  // namespace pc
