#pragma once
// Where the running program's own constants lie. The read-only segments of the program file
// (its code, string literals and constant tables) stay mapped and unchanged for the life of the
// process, so a value worked out from a text there, by its address, holds as long as the
// process runs. Shared libraries are not counted: one can be unloaded and its addresses reused.

namespace platform {

// Whether address lies in a read-only segment of the main program's image.
bool IsInProgramConstants(const void* address);

}  // namespace platform
