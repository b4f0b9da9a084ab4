// placement: where a window of the given size shows the 320x200 frame, for
// the tests that drive the real window: the window's own geometry, so that
// they hold no copy of it.
//
//   placement <window width> <window height> [sharp|nearest|whole]
//
// Prints "frame X Y W H", then "columns" with the window x of the middle of
// each frame column, and "rows" with the window y of each frame row's.
#include <cstdio>
#include <cstdlib>

#include "platform/window/placement.h"

int main(int argc, char** argv) {
    window::placement::Scaling scaling = window::placement::Scaling::Sharp;
    if (argc < 3 || argc > 4 || (argc == 4 && !window::placement::ScalingFromName(argv[3], scaling))) {
        std::fprintf(stderr, "usage: placement <window width> <window height> [sharp|nearest|whole]\n");
        return 2;
    }
    const int w = std::atoi(argv[1]), h = std::atoi(argv[2]);
    if (w <= 0 || h <= 0) {
        std::fprintf(stderr, "placement: the size must be positive\n");
        return 2;
    }
    constexpr int FrameW = 320, FrameH = 200;
    const auto p = window::placement::Place(FrameW, FrameH, w, h, w, h, scaling);
    std::printf("frame %d %d %d %d\ncolumns", p.frame.x, p.frame.y, p.frame.w, p.frame.h);
    int wx = 0, wy = 0;
    for (int x = 0; x < FrameW; ++x) {
        window::placement::WindowPoint(p, x, 0, wx, wy);
        std::printf(" %d", wx);
    }
    std::printf("\nrows");
    for (int y = 0; y < FrameH; ++y) {
        window::placement::WindowPoint(p, 0, y, wx, wy);
        std::printf(" %d", wy);
    }
    std::printf("\n");
    return 0;
}
