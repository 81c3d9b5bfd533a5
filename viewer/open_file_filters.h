#pragma once
// The Open dialog's title and filters, in the order the dialog offers them.
#include <vector>

#include "platform/window/open_file_dialog.h"

extern const char* const kOpenDialogTitle;  // "Open File"
const std::vector<FileDialogFilter>& GetOpenFileFilters();
