// The emulated PC beneath both programs: the handful of hardware and BIOS
// services that a real-mode VGA program touches, and nothing more. Modules
// above this layer call these exactly where the original would have poked a
// port, called an interrupt or written video memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pc {

// --- VGA -------------------------------------------------------------------
// Segment 0xA000: 65536 bytes; bytes 0..63999 are the shown 320x200 frame.
constexpr std::size_t SegmentSize = 65536;
constexpr int FrameWidth = 320;
constexpr int FrameHeight = 200;
constexpr std::size_t FrameBytes = 64000;

// Ports the programs use.
constexpr std::uint16_t DacReadIndex = 0x3C7;
constexpr std::uint16_t DacWriteIndex = 0x3C8;
constexpr std::uint16_t DacData = 0x3C9;
constexpr std::uint16_t InputStatus1 = 0x3DA;
constexpr std::uint8_t RetraceBit = 0x08;

// The DAC's 6-bit components and the 8-bit ones of picture and palette
// files. An 8-bit value keeps its top six bits: that gives every 6-bit
// value back from each of the common ways to widen it (4v, the top bits
// repeated below, round(v x 255 / 63)). A 6-bit value widens to the nearest
// 8-bit one, round(v x 255 / 63), which the display shows.
constexpr std::uint8_t DacMax = 63;
constexpr std::uint8_t DacFrom8(std::uint8_t v8) { return static_cast<std::uint8_t>(v8 >> 2); }
constexpr std::uint8_t DacTo8(std::uint8_t v6) { return static_cast<std::uint8_t>((v6 * 255 + 31) / 63); }

constexpr std::uint8_t ModeGraphics = 0x13;
constexpr std::uint8_t ModeText = 0x03;

std::uint8_t* VideoMemory();  // the 64 KiB segment at 0xA000
void OutPort(std::uint16_t port, std::uint8_t value);
std::uint8_t InPort(std::uint16_t port);
void SetMode(std::uint8_t mode);  // INT 10h, AH = 0
std::uint8_t CurrentMode();
// Whether a present can show the frame to anyone: false on a backend that
// shows nothing (headless) and outside the graphics mode. A program that
// draws in steps only to be watched may then draw just the end result.
bool PresentCanHappen();
// Whether the frame goes anywhere at all: false on a backend that neither
// shows nor keeps it (headless, outside tests), where a program that only
// draws for the eye may leave the frame alone.
bool FrameIsTaken();

// --- BIOS keyboard (INT 16h) ------------------------------------------------
// Entries are (scan code << 8) | character, as function 0 returns them.
// Ctrl+Break does not enter the buffer; it sets the break flag instead.
bool KeyWaiting();        // function 1: does not wait, takes nothing out
std::uint16_t WaitKey();  // function 0: waits for and removes one entry
bool BreakPending();      // the flag that Ctrl+Break (or Ctrl+C) set
void ClearBreak();

// --- Mouse driver (INT 33h) -------------------------------------------------
struct MouseRegs {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};
void MouseInterrupt(MouseRegs& regs);  // functions 1, 2, 3, 7 and 8

// --- PC speaker and timer ---------------------------------------------------
void SpeakerTone(std::uint16_t hz);  // PIT channel 2 divisor and gate on
void SpeakerOff();
std::uint64_t Milliseconds();        // monotonic, since the PC was started
void Sleep(std::uint32_t ms);        // returns after about ms; 0 returns at once
// The program's next idle wait (a test of the keyboard that finds nothing
// new) ends within ms even when no input comes: for work that the program
// does when its user pauses. No PC needed it; a window that sleeps until
// input would otherwise sleep through that work.
void WakeWithin(std::uint32_t ms);
// Work a program does whenever it waits for the keyboard with nothing new,
// as a resident program did on DOS's idle call (INT 28h): run before each
// such wait, those inside WaitKey too (a question left open). It may ask
// WakeWithin for its next turn; null for none.
using IdleWork = void (*)();
void SetIdleWork(IdleWork work);

// --- Text console -----------------------------------------------------------
void ConsoleWrite(std::string_view text);  // "\n" starts a new line
void ConsoleColour(std::uint8_t colour);   // 0..15 of the standard text palette
void ConsoleClear();
// The system's error number of the first console write that failed since the
// last call, or 0; the call clears it. Writes themselves report nothing.
int TakeConsoleFailure();

// --- The window's title (no PC had one) ------------------------------------
// Set now, where there is a window.
void SetWindowTitle(std::string_view title);
// Asked for the title whenever a new picture is shown, so that it follows
// what the program shows (a name, unsaved edits) without being told.
using TitleSource = void (*)(std::string& title);
void SetTitleSource(TitleSource source);

// --- Program end -------------------------------------------------------------
// One termination handler is installed at a time; a module that installs its
// own saves the one before and re-installs it when it runs, so handlers run
// latest first, as the run time of the original chained them.
using ExitProc = void (*)();
ExitProc GetExitProc();
void SetExitProc(ExitProc proc);

// Runs the termination chain, then ends the program with the code. The end
// unwinds as a ProgramEnd exception that each main turns into its exit code,
// so that a test can run a whole program inside its own process.
[[noreturn]] void Terminate(int code);
// The same end without the unwinding, for a program that returns from its
// run to main on its usual way out: runs the termination chain and returns
// the code for main to return. (A process's first throw costs it the
// unwinder's first walk through its tables: 0.01 to 0.03 ms and 0.1 to
// 0.17 MiB of peak memory when measured.)
int Finish(int code);

struct ProgramEnd {
    int code;
};

// The end of a program on a failure it does not test itself: writes
// "Runtime error NNN at XXXX:YYYY." to the console and terminates with the
// number. XXXX names the caller's source file, YYYY its line.
[[noreturn]] void FatalStop(int number, const char* file = __builtin_FILE(), unsigned line = __builtin_LINE());

// Heap blocks for the programs' fixed buffers; FatalStop 203 when exhausted.
// The contents of a fresh block are not cleared.
std::uint8_t* Allocate(std::size_t bytes, const char* file = __builtin_FILE(), unsigned line = __builtin_LINE());
void Release(std::uint8_t* block);

}  // namespace pc
