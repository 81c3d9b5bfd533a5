/*
 * Implements the polygon mesh: records of start, size and group that point into one flat array of
 * corners, each corner a control-point index, plus edges that are stored as corner positions.
 * Polygons are built either one at a time, with BeginPolygon followed by one AddPolygon per
 * corner, or in bulk through AppendPolygons. Either way, the per-polygon material and texture
 * indices and the per-corner UV indices in layer 0 grow with them. RemovePolygons deletes polygons
 * and their corners, moves or drops their edges and closes up every layer element mapped to
 * polygons, corners or edges, using ZnxRemoveArrayPositions. FindBadPolygons flags polygons that
 * are too small, repeat a corner or name a point outside the control points.
 */
#include "sdk/geometry/znx_mesh.h"

#include <algorithm>
#include <cstring>

#include "sdk/geometry/znx_mesh_element_removal.h"
#include "sdk/geometry/znx_pair_key_map.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_layer_element_user_data.h"
#include "sdk/scene/znx_node.h"

ZNX_OBJECT_IMPLEMENT(ZnxMesh)

void ZnxRemoveArrayPositions(ZnxLayerElementArray* array, const ZnxArray<int32_t>& descending) {
  // A null array or an empty list changes nothing.
  if (!array || descending.GetCount() == 0) return;
  const int32_t count = array->GetCount();
  // Ascending, unique and inside the values; the values then close up in one pass.
  ZnxArray<int32_t> gone;
  // Reading the descending list backwards yields ascending order; positions out of range and
  // repeats are dropped, so {9, 5, 3, 3} with six values becomes {3, 5}.
  for (int32_t i = descending.GetCount() - 1; i >= 0; --i) {
    const int32_t position = descending[i];
    if (position < 0 || position >= count) continue;
    if (gone.GetCount() && gone[gone.GetCount() - 1] >= position) continue;
    gone.Add(position);
  }
  if (gone.GetCount() == 0) return;
  const int32_t type = array->GetDataType();
  const size_t stride = size_t(ZnxLayerElementArray::ValueSize(type));
  // Values are moved as raw bytes, with the width taken from the array's data type.
  auto* values = static_cast<uint8_t*>(array->GetLocked(ZnxLayerElementArray::eReadWriteLock, type));
  if (!values || stride == 0) return;
  // Nothing before the first removed position moves. For six values and removed {3, 5}: read 3 is
  // skipped, read 4 is written to 3, read 5 is skipped, and the count becomes 4.
  int32_t write = gone[0];
  int32_t next = 0;
  for (int32_t read = gone[0]; read < count; ++read) {
    if (next < gone.GetCount() && gone[next] == read) {
      ++next;
      continue;
    }
    std::memmove(values + size_t(write) * stride, values + size_t(read) * stride, stride);
    ++write;
  }
  void* pointer = values;
  array->Release(&pointer, type);
  // The count shrinks by the distinct positions removed, once the lock has been released.
  array->SetCount(count - gone.GetCount());
}

namespace {

using Element = ZnxLayerElement;

// The user-data channels of plain value types lose the same positions.
void RemoveFromChannels(ZnxLayerElementUserData* element, const ZnxArray<int32_t>& descending) {
  for (int32_t c = 0; c < element->GetChannelCount(); ++c) {
    ZnxLayerElementArray* channel = element->GetChannelArray(c);
    if (!channel) continue;
    const int32_t type = channel->GetDataType();
    if (type == 9 || type == 10 || type == 11 || type == 12) ZnxRemoveArrayPositions(channel, descending);
  }
}

enum Target { kNothing, kIndex, kDirect, kChannels };

// Where a removal lands for one element, by the element's kind and modes. `column` is the
// mapping the positions are for (by polygon, by polygon vertex or by edge).
Target RemovalTarget(const Element* element, int32_t column) {
  // An element is only touched when its mapping matches the column being removed.
  const int32_t mapping = element->GetMappingMode();
  if (mapping != column) return kNothing;
  const int32_t ref = element->GetReferenceMode();
  // Both index modes count as indexed, so only the index array shrinks and the values it points to
  // stay.
  const bool indexed = ref != Element::eDirect;
  const int32_t kind = element->GetKind();
  if (column == Element::eByEdge) {
    // A by-edge element in plain index mode keeps its arrays.
    if (ref == Element::eIndex) return kNothing;
    switch (kind) {
      case Element::eSmoothing:
      case Element::eEdgeCrease:
      case Element::eVisibility:
        return indexed ? kIndex : kDirect;
      case Element::eUserData:
        return indexed ? kIndex : kChannels;
      default:
        return kNothing;
    }
  }
  // The rest covers the polygon and polygon-vertex columns.
  const bool byPolygon = column == Element::eByPolygon;
  switch (kind) {
    case Element::eMaterial:
      // Direct materials are left alone; only indexed ones lose entries.
      return indexed ? kIndex : kNothing;
    case Element::eSmoothing:
    case Element::eHole:
      // Smoothing and hole values only follow polygon removal.
      if (!byPolygon) return kNothing;
      return indexed ? kIndex : kDirect;
    case Element::eEdgeCrease:
    case Element::eVertexCrease:
      return kNothing;
    case Element::eUserData:
      return indexed ? kIndex : kChannels;
    default:
      return indexed ? kIndex : kDirect;
  }
}

void ApplyRemoval(Element* element, int32_t column, const ZnxArray<int32_t>& descending) {
  if (!element || descending.GetCount() == 0) return;
  switch (RemovalTarget(element, column)) {
    case kIndex:
      ZnxRemoveArrayPositions(element->GetIndexArray(), descending);
      break;
    case kDirect:
      ZnxRemoveArrayPositions(element->GetDirectArray(), descending);
      break;
    case kChannels:
      RemoveFromChannels(static_cast<ZnxLayerElementUserData*>(element), descending);
      break;
    case kNothing:
      break;
  }
}

// Every element a layer holds, each once.
void CollectElements(const ZnxLayer* layer, ZnxArray<Element*>& out) {
  // The output is cleared first, and the same element reached through several kinds is added once,
  // because shrinking it twice would remove too much.
  out.Clear();
  auto add = [&](Element* element) {
    if (!element) return;
    for (Element* seen : out)
      if (seen == element) return;
    out.Add(element);
  };
  for (int32_t kind = 1; kind <= Element::eVisibility; ++kind)
    add(layer->GetLayerElementOfType(kind, false));
  // Each texture type is fetched with both flag values, so both elements of that type are
  // collected.
  for (int32_t type = Element::kFirstTextureType; type <= Element::kLastTextureType; ++type) {
    add(layer->GetLayerElementOfType(type, false));
    add(layer->GetLayerElementOfType(type, true));
  }
}

bool HasRepeatedCorner(const int32_t* corners, int32_t size) {
  // Up to 16 corners are compared pairwise; larger polygons sort a copy and look for equal
  // neighbours.
  if (size <= 16) {
    for (int32_t i = 0; i < size; ++i)
      for (int32_t j = i + 1; j < size; ++j)
        if (corners[i] == corners[j]) return true;
    return false;
  }
  ZnxArray<int32_t> sorted;
  sorted.Resize(size);
  std::copy(corners, corners + size, sorted.GetData());
  std::sort(sorted.begin(), sorted.end());
  return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

}  // namespace

// ---- object ---------------------------------------------------------------------------------

ZnxMesh::~ZnxMesh() { FreeEdgeState(); }

void ZnxMesh::Construct(const ZnxObject* source) {
  ZnxGeometry::Construct(source);
  Reset();
}

void ZnxMesh::Destruct(bool recursive) {
  Reset();
  ZnxGeometry::Destruct(recursive);
}

void ZnxMesh::ContentClear() { ZnxGeometryBase::ContentClear(); }

void ZnxMesh::SetSourceTopology(const ZnxArray<PolygonRecord>& polygons, const ZnxArray<int32_t>& polygonVertices,
                                int32_t controlPointCount) {
  mSourcePolygons = polygons;
  mSourcePolygonVertices = polygonVertices;
  mSourceControlPointCount = controlPointCount;
}

void ZnxMesh::ClearPolygonArrays() {
  mPolygons.Clear();
  mPolygonVertices.Clear();
}

void ZnxMesh::FreeEdgeState() {
  mEdgeEndCache.Clear();
  mEdgeEndCacheOn = false;
  FreeLookupState();
}

void ZnxMesh::Reset() {
  mPolygons.Clear();
  mPolygonVertices.Clear();
  mEdges.Clear();
  // Control points and layers go along with the polygon arrays, edges and cached edge state, and
  // every subdivision setting returns to zero or false.
  InitControlPoints(0);
  ClearLayers();
  FreeEdgeState();
  mSmoothness = 0;
  mPreviewDivisionLevels = 0;
  mRenderDivisionLevels = 0;
  mDisplaySubdivisions = false;
  mBoundaryRule = 0;
  mPreserveBorders = false;
  mPreserveHardEdges = false;
  mPropagateEdgeHardness = false;
}

ZnxObject& ZnxMesh::Copy(const ZnxObject& source) {
  if (source.GetClassId() != GetClassId()) return *this;
  ZnxGeometry::Copy(source);
  // The self check follows the base Copy, so a self-copy still runs it. The edge end cache and the
  // source topology are not copied.
  if (&source == this) return *this;
  const ZnxMesh& other = static_cast<const ZnxMesh&>(source);
  mPolygons = other.mPolygons;
  mPolygonVertices = other.mPolygonVertices;
  mEdges = other.mEdges;
  mSmoothness = other.mSmoothness;
  mPreviewDivisionLevels = other.mPreviewDivisionLevels;
  mRenderDivisionLevels = other.mRenderDivisionLevels;
  mDisplaySubdivisions = other.mDisplaySubdivisions;
  mBoundaryRule = other.mBoundaryRule;
  mPreserveBorders = other.mPreserveBorders;
  mPreserveHardEdges = other.mPreserveHardEdges;
  mPropagateEdgeHardness = other.mPropagateEdgeHardness;
  return *this;
}

void ZnxMesh::Compact() {
  mPolygons.Resize(mPolygons.GetCount());
  mPolygonVertices.Resize(mPolygonVertices.GetCount());
  mEdges.Resize(mEdges.GetCount());
  mEdgeEndCache.Resize(mEdgeEndCache.GetCount());
  ZnxGeometry::Compact();
}

// ---- construction ---------------------------------------------------------------------------

void ZnxMesh::RecordPolygonIndex(ZnxLayerElement* element, int32_t value) {
  // Only by-polygon elements in index or index-to-direct mode are touched. The index array grows
  // to the polygon count and the newest polygon's slot gets the value.
  if (!element || element->GetMappingMode() != ZnxLayerElement::eByPolygon) return;
  const int32_t ref = element->GetReferenceMode();
  if (ref != ZnxLayerElement::eIndex && ref != ZnxLayerElement::eIndexToDirect) return;
  ZnxLayerElementArrayTemplate<int32_t>* indices = element->GetIndexArray();
  const int32_t count = GetPolygonCount();
  indices->SetCount(count);
  indices->SetAt(count - 1, value);
}

void ZnxMesh::BeginPolygon(int32_t material, int32_t texture, int32_t group, bool legacy) {
  // The new record starts at the current corner count with size 0; each AddPolygon then adds one.
  mPolygons.Add({GetPolygonVertexCount(), 0, group});
  ZnxLayer* layer = GetLayer(0);
  if (!layer) layer = GetLayer(CreateLayer());
  if (!layer) return;
  // An element is created only on the first polygon and only for a value other than -1. After
  // that, values are recorded only if the element already exists.
  const bool first = GetPolygonCount() == 1;
  ZnxLayerElementMaterial* materials = layer->GetMaterials();
  if (!materials && first && material != -1) {
    materials = ZnxLayerElementMaterial::Create(this, "");
    layer->SetMaterials(materials);
  }
  RecordPolygonIndex(materials, material);
  if (!legacy) return;
  const int32_t type = ZnxLayerElement::eTextureDiffuse;
  ZnxLayerElementTexture* element = layer->GetTextures(type);
  if (!element && first && texture != -1) {
    element = ZnxLayerElementTexture::Create(this, "");
    layer->SetTextures(type, element);
  }
  RecordPolygonIndex(element, texture);
}

void ZnxMesh::BeginPolygonWithTextures(int32_t material, const int32_t* textures) {
  // The legacy flag is false, so the diffuse texture is handled by the loop below; textures is
  // indexed by type and must reach kLastTextureType.
  BeginPolygon(material, -1, -1, false);
  ZnxLayer* layer = GetLayer(0);
  if (!layer || !textures) return;
  const bool first = GetPolygonCount() == 1;
  for (int32_t type = ZnxLayerElement::kFirstTextureType;
       type <= ZnxLayerElement::kLastTextureType; ++type) {
    ZnxLayerElementTexture* element = layer->GetTextures(type);
    if (!element && first && textures[type] != -1) {
      element = ZnxLayerElementTexture::Create(this, "");
      layer->SetTextures(type, element);
    }
    RecordPolygonIndex(element, textures[type]);
  }
}

void ZnxMesh::AddPolygon(int32_t index, int32_t uvIndex) {
  // A corner without an open polygon would belong to no record.
  if (GetPolygonCount() == 0) return;
  mPolygonVertices.Add(index);
  // Passing -1 skips the UV element entirely.
  if (uvIndex != -1) {
    ZnxLayer* layer = GetLayer(0);
    if (!layer) layer = GetLayer(CreateLayer());
    if (layer) {
      ZnxLayerElementUV* uvs = layer->GetUVs(ZnxLayerElement::eTextureDiffuse);
      if (!uvs) {
        uvs = ZnxLayerElementUV::Create(this, "");
        layer->SetUVs(uvs, ZnxLayerElement::eTextureDiffuse);
      }
      // The UV index is recorded only for by-polygon-vertex, index-to-direct UVs, at the slot of
      // the corner just added.
      if (uvs && uvs->GetMappingMode() == ZnxLayerElement::eByPolygonVertex &&
          uvs->GetReferenceMode() == ZnxLayerElement::eIndexToDirect) {
        const int32_t count = GetPolygonVertexCount();
        uvs->GetIndexArray().SetCount(count);
        uvs->GetIndexArray().SetAt(count - 1, uvIndex);
      }
    }
  }
  // The open polygon is always the last record, so its size grows by one.
  mPolygons[GetPolygonCount() - 1].mSize += 1;
}

bool ZnxMesh::AppendPolygons(int32_t polygons, int32_t corners, PolygonRecord** records, int32_t** vertices) {
  const int32_t oldPolygons = GetPolygonCount();
  const int32_t oldCorners = GetPolygonVertexCount();
  // Both new totals must stay within INT32_MAX, and negative counts are refused.
  if (polygons < 0 || corners < 0 || polygons > INT32_MAX - oldPolygons || corners > INT32_MAX - oldCorners) {
    return false;
  }
  // The caller fills every record and corner handed out: nothing to clear first.
  if (!mPolygons.ResizeToFill(oldPolygons + polygons)) return false;
  if (!mPolygonVertices.ResizeToFill(oldCorners + corners)) {
    // Shrinking the polygons back leaves both arrays as they were when the corners cannot grow.
    mPolygons.Resize(oldPolygons);
    return false;
  }
  *records = mPolygons.GetData() + oldPolygons;
  *vertices = mPolygonVertices.GetData() + oldCorners;
  if (polygons == 0) return true;
  ZnxLayer* layer = GetLayer(0);
  if (!layer) layer = GetLayer(CreateLayer());
  if (!layer) return true;
  const int32_t count = GetPolygonCount();
  for (ZnxLayerElement* element : {static_cast<ZnxLayerElement*>(layer->GetMaterials()),
                                   static_cast<ZnxLayerElement*>(layer->GetTextures(ZnxLayerElement::eTextureDiffuse))}) {
    if (!element || element->GetMappingMode() != ZnxLayerElement::eByPolygon) continue;
    const int32_t ref = element->GetReferenceMode();
    if (ref != ZnxLayerElement::eIndex && ref != ZnxLayerElement::eIndexToDirect) continue;
    ZnxLayerElementArrayTemplate<int32_t>* indices = element->GetIndexArray();
    indices->SetCount(count);
    // Each new polygon's material and diffuse-texture index starts at -1 for existing by-polygon
    // indexed elements.
    for (int32_t p = oldPolygons; p < count; ++p) indices->SetAt(p, -1);
  }
  return true;
}

// ---- reading --------------------------------------------------------------------------------

int32_t ZnxMesh::GetPolygonSize(int32_t polygon) const {
  if (polygon < 0 || polygon >= GetPolygonCount()) return -1;
  return mPolygons[polygon].mSize;
}

int32_t ZnxMesh::GetPolygonGroup(int32_t polygon) const {
  if (polygon < 0 || polygon >= GetPolygonCount()) return -1;
  return mPolygons[polygon].mGroup;
}

void ZnxMesh::SetPolygonGroup(int32_t polygon, int32_t group) {
  if (polygon >= 0 && polygon < GetPolygonCount()) mPolygons[polygon].mGroup = group;
}

int32_t ZnxMesh::GetPolygonVertex(int32_t polygon, int32_t corner) const {
  if (polygon < 0 || polygon >= GetPolygonCount()) return -1;
  const PolygonRecord& record = mPolygons[polygon];
  if (corner < 0 || corner >= record.mSize) return -1;
  // The corner's place in the flat array is the record's start plus the corner number.
  return mPolygonVertices.GetAt(record.mStart + corner);
}

int32_t ZnxMesh::GetPolygonVertexIndex(int32_t polygon) const {
  if (polygon < 0 || polygon >= GetPolygonCount()) return -1;
  return mPolygons[polygon].mStart;
}

bool ZnxMesh::HasOnlyTriangles() const {
  for (const PolygonRecord& record : mPolygons)
    if (record.mSize != 3) return false;
  return true;
}

// ---- removal --------------------------------------------------------------------------------

int32_t ZnxMesh::RemovePolygon(int32_t polygon) {
  if (polygon < 0 || polygon >= GetPolygonCount()) return -1;
  ZnxArray<int32_t> list;
  list.Add(polygon);
  // Returns the polygon number it was given.
  RemovePolygons(list);
  return polygon;
}

void ZnxMesh::RemovePolygons(const ZnxArray<int32_t>& ascending) {
  const int32_t polygons = GetPolygonCount();
  ZnxArray<uint8_t> removed;
  removed.Resize(polygons);
  int32_t removedCount = 0;
  for (int32_t p : ascending) {
    // Flags make the removal list's order irrelevant and let repeats and positions out of range be
    // skipped.
    if (p < 0 || p >= polygons || removed[p]) continue;
    removed[p] = 1;
    ++removedCount;
  }
  if (removedCount == 0) return;
  // Every layer is converted before any element array is shrunk.
  for (int32_t l = 0; l < GetLayerCount(); ++l) ConvertDirectToIndexToDirect(l);

  // Corners removed before each polygon's start, and the removal lists for the elements.
  ZnxArray<int32_t> shift;
  shift.Resize(polygons + 1);
  ZnxArray<int32_t> atPolygons;  // descending
  ZnxArray<int32_t> atCorners;   // descending
  for (int32_t p = 0; p < polygons; ++p) {
    // Example: sizes {3, 4, 3} with polygon 1 removed give shift {0, 0, 4, 4}, so polygon 2's
    // start moves from 7 to 3.
    shift[p + 1] = shift[p] + (removed[p] ? mPolygons[p].mSize : 0);
  }
  for (int32_t p = polygons - 1; p >= 0; --p) {
    if (!removed[p]) continue;
    atPolygons.Add(p);
    const PolygonRecord& r = mPolygons[p];
    // Polygons are walked from last to first and each one's corners from the highest down, so
    // atCorners stays descending.
    for (int32_t i = r.mStart + r.mSize - 1; i >= r.mStart; --i) atCorners.Add(i);
  }

  // Edges starting in a removed polygon move to the first side of a kept polygon that joins
  // the same points, or go.
  ZnxPairKeyMap keptSides;
  bool keptSidesBuilt = false;
  ZnxArray<int32_t> removedEdges;  // descending
  // Edges are walked from the highest index down, so removedEdges is descending and each RemoveAt
  // leaves the lower indices in place.
  for (int32_t e = mEdges.GetCount() - 1; e >= 0; --e) {
    const int32_t corner = mEdges[e];
    const int32_t p = PolygonOfCorner(corner);
    if (p < 0 || !removed[p]) continue;
    // The map of kept sides is built only once an edge of a removed polygon turns up.
    if (!keptSidesBuilt) {
      for (int32_t q = 0; q < polygons; ++q) {
        if (removed[q]) continue;
        const PolygonRecord& r = mPolygons[q];
        for (int32_t c = 0; c < r.mSize; ++c) {
          const int32_t k = r.mStart + c;
          // Each side is keyed by its corner's point and the next corner's point in the same
          // polygon.
          keptSides.Insert(EdgeKey(mPolygonVertices[k], mPolygonVertices[NextCornerIndex(q, k)]), k);
        }
      }
      keptSidesBuilt = true;
    }
    const int32_t found =
        keptSides.Find(EdgeKey(mPolygonVertices[corner], mPolygonVertices[NextCornerIndex(p, corner)]));
    // The edge moves to the matching kept corner; otherwise it is dropped, along with its by-edge
    // values.
    if (found >= 0) mEdges[e] = found;
    else removedEdges.Add(e);
  }
  for (int32_t e : removedEdges) mEdges.RemoveAt(e);

  ZnxArray<Element*> elements;
  for (int32_t l = 0; l < GetLayerCount(); ++l) {
    CollectElements(GetLayer(l), elements);
    for (Element* element : elements) {
      ApplyRemoval(element, Element::eByPolygon, atPolygons);
      ApplyRemoval(element, Element::eByPolygonVertex, atCorners);
      ApplyRemoval(element, Element::eByEdge, removedEdges);
    }
  }

  // Edge corners follow their polygon's new start.
  for (int32_t& corner : mEdges) {
    // PolygonOfCorner still sees the old records here, so this must run before the records are
    // compacted below.
    const int32_t p = PolygonOfCorner(corner);
    if (p >= 0) corner -= shift[p];
  }
  int32_t write = 0;
  int32_t vertexWrite = 0;
  for (int32_t p = 0; p < polygons; ++p) {
    if (removed[p]) continue;
    PolygonRecord r = mPolygons[p];
    // The write start never passes the read start, so corners not yet read are never overwritten.
    for (int32_t c = 0; c < r.mSize; ++c) mPolygonVertices[vertexWrite + c] = mPolygonVertices[r.mStart + c];
    r.mStart = vertexWrite;
    vertexWrite += r.mSize;
    mPolygons[write++] = r;
  }
  mPolygons.Resize(write);
  mPolygonVertices.Resize(vertexWrite);
}

bool ZnxMesh::FindBadPolygons(ZnxArray<int32_t>& list, bool stopAtFirst) const {
  const int32_t points = GetControlPointsCount();
  for (int32_t p = 0; p < GetPolygonCount(); ++p) {
    const PolygonRecord& record = mPolygons[p];
    // Fewer than three corners is always bad, and such a polygon is listed without ending the
    // search, even with stopAtFirst.
    if (record.mSize < 3) {
      list.Add(p);
      continue;
    }
    const int32_t* corners = mPolygonVertices.GetData() + record.mStart;
    bool bad = HasRepeatedCorner(corners, record.mSize);
    for (int32_t c = 0; c < record.mSize && !bad; ++c) {
      // Every corner must name a control point; a trailing -1 included, since every reader
      // of corners indexes the points with it.
      if (corners[c] < 0 || corners[c] >= points) bad = true;
    }
    if (!bad) continue;
    list.Add(p);
    if (stopAtFirst) return true;
  }
  // The list is not cleared first, so entries already in it also make the result true.
  return list.GetCount() > 0;
}

bool ZnxMesh::HasBadPolygons() const {
  ZnxArray<int32_t> scratch;
  return FindBadPolygons(scratch, true);
}

int32_t ZnxMesh::RemoveBadPolygons() {
  ZnxArray<int32_t> list;
  FindBadPolygons(list, false);
  // The list holds each bad polygon once, so its count is the number removed.
  RemovePolygons(list);
  return list.GetCount();
}

ZnxMesh* ZnxNode::GetMesh() const {
  return static_cast<ZnxMesh*>(
      SearchAttributeOfType(ZnxNodeAttribute::eMesh, ZnxMesh::ClassId, ZnxGeometry::ClassId));
}
