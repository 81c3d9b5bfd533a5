// Carrying layer-element values from a mesh's polygons onto the triangles made from them.

#include <cstring>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/utils/znx_geometry_converter.h"

namespace {

// Normals, binormals, tangents, materials, polygon groups, colours and smoothing, then per
// texture type its texture element and its UVs. Creases, holes, user data and visibility
// describe the source's own topology and are not carried.
template <typename F>
void ForEachCarriedSlot(F&& f) {
  // The seven non-texture kinds are each visited once with isUV false; every texture type is
  // visited twice, first for its texture element and then for its UV set, so every caller walks
  // the slots of a layer in the same order.
  for (int32_t kind : {1, 2, 3, 4, 5, 7, 8}) f(kind, false);
  for (int32_t type = ZnxLayerElement::kFirstTextureType; type <= ZnxLayerElement::kLastTextureType; ++type) {
    f(type, false);
    f(type, true);
  }
}

// The array that holds one entry per mapped item under the reference mode.
ZnxLayerElementArray* CarriedArray(ZnxLayerElement* element, int32_t referenceMode) {
  // A missing element gives no array, so resizing and copying quietly skip that slot.
  if (!element) return nullptr;
  // Under direct reference the direct array holds one value per mapped item; under either indexed
  // mode the index array does, and the indexed element's direct array of values is neither resized
  // nor copied.
  switch (referenceMode) {
    case ZnxLayerElement::eDirect:
      return element->GetDirectArray();
    case ZnxLayerElement::eIndex:
    case ZnxLayerElement::eIndexToDirect:
      return element->GetIndexArray();
    default:
      return nullptr;
  }
}

// One value from position `from` of the source to position `to` of the destination. A read
// outside the source gives zero; a write outside the destination is refused.
struct ValueCopier {
  ZnxLayerElementArray* destination;
  ZnxLayerElementArray* source;
  int32_t type;
  void operator()(int32_t to, int32_t from) const {
    // The buffer bounds every carried value at 64 bytes, and MakeCopier refuses larger types;
    // clearing it first keeps earlier stack bytes out of any part GetAt does not fill.
    alignas(16) unsigned char bytes[64];
    std::memset(bytes, 0, sizeof(bytes));
    source->GetAt(from, bytes, type);
    destination->SetAt(to, bytes, type);
  }
};

// The pair of arrays the destination's modes select, when their value types agree.
bool MakeCopier(ZnxLayerElement* destination, ZnxLayerElement* source, ValueCopier& copier) {
  if (!destination || !source) return false;
  // The source's array is chosen by the destination's reference mode as well, whatever mode the
  // source itself is in, so both sides are read and written as the same kind of array.
  const int32_t reference = destination->GetReferenceMode();
  ZnxLayerElementArray* to = CarriedArray(destination, reference);
  ZnxLayerElementArray* from = CarriedArray(source, reference);
  // The value moves as raw bytes and is read back under one type, so a pair whose data types
  // differ is not copied at all.
  if (!to || !from || to->GetDataType() != from->GetDataType()) return false;
  if (ZnxLayerElementArray::ValueSize(to->GetDataType()) > 64) return false;
  copier = {to, from, to->GetDataType()};
  return true;
}

}  // namespace

void ZnxGeometryConverter::ResizeElementForTriangles(ZnxLayerElement* element, int32_t polygonVertexCount,
                                                     int32_t polygonCount, bool clear) {
  // Only elements mapped per polygon vertex or per polygon change length when polygons become
  // triangles; elements under any other mapping keep their arrays as they are.
  if (!element) return;
  int32_t count;
  switch (element->GetMappingMode()) {
    case ZnxLayerElement::eByPolygonVertex:
      count = polygonVertexCount;
      break;
    case ZnxLayerElement::eByPolygon:
      count = polygonCount;
      break;
    default:
      return;
  }
  ZnxLayerElementArray* array = CarriedArray(element, element->GetReferenceMode());
  if (!array) return;
  // With clear, the array is emptied first, so the resize starts from nothing instead of keeping
  // the old entries at the front.
  if (clear) array->Clear();
  // A negative count is clamped to an empty array.
  array->Resize(count < 0 ? 0 : count);
}

void ZnxGeometryConverter::ResizeLayerElementsForTriangles(ZnxMesh* mesh, int32_t polygonVertexCount,
                                                           int32_t polygonCount, bool clear) {
  if (!mesh) return;
  // Every layer of the mesh is resized, and a missing layer is skipped.
  for (int32_t i = 0, n = mesh->GetLayerCount(); i < n; ++i) {
    ZnxLayer* layer = mesh->GetLayer(i);
    if (!layer) continue;
    ForEachCarriedSlot([&](int32_t type, bool isUV) {
      ResizeElementForTriangles(layer->GetLayerElementOfType(type, isUV), polygonVertexCount, polygonCount, clear);
    });
  }
}

void ZnxGeometryConverter::RemapElementToTriangles(ZnxLayerElement* destination, ZnxLayerElement* source,
                                                   int32_t size, int32_t start, int32_t polygon,
                                                   const int32_t* corners, int32_t polygonVertexOffset,
                                                   int32_t polygonOffset) {
  ValueCopier copy;
  // Fewer than three corners make no triangle; a failed MakeCopier (missing array or mismatched
  // data type) also leaves the destination untouched.
  if (size < 3 || !MakeCopier(destination, source, copy)) return;
  switch (destination->GetMappingMode()) {
    case ZnxLayerElement::eByPolygonVertex:
      // With no corner list, only the polygon's first three corners are copied.
      if (size == 3 || !corners) {
        // A triangle keeps its own corner order whatever the list says.
        for (int32_t j = 0; j < 3; ++j) copy(polygonVertexOffset + j, start + j);
        return;
      }
      // A polygon of n corners gives n-2 triangles, and corners holds three local corner numbers
      // per triangle; for a quad starting at 10 with corners {0,1,2,0,2,3}, source positions
      // 10,11,12,10,12,13 go to polygonVertexOffset+0..+5.
      for (int32_t k = 0; k < size - 2; ++k) {
        for (int32_t j = 0; j < 3; ++j) {
          const int32_t local = corners[3 * k + j];
          // A corner outside the polygon would read a neighbour's value.
          copy(polygonVertexOffset + 3 * k + j, local >= 0 && local < size ? start + local : -1);
        }
      }
      return;
    case ZnxLayerElement::eByPolygon:
      // The polygon's single value is repeated once per triangle: a pentagon writes it to
      // polygonOffset, +1 and +2.
      for (int32_t k = 0; k < size - 2; ++k) copy(polygonOffset + k, polygon);
      return;
    default:
      return;
  }
}

int32_t ZnxGeometryConverter::FindPolygonVertexOfControlPoint(int32_t controlPoint, int32_t start,
                                                              const int32_t* polygonVertices, int32_t end) {
  // A linear search of the half-open range [start, end) that returns the first polygon-vertex
  // position holding controlPoint, or -1 when none does or the input is unusable.
  if (start < 0 || !polygonVertices) return -1;
  for (int32_t e = start; e < end; ++e) {
    if (polygonVertices[e] == controlPoint) return e;
  }
  return -1;
}

void ZnxGeometryConverter::RemapElementToTrianglesByControlPoint(
    ZnxLayerElement* destination, ZnxLayerElement* source, int32_t size, int32_t start, int32_t polygon,
    const int32_t* corners, const int32_t* polygonVertices, int32_t polygonVertexOffset, int32_t polygonOffset,
    int32_t triangles) {
  ValueCopier copy;
  if (size < 3 || !MakeCopier(destination, source, copy)) return;
  switch (destination->GetMappingMode()) {
    case ZnxLayerElement::eByPolygonVertex: {
      if (!corners) return;
      // The corner's control point is looked for inside its own polygon only: a search that
      // ran on into the next polygons would take a neighbour's value.
      const int32_t readable = copy.source->GetCount();
      // The end is clamped to the source array's length, so a position found here never lies past
      // the values the copier can read.
      const int32_t end = start + size < readable ? start + size : readable;
      // A triangle count below two is treated as one, so at least three corners are always
      // written.
      const int32_t count = triangles < 2 ? 1 : triangles;
      for (int32_t k = 0; k < count; ++k) {
        for (int32_t j = 0; j < 3; ++j) {
          // Here corners holds control-point numbers, not local corner positions; each is turned
          // back into a polygon-vertex position, and -1 when not found is passed on as a read
          // outside the source.
          const int32_t e = FindPolygonVertexOfControlPoint(corners[3 * k + j], start, polygonVertices, end);
          copy(polygonVertexOffset + 3 * k + j, e);
        }
      }
      return;
    }
    case ZnxLayerElement::eByPolygon: {
      const int32_t count = triangles < 2 ? 1 : triangles;
      for (int32_t k = 0; k < count; ++k) copy(polygonOffset + k, polygon);
      return;
    }
    default:
      return;
  }
}

void ZnxGeometryConverter::TriangulateLayerElements(ZnxMesh* mesh, ZnxMesh* source, int32_t polygon,
                                                    const int32_t* corners, int32_t& polygonVertexOffset,
                                                    int32_t& polygonOffset) {
  if (!mesh || !source) return;
  // Size and start belong to the source polygon and are shared by all layers and slots.
  const int32_t size = source->GetPolygonSize(polygon);
  const int32_t start = source->GetPolygonVertexIndex(polygon);
  for (int32_t i = 0, n = mesh->GetLayerCount(); i < n; ++i) {
    ZnxLayer* to = mesh->GetLayer(i);
    // Layers are paired by index, and a pair missing on either mesh is skipped, as is any slot
    // empty on either side.
    ZnxLayer* from = source->GetLayer(i);
    if (!to || !from) continue;
    ForEachCarriedSlot([&](int32_t type, bool isUV) {
      ZnxLayerElement* d = to->GetLayerElementOfType(type, isUV);
      ZnxLayerElement* s = from->GetLayerElementOfType(type, isUV);
      if (d && s) RemapElementToTriangles(d, s, size, start, polygon, corners, polygonVertexOffset, polygonOffset);
    });
  }
  // The offsets advance by the polygon's triangle output even where no slot was copied, so later
  // polygons land in their places; a quad adds 6 polygon vertices and 2 polygons, while a polygon
  // under three corners adds nothing.
  if (size >= 3) {
    polygonVertexOffset += 3 * size - 6;
    polygonOffset += size - 2;
  }
}

// Unlike TriangulateLayerElements, the offsets are taken by value, so the caller must advance them
// itself.
void ZnxGeometryConverter::TriangulateLayerElementsByControlPoint(ZnxMesh* mesh, ZnxMesh* source, int32_t polygon,
                                                                  const int32_t* corners,
                                                                  int32_t polygonVertexOffset,
                                                                  int32_t polygonOffset, int32_t triangles) {
  if (!mesh || !source) return;
  const int32_t size = source->GetPolygonSize(polygon);
  const int32_t start = source->GetPolygonVertexIndex(polygon);
  // The polygon-vertex list is fetched once and shared by every layer and slot.
  const int32_t* polygonVertices = source->GetPolygonVertices();
  for (int32_t i = 0, n = mesh->GetLayerCount(); i < n; ++i) {
    ZnxLayer* to = mesh->GetLayer(i);
    ZnxLayer* from = source->GetLayer(i);
    if (!to || !from) continue;
    ForEachCarriedSlot([&](int32_t type, bool isUV) {
      ZnxLayerElement* d = to->GetLayerElementOfType(type, isUV);
      ZnxLayerElement* s = from->GetLayerElementOfType(type, isUV);
      if (d && s) {
        RemapElementToTrianglesByControlPoint(d, s, size, start, polygon, corners, polygonVertices,
                                              polygonVertexOffset, polygonOffset, triangles);
      }
    });
  }
}

// ---- identity material indices -----------------------------------------------------------------

namespace {

// The first material element whose reference mode is direct; layers with no material, or with an
// indexed one, are passed over.
ZnxLayerElement* FirstDirectMaterial(ZnxMesh* mesh) {
  for (int32_t i = 0, n = mesh->GetLayerCount(); i < n; ++i) {
    ZnxLayer* layer = mesh->GetLayer(i);
    ZnxLayerElement* element = layer ? layer->GetLayerElementOfType(ZnxLayerElement::eMaterial) : nullptr;
    if (element && element->GetReferenceMode() == ZnxLayerElement::eDirect) return element;
  }
  return nullptr;
}

}  // namespace

bool ZnxGeometryConverter::AddIdentityMaterialIndices(ZnxMesh* source) {
  ZnxLayerElement* element = source ? FirstDirectMaterial(source) : nullptr;
  if (!element) return false;
  // The index count follows the mapping; a mapping not listed leaves count at zero, so the element
  // is still switched but gets an empty index array.
  int32_t count = 0;
  switch (element->GetMappingMode()) {
    case ZnxLayerElement::eByVertice:
      count = source->GetControlPointsCount();
      break;
    case ZnxLayerElement::eByPolygonVertex:
      count = source->GetPolygonVertexCount();
      break;
    case ZnxLayerElement::eByPolygon:
      count = source->GetPolygonCount();
      break;
    case ZnxLayerElement::eByEdge:
      count = source->GetMeshEdgeCount();
      break;
    case ZnxLayerElement::eAllSame:
      count = 1;
      break;
    default:
      break;
  }
  // The direct array is kept, and index i names direct entry i, so the materials seen through the
  // element do not change; per polygon on five polygons gives indices 0..4.
  element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  ZnxLayerElementArrayTemplate<int32_t>* indices = element->GetIndexArray();
  indices->Resize(count);
  // The indices are filled only if the write lock is granted; the function still returns true when
  // it is not.
  if (int32_t* values = indices->GetLocked(ZnxLayerElementArray::eWriteLock)) {
    for (int32_t i = 0; i < count; ++i) values[i] = i;
    indices->Release(&values);
  }
  return true;
}

void ZnxGeometryConverter::RemoveIdentityMaterialIndices(ZnxMesh* source) {
  if (!source) return;
  // The element switched by AddIdentityMaterialIndices: the first material element of an
  // index-to-direct form, since every one before it was not direct then either.
  for (int32_t i = 0, n = source->GetLayerCount(); i < n; ++i) {
    ZnxLayer* layer = source->GetLayer(i);
    ZnxLayerElement* element = layer ? layer->GetLayerElementOfType(ZnxLayerElement::eMaterial) : nullptr;
    if (!element) continue;
    if (element->GetReferenceMode() == ZnxLayerElement::eIndexToDirect) {
      // The index array is emptied and the element set back to direct; only the first
      // index-to-direct material element is reverted.
      element->GetIndexArray()->Clear();
      element->SetReferenceMode(ZnxLayerElement::eDirect);
      return;
    }
  }
}

// ---- target-shape normals ------------------------------------------------------------------------

void ZnxGeometryConverter::CreateTemporaryShapeNormals(ZnxMesh* mesh, ZnxArray<ZnxLayerElement*>& shapeElements,
                                                       ZnxArray<ZnxLayerElement*>& temporaryElements,
                                                       int32_t polygonVertexCount) {
  if (!mesh) return;
  // Per-polygon-vertex normals are gathered from every layer of every target shape of every
  // channel of every blend-shape deformer on the mesh.
  for (int32_t b = 0, blends = mesh->GetDeformerCount(ZnxDeformer::eBlendShape); b < blends; ++b) {
    auto* blend = ZnxObjectCast<ZnxBlendShape>(mesh->GetDeformer(b, ZnxDeformer::eBlendShape));
    for (int32_t c = 0, channels = blend ? blend->GetBlendShapeChannelCount() : 0; c < channels; ++c) {
      ZnxBlendShapeChannel* channel = blend->GetBlendShapeChannel(c);
      for (int32_t t = 0, shapes = channel ? channel->GetTargetShapeCount() : 0; t < shapes; ++t) {
        ZnxShape* shape = channel->GetTargetShape(t);
        for (int32_t l = 0, layers = shape ? shape->GetLayerCount() : 0; l < layers; ++l) {
          ZnxLayer* layer = shape->GetLayer(l);
          ZnxLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
          if (normals && normals->GetMappingMode() == ZnxLayerElement::eByPolygonVertex) shapeElements.Add(normals);
        }
      }
    }
  }
  for (int32_t i = 0, n = shapeElements.GetCount(); i < n; ++i) {
    // One temporary per gathered element, in the same order, so entry i of both lists pairs up; a
    // failed Create still adds a null entry to keep that pairing.
    ZnxLayerElementNormal* temporary = ZnxLayerElementNormal::Create(mesh, "temp");
    if (temporary) {
      temporary->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
      temporary->SetReferenceMode(ZnxLayerElement::eDirect);
      // Each temporary holds one direct normal per triangulated polygon vertex, with a negative
      // count clamped to zero.
      temporary->GetDirectArray().Resize(polygonVertexCount < 0 ? 0 : polygonVertexCount);
    }
    temporaryElements.Add(temporary);
  }
}

void ZnxGeometryConverter::CommitTemporaryShapeNormals(ZnxArray<ZnxLayerElement*>& shapeElements,
                                                       ZnxArray<ZnxLayerElement*>& temporaryElements) {
  // Only pairs present in both lists are committed.
  const int32_t n = shapeElements.GetCount() < temporaryElements.GetCount() ? shapeElements.GetCount()
                                                                            : temporaryElements.GetCount();
  for (int32_t i = 0; i < n; ++i) {
    auto* shape = static_cast<ZnxLayerElementNormal*>(shapeElements[i]);
    auto* temporary = static_cast<ZnxLayerElementNormal*>(temporaryElements[i]);
    if (!shape || !temporary) continue;
    const int32_t reference = temporary->GetReferenceMode();
    // Only the arrays the temporary's reference mode uses are copied onto the shape element,
    // followed by its modes.
    if (reference == ZnxLayerElement::eDirect || reference == ZnxLayerElement::eIndexToDirect) {
      shape->GetDirectArray() = temporary->GetDirectArray();
    }
    if (reference == ZnxLayerElement::eIndex || reference == ZnxLayerElement::eIndexToDirect) {
      shape->GetIndexArray() = temporary->GetIndexArray();
    }
    shape->SetMappingMode(temporary->GetMappingMode());
    shape->SetReferenceMode(reference);
    // Each temporary is destroyed once copied, and both lists are cleared afterwards, so a second
    // commit finds nothing to do.
    temporary->Destroy();
  }
  shapeElements.Clear();
  temporaryElements.Clear();
}
