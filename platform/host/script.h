// Scripted input: the keys of a standard input that is not a terminal, or the
// keys and mouse states of a test. Steps are taken in order. A key step types
// one key, which enters the BIOS buffer only when the program has found the
// buffer empty (a key test answered no, or a read had to wait), as a person
// types. A mouse step holds its state for a number of polls of mouse function
// 3. When every step is taken and the input has ended, the buttons of a
// scripted mouse read as released and, unless a window can still deliver
// keys, the next keyboard call ends the program as the break does (255).
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace host {

struct Script {
    struct Step {
        bool isKey = false;
        std::uint16_t key = 0;  // BIOS entry: (scan << 8) | character
        int x = 0, y = 0;       // mouse coordinates
        std::uint16_t buttons = 0;
        long polls = 0;
    };
    std::deque<Step> steps;
    bool ended = true;  // no more steps will be appended

    // A script that has not ended: more steps may come, so a keyboard buffer
    // that it leaves empty just reads empty instead of ending the run.
    static Script Open() {
        Script script;
        script.ended = false;
        return script;
    }

    Script& Key(std::uint16_t entry);
    Script& Char(char c);                  // a plain key, scan code of the US layout
    Script& Extended(std::uint8_t scan);   // a key without a character: reads as 0, scan
    Script& Text(const std::string& text); // Char for each
    // The mouse at (x, y), mouse coordinates, with the buttons, for `polls` polls.
    Script& Mouse(int x, int y, std::uint16_t buttons, long polls = 1);
    // A press at (x, y) held for `hold` polls, then released there for one poll.
    Script& Click(int x, int y, long hold = 3);
};

// The US-layout scan code that the BIOS gives with a character (0 if none).
std::uint8_t ScanCodeOf(char c);

// Decodes a key script's bytes: every byte is one key code as the BIOS gives
// it, and a 0 byte with the byte after it is one extended key (0, scan code).
// Returns the number of bytes used; a trailing lone 0 waits for its partner.
std::size_t DecodeKeyScript(const std::uint8_t* bytes, std::size_t count, Script& into);

// The key script on a standard input that is not a terminal: Boot's switch,
// read as it arrives without waiting (PollStdinScript, at every look for
// input) and only as far as the program takes its keys (a small bounded
// buffer), and whether an idle wait should watch it (still open, and room
// for more). Standard input's flags are never changed.
void EnableStdinScript();
void PollStdinScript();
bool StdinScriptEnabled();
// No key script on standard input, as before EnableStdinScript (Install calls it).
void ResetStdinScript();

}  // namespace host
