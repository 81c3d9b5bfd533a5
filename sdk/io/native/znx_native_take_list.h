#pragma once
// The take list of the older native layouts and of the 7.x header: the "Takes" field of the
// current block, one take information per "Take", its times read from the take's block or
// from the take file it names beside the scene.

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"

class ZnxFieldStream;
class ZnxTakeInfo;

// Appends a new record per take to takes (which the caller owns and emptied) and answers the
// current take's name: the one "Current" names when a take has it, else the first take's name,
// or the empty text without takes. A take file is opened only under the scene's folder.
ZnxString ZnxNativeReadTakeList(ZnxFieldStream* stream, ZnxArray<ZnxTakeInfo*>& takes);
