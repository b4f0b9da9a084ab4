/* The floor line of the window's drag benchmark: the least a program on SDL's
 * window surface can do for the drag that tiledit's benchmark makes. A window
 * of tiledit's size, black, with the 320x200 frame where tiledit shows its
 * own (the rectangle the build's `placement` tool prints for that size); the
 * 20x20 grid of 10x10 frame pixels at the frame's top left.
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
 *   drag_floor [--sdl-wait] WIDTH HEIGHT FRAME_X FRAME_Y FRAME_W FRAME_H
 *   drag_floor --start WIDTH HEIGHT          (DISPLAY names the server)
 *
 * Ends on a key or when the window is closed.
 *
 * With --start it is the floor of tiledit's start instead: the window is grey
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

enum { FrameW = 320, CellSide = 10, GridCells = 20, CellsAcross = FrameW / CellSide };

static SDL_Window *window;
static SDL_Surface *surface;
static SDL_Rect frame;
static int painted = -1; /* the cell painted last */
static int start;         /* --start: a grey frame, an end with standard input */

static int Layout(void) {
    surface = SDL_GetWindowSurface(window);
    if (surface == NULL) return 0;
    const Uint8 shade = start ? 128 : 0;
    SDL_FillRect(surface, NULL, SDL_MapRGB(surface->format, shade, shade, shade));
    SDL_UpdateWindowSurface(window);
    painted = -1;
    return 1;
}

/* The cell under window point (x, y), painted and sent, unless it is the one
 * painted last: the picture would not change. A cell is a 32nd of the
 * frame's width and a 20th of its height, to the window pixel: its size is
 * what costs, not the exact line tiledit's scaling draws between two. */
static void Paint(int x, int y) {
    if (x < frame.x || y < frame.y || x >= frame.x + frame.w || y >= frame.y + frame.h) return;
    const int cx = (x - frame.x) * CellsAcross / frame.w, cy = (y - frame.y) * GridCells / frame.h;
    if (cx >= GridCells || cy * GridCells + cx == painted) return;
    painted = cy * GridCells + cx;
    const int left = cx * frame.w / CellsAcross, right = (cx + 1) * frame.w / CellsAcross;
    const int top = cy * frame.h / GridCells, bottom = (cy + 1) * frame.h / GridCells;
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
    const int numbers = argc - 1 - option;
    int n[6] = {0};
    for (int i = 0; i < numbers && i < 6; ++i) n[i] = atoi(argv[1 + option + i]);
    const int w = n[0], h = n[1];
    frame = (SDL_Rect){n[2], n[3], n[4], n[5]};
    if (numbers != (start ? 2 : 6) || w < 1 || h < 1 || (!start && (frame.w < 1 || frame.h < 1))) {
        fprintf(stderr, "usage: drag_floor [--sdl-wait] WIDTH HEIGHT FRAME_X FRAME_Y FRAME_W FRAME_H\n"
                        "       drag_floor --start WIDTH HEIGHT\n");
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
