#pragma once
// Where a file reference of a native scene may be looked for when its absolute name is gone:
// beside the scene, by the reference's relative name, and nowhere outside the scene's folder.

#include "sdk/foundation/znx_string.h"

class ZnxFieldStream;
class ZnxIOSettings;
class ZnxVideo;

// The cleaned path of `relative` bound to the folder of the file being read, when it names a
// regular file inside that folder; otherwise empty. Absolute and escaping names give empty.
ZnxString ZnxNativeFindBesideScene(const ZnxFieldStream* stream, const char* relative);

// The media folder of the file being read, made now, under the folder the import options name
// ("Import|IncludeGrp|EmbedTexture|ExtractFolder"), else beside the scene.
ZnxString ZnxNativeMediaFolder(ZnxFieldStream* stream, const ZnxIOSettings* settings);

// A video's file from its names: with extract on, the embedded "Content" field of the current
// block is written into the media folder (under a plain name the stream picks, which the names
// then give); without a file at the name, the relative name beside the scene is taken.
void ZnxNativePlaceVideoFile(ZnxFieldStream* stream, const ZnxIOSettings* settings, bool extract, ZnxVideo* video,
                             ZnxString fileName, ZnxString relative);
