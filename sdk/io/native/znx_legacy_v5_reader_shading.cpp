// Textures, videos and materials of a version-5 file, and the old layout's "Material" and
// "Texture" fields of a geometry. Not read yet: the objects keep their defaults, and an old
// model's texture list stays empty.

#include "sdk/io/native/znx_legacy_v5_reader.h"

bool ZnxLegacyV5Reader::ReadTexture(ZnxFileTexture* /*texture*/) { return true; }

bool ZnxLegacyV5Reader::ReadMaterial(ZnxSurfacePhong* /*material*/) { return true; }

bool ZnxLegacyV5Reader::ReadVideo(ZnxVideo* /*video*/) { return false; }

void ZnxLegacyV5Reader::ReadGeometryMaterials(ZnxGeometry* /*geometry*/) {}

void ZnxLegacyV5Reader::ReadGeometryTextures(ZnxGeometry* /*geometry*/) {}
