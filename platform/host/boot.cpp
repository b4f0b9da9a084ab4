// The real programs' start: which backend, where keys come from, and how the
// terminal is put back on every way out.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/host/boot.h"
#include "platform/host/closing.h"
#include "platform/window/desktop.h"
#include "platform/host/files.h"
#include "platform/host/headless.h"
#include "platform/pc/input.h"
#include "platform/pc/install.h"
#include "platform/host/script.h"
#include "platform/host/terminal.h"

namespace pc {

namespace {

bool SameWord(const char* a, const char* b) {
    for (; *a != 0 && *b != 0; ++a, ++b) {
        char ca = *a, cb = *b;
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<char>(cb - 'A' + 'a');
        if (ca != cb) return false;
    }
    return *a == 0 && *b == 0;
}

// SDL's own drivers that show nothing: the run is headless by request.
bool NoWindowWanted() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver != nullptr && (SameWord(driver, "dummy") || SameWord(driver, "offscreen"));
}

void OnBreak(int) { input::PushBreak(); }

// Killed, or the terminal went away.
void OnEnd(int signal) { EndFromOutside(signal, 128 + signal); }

// A crash still leaves a usable terminal; the signal then does what it would have.
void OnCrash(int signal) {
    terminal::Restore();
    raise(signal);  // the handler was reset on entry
}

void Handle(int signal, void (*handler)(int), int flags, const sigset_t& mask) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = mask;
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

void Handle(int signal, void (*handler)(int), int flags) {
    sigset_t none;
    sigemptyset(&none);
    Handle(signal, handler, flags, none);
}

// A stop from outside (kill -TSTP, a job control stop; Ctrl+Z in raw mode
// is only a key): the terminal is handed back while the program is stopped,
// and taken again when it goes on, as full-screen terminal programs do.
void OnStop(int) {
    const int savedErrno = errno;
    terminal::Suspend();
    Handle(SIGTSTP, SIG_DFL, 0);
    sigset_t stop, before;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    raise(SIGTSTP);  // held until unblocked: the stop comes there
    pthread_sigmask(SIG_UNBLOCK, &stop, &before);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    Handle(SIGTSTP, OnStop, SA_RESTART, EndingSignals());
    terminal::Resume();
    errno = savedErrno;
}

void InstallSignalHandlers() {
    Handle(SIGINT, OnBreak, SA_RESTART);
    // One end at a time: a second signal waits until the first has done its work.
    const sigset_t ending = EndingSignals();
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(&ending, signal) == 1) Handle(signal, OnEnd, 0, ending);
    Handle(SIGTSTP, OnStop, SA_RESTART, ending);
    for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP}) {
        // Leave a handler that someone else put there (a sanitizer's) alone.
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
            (current.sa_flags & SA_SIGINFO) == 0) {
            Handle(signal, OnCrash, SA_RESETHAND | SA_NODEFER);
        }
    }
    // Console output to a closed pipe is dropped, as a console write reports
    // nothing; a file past the size limit is a failed write, not the end.
    Handle(SIGPIPE, SIG_IGN, 0);
    Handle(SIGXFSZ, SIG_IGN, 0);
}

// A descriptor 0, 1 or 2 that the program was started without would be
// taken by the next file opened (the X connection, a set file), and console
// lines or key script reads would go there: each gets /dev/null instead.
void KeepStandardDescriptorsOpen() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

}  // namespace

bool Boot(const char* programName, const WindowSettings& window) {
    KeepStandardDescriptorsOpen();
    const bool keyScript = !terminal::InputIsTerminal();
    std::unique_ptr<Backend> backend;
    if (NoWindowWanted()) {
        backend = MakeHeadlessBackend(nullptr, /*echoConsole=*/true);
    } else {
        NoWindow failure;
        backend = OpenDesktopBackend(window, &failure);
        if (backend == nullptr) {
            const char* why = failure.why.empty() ? "cannot open one" : failure.why.c_str();
            const char* instead = keyScript ? "going on without a window" : "set SDL_VIDEODRIVER=dummy to run without a window";
            if (failure.noBackend) {
                std::fprintf(stderr, "%s: cannot load the window module: %s; %s\n", programName, why, instead);
            } else if (!keyScript) {
                std::fprintf(stderr, "%s: no display: %s; %s\n", programName, why, instead);
            }
            if (!keyScript) return false;
            // A key script needs nobody to look at it.
            backend = MakeHeadlessBackend(nullptr, /*echoConsole=*/true);
        }
    }

    // The key script ends when standard input does; the terminal never ends.
    Install(std::move(backend), Script::Open());
    // Both ways back, the normal end (ProgramEnd returned from main, exit)
    // and the signals, are in place before the terminal goes raw: a signal
    // that came in between would leave it raw behind the process.
    std::atexit(terminal::Restore);
    InstallSignalHandlers();
    if (keyScript) {
        EnableStdinScript();
    } else {
        terminal::EnterRawMode();
        EnableTerminalInput();
    }
    return true;
}

}  // namespace pc
