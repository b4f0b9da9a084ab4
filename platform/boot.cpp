// The real programs' start: which backend, where keys come from, and how the
// terminal is put back on every way out.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/boot.h"
#include "platform/closing.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/install.h"
#include "platform/script.h"
#include "platform/terminal.h"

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

// Killed, or the terminal went away: a save under way leaves no new file,
// the program saves what it can, the terminal gets its settings back, and
// the process ends at once.
void OnEnd(int signal) {
    files::RemoveTemporaryOnSignal();
    if (SignalSave save = CurrentSignalSave(); save != nullptr && signal != SIGQUIT) save(signal);
    terminal::Restore();
    _exit(128 + signal);
}

// A crash still leaves a usable terminal; the signal then does what it would have.
void OnCrash(int signal) {
    terminal::Restore();
    raise(signal);  // the handler was reset on entry
}

void Handle(int signal, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal, &action, nullptr);
}

void InstallSignalHandlers() {
    Handle(SIGINT, OnBreak, SA_RESTART);
    for (int signal : {SIGTERM, SIGHUP, SIGQUIT}) Handle(signal, OnEnd, 0);
    for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        // Leave a handler that someone else put there (a sanitizer's) alone.
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
            (current.sa_flags & SA_SIGINFO) == 0) {
            Handle(signal, OnCrash, SA_RESETHAND | SA_NODEFER);
        }
    }
    // Console output to a closed pipe is dropped, as a console write reports nothing.
    Handle(SIGPIPE, SIG_IGN, 0);
}

}  // namespace

bool AnswerOption(int argc, char** argv, const char* usage, const char* version) {
    if (argc < 2) return false;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage, stdout);
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::puts(version);
        return true;
    }
    return false;
}

bool Boot(const char* programName) {
    const bool keyScript = !terminal::InputIsTerminal();
    std::unique_ptr<Backend> backend;
    if (NoWindowWanted()) {
        backend = MakeHeadlessBackend(nullptr, /*echoConsole=*/true);
    } else {
        NoWindow failure;
        backend = OpenDesktopBackend(programName, &failure);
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
