// Scripted input: building a Script, and the key script that a standard
// input which is not a terminal delivers as it arrives.
#include "platform/host/script.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/pc/install.h"
#include "platform/pc/pcstate.h"

namespace host {

namespace {

// Scan codes of the US layout for the printable characters, as the BIOS pairs them.
constexpr std::uint8_t ScanOfAscii[128] = {
    0,    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x0E, 0x0F, 0x24, 0x25, 0x26, 0x1C, 0x31, 0x18,  // 0..15
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x01, 0x2B, 0x1B, 0x07, 0x0C,  // 16..31
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ' '..'/'
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // '0'..'?'
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // '@'..'O'
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // 'P'..'_'
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // '`'..'o'
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, 0x0E,  // 'p'..DEL
};

bool stdinScript = false;
bool stdinEnded = false;
std::uint8_t carry = 0;  // a lone 0 byte waiting for its scan code
bool carrying = false;

}  // namespace

std::uint8_t ScanCodeOf(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 128 ? ScanOfAscii[u] : 0;
}

Script& Script::Key(std::uint16_t entry) {
    Step step;
    step.isKey = true;
    step.key = entry;
    steps.push_back(step);
    return *this;
}

Script& Script::Char(char c) {
    return Key(static_cast<std::uint16_t>((ScanCodeOf(c) << 8) | static_cast<unsigned char>(c)));
}

Script& Script::Extended(std::uint8_t scan) { return Key(static_cast<std::uint16_t>(scan << 8)); }

Script& Script::Text(const std::string& text) {
    for (char c : text) Char(c);
    return *this;
}

Script& Script::Mouse(int x, int y, std::uint16_t buttons, long polls) {
    Step step;
    step.x = x;
    step.y = y;
    step.buttons = buttons;
    step.polls = polls;
    steps.push_back(step);
    return *this;
}

Script& Script::Click(int x, int y, long hold) { return Mouse(x, y, 1, hold).Mouse(x, y, 0, 1); }

std::size_t DecodeKeyScript(const std::uint8_t* bytes, std::size_t count, Script& into) {
    std::size_t i = 0;
    while (i < count) {
        const std::uint8_t b = bytes[i];
        if (b == 0) {
            if (i + 1 >= count) break;
            into.Extended(bytes[i + 1]);
            i += 2;
        } else {
            into.Key(static_cast<std::uint16_t>((ScanCodeOf(static_cast<char>(b)) << 8) | b));
            i += 1;
        }
    }
    return i;
}

namespace {

// The key script is read only as far as the program takes it: at most this
// many steps wait, and the rest stays in the pipe (the writer then waits) or
// in the file. An endless script (/dev/zero, `yes`) costs no more memory than
// a short one.
constexpr std::size_t ScriptRoom = 1024;

std::size_t StepsWaiting() { return pc::detail::state == nullptr ? 0 : pc::detail::state->script.steps.size(); }

void EndStdinScript() {
    stdinEnded = true;
    carrying = false;  // a 0 byte at the very end has no partner: dropped
    pc::AppendScript(Script{}, true);
}

}  // namespace

bool StdinScriptEnabled() { return stdinScript && !stdinEnded && StepsWaiting() < ScriptRoom; }

void ResetStdinScript() {
    stdinScript = false;
    stdinEnded = false;
    carrying = false;
    carry = 0;
}

// Standard input keeps its flags: the descriptor is shared with whoever
// reads the same pipe after the program (a shell's next command), and a
// non-blocking flag would outlive even a SIGKILL. A poll says when a read
// will not wait.
void EnableStdinScript() {
    stdinScript = true;
    stdinEnded = false;
    carrying = false;
}

// Takes what standard input holds now, without waiting for more, as far as
// there is room.
void PollStdinScript() {
    if (!stdinScript || stdinEnded) return;
    const std::size_t waiting = StepsWaiting();
    if (waiting >= ScriptRoom) return;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) return;
    std::uint8_t buffer[ScriptRoom + 1];
    std::size_t have = 0;
    if (carrying) buffer[have++] = carry;
    const ssize_t got = read(STDIN_FILENO, buffer + have, ScriptRoom - waiting);
    if (got < 0) {
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) EndStdinScript();
        return;
    }
    if (got == 0) {
        EndStdinScript();
        return;
    }
    have += static_cast<std::size_t>(got);
    Script more;
    const std::size_t used = DecodeKeyScript(buffer, have, more);
    carrying = used < have;
    if (carrying) carry = buffer[used];
    pc::AppendScript(more, false);
}

}  // namespace host
