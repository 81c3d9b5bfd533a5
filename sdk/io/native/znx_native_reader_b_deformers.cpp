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

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_vertex_cache_deformer.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"

namespace {

constexpr double kDeformersShapeEpsilon = 0.000001;
constexpr const char* kDeformersShapeError = "Invalid parameter while reading shape vertices";

// A matrix field into `matrix`: the first 16 values (fewer leave the rest 0); an absent field
// leaves the matrix as it was.
template <typename Matrix>
void DeformersReadMatrix(ZnxFieldStream* stream, const char* name, Matrix& matrix) {
  if (!stream->OpenField(name)) return;
  ReadDoubleArrayInto(stream, matrix.Data(), 16);
  stream->CloseField();
}

ZnxAffineMatrix DeformersAffine(const ZnxMatrix& matrix) {
  ZnxAffineMatrix affine;
  std::memcpy(affine.Data(), matrix.Data(), 16 * sizeof(double));
  return affine;
}

// Opens an array field and takes its values; false (count 0) when the field is absent. The
// caller closes an opened field.
// The values are copied into `store`, which keeps them while the caller uses them.
template <typename T>
bool DeformersOpenValues(ZnxFieldStream* stream, const char* name, const T*& values, int32_t& count,
                         std::vector<T>& store) {
  values = nullptr;
  count = 0;
  if (!stream->OpenField(name)) return false;
  const ZnxNativeFieldValues<T> read(stream);
  if (read.Data()) store.assign(read.Data(), read.Data() + read.Count());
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

// Fills `target` (count entries) from as many values as the field gives; the rest are 0.
void DeformersFillDoubles(ZnxFieldStream* stream, const char* name, double* target, int32_t count) {
  if (!stream->OpenField(name)) return;
  ReadDoubleArrayInto(stream, target, count);
  stream->CloseField();
}

// Link mode, user data, and the weighted points (missing weights 0) of a cluster's block.
void DeformersReadClusterPoints(ZnxFieldStream* stream, ZnxCluster* cluster) {
  cluster->SetLinkMode(ZnxCluster::eNormalize);
  const char* mode = stream->ReadStringField("Mode", "");
  if (strcasecmp(mode, "Additive") == 0) cluster->SetLinkMode(ZnxCluster::eAdditive);
  if (strcasecmp(mode, "Total1") == 0) cluster->SetLinkMode(ZnxCluster::eTotalOne);
  if (stream->OpenField("UserData")) {
    const ZnxString id = stream->GetRemainingValueCount() > 0 ? stream->ReadString() : "";
    const ZnxString data = stream->GetRemainingValueCount() > 0 ? stream->ReadString() : "";
    stream->CloseField();
    cluster->SetUserData(id.Buffer(), data.Buffer());
  }
  std::vector<int32_t> indicesStore;
  const int32_t* indices = nullptr;
  int32_t n = 0;
  if (DeformersOpenInts(stream, "Indexes", indices, n, indicesStore)) {
    if (cluster->ResizeControlPointArrays(n) && n > 0) {
      std::copy(indices, indices + n, cluster->GetControlPointIndices());
    }
    stream->CloseField();
  }
  const int32_t weighted = cluster->GetControlPointIndicesCount();
  if (weighted > 0) DeformersFillDoubles(stream, "Weights", cluster->GetControlPointWeights(), weighted);
}

// The layer-0 normal element (layer and element made when missing), by control point, direct.
ZnxLayerElement* DeformersShapeNormals(ZnxShape* shape) {
  ZnxLayer* layer = shape->GetLayer(0);
  if (!layer) layer = shape->GetLayer(shape->CreateLayer());
  if (!layer) return nullptr;
  ZnxLayerElement* element = layer->GetLayerElementOfType(ZnxLayerElement::eNormal);
  if (!element) element = layer->CreateLayerElementOfType(ZnxLayerElement::eNormal);
  if (!element) return nullptr;
  element->SetMappingMode(ZnxLayerElement::eByVertice);
  element->SetReferenceMode(ZnxLayerElement::eDirect);
  return element;
}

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
  ZnxLayerElement* element = DeformersShapeNormals(shape);
  auto* normals = element ? static_cast<ZnxLayerElementArrayTemplate<ZnxVector4>*>(element->GetDirectArray())
                          : nullptr;
  if (normals && values) {
    const int32_t groups = std::min(n / 3, normals->GetCount());
    for (int32_t i = 0; i < groups; ++i) {
      ZnxVector4 normal = filter ? ZnxVector4(0.0, 0.0, 0.0, 0.0) : normals->GetAt(i);
      for (int c = 0; c < 3; ++c) normal[c] = DeformersKeep(values[3 * i + c], filter);
      normals->SetAt(i, normal);
    }
  }
  stream->CloseField();
}

// "Indexes" sizes the shape: its indices, control points and normals.
void DeformersReadShapeIndexes(ZnxFieldStream* stream, ZnxShape* shape) {
  std::vector<int32_t> valuesStore;
  const int32_t* values = nullptr;
  int32_t n = 0;
  if (!DeformersOpenInts(stream, "Indexes", values, n, valuesStore)) return;
  if (shape->SetControlPointIndicesCount(n) && n > 0) {
    std::copy(values, values + n, shape->GetControlPointIndices());
  }
  shape->SetControlPointCount(n);
  shape->InitNormals(n);
  stream->CloseField();
}

// Adds group i of the open field's values to target[indices[i]]; a group without an index, or
// whose index lies outside the target, is ignored.
void DeformersAddAtIndices(ZnxFieldStream* stream, const std::vector<int32_t>& indices, ZnxVector4* target,
                           int32_t count) {
  const ZnxNativeFieldValues<double> read(stream);
  const double* values = read.Data();
  const int32_t groups = values ? std::min<int32_t>(read.Count() / 3, static_cast<int32_t>(indices.size())) : 0;
  for (int32_t i = 0; target && i < groups; ++i) {
    const int32_t at = indices[static_cast<size_t>(i)];
    if (at < 0 || at >= count) continue;
    for (int c = 0; c < 3; ++c) target[at][c] += values[3 * i + c];
  }
}

// A 6.x legacy shape holds offsets: the shape starts as a copy of the base geometry's points
// (and, for a mesh, its layer-0 normals) and each listed point is moved by its offset.
void DeformersReadSixShape(ZnxFieldStream* stream, ZnxShape* shape, ZnxGeometry* base) {
  std::vector<int32_t> indices;
  if (stream->OpenField("Indexes")) {
    const ZnxNativeFieldValues<int32_t> read(stream);
    if (read.Data()) indices.assign(read.Data(), read.Data() + read.Count());
    stream->CloseField();
  }
  if (stream->OpenField("Vertices")) {
    if (base && static_cast<const ZnxObject*>(base) != shape) {
      const int32_t count = base->GetControlPointsCount();
      shape->SetControlPointCount(count);
      ZnxVector4* points = shape->GetControlPoints();
      const ZnxVector4* from = base->GetControlPoints();
      for (int32_t i = 0; points && from && i < count && i < shape->GetControlPointsCount(); ++i) points[i] = from[i];
    }
    DeformersAddAtIndices(stream, indices, shape->GetControlPoints(), shape->GetControlPointsCount());
    stream->CloseField();
  }
  auto* mesh = ZnxObjectCast<ZnxMesh>(base);
  if (!mesh) return;
  ZnxLayerElement* element = DeformersShapeNormals(shape);
  if (!element) return;
  auto& normals = static_cast<ZnxLayerElementTemplate<ZnxVector4>*>(element)->GetDirectArray();
  const ZnxLayer* baseLayer = mesh->GetLayer(0);
  const auto* baseNormals = baseLayer ? baseLayer->GetNormals() : nullptr;
  if (baseNormals) {
    auto& from = baseNormals->GetDirectArray();
    normals.Resize(from.GetCount());
    for (int32_t i = 0; i < from.GetCount() && i < normals.GetCount(); ++i) normals.SetAt(i, from.GetAt(i));
  }
  if (normals.GetCount() == 0 || !stream->OpenField("Normals")) return;
  std::vector<ZnxVector4> moved(static_cast<size_t>(normals.GetCount()));
  for (int32_t i = 0; i < normals.GetCount(); ++i) moved[static_cast<size_t>(i)] = normals.GetAt(i);
  DeformersAddAtIndices(stream, indices, moved.data(), normals.GetCount());
  for (int32_t i = 0; i < normals.GetCount(); ++i) normals.SetAt(i, moved[static_cast<size_t>(i)]);
  stream->CloseField();
}

}  // namespace

bool ZnxNativeReaderB::ReadDeformerSkin(ZnxSkin* skin) {
  ZnxFieldStream* stream = GetStream();
  if (!skin || !stream) return false;
  const int32_t version = stream->ReadIntField("Version", 100);
  ReadPropertiesOnly(skin);
  if (stream->GetFieldCount("Link_DeformAcuracy") > 0) {
    skin->SetDeformAccuracy(stream->ReadDoubleField("Link_DeformAcuracy", skin->GetDeformAccuracy()));
  }
  if (version <= 100) return true;
  skin->SetSkinningType(ZnxSkin::eRigid);
  const char* type = stream->ReadStringField("SkinningType", "");
  if (strcasecmp(type, "Linear") == 0) skin->SetSkinningType(ZnxSkin::eLinear);
  if (strcasecmp(type, "DualQuaternion") == 0) skin->SetSkinningType(ZnxSkin::eDualQuaternion);
  if (strcasecmp(type, "Blend") == 0) skin->SetSkinningType(ZnxSkin::eBlend);
  if (skin->GetSkinningType() != ZnxSkin::eBlend) return true;
  std::vector<int32_t> indicesStore;
  const int32_t* indices = nullptr;
  int32_t n = 0;
  if (!DeformersOpenInts(stream, "Indexes", indices, n, indicesStore)) return true;
  if (skin->ResizeControlPointArrays(n) && n > 0) std::copy(indices, indices + n, skin->GetControlPointIndices());
  stream->CloseField();
  if (n > 0) DeformersFillDoubles(stream, "BlendWeights", skin->GetControlPointBlendWeights(), n);
  return true;
}

bool ZnxNativeReaderB::ReadCluster(ZnxCluster* cluster) {
  ZnxFieldStream* stream = GetStream();
  if (!cluster || !stream) return false;
  stream->ReadIntField("Version", 100);  // read, not used
  ReadPropertiesOnly(cluster);
  DeformersReadClusterPoints(stream, cluster);

  // The stored transform carries a point (as a row) by the file's transform first and then
  // by the link: T' = T · L.
  ZnxMatrix transform;
  ZnxMatrix link;
  DeformersReadMatrix(stream, "Transform", transform);
  DeformersReadMatrix(stream, "TransformLink", link);
  cluster->SetTransformMatrix(DeformersAffine(link * transform));
  cluster->SetTransformLinkMatrix(DeformersAffine(link));
  if (stream->OpenField("AssociateModel")) {
    if (stream->EnterBlock()) {
      if (stream->GetFieldCount("Transform") > 0) {
        ZnxMatrix associate;
        DeformersReadMatrix(stream, "Transform", associate);
        cluster->SetTransformAssociateModelMatrix(DeformersAffine(link * associate));
      }
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
  if (stream->GetFieldCount("TransformParent") > 0) {
    ZnxMatrix parent;
    DeformersReadMatrix(stream, "TransformParent", parent);
    cluster->SetTransformParentMatrix(DeformersAffine(parent));
  }
  return true;
}

bool ZnxNativeReaderB::ReadLinkCluster(ZnxCluster* cluster) {
  ZnxFieldStream* stream = GetStream();
  if (!cluster || !stream) return false;
  cluster->SetLinkName(stream->GetRemainingValueCount() > 0 ? stream->ReadString() : "");
  if (!stream->EnterBlock()) return true;
  DeformersReadClusterPoints(stream, cluster);
  // Legacy links are affine: the translation row is carried by the link's 3x3 part and
  // moved by its translation.
  ZnxAffineMatrix transform;
  ZnxAffineMatrix link;
  DeformersReadMatrix(stream, "Transform", transform);
  if (stream->GetFieldCount("TransformLink") > 0) DeformersReadMatrix(stream, "TransformLink", link);
  cluster->SetTransformLinkMatrix(link);
  cluster->SetTransformMatrix(link.Multiply(transform));
  if (stream->OpenField("AssociateModel")) {
    cluster->SetAssociateModelName(stream->GetRemainingValueCount() > 0 ? stream->ReadString() : "");
    if (stream->EnterBlock()) {
      if (stream->GetFieldCount("Transform") > 0) {
        ZnxAffineMatrix associate;
        DeformersReadMatrix(stream, "Transform", associate);
        cluster->SetTransformAssociateModelMatrix(link.Multiply(associate));
      }
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
  if (stream->GetFieldCount("TransformParent") > 0) {
    ZnxAffineMatrix parent;
    DeformersReadMatrix(stream, "TransformParent", parent);
    cluster->SetTransformParentMatrix(parent);
  }
  stream->LeaveBlock();
  return true;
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
    if (channel->ResizeFullWeights(n) && n > 0) std::copy(weights, weights + n, channel->GetTargetShapeFullWeights());
    stream->CloseField();
  }
  return true;
}

bool ZnxNativeReaderB::ReadGeometryShape(ZnxShape* shape, ZnxGeometry* base) {
  ZnxFieldStream* stream = GetStream();
  if (!shape || !stream) return false;
  if (!stream->EnterBlock()) return true;
  if (IsNativeSixLayout(stream)) {
    DeformersReadSixShape(stream, shape, base);
    stream->LeaveBlock();
    return true;
  }
  DeformersReadShapeIndexes(stream, shape);
  std::vector<double> valuesStore;
  const double* values = nullptr;
  int32_t n = 0;
  if (DeformersOpenDoubles(stream, "Vertices", values, n, valuesStore)) {
    ZnxVector4* points = shape->GetControlPoints();
    const int32_t groups = points && values ? std::min(n / 3, shape->GetControlPointsCount()) : 0;
    for (int32_t i = 0; i < groups; ++i) {
      points[i] = ZnxVector4(values[3 * i], values[3 * i + 1], values[3 * i + 2], 0.0);
    }
    stream->CloseField();
  }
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
    if (shape->GetControlPointsCount() < n / 3) {
      if (mStatus) mStatus->SetCodeFormatted(3, "%s", kDeformersShapeError);
      stream->CloseField();
      return false;
    }
    ZnxVector4* points = shape->GetControlPoints();
    for (int32_t i = 0; points && values && i < n / 3; ++i) {
      points[i] = ZnxVector4(0.0, 0.0, 0.0, 0.0);
      for (int c = 0; c < 3; ++c) points[i][c] = DeformersKeep(values[3 * i + c], true);
    }
    stream->CloseField();
  }
  DeformersReadShapeNormals(stream, shape, true);
  ReadPropertiesOnly(shape);
  return true;
}
