#pragma once
// Where a file reference of a native scene may be looked for when its absolute name is gone:
// beside the scene, by the reference's relative name, and nowhere outside the scene's folder.

#include "sdk/foundation/znx_string.h"

class ZnxFieldStream;

// The cleaned path of `relative` bound to the folder of the file being read, when it names a
// regular file inside that folder; otherwise empty. Absolute and escaping names give empty.
ZnxString ZnxNativeFindBesideScene(const ZnxFieldStream* stream, const char* relative);
