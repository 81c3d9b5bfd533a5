// The deformers and shapes of a native file (both layouts): skins, clusters, vertex-cache deformers, blend
// shapes, blend-shape channels and shapes (standalone and inside a geometry block). Indices
// are kept as the file gives them: the base geometry is only known once the connections are
// read, so the deformation code bounds every index against the points it moves.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <vector>

#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_deformer_fields.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_vertex_cache_deformer.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"

namespace {

// Threshold used when filtering a shape: a component whose magnitude is not above 0.000001 becomes
// 0. For example, 0.0000005 and -0.0000005 turn into 0 while 0.25 is kept.
constexpr double kDeformersShapeEpsilon = 0.000001;
// Reported with status code 3 when a shape's "Vertices" hold more points than it has indices; the
// tests compare this exact text.
constexpr const char* kDeformersShapeError = "Invalid parameter while reading shape vertices";

// Opens an array field and takes its values; false (count 0) when the field is absent. The
// caller closes an opened field.
// The values are copied into `store`, which keeps them while the caller uses them.
template <typename T>
bool DeformersOpenValues(ZnxFieldStream* stream, const char* name, const T*& values, int32_t& count,
                         std::vector<T>& store) {
  // Cleared first so that an absent field leaves the caller with a null pointer and a count of 0.
  values = nullptr;
  count = 0;
  if (!stream->OpenField(name)) return false;
  const ZnxNativeFieldValues<T> read(stream);
  // With no data the store is left as it was (empty in every caller here), so the count comes out
  // 0 while the function still returns true and the caller must still close the field.
  if (read.Data()) store.assign(read.Data(), read.Data() + read.Count());
  // The pointer refers into `store`, so it stays valid only while the caller keeps that vector
  // alive and unchanged.
  values = store.data();
  count = static_cast<int32_t>(store.size());
  return true;
}

bool DeformersOpenInts(ZnxFieldStream* stream, const char* name, const int32_t*& values, int32_t& count,
                       std::vector<int32_t>& store) {
  return DeformersOpenValues(stream, name, values, count, store);
}

bool DeformersOpenDoubles(ZnxFieldStream* stream, const char* name, const double*& values, int32_t& count,
                          std::vector<double>& store) {
  return DeformersOpenValues(stream, name, values, count, store);
}

// Without `filter` the value passes through unchanged. With it, anything not strictly above the
// threshold in magnitude becomes 0, NaN included because the comparison is false. For example,
// 0.0000002 gives 0 and 1.0 gives 1.0.
double DeformersKeep(double value, bool filter) {
  return filter && !(std::fabs(value) > kDeformersShapeEpsilon) ? 0.0 : value;
}

// Normal i takes group i of the "Normals" field; with `filter` a normal starts from zero and
// takes only components above the threshold. Normals past the element's array are skipped.
void DeformersReadShapeNormals(ZnxFieldStream* stream, ZnxShape* shape, bool filter) {
  std::vector<double> valuesStore;
  const double* values = nullptr;
  int32_t n = 0;
  if (!DeformersOpenDoubles(stream, "Normals", values, n, valuesStore)) return;
  ZnxLayerElement* element = NativeShapeNormalElement(shape);
  auto* normals = element ? static_cast<ZnxLayerElementArrayTemplate<ZnxVector4>*>(element->GetDirectArray())
                          : nullptr;
  if (normals && values) {
    // Bounded by both the field and the element array, and a trailing partial group is ignored.
    // For example, 7 values and 2 normals give 2 groups.
    const int32_t groups = std::min(n / 3, normals->GetCount());
    for (int32_t i = 0; i < groups; ++i) {
      // Without the filter the existing normal is the start, so its fourth component survives;
      // with it the fourth component is reset to 0.
      ZnxVector4 normal = filter ? ZnxVector4(0.0, 0.0, 0.0, 0.0) : normals->GetAt(i);
      for (int c = 0; c < 3; ++c) normal[c] = DeformersKeep(values[3 * i + c], filter);
      normals->SetAt(i, normal);
    }
  }
  // Closed even when the shape has no normal element, because the field was opened.
  stream->CloseField();
}

// "Indexes" sizes the shape: its indices, control points and normals.
void DeformersReadShapeIndexes(ZnxFieldStream* stream, ZnxShape* shape) {
  std::vector<int32_t> valuesStore;
  const int32_t* values = nullptr;
  int32_t n = 0;
  if (!DeformersOpenInts(stream, "Indexes", values, n, valuesStore)) return;
  // Indices are copied only when the resize succeeds, yet the point count and normals below are
  // still set to `n`. Point i of the shape pairs with base point index i, so the shape is sparse.
  if (shape->SetControlPointIndicesCount(n) && n > 0) {
    std::copy(values, values + n, shape->GetControlPointIndices());
  }
  shape->SetControlPointCount(n);
  // Sizes the normal array to `n` so the "Normals" read that follows has room; this read must run
  // first.
  shape->InitNormals(n);
  stream->CloseField();
}

}  // namespace

bool ZnxNativeReaderB::ReadDeformerSkin(ZnxSkin* skin) {
  ZnxFieldStream* stream = GetStream();
  if (!skin || !stream) return false;
  // A missing version reads as 100, which takes the early return below.
  const int32_t version = stream->ReadIntField("Version", 100);
  ReadPropertiesOnly(skin);
  // Read only when present, so an absent field leaves the skin's current accuracy; this happens
  // before the version gate, so version 100 files keep it too.
  if (stream->GetFieldCount("Link_DeformAcuracy") > 0) {
    skin->SetDeformAccuracy(stream->ReadDoubleField("Link_DeformAcuracy", skin->GetDeformAccuracy()));
  }
  // Files at version 100 or older stop here, and any "SkinningType", "Indexes" or "BlendWeights"
  // fields are not read.
  if (version <= 100) return true;
  // Rigid is what stays for a missing or unknown type. The comparisons ignore case, so "blend"
  // selects eBlend.
  skin->SetSkinningType(ZnxSkin::eRigid);
  const char* type = stream->ReadStringField("SkinningType", "");
  if (strcasecmp(type, "Linear") == 0) skin->SetSkinningType(ZnxSkin::eLinear);
  if (strcasecmp(type, "DualQuaternion") == 0) skin->SetSkinningType(ZnxSkin::eDualQuaternion);
  if (strcasecmp(type, "Blend") == 0) skin->SetSkinningType(ZnxSkin::eBlend);
  // Only a blended skin carries its own indices and blend weights; any other type returns with
  // those arrays untouched.
  if (skin->GetSkinningType() != ZnxSkin::eBlend) return true;
  std::vector<int32_t> indicesStore;
  const int32_t* indices = nullptr;
  int32_t n = 0;
  if (!DeformersOpenInts(stream, "Indexes", indices, n, indicesStore)) return true;
  if (skin->ResizeControlPointArrays(n) && n > 0) std::copy(indices, indices + n, skin->GetControlPointIndices());
  // "Indexes" is closed before "BlendWeights" is read, because that is a separate field.
  stream->CloseField();
  // Reads up to `n` weights. As the tests show, fewer weights than indices leave the trailing
  // entries at 0: {0.5, 0.25} for three indices gives {0.5, 0.25, 0.0}.
  if (n > 0) ReadNativeDoublesInto(stream, "BlendWeights", skin->GetControlPointBlendWeights(), n);
  return true;
}

bool ZnxNativeReaderB::ReadCluster(ZnxCluster* cluster) {
  ZnxFieldStream* stream = GetStream();
  if (!cluster || !stream) return false;
  stream->ReadIntField("Version", 100);  // read, not used
  ReadPropertiesOnly(cluster);
  ReadNativeClusterPoints(stream, cluster);
  ReadNativeClusterMatrices(stream, cluster);
  return true;
}

bool ZnxNativeReaderB::ReadLinkCluster(ZnxCluster* cluster) {
  ZnxFieldStream* stream = GetStream();
  if (!cluster || !stream) return false;
  return ReadNativeLinkCluster(stream, cluster, false);
}

bool ZnxNativeReaderB::ReadVertexCacheDeformer(ZnxVertexCacheDeformer* deformer) {
  ZnxFieldStream* stream = GetStream();
  if (!deformer || !stream) return false;
  stream->ReadIntField("Version", 100);  // read, not used
  ReadPropertiesOnly(deformer);
  return true;
}

bool ZnxNativeReaderB::ReadBlendShape(ZnxBlendShape* blendShape) {
  ZnxFieldStream* stream = GetStream();
  if (!blendShape || !stream) return false;
  stream->ReadIntField("Version", 100);  // read, not used
  ReadPropertiesOnly(blendShape);
  return true;
}

bool ZnxNativeReaderB::ReadBlendShapeChannel(ZnxBlendShapeChannel* channel) {
  ZnxFieldStream* stream = GetStream();
  if (!channel || !stream) return false;
  stream->ReadIntField("Version", 100);  // read, not used
  ReadPropertiesOnly(channel);
  std::vector<double> weightsStore;
  const double* weights = nullptr;
  int32_t n = 0;
  if (DeformersOpenDoubles(stream, "FullWeights", weights, n, weightsStore)) {
    // Weights are copied only when the resize succeeds; the field is closed either way.
    if (channel->ResizeFullWeights(n) && n > 0) std::copy(weights, weights + n, channel->GetTargetShapeFullWeights());
    stream->CloseField();
  }
  return true;
}

bool ZnxNativeReaderB::ReadGeometryShape(ZnxShape* shape, ZnxGeometry* base) {
  ZnxFieldStream* stream = GetStream();
  if (!shape || !stream) return false;
  // With no block to enter there is nothing to read, and the shape is returned untouched as a
  // success.
  if (!stream->EnterBlock()) return true;
  // The six layout goes to the legacy reader, which also gets the base geometry; the block is left
  // on both paths.
  if (IsNativeSixLayout(stream)) {
    ReadNativeLegacyShape(stream, shape, base);
    stream->LeaveBlock();
    return true;
  }
  // Indices come first because they fix the control point count that bounds the vertices.
  DeformersReadShapeIndexes(stream, shape);
  std::vector<double> valuesStore;
  const double* values = nullptr;
  int32_t n = 0;
  if (DeformersOpenDoubles(stream, "Vertices", values, n, valuesStore)) {
    ZnxVector4* points = shape->GetControlPoints();
    // Extra groups are dropped here rather than refused. For example, one index and six values
    // write only point 0.
    const int32_t groups = points && values ? std::min(n / 3, shape->GetControlPointsCount()) : 0;
    for (int32_t i = 0; i < groups; ++i) {
      points[i] = ZnxVector4(values[3 * i], values[3 * i + 1], values[3 * i + 2], 0.0);
    }
    stream->CloseField();
  }
  // No filtering in this path: tiny components and the existing fourth component are kept.
  DeformersReadShapeNormals(stream, shape, false);
  stream->LeaveBlock();
  return true;
}

bool ZnxNativeReaderB::ReadShape(ZnxShape* shape) {
  ZnxFieldStream* stream = GetStream();
  if (!shape || !stream) return false;
  stream->ReadIntField("Version", 100);  // read, not used
  DeformersReadShapeIndexes(stream, shape);
  std::vector<double> valuesStore;
  const double* values = nullptr;
  int32_t n = 0;
  if (DeformersOpenDoubles(stream, "Vertices", values, n, valuesStore)) {
    // Refused when there are more vertex groups than points. The indices already read stay on the
    // shape and no point is written. For example, Indexes {3} with six values gives 2 > 1, so the
    // read returns false with status 3. Fewer groups than points are accepted.
    if (shape->GetControlPointsCount() < n / 3) {
      if (mStatus) mStatus->SetCodeFormatted(3, "%s", kDeformersShapeError);
      stream->CloseField();
      return false;
    }
    ZnxVector4* points = shape->GetControlPoints();
    for (int32_t i = 0; points && values && i < n / 3; ++i) {
      // Each point is zeroed and then filled with filtered components, so (1.0, 0.0000005, 0.0)
      // becomes (1, 0, 0, 0).
      points[i] = ZnxVector4(0.0, 0.0, 0.0, 0.0);
      for (int c = 0; c < 3; ++c) points[i][c] = DeformersKeep(values[3 * i + c], true);
    }
    stream->CloseField();
  }
  DeformersReadShapeNormals(stream, shape, true);
  // In this layout the properties are read after the vertex and normal fields.
  ReadPropertiesOnly(shape);
  return true;
}
