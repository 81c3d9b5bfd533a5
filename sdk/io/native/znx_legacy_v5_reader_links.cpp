// Links, skins, clusters and shapes of version-5 geometry. Not read yet: the objects keep their
// defaults, and a geometry's "Link" and "Shape" fields are skipped.

#include "sdk/io/native/znx_legacy_v5_reader.h"

void ZnxLegacyV5Reader::ReadGeometryLinks(ZnxGeometry* /*geometry*/) {}

void ZnxLegacyV5Reader::ReadGeometryShapes(ZnxGeometry* /*geometry*/) {}

bool ZnxLegacyV5Reader::ReadLink(ZnxCluster* /*cluster*/) { return true; }

bool ZnxLegacyV5Reader::ReadCluster(ZnxCluster* /*cluster*/) { return true; }

bool ZnxLegacyV5Reader::ParseSkin(ZnxSkin* /*skin*/) { return true; }

bool ZnxLegacyV5Reader::ReadShape(ZnxShape* /*shape*/, ZnxGeometry* /*geometry*/) { return true; }
