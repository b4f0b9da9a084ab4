#pragma once

namespace blockimport {

void ImportBlock();

}  // namespace blockimport
