// Links, skins, clusters and shapes of version-5 geometry. Inside a geometry, "Link" fields are
// the clusters of one skin and "Shape" fields the targets of one blend shape (both layouts);
// the new layout also has skins and clusters as objects of their own. Link names stay texts
// until the scene's fix-ups find their models.

#include <cstdint>
#include <cstring>

#include "sdk/foundation/znx_string.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_reader.h"
#include "sdk/io/native/znx_native_deformer_fields.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"

namespace {

constexpr const char* kV5LinkOption = "Import|AdvOptGrp|FileFormat|Znx|Link";
constexpr const char* kV5ShapeOption = "Import|AdvOptGrp|FileFormat|Znx|Shape";

// Keeps the cluster's weighted points that name a control point of the geometry, in order:
// the geometry is read before its links, so an index past its points is damage.
void V5LinksKeepPointsOf(ZnxCluster* cluster, int32_t pointCount) {
  const int32_t count = cluster->GetControlPointIndicesCount();
  int32_t* indices = cluster->GetControlPointIndices();
  double* weights = cluster->GetControlPointWeights();
  int32_t kept = 0;
  for (int32_t i = 0; indices && weights && i < count; ++i) {
    if (indices[i] < 0 || indices[i] >= pointCount) continue;
    indices[kept] = indices[i];
    weights[kept] = weights[i];
    ++kept;
  }
  if (kept < count) cluster->ResizeControlPointArrays(kept);
}

}  // namespace

void ZnxLegacyV5Reader::ReadGeometryLinks(ZnxGeometry* geometry) {
  if (!Option(kV5LinkOption, true)) return;
  ZnxFieldStream* stream = mStream;
  ZnxSkin* skin = nullptr;
  // Bounded by the fields the block really holds.
  for (int32_t i = 0, n = stream->GetFieldCount("Link"); i < n && stream->OpenField("Link"); ++i) {
    if (ZnxCluster* cluster = ZnxCluster::Create(mManager, "")) {
      ReadLink(cluster);
      V5LinksKeepPointsOf(cluster, geometry->GetControlPointsCount());
      if (!skin && geometry->GetDeformerCount(ZnxDeformer::eSkin) < 1) {
        skin = ZnxSkin::Create(mManager, "");
        if (skin) geometry->AddDeformer(skin);
      }
      if (skin) skin->AddCluster(cluster);
    }
    stream->CloseField();
  }
}

void ZnxLegacyV5Reader::ReadGeometryShapes(ZnxGeometry* geometry) {
  if (!Option(kV5ShapeOption, true)) return;
  ZnxFieldStream* stream = mStream;
  // Every geometry read gets its blend shape, targets or not: the files' own readers did so.
  ZnxBlendShape* blendShape = ZnxBlendShape::Create(mManager, "");
  if (!blendShape) return;
  geometry->AddDeformer(blendShape);
  for (int32_t i = 0, n = stream->GetFieldCount("Shape"); i < n && stream->OpenField("Shape"); ++i) {
    // The target keeps the field's name, so that a take's shape channels and a reader of the
    // scene can tell the targets apart.
    const ZnxString name(StripTypePrefix(stream->GetRemainingValueCount() > 0 ? stream->ReadString() : ""));
    ZnxShape* shape = ZnxShape::Create(mManager, name.CStr());
    ZnxBlendShapeChannel* channel = shape ? ZnxBlendShapeChannel::Create(mManager, name.CStr()) : nullptr;
    if (!channel) {
      if (shape) shape->Destroy();
      stream->CloseField();
      break;
    }
    ReadShape(shape, geometry);
    blendShape->AddBlendShapeChannel(channel);
    if (!channel->AddTargetShape(shape, 100.0)) {
      shape->Destroy();
      channel->Destroy();
    }
    stream->CloseField();
  }
}

bool ZnxLegacyV5Reader::ReadLink(ZnxCluster* cluster) { return ReadNativeLinkCluster(mStream, cluster, true); }

bool ZnxLegacyV5Reader::ReadCluster(ZnxCluster* cluster) {
  ZnxFieldStream* stream = mStream;
  stream->ReadIntField("Version", 100);  // read, not used
  if (stream->GetFieldCount("MultiLayer") > 0) cluster->SetMultiLayer(stream->ReadIntField("MultiLayer", 0) != 0);
  ReadProperties(cluster);
  ReadNativeClusterPoints(stream, cluster);
  ReadNativeClusterMatrices(stream, cluster);
  return true;
}

bool ZnxLegacyV5Reader::ParseSkin(ZnxSkin* skin) {
  ZnxFieldStream* stream = mStream;
  stream->ReadIntField("Version", 100);  // read, not used
  if (stream->GetFieldCount("MultiLayer") > 0) skin->SetMultiLayer(stream->ReadIntField("MultiLayer", 0) != 0);
  ReadProperties(skin);
  if (stream->GetFieldCount("Link_DeformAcuracy") > 0) {
    skin->SetDeformAccuracy(stream->ReadDoubleField("Link_DeformAcuracy", skin->GetDeformAccuracy()));
  }
  return true;
}

bool ZnxLegacyV5Reader::ReadShape(ZnxShape* shape, ZnxGeometry* geometry) {
  ZnxFieldStream* stream = mStream;
  if (!stream->EnterBlock()) return true;
  // Indices outside the geometry's points move nothing.
  ReadNativeLegacyShape(stream, shape, geometry);
  stream->LeaveBlock();
  return true;
}
