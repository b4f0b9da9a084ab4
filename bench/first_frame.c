/* Start-up of a real program to its first editor frame, timed from the exec
 * on: the program is spawned with a key script on a pipe (one blank, the
 * start-up key), and the X server is asked every 0.2 ms for the pixel of
 * the program's window where the editor's panel will be (frame pixel
 * (250, 90), through the 4:3 letterbox). The time ends when that pixel is
 * no longer black. Then the program is sent SIGTERM.
 *
 *   first_frame PROGRAM ARGS...      (DISPLAY names the server)
 *
 * Prints the milliseconds; exits 1 when no frame came within 10 s.
 */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* A window may go away between two questions; that is no error here. */
static int Ignore(Display *d, XErrorEvent *e) {
    (void)d;
    (void)e;
    return 0;
}

/* The mapped top-level window of the process, or 0. */
static Window WindowOf(Display *d, Atom pidAtom, pid_t pid) {
    Window root, parent, *children = NULL, found = 0;
    unsigned n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && found == 0; ++i) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char *value = NULL;
        if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &value) == Success &&
            value != NULL && items == 1 && (pid_t)(*(unsigned long *)value) == pid) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable) found = children[i];
        }
        if (value != NULL) XFree(value);
    }
    if (children != NULL) XFree(children);
    return found;
}

static unsigned long PanelPixel(Display *d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return 0;
    double width = a.width, height = a.width * 3.0 / 4.0;
    if (height > a.height) {
        height = a.height;
        width = a.height * 4.0 / 3.0;
    }
    const int x = (int)((a.width - width) / 2 + (250 + 0.5) * width / 320);
    const int y = (int)((a.height - height) / 2 + (90 + 0.5) * height / 200);
    XImage *image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == NULL) return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: first_frame PROGRAM ARGS...\n");
        return 2;
    }
    Display *d = XOpenDisplay(NULL);
    if (d == NULL) {
        fprintf(stderr, "first_frame: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(Ignore);
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    int keys[2];
    if (pipe(keys) != 0) return 2;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, keys[0], 0);
    posix_spawn_file_actions_addclose(&files, keys[1]);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);

    const double start = Now();
    pid_t pid;
    if (posix_spawn(&pid, argv[1], &files, NULL, argv + 1, environ) != 0) {
        perror(argv[1]);
        return 2;
    }
    close(keys[0]);
    if (write(keys[1], " ", 1) != 1) return 2;  /* the pipe stays open: the script never ends */

    double shown = -1;
    Window w = 0;
    while (Now() - start < 10000) {
        if (w == 0) w = WindowOf(d, pidAtom, pid);
        if (w != 0 && PanelPixel(d, w) != 0) {
            shown = Now() - start;
            break;
        }
        usleep(200);
    }
    kill(pid, SIGTERM);
    waitpid(pid, NULL, 0);
    XCloseDisplay(d);
    if (shown < 0) {
        fprintf(stderr, "first_frame: no editor frame within 10 s\n");
        return 1;
    }
    printf("%.1f\n", shown);
    return 0;
}
