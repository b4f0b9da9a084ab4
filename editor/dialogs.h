// The editor's modal dialogs on the dialog line and in the set-name field.
#pragma once

#include <string_view>

namespace dialogs {

bool Confirm(std::string_view label);
void ShowSaveResult(bool saved);
void ShowLoadResult(bool found);
void EditSetName();

}  // namespace dialogs
