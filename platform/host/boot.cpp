// The real programs' start: which backend, where keys come from, and how the
// terminal is put back on every way out.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/boot.h"
#include "platform/host/closing.h"
#include "platform/window/desktop.h"
#include "platform/host/files.h"
#include "platform/host/headless.h"
#include "platform/pc/input.h"
#include "platform/pc/install.h"
#include "platform/pc/pc.h"
#include "platform/host/save.h"
#include "platform/host/script.h"
#include "platform/host/terminal.h"

namespace host {

namespace {

bool realTime = false;
bool noKeys = false;  // Boot failed because nothing could give a key
// The line for a run that goes on without keys until it needs one.
std::string noKeysLine;

void EndForWantOfKeys() {
    std::fputs(noKeysLine.c_str(), stderr);
    pc::Terminate(NoKeysExitCode);
}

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

void OnBreak(int) { pc::input::PushBreak(); }

// Killed, or the terminal went away. A signal for the process may land in a
// thread of a library (the sound's); the end belongs to the main thread,
// which may be holding the signal back for a moment while it writes.
void OnEnd(int signal) {
    const pid_t process = getpid();
    if (static_cast<pid_t>(syscall(SYS_gettid)) != process) {
        syscall(SYS_tgkill, process, process, signal);
        return;
    }
    pc::EndFromOutside(signal, 128 + signal);
}

// A crash keeps the tiles as a kill does and still leaves a usable
// terminal; the signal then does what it would have.
void OnCrash(int signal) {
    pc::SaveBeforeCrash(signal);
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
    Handle(SIGTSTP, OnStop, SA_RESTART, pc::EndingSignals());
    terminal::Resume();
    errno = savedErrno;
}

void InstallSignalHandlers() {
    Handle(SIGINT, OnBreak, SA_RESTART);
    // One end at a time: a second signal waits until the first has done its work.
    const sigset_t ending = pc::EndingSignals();
    for (int signal = 1; signal < NSIG; ++signal)
        if (sigismember(&ending, signal) == 1) Handle(signal, OnEnd, 0, ending);
    Handle(SIGTSTP, OnStop, SA_RESTART, ending);
    for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP}) {
        // A handler that someone else put there (a sanitizer's) is put back:
        // one call sets ours and gives the one before.
        struct sigaction crash {}, previous {};
        crash.sa_handler = OnCrash;
        sigemptyset(&crash.sa_mask);
        crash.sa_flags = SA_RESETHAND | SA_NODEFER;
        if (sigaction(signal, &crash, &previous) == 0 &&
            (previous.sa_handler != SIG_DFL || (previous.sa_flags & SA_SIGINFO) != 0))
            sigaction(signal, &previous, nullptr);
    }
    // Console output to a closed pipe is dropped, as a console write reports
    // nothing; a file past the size limit is a failed write, not the end.
    Handle(SIGPIPE, SIG_IGN, 0);
    files::IgnoreFileSizeSignal();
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

// Where keys can come from on standard input: a key script (a pipe, a file,
// a socket), a terminal, or nothing (closed, or /dev/null: a launcher's or
// nohup's standard input, which holds no script).
enum class Stdin { Script, Terminal, Nothing };

// Asked before anything is opened on a closed descriptor 0.
Stdin ClassifyStdin() {
    if (fcntl(STDIN_FILENO, F_GETFD) == -1 && errno == EBADF) return Stdin::Nothing;
    if (terminal::InputIsTerminal()) return Stdin::Terminal;
    struct stat in {}, null {};
    if (fstat(STDIN_FILENO, &in) == 0 && S_ISCHR(in.st_mode) && stat("/dev/null", &null) == 0 &&
        S_ISCHR(null.st_mode) && in.st_rdev == null.st_rdev)
        return Stdin::Nothing;
    return Stdin::Script;
}

}  // namespace

bool RealTime() { return realTime; }

bool Boot(const char* programName, const pc::WindowSettings& window, KeysNeeded keys) {
    const Stdin in = ClassifyStdin();
    KeepStandardDescriptorsOpen();
    const bool keyScript = in == Stdin::Script;
    std::unique_ptr<pc::Backend> backend;
    pc::NoWindow failure;
    if (!NoWindowWanted()) backend = pc::OpenDesktopBackend(window, &failure);
    if (backend == nullptr) {
        const char* why = failure.why.empty() ? "cannot open one" : failure.why.c_str();
        if (in == Stdin::Nothing) {
            // No window, no terminal, no script: no key could ever come.
            const std::string reason = NoWindowWanted()     ? std::string("SDL_VIDEODRIVER asks for none")
                                       : failure.noBackend ? std::string("cannot load the window module: ") + why
                                                           : std::string(why);
            noKeysLine = std::string(programName) + ": no window (" + reason +
                         "), and standard input is neither a terminal nor a key script\n";
            if (keys == KeysNeeded::AtStart) {
                std::fputs(noKeysLine.c_str(), stderr);
                noKeys = true;
                return false;
            }
        }
        if (failure.noBackend && in != Stdin::Nothing) {
            const char* instead = in == Stdin::Terminal ? "set SDL_VIDEODRIVER=dummy to run without a window"
                                                        : "going on without a window";
            std::fprintf(stderr, "%s: cannot load the window module: %s; %s\n", programName, why, instead);
        }
        if (in == Stdin::Terminal) {
            if (!failure.noBackend && !NoWindowWanted())
                std::fprintf(stderr, "%s: no display: %s; set SDL_VIDEODRIVER=dummy to run without a window\n",
                             programName, why);
            if (!NoWindowWanted()) return false;
        }
        // A key script needs nobody to look at it, nor a run that ends at its first key.
        backend = MakeHeadlessBackend(nullptr, /*echoConsole=*/true);
    }
    const bool keysNever = in == Stdin::Nothing && !backend->ShowsPictures();
    // A person at a terminal or a window lives in real time; a key script
    // on a backend that shows nothing runs on the backend's virtual clock.
    realTime = !(keyScript || keysNever) || backend->ShowsPictures();

    // The key script ends when standard input does; the terminal never ends.
    pc::Install(std::move(backend), keysNever ? Script{} : Script::Open());
    if (keysNever) pc::SetNoKeysEnd(EndForWantOfKeys);
    // Both ways back, the normal end (ProgramEnd returned from main, exit)
    // and the signals, are in place before the terminal goes raw: a signal
    // that came in between would leave it raw behind the process.
    std::atexit(terminal::Restore);
    InstallSignalHandlers();
    if (keyScript) {
        EnableStdinScript();
    } else if (in == Stdin::Terminal) {
        terminal::EnterRawMode();
        pc::EnableTerminalInput();
    }
    return true;
}

int BootFailureExitCode() { return noKeys ? NoKeysExitCode : NoDisplayExitCode; }

}  // namespace host
