#pragma once
// A folder of this process's own below the temporary folder, for files the SDK writes with
// names that come from a file it reads. The shared temporary folder is no place for them:
// another user can plant a file or a link under the name a scene will use.

#include "sdk/foundation/znx_string.h"

// The folder, with a trailing '/': made with mode 0700 the first time it is asked for (one for
// each temporary folder the process has used), removed with everything in it when the process
// exits. Empty when it cannot be made; callers then write nothing rather than fall back.
ZnxString ZnxPrivateTempFolder();
// The same below a temporary folder the caller chose (with or without a trailing '/').
ZnxString ZnxPrivateTempFolderIn(const char* base);
