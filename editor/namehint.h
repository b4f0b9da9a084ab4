// The lines on standard error that tell a user what tiledit made of the name
// typed: which name a long one was cut to, and what to type when the set was
// not found but a file that was meant is there (tab completion types
// "mytiles.set"; a set saved under DOS may be "MYTILES.SET").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace namehint {

std::vector<std::string> StartUpHints(std::string_view argument, const std::string& setName, bool found);
void WriteStartUpHints(std::string_view argument, const std::string& setName, bool found);

}  // namespace namehint
