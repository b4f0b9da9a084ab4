#pragma once

namespace editloop {

void EditLoop();

}  // namespace editloop
