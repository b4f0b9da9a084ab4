// The line on standard error that tells a user what to type when the picture
// was not found but the one meant is there: "sunset.PCX" typed whole (tab
// completion does that), "sunset.pcx" saved by another program.
#pragma once

#include <string>

namespace hint {

// Empty when there is nothing to add to the not-found line.
std::string NotFoundHint(const std::string& baseName);
void WriteNotFoundHint(const std::string& baseName);

}  // namespace hint
