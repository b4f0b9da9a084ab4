// The video module: tiledit's off-screen frame and its one door to the VGA.
#pragma once

#include <cstdint>

#include "platform/pc/pc.h"

namespace video {

// The frame and one spare byte behind it, which a 16-bit index can reach.
constexpr std::uint32_t VirtualScreenBytes = pc::FrameBytes + 1;

extern std::uint8_t* VirtualScreen;  // pixel (x, y) at y * pc::FrameWidth + x
extern std::uint8_t* VgaFrame;       // the visible frame, segment 0xA000

void VideoInit();  // allocates and clears VirtualScreen, chains VideoExit
void VideoExit();

void SetVideoMode(std::uint8_t mode);
void PutPixel(std::uint16_t x, std::uint16_t y, std::uint8_t colour);
// `count` pixels from (x, y) rightwards, each as PutPixel puts it.
void PutRow(std::uint16_t x, std::uint16_t y, const std::uint8_t* pixels, std::uint16_t count);
void FillRow(std::uint16_t x, std::uint16_t y, std::uint16_t count, std::uint8_t colour);
void FlipScreen();
void ClearVirtualScreen();
void CopyFrame(const std::uint8_t* source, std::uint8_t* destination);
void ClearFrame(std::uint8_t* frame);
void PutVgaPixel(std::uint16_t x, std::uint16_t y, std::uint8_t colour);
void SetPal(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
void GetPal(std::uint8_t index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);
void WaitRetrace();

}  // namespace video
