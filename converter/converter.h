// pcx2btm's flow: show the picture, wait for a key, write the ".btm" file.
#pragma once

#include <cstdint>
#include <string>

namespace converter {

// The .btm file: the palette, the 320x200 pixels and a spare byte. Every
// program that reads or writes one takes its size from here.
constexpr unsigned BtmRecordBytes = 64769;

// The name on the command line, as typed; empty without one.
extern std::string BaseName;
// 64769 bytes from the start to the return to text mode: the palette, then
// pcx::PictureBuffer, which is its tail.
extern std::uint8_t* BtmRecord;

void SetVideoMode(std::uint8_t mode);  // BIOS video service 0
void ShowPcx();
void WriteBtm();
// The whole program after Boot. Returns the exit code of the usual end
// (pc::Finish); every other end goes through pc::Terminate.
int RunPcx2btm(const std::string& baseName);

}  // namespace converter
