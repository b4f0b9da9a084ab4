// Faults injected by tests into the file services and the careful save, so
// that every failing step of a save is tried without a failing disk.
#include <vector>

#include "platform/host/fileparts.h"

namespace host::files {

namespace {

struct Fault {
    Op op;
    int error;
    int after;
};
std::vector<Fault> faults;

}  // namespace

int parts::Injected(Op op) {
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (it->op != op) continue;
        if (it->after-- > 0) continue;
        const int error = it->error;
        faults.erase(it);
        detail::armedFaults = static_cast<int>(faults.size());
        return error;
    }
    return 0;
}

void InjectFault(Op op, int error, int afterCalls) {
    faults.push_back(Fault{op, error, afterCalls});
    detail::armedFaults = static_cast<int>(faults.size());
}

void ClearFaults() {
    faults.clear();
    detail::armedFaults = 0;
}

}  // namespace host::files

