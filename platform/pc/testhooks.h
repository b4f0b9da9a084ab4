// What tests and benchmarks reach into the emulated PC for, and the programs never do.
#pragma once

#include <cstdint>

namespace pc {

// Benchmarks: the presents so far, and the backend's clock at the last one.
long PresentCount();
std::uint64_t LastPresentMicros();

// Tests: the n-th next heap allocation (0 = the next) fails.
void FailAllocation(int afterCalls);

}  // namespace pc
