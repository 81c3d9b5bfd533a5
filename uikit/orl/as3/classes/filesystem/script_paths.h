#pragma once
// Where scripts' files live: the folder of a movie, taken from the name of the ABC file its code
// came from, and the confinement of every name a script gives to that folder (no "..", no
// absolute path outside it, no link leading out).

#include <string>

namespace Calyxa::Orl::AS3 {

class VM;

// The folder part (up to and including the last '/' or '\') of a movie URL or ABC file name; a
// trailing "[name]" of an ABC block is dropped first, and a "file://" prefix. Empty without a
// folder part.
std::string MovieFolderOfName(const char* name);

// The folder of the movie whose ABC block the machine loaded last; "./" before any.
std::string LastLoadedMovieFolder(VM& vm);
// The folder of the movie whose code runs in the innermost call; "./" outside any call.
std::string RunningMovieFolder(VM& vm);

// The native path of a script's file name inside `folder` ("" and "./" mean the working folder),
// with '\' read as '/'. False for a name that would lead out of it.
bool ResolveScriptFile(const std::string& folder, const std::string& name, std::string& out);

}  // namespace Calyxa::Orl::AS3
