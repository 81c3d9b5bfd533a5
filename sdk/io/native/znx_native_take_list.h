#pragma once
// The take list of the older native layouts and of the 7.x header: the "Takes" field of the
// current block, one take information per "Take", its times read from the take's block or
// from the take file it names beside the scene.

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"

#include <cstdint>
#include <functional>

class ZnxAnimStack;
class ZnxDocument;
class ZnxFieldStream;
class ZnxTakeInfo;
class ZnxTime;

// Appends a new record per take to takes (which the caller owns and emptied) and answers the
// current take's name: the one "Current" names when a take has it, else the first take's name,
// or the empty text without takes. A take file is opened only under the scene's folder.
ZnxString ZnxNativeReadTakeList(ZnxFieldStream* stream, ZnxArray<ZnxTakeInfo*>& takes);

// Opens the take file a scene names, with the scene stream's form, as `takeStream` (made by the
// caller, unopened): only a regular file under the scene's folder, an absolute, drive, UNC or
// climbing name keeping only its file name. False when the scene stream has no file or the
// take file does not open.
bool ZnxNativeOpenTakeFile(ZnxFieldStream* sceneStream, const char* fileName, ZnxFieldStream& takeStream,
                           void* userData);

// The document's first animation stack of that name, or null.
ZnxAnimStack* ZnxNativeFindTakeStack(ZnxDocument* document, const ZnxString& name);

// Moves the keys of the document's nodes in the stack by a take's import offset: type 1 moves
// them by the offset, any other type so that the earliest key lands on the offset (nothing
// without keys). The stack's local span moves along. True.
bool ZnxNativeApplyTakeTimeOffset(ZnxDocument* document, ZnxAnimStack* stack, int32_t type, const ZnxTime& offset);

// The takes of the "Takes" field of the current block: each "Take" whose name (not empty) a
// selected record of the list has is read, its block entered, by readTake; a take read is
// stored into the document with the span its stack has after the read. The take named
// currentTake, when the document has it, becomes the active stack. False when a read failed.
bool ZnxNativeReadTakes(ZnxFieldStream* stream, const ZnxArray<ZnxTakeInfo*>& takes, ZnxDocument* document,
                        const char* currentTake, const std::function<bool(ZnxTakeInfo*)>& readTake);
