// The browser's side of the PC, for the program's start in the page.
#pragma once

#include <memory>

#include "platform/pc/backend.h"

namespace web {

std::unique_ptr<pc::Backend> MakePageBackend();
// The page's keys and pointer go to the PC from now on, and the page says
// that it takes them.
void TakeInput();

}  // namespace web
