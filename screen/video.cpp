#include "screen/video.h"

#include <cstring>

#include "platform/pc/pc.h"

namespace video {

std::uint8_t* VirtualScreen = nullptr;
std::uint8_t* VgaFrame = nullptr;

namespace {

using pc::FrameBytes;

pc::ExitProc SavedExitProc = nullptr;

// Row y starts at y * 320, computed in 16-bit words as in real mode, so an x
// past the right edge runs on into the next row.
constexpr std::uint16_t FrameIndex(std::uint16_t x, std::uint16_t y) {
    return static_cast<std::uint16_t>(y * 64 + y * 256 + x);
}

}  // namespace

void VideoInit() {
    VirtualScreen = pc::Allocate(VirtualScreenBytes);
    ClearVirtualScreen();
    VgaFrame = pc::VideoMemory();
    SavedExitProc = pc::GetExitProc();
    pc::SetExitProc(&VideoExit);
}

void VideoExit() {
    pc::SetExitProc(SavedExitProc);
    if (VirtualScreen != nullptr) {
        pc::Release(VirtualScreen);
        VirtualScreen = nullptr;
    }
}

void SetVideoMode(std::uint8_t mode) { pc::SetMode(mode); }

void PutPixel(std::uint16_t x, std::uint16_t y, std::uint8_t colour) {
    const std::uint16_t index = FrameIndex(x, y);
    // The 16-bit index reaches past the 64001-byte block; on the PC such a
    // store hit whatever lay behind it. Here it is dropped instead.
    if (index >= VirtualScreenBytes) return;
    VirtualScreen[index] = colour;
}

// A row that lies inside the block is one copy; anything else (a row that
// runs past the end of the block, or whose 16-bit index wraps) goes pixel by
// pixel, by PutPixel's rule.
void PutRow(std::uint16_t x, std::uint16_t y, const std::uint8_t* pixels, std::uint16_t count) {
    const std::uint32_t first = std::uint32_t{y} * pc::FrameWidth + x;
    if (first + count <= VirtualScreenBytes) {
        std::memcpy(VirtualScreen + first, pixels, count);
        return;
    }
    for (std::uint16_t i = 0; i < count; ++i) PutPixel(static_cast<std::uint16_t>(x + i), y, pixels[i]);
}

void FillRow(std::uint16_t x, std::uint16_t y, std::uint16_t count, std::uint8_t colour) {
    const std::uint32_t first = std::uint32_t{y} * pc::FrameWidth + x;
    if (first + count <= VirtualScreenBytes) {
        std::memset(VirtualScreen + first, colour, count);
        return;
    }
    for (std::uint16_t i = 0; i < count; ++i) PutPixel(static_cast<std::uint16_t>(x + i), y, colour);
}

void FlipScreen() { CopyFrame(VirtualScreen, VgaFrame); }

void ClearVirtualScreen() { ClearFrame(VirtualScreen); }

void CopyFrame(const std::uint8_t* source, std::uint8_t* destination) {
    std::memcpy(destination, source, FrameBytes);
}

void ClearFrame(std::uint8_t* frame) { std::memset(frame, 0, FrameBytes); }

void PutVgaPixel(std::uint16_t x, std::uint16_t y, std::uint8_t colour) {
    // The segment is 64 KiB, so every 16-bit index lies inside it.
    VgaFrame[FrameIndex(x, y)] = colour;
}

void SetPal(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    pc::OutPort(pc::DacWriteIndex, index);
    pc::OutPort(pc::DacData, red);
    pc::OutPort(pc::DacData, green);
    pc::OutPort(pc::DacData, blue);
}

void GetPal(std::uint8_t index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) {
    pc::OutPort(pc::DacReadIndex, index);
    red = pc::InPort(pc::DacData);
    green = pc::InPort(pc::DacData);
    blue = pc::InPort(pc::DacData);
}

void WaitRetrace() {
    while ((pc::InPort(pc::InputStatus1) & pc::RetraceBit) == 0) {
    }
    while ((pc::InPort(pc::InputStatus1) & pc::RetraceBit) != 0) {
    }
}

}  // namespace video
