#pragma once
// Entry names of zip archives as paths below the folder an archive is unpacked into. A name
// from an archive never chooses where a file is written: names that are absolute ('/' or '\'
// first, a drive letter, a network path) or that climb out with ".." are refused, and '\' is
// a separator as well as '/'.

#include <cstddef>
#include <string>

// The relative path ("models/part.dxf", parts joined by '/', no empty or "." parts) of the entry
// name of `length` bytes, and whether it names a folder (a name ending with a separator).
// False, for a name that is empty, holds a NUL byte, is absolute or climbs with "..".
bool ZnxZipEntryPath(const char* name, size_t length, std::string& path, bool& folder);
