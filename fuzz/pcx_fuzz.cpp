// The whole converter run on the headless PC, on a PCX file made of the
// fuzzer's bytes: whatever the file holds, nothing may be touched outside the
// picture buffer, the frame or the DAC, and the run must end.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "converter/converter.h"
#include "platform/host/headless.h"
#include "platform/pc/install.h"
#include "platform/pc/pc.h"
#include "platform/host/script.h"

namespace {

// One working directory for the whole fuzzing session, in memory when the
// system has a tmpfs there.
void EnterScratchDirectory() {
    static bool entered = false;
    if (entered) return;
    char pattern[] = "/dev/shm/fuzz_pcx-XXXXXX";
    char fallback[] = "/tmp/fuzz_pcx-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr) dir = mkdtemp(fallback);
    if (dir == nullptr || chdir(dir) != 0) abort();
    entered = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EnterScratchDirectory();
    std::FILE* file = std::fopen("f.PCX", "wb");
    if (file == nullptr) abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) abort();
    std::fclose(file);

    pc::Install(host::MakeHeadlessBackend(nullptr), host::Script().Char('k'));
    try {
        converter::RunPcx2btm("f");
    } catch (const pc::ProgramEnd&) {
    }
    return 0;
}
