// NURBS surfaces and patches of version-5 models. Not read yet: the attribute keeps its
// defaults.

#include "sdk/io/native/znx_legacy_v5_reader.h"

bool ZnxLegacyV5Reader::ReadNurbs(ZnxNurbs* /*nurbs*/) { return true; }

bool ZnxLegacyV5Reader::ReadPatch(ZnxPatch* /*patch*/) { return true; }
