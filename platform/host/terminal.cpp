// The terminal the program was started from: raw mode and its undoing on
// every way out, polling it for keys, and the text console written to it.
#include "platform/host/terminal.h"

#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/host/closing.h"
#include "platform/pc/input.h"

namespace host::terminal {

namespace {

// How long an Esc waits for the rest of a sequence. Terminals send a whole
// sequence in one write, so a gap this long means a person pressed Esc.
constexpr std::uint64_t LoneEscMicros = 30000;

// Kept in statics so that a signal handler can put the terminal back.
struct termios saved {};
volatile std::sig_atomic_t rawActive = 0;
volatile std::sig_atomic_t colourChanged = 0;
volatile std::sig_atomic_t outputTerminal = -1;  // unknown until first asked
int newlineNeedsReturn = -1;  // the terminal does not turn "\n" into "\r\n" itself

KeyDecoder decoder;
std::uint64_t lastByteMicros = 0;

std::uint64_t NowMicros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1000000u + std::uint64_t(ts.tv_nsec) / 1000u;
}

// The first failed console write since it was last asked for; set from
// signal handlers too, hence the plain flag type.
volatile std::sig_atomic_t writeFailure = 0;

// write() until done. A console write reports nothing to its caller; a
// program that must know asks TakeWriteFailure.
void WriteAll(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(STDOUT_FILENO, data, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            if (writeFailure == 0) writeFailure = errno;
            return;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

template <std::size_t N>
void WriteLiteral(const char (&text)[N]) {
    WriteAll(text, N - 1);
}

}  // namespace

bool InputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool OutputIsTerminal() {
    if (outputTerminal < 0) outputTerminal = isatty(STDOUT_FILENO) == 1 ? 1 : 0;
    return outputTerminal == 1;
}

namespace {

volatile std::sig_atomic_t suspended = 0;  // raw mode left for a stop, to be taken again

// The terminal's present settings kept in `saved`, and raw mode made from
// them. Async-signal-safe, for Resume.
bool TakeRawMode() {
    struct termios raw {};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return false;
    raw = saved;
    // ISIG off: Ctrl+C arrives as a byte and becomes the break. Output
    // processing stays as it was, so other writers' line ends still work.
    raw.c_lflag &= ~tcflag_t(ECHO | ICANON | ISIG | IEXTEN);
    raw.c_iflag &= ~tcflag_t(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP | INPCK | PARMRK);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Marked first: a signal right behind the switch must find it to undo.
    // Putting back the saved settings is harmless if the switch failed.
    rawActive = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
        rawActive = 0;
        return false;
    }
    return true;
}

}  // namespace

void EnterRawMode() {
    if (rawActive || !InputIsTerminal()) return;
    OutputIsTerminal();  // decided now, so that Restore need not ask
    if (TakeRawMode()) decoder = KeyDecoder{};
}

void Suspend() {
    if (!rawActive) return;
    suspended = 1;
    Restore();
}

void Resume() {
    if (!suspended) return;
    suspended = 0;
    // What the shell gave back may differ from before the stop; that is
    // what the next way out restores.
    TakeRawMode();
}

void Restore() {
    // Each flag is cleared only when its work is done: a signal handler that
    // interrupts this call does the work again rather than skip it.
    if (rawActive) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        rawActive = 0;
    }
    if (colourChanged) {
        if (outputTerminal == 1) WriteLiteral("\x1b[0m");
        colourChanged = 0;
    }
}

bool AwaitsMore() { return rawActive && decoder.pendingCount > 0; }

void Poll() {
    if (!rawActive) return;
    KeyDecoder::Output out;
    // A bounded number of reads: a flood of bytes must not hold the program.
    for (int round = 0; round < 16; ++round) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) break;
        if ((p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) break;
        std::uint8_t bytes[256];
        const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) break;
        // The terminal is gone (a pty whose other side closed, with no SIGHUP
        // when it is not the controlling terminal): it will never type again,
        // and waiting on it would only spin.
        if (got <= 0) pc::EndFromOutside(SIGHUP, 128 + SIGHUP);
        decoder.Feed(bytes, static_cast<std::size_t>(got), out);
        lastByteMicros = NowMicros();
    }
    if (decoder.pendingCount > 0 && NowMicros() - lastByteMicros >= LoneEscMicros) decoder.Flush(out);
    for (std::uint16_t key : out.keys) pc::input::PushKey(key);
    if (out.breakPressed) pc::input::PushBreak();
}

namespace {

// Raw mode here leaves output processing alone, but the terminal may have
// been handed over with it off.
bool NewlineNeedsReturn() {
    if (newlineNeedsReturn < 0) {
        struct termios t {};
        newlineNeedsReturn = tcgetattr(STDOUT_FILENO, &t) == 0 && (t.c_oflag & OPOST) && (t.c_oflag & ONLCR) ? 0 : 1;
    }
    return newlineNeedsReturn == 1;
}

}  // namespace

void Write(std::string_view text) {
    std::fflush(stdout);  // whatever went through stdio first comes first
    if (!OutputIsTerminal() || !NewlineNeedsReturn()) {
        WriteAll(text.data(), text.size());
        return;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' || (i > 0 && text[i - 1] == '\r')) continue;
        WriteAll(text.data() + start, i - start);
        WriteLiteral("\r\n");
        start = i + 1;
    }
    WriteAll(text.data() + start, text.size() - start);
}

int TakeWriteFailure() {
    const int failure = writeFailure;
    writeFailure = 0;
    return failure;
}

void Colour(std::uint8_t colour) {
    if (!OutputIsTerminal()) return;
    colour &= 15;
    char sequence[8];
    int n;
    if (colour == 7) {
        // The text console's usual grey is the terminal's own foreground.
        n = std::snprintf(sequence, sizeof sequence, "\x1b[39m");
    } else {
        // The PC's order is blue, green, red in bits 0..2; ANSI's is red, green, blue.
        static constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        n = std::snprintf(sequence, sizeof sequence, "\x1b[%dm", (colour < 8 ? 30 : 90) + ansi[colour & 7]);
    }
    std::fflush(stdout);
    WriteAll(sequence, static_cast<std::size_t>(n));
    colourChanged = 1;
}

void Clear() {
    if (!OutputIsTerminal()) return;
    std::fflush(stdout);
    WriteLiteral("\x1b[2J\x1b[H");
}

}  // namespace host::terminal
