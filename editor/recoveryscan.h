// What a run finds of a set's recovery files, at its start and for
// --recover: each file under a recovery file's name that is a whole set of
// the user's own (a regular file that no one else may write), and why each
// other one is not taken. A new file that a run was killed before it could
// name (recoverywrite.cpp) is named now when it is whole and removed when it
// is not; one that a live run is writing is left to it.
#pragma once

#include <time.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tileset/tileset.h"

namespace recoveryscan {

using Set = std::array<std::uint8_t, tileset::SetFileBytes>;

struct Found {
    int place;  // in recoveryfile::PlacesOf
    unsigned number;
    std::string shown;
    struct timespec time;
    Set tiles;
};

struct Scan {
    // The newest file whose tiles differ from the set file.
    std::optional<Found> newest;
    // A line for each file that is not taken, and for a state folder that
    // is not used, each with the reason.
    std::vector<std::string> notes;
};

// The recovery files of the set whose file is `stem` followed by ".set".
Scan Look(const std::string& stem);

}  // namespace recoveryscan
