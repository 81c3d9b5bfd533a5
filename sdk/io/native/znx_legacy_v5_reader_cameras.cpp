// Cameras, camera switchers and lights of version-5 models. Not read yet: the attribute keeps
// its defaults.

#include "sdk/io/native/znx_legacy_v5_reader.h"

bool ZnxLegacyV5Reader::ReadCamera(ZnxCamera* /*camera*/) { return true; }

bool ZnxLegacyV5Reader::ReadCameraSwitcher(ZnxCameraSwitcher* /*switcher*/) { return true; }

bool ZnxLegacyV5Reader::ReadLight(ZnxLight* /*light*/) { return true; }
