// How long a change of the shown picture waits for the present that shows
// it, on the desktop backend, measured with the backend's own clock. A
// program busy for a random time changes one pixel and goes on polling the
// mouse, as the editor does while a button is held; the time from that platform call to the
// present is one sample. Presents are paced to one a refresh, so a change
// soon after the last present waits for the next refresh.
#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/host/boot.h"
#include "platform/pc/install.h"
#include "platform/pc/pc.h"
#include "platform/pc/testhooks.h"

int main(int argc, char** argv) {
    if (!host::Boot("present_latency", pc::WindowSettings{.title = "present_latency"})) return host::NoDisplayExitCode;
    const int samples = argc > 1 ? std::atoi(argv[1]) : 300;
    try {
        pc::SetMode(pc::ModeGraphics);
        auto now = [] { return pc::CurrentBackend().Microseconds(); };
        std::mt19937 random(7);
        std::vector<double> ms;
        for (int i = 0; i < samples; ++i) {
            // Busy for a random time, so that changes also come soon after
            // the last present and must wait for their turn.
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
            pc::VideoMemory()[random() % pc::FrameBytes] ^= 0x55;
            const long before = pc::PresentCount();
            const std::uint64_t t0 = now();
            // The mouse poll of a program with a button held: it never idles
            // long, so the next change may come soon after this present.
            pc::MouseRegs poll;
            poll.ax = 3;
            pc::MouseInterrupt(poll);  // the platform call that carries the change
            while (pc::PresentCount() == before) {
                poll.ax = 3;
                pc::MouseInterrupt(poll);
            }
            ms.push_back(static_cast<double>(pc::LastPresentMicros() - t0) / 1000.0);
        }
        std::sort(ms.begin(), ms.end());
        auto at = [&](double q) { return ms[static_cast<std::size_t>(q * (ms.size() - 1))]; };
        std::printf("present latency over %d changes (ms): min %.2f  median %.2f  p90 %.2f  p99 %.2f  max %.2f"
                    "  (one refresh at 70 Hz: 14.29)\n",
                    samples, ms.front(), at(0.5), at(0.9), at(0.99), ms.back());

        pc::SetMode(pc::ModeText);
        pc::Terminate(0);
    } catch (const pc::ProgramEnd& end) {
        return end.code;
    }
}
