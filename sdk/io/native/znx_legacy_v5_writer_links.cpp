// The deformers of a geometry in their version-5 form: each skin cluster as a "Link", each
// blend-shape target as a "Shape" that holds only the control points that differ from the
// base geometry, as offsets.

#include <cmath>
#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_writer.h"
#include "sdk/io/native/znx_legacy_v5_writer_geometry.h"
#include "sdk/io/native/znx_legacy_v5_writer_values.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_deformer.h"

namespace {

void LinksWriteMatrix(ZnxFieldStream* s, const char* field, const ZnxAffineMatrix& matrix) {
  // The 16 values are written in the order of matrix.Data().
  ZnxV5WriteDoubles(s, field, matrix.Data(), 16);
}

// The inverse of a matrix too close to singular is the identity.
ZnxAffineMatrix LinksInverse(const ZnxAffineMatrix& matrix) {
  // The threshold is the double machine epsilon. For example, a uniform scale of 1e-6 has a
  // determinant of 1e-18, so its inverse here is the identity.
  if (std::fabs(matrix.Determinant()) <= 2.220446049250313e-16) return ZnxAffineMatrix();
  return matrix.Inverse();
}

// The normals of the first layer holding them, when mapped by control point, direct, one per
// control point; empty otherwise.
std::vector<ZnxVector4> LinksControlPointNormals(ZnxLayerContainer* geometry, int32_t count) {
  for (int32_t i = 0; i < geometry->GetLayerCount(); ++i) {
    ZnxLayer* layer = geometry->GetLayer(i);
    ZnxLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
    // The search stops at the first layer holding normals. If that element is not by-vertex direct
    // with one normal per control point, the result is empty and later layers are not tried.
    if (!normals) continue;
    if (normals->GetMappingMode() != ZnxLayerElement::eByVertice ||
        normals->GetReferenceMode() != ZnxLayerElement::eDirect)
      return {};
    std::vector<ZnxVector4> values = ZnxV5CopyArray(normals->GetDirectArray());
    if (static_cast<int32_t>(values.size()) != count) return {};
    return values;
  }
  return {};
}

}  // namespace

void CollectChangedControlPoints(const double* base, const double* shape, int32_t count,
                                 std::vector<int32_t>& indices) {
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t k = 0; k < 3; ++k) {
      // Points are four doubles apart, and only x, y and z are compared, so a change in w alone
      // does not count.
      const double a = base[i * 4 + k];
      const double b = shape[i * 4 + k];
      // A NaN on either side counts as a change. Each point is added once, in ascending order.
      if (std::isnan(a) || std::isnan(b) || a != b) {
        indices.push_back(i);
        break;
      }
    }
  }
}

bool ZnxLegacyV5Writer::WriteLink(ZnxCluster* cluster) {
  ZnxNode* link = cluster->GetLink();
  // A cluster without a link writes nothing and returns false.
  if (!link) return false;
  ZnxFieldStream* s = mStream;
  // The name is the link's current one; the cluster's stored name is left to the caller.
  s->BeginField("Link");
  s->WriteString(link->GetName());
  s->BeginBlock();
  // Mode 1 is written as "Additive" and mode 2 as "Total1". Any other mode writes no Mode field.
  if (cluster->GetLinkMode() == 1) s->WriteStringField("Mode", "Additive");
  if (cluster->GetLinkMode() == 2) s->WriteStringField("Mode", "Total1");
  s->BeginField("UserData");
  s->WriteString(cluster->GetUserDataID());
  s->WriteString(cluster->GetUserData());
  s->EndField();
  const int32_t count = cluster->GetControlPointIndicesCount();
  const int32_t* indices = cluster->GetControlPointIndices();
  const double* weights = cluster->GetControlPointWeights();
  s->BeginField("Indexes");
  // The indexes and weights are both read for the same count of control points.
  for (int32_t i = 0; i < count; ++i) s->WriteInt(indices[i]);
  s->EndField();
  ZnxV5WriteDoubles(s, "Weights", weights, count);
  const ZnxAffineMatrix transformLink = cluster->GetTransformLinkMatrix();
  const ZnxAffineMatrix inverseLink = LinksInverse(transformLink);
  // The stored Transform is the inverse of the link matrix times the cluster's transform. With a
  // near-singular link matrix the inverse is the identity, so the transform is written as stored.
  LinksWriteMatrix(s, "Transform", inverseLink.Multiply(cluster->GetTransformMatrix()));
  LinksWriteMatrix(s, "TransformLink", transformLink);
  if (cluster->GetAssociateModel()) {
    s->BeginField("AssociateModel");
    s->WriteString(cluster->GetAssociateModelName());
    s->BeginBlock();
    // The associate model's matrix goes through the same link inverse.
    LinksWriteMatrix(s, "Transform", inverseLink.Multiply(cluster->GetTransformAssociateModelMatrix()));
    s->EndBlock();
    s->EndField();
  }
  // TransformParent is written only when the cluster has one set.
  if (cluster->IsTransformParentSet()) LinksWriteMatrix(s, "TransformParent", cluster->GetTransformParentMatrix());
  s->EndBlock();
  s->EndField();
  return true;
}

bool ZnxLegacyV5Writer::WriteShape(ZnxShape* shape, const char* name, ZnxGeometry* base) {
  const int32_t count = shape->GetControlPointsCount();
  // Points are compared only when both have the same non-zero count. Otherwise no index is
  // collected.
  const bool sameCount = count == base->GetControlPointsCount() && count > 0;
  std::vector<int32_t> indices;
  if (sameCount) {
    CollectChangedControlPoints(base->GetControlPoints()[0].Data(), shape->GetControlPoints()[0].Data(), count,
                                indices);
  }
  const bool offsets = !indices.empty();
  // With nothing changed, or mismatched counts, one index 0 with a zero offset is written, so a
  // Shape always holds at least one entry.
  if (!offsets) indices.assign(1, 0);
  const ZnxAffineMatrix pivot = base->GetPivot();
  // Shape and base points both go through the base's pivot before subtraction. For example, with a
  // translation of (5,0,0), shape x=2 and base x=1 give 7-6=1.
  auto point = [&](const ZnxVector4& p) { return ZnxV5TransformPoint(pivot, p); };

  ZnxFieldStream* s = mStream;
  s->BeginField("Shape");
  s->WriteString(name ? name : "");
  s->BeginBlock();
  s->BeginField("Indexes");
  for (int32_t index : indices) s->WriteInt(index);
  s->EndField();
  std::vector<double> values;
  values.reserve(indices.size() * 3);
  for (int32_t index : indices) {
    ZnxVector4 delta(0.0, 0.0, 0.0, 0.0);
    if (offsets) {
      const ZnxVector4 a = point(shape->GetControlPoints()[index]);
      const ZnxVector4 b = point(base->GetControlPoints()[index]);
      delta = ZnxVector4(a[0] - b[0], a[1] - b[1], a[2] - b[2], 0.0);
    }
    for (int32_t k = 0; k < 3; ++k) values.push_back(ZnxV5Finite(delta[k]));
  }
  s->WriteDoublesField("Vertices", values.data(), static_cast<int32_t>(values.size()));
  if (ZnxObjectCast<ZnxMesh>(base)) {
    // Normal offsets are written only for a mesh base. Each base comes from its own first normal
    // layer, checked against its own control point count.
    const std::vector<ZnxVector4> baseNormals = LinksControlPointNormals(base, base->GetControlPointsCount());
    const std::vector<ZnxVector4> shapeNormals = LinksControlPointNormals(shape, count);
    // Without by-vertex normals on both sides, or without changed points, each index gets a zero
    // offset, so Normals always has as many triples as Vertices.
    const bool both = offsets && !baseNormals.empty() && !shapeNormals.empty();
    values.clear();
    for (int32_t index : indices) {
      ZnxVector4 delta(0.0, 0.0, 0.0, 0.0);
      if (both) {
        const ZnxVector4 a = point(shapeNormals[static_cast<size_t>(index)]);
        const ZnxVector4 b = point(baseNormals[static_cast<size_t>(index)]);
        delta = ZnxVector4(a[0] - b[0], a[1] - b[1], a[2] - b[2], 0.0);
      }
      for (int32_t k = 0; k < 3; ++k) values.push_back(ZnxV5Finite(delta[k]));
    }
    s->WriteDoublesField("Normals", values.data(), static_cast<int32_t>(values.size()));
  }
  s->EndBlock();
  s->EndField();
  return true;
}
