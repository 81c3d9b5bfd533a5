// The skin and shape fields every native layout writes the same way (see the header).

#include "sdk/io/native/znx_native_deformer_fields.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/shading/znx_deformer.h"

namespace {

// A matrix field into `matrix`: the first 16 values (fewer leave the rest 0); an absent field
// leaves the matrix as it was.
template <typename Matrix>
void DeformersReadMatrix(ZnxFieldStream* stream, const char* name, Matrix& matrix) {
  // A matrix field that is absent is skipped; CloseField pairs with this OpenField.
  if (!stream->OpenField(name)) return;
  ReadDoubleArrayInto(stream, matrix.Data(), 16);
  stream->CloseField();
}

ZnxAffineMatrix DeformersAffine(const ZnxMatrix& matrix) {
  ZnxAffineMatrix affine;
  // Copies the 16 doubles as they are, so the affine matrix keeps the same element order as the
  // general one.
  std::memcpy(affine.Data(), matrix.Data(), 16 * sizeof(double));
  return affine;
}

// Adds group i of the open field's values to target[indices[i]]; a group without an index, or
// whose index lies outside the target, is ignored.
void DeformersAddAtIndices(ZnxFieldStream* stream, const std::vector<int32_t>& indices, ZnxVector4* target,
                           int32_t count) {
  // Values are taken in groups of three (x, y, z); the fourth component of each target is left
  // untouched.
  const ZnxNativeFieldValues<double> read(stream);
  const double* values = read.Data();
  // The group count is bounded by both the value count and the index count: 7 values and 3 indices
  // give 2 groups, and the seventh value is ignored.
  const int32_t groups = values ? std::min<int32_t>(read.Count() / 3, static_cast<int32_t>(indices.size())) : 0;
  for (int32_t i = 0; target && i < groups; ++i) {
    const int32_t at = indices[static_cast<size_t>(i)];
    // An index outside the target is skipped, not clamped, so a damaged index moves nothing.
    if (at < 0 || at >= count) continue;
    for (int c = 0; c < 3; ++c) target[at][c] += values[3 * i + c];
  }
}

// The field's first value as a name, without its type prefix when asked.
const char* DeformerFieldsName(ZnxFieldStream* stream, bool stripTypePrefix) {
  // With no value the name is empty. The cut needs "::" in the text, so "Model::Arm" gives "Arm",
  // and a name without it is returned whole.
  const char* text = stream->GetRemainingValueCount() > 0 ? stream->ReadString() : "";
  const char* cut = stripTypePrefix ? std::strstr(text, "::") : nullptr;
  return cut ? cut + 2 : text;
}

}  // namespace

void ReadNativeDoublesInto(ZnxFieldStream* stream, const char* name, double* target, int32_t count) {
  if (!stream->OpenField(name)) return;
  ReadDoubleArrayInto(stream, target, count);
  stream->CloseField();
}

void ReadNativeClusterPoints(ZnxFieldStream* stream, ZnxCluster* cluster) {
  // Normalize is the default; a missing Mode, or any value other than the two recognised ones,
  // keeps it.
  cluster->SetLinkMode(ZnxCluster::eNormalize);
  const char* mode = stream->ReadStringField("Mode", "");
  if (strcasecmp(mode, "Additive") == 0) cluster->SetLinkMode(ZnxCluster::eAdditive);
  if (strcasecmp(mode, "Total1") == 0) cluster->SetLinkMode(ZnxCluster::eTotalOne);
  if (stream->OpenField("UserData")) {
    // The id and the data are read in that order, each empty when the field runs out of values.
    const ZnxString id = stream->GetRemainingValueCount() > 0 ? stream->ReadString() : "";
    const ZnxString data = stream->GetRemainingValueCount() > 0 ? stream->ReadString() : "";
    stream->CloseField();
    cluster->SetUserData(id.Buffer(), data.Buffer());
  }
  if (stream->OpenField("Indexes")) {
    const ZnxNativeFieldValues<int32_t> read(stream);
    const int32_t n = read.Count();
    // The arrays take the index count even when a null value pointer skips the copy, and the
    // weight count below follows that size.
    if (cluster->ResizeControlPointArrays(n) && n > 0 && read.Data()) {
      std::copy(read.Data(), read.Data() + n, cluster->GetControlPointIndices());
    }
    stream->CloseField();
  }
  // Weights fill only as many slots as there are indices, so extra weights are dropped and missing
  // ones are 0.
  const int32_t weighted = cluster->GetControlPointIndicesCount();
  if (weighted > 0) ReadNativeDoublesInto(stream, "Weights", cluster->GetControlPointWeights(), weighted);
}

ZnxLayerElement* NativeShapeNormalElement(ZnxShape* shape) {
  ZnxLayer* layer = shape->GetLayer(0);
  // Layer 0 is created when the shape has none; GetLayer on the new index can still return null.
  if (!layer) layer = shape->GetLayer(shape->CreateLayer());
  if (!layer) return nullptr;
  ZnxLayerElement* element = layer->GetLayerElementOfType(ZnxLayerElement::eNormal);
  if (!element) element = layer->CreateLayerElementOfType(ZnxLayerElement::eNormal);
  if (!element) return nullptr;
  // The modes are set even on an element that already existed, so the offsets below apply one
  // normal per control point.
  element->SetMappingMode(ZnxLayerElement::eByVertice);
  element->SetReferenceMode(ZnxLayerElement::eDirect);
  return element;
}

void ReadNativeLegacyShape(ZnxFieldStream* stream, ZnxShape* shape, ZnxGeometry* base) {
  // Indices are read before Vertices and Normals because both offset fields are applied through
  // them.
  std::vector<int32_t> indices;
  if (stream->OpenField("Indexes")) {
    const ZnxNativeFieldValues<int32_t> read(stream);
    if (read.Data()) indices.assign(read.Data(), read.Data() + read.Count());
    stream->CloseField();
  }
  if (stream->OpenField("Vertices")) {
    // The base points are copied only when Vertices is present and the base is a different object;
    // a shape that is its own base keeps its own points.
    if (base && static_cast<const ZnxObject*>(base) != shape) {
      const int32_t count = base->GetControlPointsCount();
      shape->SetControlPointCount(count);
      ZnxVector4* points = shape->GetControlPoints();
      const ZnxVector4* from = base->GetControlPoints();
      // The copy stops at the smaller of the base count and the count the shape actually took.
      for (int32_t i = 0; points && from && i < count && i < shape->GetControlPointsCount(); ++i) points[i] = from[i];
    }
    DeformersAddAtIndices(stream, indices, shape->GetControlPoints(), shape->GetControlPointsCount());
    stream->CloseField();
  }
  auto* mesh = ZnxObjectCast<ZnxMesh>(base);
  if (!mesh) return;
  ZnxLayerElement* element = NativeShapeNormalElement(shape);
  if (!element) return;
  // The element created for eNormal is used as a vector-of-four element so that its direct array
  // can be written.
  auto& normals = static_cast<ZnxLayerElementTemplate<ZnxVector4>*>(element)->GetDirectArray();
  const ZnxLayer* baseLayer = mesh->GetLayer(0);
  const auto* baseNormals = baseLayer ? baseLayer->GetNormals() : nullptr;
  if (baseNormals) {
    auto& from = baseNormals->GetDirectArray();
    // The shape's normals start as a copy of the base mesh's layer-0 normals; with no base normals
    // the array keeps what it already had.
    normals.Resize(from.GetCount());
    for (int32_t i = 0; i < from.GetCount() && i < normals.GetCount(); ++i) normals.SetAt(i, from.GetAt(i));
  }
  // With no normals to move, the Normals field is never opened.
  if (normals.GetCount() == 0 || !stream->OpenField("Normals")) return;
  // The direct array is read and written one element at a time, so the normals pass through a
  // plain buffer that DeformersAddAtIndices can offset.
  std::vector<ZnxVector4> moved(static_cast<size_t>(normals.GetCount()));
  for (int32_t i = 0; i < normals.GetCount(); ++i) moved[static_cast<size_t>(i)] = normals.GetAt(i);
  DeformersAddAtIndices(stream, indices, moved.data(), normals.GetCount());
  for (int32_t i = 0; i < normals.GetCount(); ++i) normals.SetAt(i, moved[static_cast<size_t>(i)]);
  stream->CloseField();
}


void ReadNativeClusterMatrices(ZnxFieldStream* stream, ZnxCluster* cluster) {
  // The stored transform carries a point (as a row) by the file's transform first and then
  // by the link: T' = T · L.
  ZnxMatrix transform;
  ZnxMatrix link;
  // An absent field leaves its matrix default-constructed.
  DeformersReadMatrix(stream, "Transform", transform);
  DeformersReadMatrix(stream, "TransformLink", link);
  // The transform is stored as the product link * transform, and the link is stored as read.
  cluster->SetTransformMatrix(DeformersAffine(link * transform));
  cluster->SetTransformLinkMatrix(DeformersAffine(link));
  // The associate model's matrix sits inside the field's own block, hence the EnterBlock and
  // LeaveBlock around the lookup.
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
  // The parent matrix is stored as read and is not combined with the link.
  if (stream->GetFieldCount("TransformParent") > 0) {
    ZnxMatrix parent;
    DeformersReadMatrix(stream, "TransformParent", parent);
    cluster->SetTransformParentMatrix(DeformersAffine(parent));
  }
}

bool ReadNativeLinkCluster(ZnxFieldStream* stream, ZnxCluster* cluster, bool stripTypePrefix) {
  // The name comes from the open field's first value, before the block is entered; when the block
  // does not enter, the cluster keeps only this name.
  cluster->SetLinkName(DeformerFieldsName(stream, stripTypePrefix));
  if (!stream->EnterBlock()) return true;
  ReadNativeClusterPoints(stream, cluster);
  // Legacy links are affine: the translation row is carried by the link's 3x3 part and
  // moved by its translation.
  ZnxAffineMatrix transform;
  ZnxAffineMatrix link;
  DeformersReadMatrix(stream, "Transform", transform);
  if (stream->GetFieldCount("TransformLink") > 0) DeformersReadMatrix(stream, "TransformLink", link);
  cluster->SetTransformLinkMatrix(link);
  // Affine Multiply combines the same pair that ReadNativeClusterMatrices combines with the
  // general product.
  cluster->SetTransformMatrix(link.Multiply(transform));
  if (stream->OpenField("AssociateModel")) {
    // The associate model's name is read from its field's value before that field's own block.
    cluster->SetAssociateModelName(DeformerFieldsName(stream, stripTypePrefix));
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
  // Always true, including when the block does not enter.
  return true;
}
