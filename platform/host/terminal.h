// The terminal the program was started from: the text console in text mode,
// and a source of keys in every mode while it is in raw mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace host::terminal {

bool InputIsTerminal();   // standard input is a terminal
bool OutputIsTerminal();  // standard output is a terminal: colours and clears as ANSI

// Raw mode on standard input while the program runs. Restore is idempotent
// and async-signal-safe, so every way out can call it.
void EnterRawMode();
void Restore();
// For a stop (SIGTSTP): the settings given back while the program is
// stopped, and raw mode taken again from the settings found on continuing.
// Async-signal-safe.
void Suspend();
void Resume();

// Reads what the terminal has typed, without waiting, and feeds the
// keyboard buffer (pc::input::PushKey, PushBreak for Ctrl+C). A terminal
// that has hung up (end of file or an error) ends the run as SIGHUP does.
void Poll();
// Bytes of a key sequence have come and its end has not: Poll must look
// again after a quiet time even if nothing more comes.
bool AwaitsMore();

// Console output: plain text, or ANSI colours and clears on a terminal.
void Write(std::string_view text);
// The error number of the first console write that failed since the last
// call, or 0; the call clears it.
int TakeWriteFailure();
void Colour(std::uint8_t colour);
void Clear();

// Turns terminal bytes into BIOS keyboard entries ((scan << 8) | character):
// printable characters, Enter 13, Esc 27, Backspace 8, Tab, Ctrl+letters,
// Alt+letter (ESC letter), and the escape sequences of xterm and the Linux
// console for F1..F12, arrows, Home, End, PgUp, PgDn, Ins, Del. A lone Esc is
// told from the start of a sequence by what follows it, or by Flush after a
// short quiet time. Ctrl+C (byte 3) is reported as the break, not as a key.
struct KeyDecoder {
    struct Output {
        std::vector<std::uint16_t> keys;
        bool breakPressed = false;
    };
    void Feed(const std::uint8_t* bytes, std::size_t count, Output& out);
    void Flush(Output& out);  // no more bytes soon: a pending Esc is a lone Esc
    std::uint8_t pending[16] = {};
    std::size_t pendingCount = 0;
    bool overlong = false;  // a sequence longer than `pending`: skipped to its end
};

}  // namespace host::terminal
