/* The floor line of the window's drag benchmark: the least a program on SDL's
 * window surface can do for the drag that tiledit's benchmark makes. A window
 * of tiledit's size, black, with a 320x200 frame shown 4:3 in it as tiledit
 * shows its own; the 20x20 grid of 10x10 frame pixels at the frame's top left.
 * Each motion with the left button down (and the press itself) fills the
 * grid cell under the pointer with a colour of that cell and sends only that
 * rectangle: one wait, one pump, one fill, one small present per move.
 * Nothing else is drawn, no timer.
 *
 * On X it waits as tiledit does: in poll() on the X connection, then one
 * pump. SDL_WaitEvent (--sdl-wait) pumps two or three times a wake and reads
 * the socket some 25 times a move: a cost that tiledit does not pay for the
 * same move, and a floor must not charge.
 *
 *   drag_floor [--sdl-wait | --start] [width height]    (DISPLAY names the server)
 *
 * Without a size the window takes the one tiledit's first window takes on
 * this display. Ends on a key or when the window is closed.
 *
 * With --start it is the floor of tiledit's start instead: the frame is grey
 * from the first present on (bench/first_frame.c times the exec to it), and
 * the program ends when its standard input does, as tiledit ends on the Esc
 * of its key script (the peak memory of a start).
 */
#include <SDL.h>
#include <SDL_syswm.h>
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { FrameW = 320, FrameH = 200, CellSide = 10, GridCells = 20, RowStep = 200 };

/* tiledit's first window (platform/window/placement.cpp, FirstWindowSize):
 * a height in whole steps of the frame's rows, three quarters of the usable
 * height at most, and 4:3 of it wide. */
static void FirstWindowSize(int usableW, int usableH, int *w, int *h) {
    const int room = usableH * 3 / 4;
    int rows = room / RowStep * RowStep;
    while (rows >= RowStep && (rows * 4 + 1) / 3 > usableW) rows -= RowStep;
    if (rows < RowStep) rows = room < usableW * 3 / 4 ? room : usableW * 3 / 4;
    *h = rows > 240 ? rows : 240;
    *w = (*h * 4 + 1) / 3 > 320 ? (*h * 4 + 1) / 3 : 320;
}

/* The frame 4:3 as large as fits, centred, as tiledit places it. */
static SDL_Rect FourByThree(int outW, int outH) {
    int w = outW, h = outW * 3 / 4;
    if (h > outH) {
        h = outH;
        w = outH * 4 / 3;
    }
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    SDL_Rect r = {(outW - w) / 2, (outH - h) / 2, w, h};
    return r;
}

/* The frame pixel whose surface pixels' centres fall in it: for surface
 * pixel i of `count` showing `size`, (2i + 1) size / 2 count. */
static int FramePixel(int i, int count, int size) { return (int)((2LL * i + 1) * size / (2LL * count)); }

/* The first of `count` surface pixels that shows frame pixel `a` or later. */
static int FirstShowing(int a, int count, int size) {
    const long long over = 2LL * count * a - size;
    return over <= 0 ? 0 : (int)((over + 2LL * size - 1) / (2LL * size));
}

static SDL_Window *window;
static SDL_Surface *surface;
static SDL_Rect frame;
static int painted = -1; /* the cell painted last */
static int start;         /* --start: a grey frame, an end with standard input */

static int Layout(void) {
    surface = SDL_GetWindowSurface(window);
    if (surface == NULL) return 0;
    frame = FourByThree(surface->w, surface->h);
    SDL_FillRect(surface, NULL, SDL_MapRGB(surface->format, 0, 0, 0));
    if (start) SDL_FillRect(surface, &frame, SDL_MapRGB(surface->format, 128, 128, 128));
    SDL_UpdateWindowSurface(window);
    painted = -1;
    return 1;
}

/* The cell under window point (x, y), painted and sent, unless it is the one
 * painted last: the picture would not change. */
static void Paint(int x, int y) {
    if (x < frame.x || y < frame.y || x >= frame.x + frame.w || y >= frame.y + frame.h) return;
    const int fx = FramePixel(x - frame.x, frame.w, FrameW), fy = FramePixel(y - frame.y, frame.h, FrameH);
    const int cx = fx / CellSide, cy = fy / CellSide;
    if (cx >= GridCells || cy >= GridCells || cy * GridCells + cx == painted) return;
    painted = cy * GridCells + cx;
    const int left = FirstShowing(cx * CellSide, frame.w, FrameW);
    const int right = FirstShowing((cx + 1) * CellSide, frame.w, FrameW);
    const int top = FirstShowing(cy * CellSide, frame.h, FrameH);
    const int bottom = FirstShowing((cy + 1) * CellSide, frame.h, FrameH);
    const SDL_Rect cell = {frame.x + left, frame.y + top, right - left, bottom - top};
    SDL_FillRect(surface, &cell,
                 SDL_MapRGB(surface->format, (Uint8)(60 + 9 * cx), (Uint8)(60 + 9 * cy), (Uint8)(255 - 5 * cx - 5 * cy)));
    SDL_UpdateWindowSurfaceRects(window, &cell, 1);
}

/* The next event; false when the wait fails. With an X display, the
 * connection is waited on only when neither SDL's queue nor Xlib's holds an
 * event: a present reads the server's reply and may queue events with it.
 * With --start standard input is waited on too; its end is a quit. */
static int NextEvent(SDL_Event *e, Display *x) {
    if (x == NULL) return SDL_WaitEvent(e);
    while (SDL_PeepEvents(e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0) {
        if (QLength(x) == 0) {
            struct pollfd watched[2] = {{ConnectionNumber(x), POLLIN, 0}, {0, POLLIN, 0}};
            if (poll(watched, start ? 2 : 1, -1) < 0 && errno != EINTR) {
                SDL_SetError("poll: %s", strerror(errno));
                return 0;
            }
            char taken[64];
            if (start && (watched[1].revents & (POLLIN | POLLHUP)) && read(0, taken, sizeof taken) <= 0) {
                e->type = SDL_QUIT;
                return 1;
            }
        }
        SDL_PumpEvents();
    }
    return 1;
}

int main(int argc, char **argv) {
    const int sdlWait = argc > 1 && strcmp(argv[1], "--sdl-wait") == 0;
    start = argc > 1 && strcmp(argv[1], "--start") == 0;
    const int option = sdlWait || start;
    const int sizes = argc - 1 - option;
    int w = 0, h = 0;
    if (sizes == 2) {
        w = atoi(argv[1 + option]);
        h = atoi(argv[2 + option]);
    }
    if (sizes != 0 && (sizes != 2 || w < 1 || h < 1)) {
        fprintf(stderr, "usage: drag_floor [--sdl-wait | --start] [width height]\n");
        return 2;
    }
    /* What tiledit sets where it changes the cost: SDL leaves the signals
     * alone, goes straight to X, draws to the window without OpenGL, and the
     * session bus is not looked for where none is named. */
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "drag_floor: %s\n", SDL_GetError());
        return 1;
    }
    if (w == 0) {
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = (SDL_Rect){0, 0, 1280, 960};
        FirstWindowSize(usable.w, usable.h, &w, &h);
    }
    window = SDL_CreateWindow("drag_floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_SHOWN);
    if (window == NULL || !Layout()) {
        fprintf(stderr, "drag_floor: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    Display *x = NULL;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdlWait && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) x = info.info.x11.display;
    SDL_Event e;
    int status = 0;
    for (;;) {
        if (!NextEvent(&e, x)) {
            fprintf(stderr, "drag_floor: %s\n", SDL_GetError());
            status = 1;
            break;
        }
        if (e.type == SDL_QUIT || e.type == SDL_KEYDOWN) break;
        if (e.type == SDL_MOUSEMOTION && (e.motion.state & SDL_BUTTON_LMASK)) {
            Paint(e.motion.x, e.motion.y);
        } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
            Paint(e.button.x, e.button.y);
        } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            if (!Layout()) {
                fprintf(stderr, "drag_floor: %s\n", SDL_GetError());
                status = 1;
                break;
            }
        } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) {
            SDL_UpdateWindowSurface(window);
        }
    }
    SDL_Quit();
    return status;
}
