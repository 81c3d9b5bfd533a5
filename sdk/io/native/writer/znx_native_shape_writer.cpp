// Blend-shape targets in both layouts: the points where a shape differs from its base, the
// differences of the points and, for a mesh base, of the normals. Everything is read from
// the stored arrays; neither the shape nor its base is changed.

#include <cmath>
#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/io/native/writer/znx_native_geometry_writer.h"
#include "sdk/io/native/writer/znx_native_write_context.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_user_notification.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"

namespace {

// The notification entry listing shapes written without their changes.
constexpr int32_t kShapeWriterMismatchEntry = 8;

bool ShapeWriterSame(double a, double b, bool exact) {
  // Exactly: any difference, a NaN included, is a change. Otherwise within 1e-6 is equal and
  // a NaN is a change as well.
  return exact ? a == b : std::fabs(a - b) <= 1e-6;
}

// A copy of the four-double entries of a normal element's direct array and its index array,
// taken under read locks.
struct ShapeWriterNormals {
  std::vector<ZnxVector4> mValues;
  std::vector<int32_t> mIndices;
  int32_t mMapping = 0;
  int32_t mReference = 0;
  bool mPresent = false;

  explicit ShapeWriterNormals(ZnxLayerContainer* geometry) {
    ZnxLayer* layer = geometry && geometry->GetLayerCount() > 0 ? geometry->GetLayer(0) : nullptr;
    ZnxLayerElement* element = layer ? layer->GetLayerElementOfType(ZnxLayerElement::eNormal) : nullptr;
    if (!element) return;
    mPresent = true;
    mMapping = element->GetMappingMode();
    mReference = element->GetReferenceMode();
    Copy(element->GetDirectArray(), mValues);
    if (mReference != ZnxLayerElement::eDirect) Copy(element->GetIndexArray(), mIndices);
  }

  template <typename T>
  static void Copy(ZnxLayerElementArray* array, std::vector<T>& into) {
    if (!array || array->GetCount() <= 0 || array->IsWriteLocked()) return;
    void* data = array->GetLocked(ZnxLayerElementArray::eReadLock, ZnxLayerElementValueType<T>::kCode);
    if (!data) return;
    const T* values = static_cast<const T*>(data);
    into.assign(values, values + array->GetCount());
    array->Release(&data, ZnxLayerElementValueType<T>::kCode);
  }
};

void ShapeWriterReportMismatch(ZnxManager* manager, const ZnxShape* shape) {
  ZnxUserNotification* notification = manager ? manager->GetUserNotification() : nullptr;
  if (!notification) return;
  const int32_t id = notification->AddEntry(
      kShapeWriterMismatchEntry, "Blend shape point count",
      "The following blend-shape target(s) do not have as many points as their base geometry and were written "
      "without their changes:",
      2);
  notification->AddDetail(id, shape->GetName());
}

}  // namespace

ZnxNativeChangedPoints ZnxNativeGeometryWriter::CollectChangedPoints(ZnxGeometryBase* shape, ZnxGeometryBase* base,
                                                                     bool exact, const std::vector<int32_t>* order) {
  ZnxNativeChangedPoints result;
  const int32_t count = shape ? shape->GetControlPointsCount() : 0;
  const ZnxVector4* shapePoints = shape ? shape->GetControlPoints() : nullptr;
  const ZnxVector4* basePoints = base ? base->GetControlPoints() : nullptr;
  if (!base || count != base->GetControlPointsCount() || (count > 0 && (!shapePoints || !basePoints)) ||
      (order && static_cast<int64_t>(order->size()) != count)) {
    result.mComparable = false;
    result.mPositions.push_back(0);
    return result;
  }
  for (int32_t i = 0; i < count; ++i) {
    const int32_t k = order ? (*order)[i] : i;
    for (int c = 0; c < 3; ++c) {
      if (!ShapeWriterSame(shapePoints[k][c], basePoints[k][c], exact)) {
        result.mPositions.push_back(i);
        break;
      }
    }
  }
  if (result.mPositions.empty()) result.mPositions.push_back(0);
  return result;
}

void ZnxNativeGeometryWriter::WriteShapeDeltas(ZnxShape* shape, ZnxGeometry* base, const std::vector<int32_t>* order) {
  const ZnxAffineMatrix pivot = base->GetPivot();
  const ZnxNativeChangedPoints changed = CollectChangedPoints(shape, base, !mSeven, order);
  if (!changed.mComparable) ShapeWriterReportMismatch(mContext.mManager, shape);
  // Deltas only where a position was found to differ; the single position 0 of an unchanged
  // or incomparable shape is written as zeros.
  bool anyChange = changed.mComparable;
  if (anyChange && changed.mPositions.size() == 1) {
    const int32_t k = order ? (*order)[changed.mPositions[0]] : changed.mPositions[0];
    const ZnxVector4* a = shape->GetControlPoints();
    const ZnxVector4* b = base->GetControlPoints();
    anyChange = a && b && !(ShapeWriterSame(a[k][0], b[k][0], !mSeven) && ShapeWriterSame(a[k][1], b[k][1], !mSeven) &&
                            ShapeWriterSame(a[k][2], b[k][2], !mSeven));
  }
  const std::vector<int32_t>& positions = changed.mPositions;
  IntValues("Indexes", positions.data(), static_cast<int64_t>(positions.size()));

  std::vector<double> deltas(positions.size() * 3, 0.0);
  if (anyChange) {
    const ZnxVector4* a = shape->GetControlPoints();
    const ZnxVector4* b = base->GetControlPoints();
    for (size_t p = 0; p < positions.size(); ++p) {
      const int32_t k = order ? (*order)[positions[p]] : positions[p];
      const ZnxVector4 moved = pivot.MultiplyPoint(a[k]);
      const ZnxVector4 from = pivot.MultiplyPoint(b[k]);
      for (int c = 0; c < 3; ++c) deltas[p * 3 + c] = moved[c] - from[c];
    }
  }
  DoubleValues("Vertices", deltas.data(), static_cast<int64_t>(deltas.size()));

  if (base->GetAttributeType() != ZnxNodeAttribute::eMesh) return;
  const ShapeWriterNormals baseNormals(base);
  if (!baseNormals.mPresent) return;
  const ShapeWriterNormals shapeNormals(shape);
  std::vector<double> normals(positions.size() * 3, 0.0);
  const bool usable = shapeNormals.mPresent && shapeNormals.mValues.size() == baseNormals.mValues.size() &&
                      shapeNormals.mMapping == baseNormals.mMapping &&
                      shapeNormals.mReference == baseNormals.mReference &&
                      (baseNormals.mMapping == ZnxLayerElement::eByVertice ||
                       baseNormals.mMapping == ZnxLayerElement::eByPolygonVertex);
  if (usable && anyChange) {
    ZnxMesh* mesh = static_cast<ZnxMesh*>(base);
    const int32_t* corners = mesh->GetPolygonVertices();
    const int32_t cornerCount = corners ? mesh->GetPolygonVertexCount() : 0;
    const int64_t valueCount = static_cast<int64_t>(baseNormals.mValues.size());
    for (size_t p = 0; p < positions.size(); ++p) {
      const int32_t point = order ? (*order)[positions[p]] : positions[p];
      int64_t k = point;
      if (baseNormals.mMapping == ZnxLayerElement::eByPolygonVertex) {
        // The first corner on the point; a point on no corner has no normal to compare.
        k = -1;
        for (int32_t j = 0; j < cornerCount && k < 0; ++j)
          if (corners[j] == point) k = j;
      }
      if (k >= 0 && baseNormals.mReference != ZnxLayerElement::eDirect) {
        // Both elements must hold the entry; an index outside either array gives zeros.
        if (k >= static_cast<int64_t>(baseNormals.mIndices.size()) ||
            k >= static_cast<int64_t>(shapeNormals.mIndices.size()))
          k = -1;
        else
          k = baseNormals.mIndices[k];
      }
      if (k < 0 || k >= valueCount) continue;
      const ZnxVector4 moved = pivot.MultiplyPoint(shapeNormals.mValues[k]);
      const ZnxVector4 from = pivot.MultiplyPoint(baseNormals.mValues[k]);
      for (int c = 0; c < 3; ++c) normals[p * 3 + c] = moved[c] - from[c];
    }
  }
  DoubleValues("Normals", normals.data(), static_cast<int64_t>(normals.size()));
}

void ZnxNativeGeometryWriter::WriteInlineShapes(ZnxGeometry* geometry, const std::vector<int32_t>* order) {
  if (!geometry) return;
  const int32_t count = geometry->GetDeformerCount(ZnxDeformer::eBlendShape);
  for (int32_t d = 0; d < count; ++d) {
    auto* blendShape = ZnxObjectCast<ZnxBlendShape>(geometry->GetDeformer(d, ZnxDeformer::eBlendShape));
    const int32_t channels = blendShape ? blendShape->GetBlendShapeChannelCount() : 0;
    for (int32_t c = 0; c < channels; ++c) {
      ZnxBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
      ZnxShape* shape = channel && channel->GetTargetShapeCount() > 0 ? channel->GetTargetShape(0) : nullptr;
      if (!shape) continue;
      // The 6.x layout measures a target against the geometry written; the 7.x layout
      // against the shape's own base, and writes nothing without one.
      ZnxGeometry* base = mSeven ? shape->GetBaseGeometry() : geometry;
      if (!base) continue;
      mStream->BeginField("Shape");
      mStream->WriteString(shape->GetName());
      mStream->BeginBlock();
      WriteShapeDeltas(shape, base, base == geometry ? order : nullptr);
      mStream->EndBlock();
      mStream->EndField();
    }
  }
}
