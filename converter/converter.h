// pcx2btm's flow: show the picture, wait for a key, write the ".btm" file.
#pragma once

namespace converter {

constexpr unsigned BtmRecordBytes = 64769;

void ShowPcx();
void WriteBtm();
// The whole program after Boot. Ends through pc::Terminate.
[[noreturn]] void RunPcx2btm(int argc, char** argv);

}  // namespace converter
