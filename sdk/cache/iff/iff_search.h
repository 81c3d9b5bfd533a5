#pragma once
// Search paths, program and driver lookups, temporary names, name splitting and the GRAPH and
// PROJ settings of the file library, shared by both builds.
//
// No search path is installed by the system, so plain files are tried under their own name;
// the lookups stay for callers of the library. None of them runs what it finds. Folders whose
// variable is unset are left out of the driver folders, as is the current folder, so that no
// lookup can lead to a program planted in a working folder.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "sdk/cache/iff/iff_list.h"

// A list of folders, each entry's name ending in "/". Bit 0 of flags set: the creator owns the
// list and the library never frees it.
struct IffSearchList {
  IffList list;
  uint32_t flags;
};

// Appends the folders of a text split at tabs and semicolons; empty pieces are skipped and a
// piece longer than 259 characters without its trailing slashes is refused (errno 38, IffError
// 40), the others still added.
void IffParseSearchPath(IffSearchList* list, const char* text);
void IffSetSearchPath(const char* text);
void IffAddSearchPath(const char* text);
IffSearchList* IffNewSearchList(const char* text);
void IffFreeSearchList(IffSearchList* list);
void IffUseSearchList(IffSearchList* list);
IffSearchList* IffSwapSearchList(IffSearchList* list);
void IffSetMoveToFront(int on);

// The folder (ending in "/") along the current search path under which the name exists as a
// file that can be opened in the mode ("r" or "r+"); the empty text when the name itself was
// tested (absolute names, or no search path); null when not found (IffError 21 for no name,
// 24 for a mode that is not a read mode, 11 for a folder, else errno's).
const char* IffFindFile(const char* name, const char* mode);
// The folder along PATH holding the command line's first word; null when none does.
const char* IffFindProgram(const char* commandLine);
// The folder of the driver folders holding a program of that name; null when none does. The
// text lives until the next driver lookup.
const char* IffFindDriver(const char* name);
// The driver folders for a name, separated by single spaces; false when they do not fit size.
bool IffDefaultSearchText(char* buffer, size_t size, const char* name);
int IffAccessUtf8(const char* path, int mode);
// stat; a trailing slash or backslash not after a colon is not part of the name tested.
int IffStatUtf8(const char* path, struct stat* status);

// A new, empty file of this process's own for temporary data (mode 0600, in a private folder
// below VRTMPDIR, else TMPDIR, else /usr/tmp when it exists, else /tmp; the folder is chosen
// once); its name goes into the buffer. False, with an empty buffer when size allows, when no
// such file could be made or the name does not fit.
bool IffTempName(char* buffer, size_t size, const char* prefix);
// 1 when the file name holds "." + suffix followed by its end, "," or "."; 0 otherwise and for
// names beginning with "|" or "pipe:".
int IffHasExtension(const char* name, const char* suffix);
// shots/take.0010.iff: base take, suffix iff, range 0010. Each output may be null.
void IffSplitName(const char* path, std::string* base, std::string* suffix, std::string* range);

// The GRAPH setting ("." when unset); proj, when given, receives the PROJ setting.
const char* IffGetGraphProj(const char** proj);
// Replaces the given settings and puts them into the process environment.
void IffSetGraphProj(const char* graph, const char* proj);
