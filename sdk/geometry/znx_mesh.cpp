#include "sdk/geometry/znx_mesh.h"

#include <algorithm>

#include "sdk/geometry/znx_mesh_element_removal.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_layer_element_user_data.h"
#include "sdk/scene/znx_node.h"

ZNX_OBJECT_IMPLEMENT(ZnxMesh)

void ZnxRemoveArrayPositions(ZnxLayerElementArray* array, const ZnxArray<int32_t>& descending) {
  if (!array) return;
  alignas(16) unsigned char scratch[64];
  for (int32_t position : descending) {
    if (position >= 0 && position < array->GetCount())
      array->RemoveAt(position, scratch, array->GetDataType());
  }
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
  const int32_t mapping = element->GetMappingMode();
  if (mapping != column) return kNothing;
  const int32_t ref = element->GetReferenceMode();
  const bool indexed = ref != Element::eDirect;
  const int32_t kind = element->GetKind();
  if (column == Element::eByEdge) {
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
  const bool byPolygon = column == Element::eByPolygon;
  switch (kind) {
    case Element::eMaterial:
      return indexed ? kIndex : kNothing;
    case Element::eSmoothing:
    case Element::eHole:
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
  out.Clear();
  auto add = [&](Element* element) {
    if (!element) return;
    for (Element* seen : out)
      if (seen == element) return;
    out.Add(element);
  };
  for (int32_t kind = 1; kind <= Element::eVisibility; ++kind)
    add(layer->GetLayerElementOfType(kind, false));
  for (int32_t type = Element::kFirstTextureType; type <= Element::kLastTextureType; ++type) {
    add(layer->GetLayerElementOfType(type, false));
    add(layer->GetLayerElementOfType(type, true));
  }
}

bool HasRepeatedCorner(const int32_t* corners, int32_t size) {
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

void ZnxMesh::FreeEdgeState() {
  mEdgeEndCache.Clear();
  mEdgeEndCacheOn = false;
}

void ZnxMesh::Reset() {
  mPolygons.Clear();
  mPolygonVertices.Clear();
  mEdges.Clear();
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
  if (!element || element->GetMappingMode() != ZnxLayerElement::eByPolygon) return;
  const int32_t ref = element->GetReferenceMode();
  if (ref != ZnxLayerElement::eIndex && ref != ZnxLayerElement::eIndexToDirect) return;
  ZnxLayerElementArrayTemplate<int32_t>* indices = element->GetIndexArray();
  const int32_t count = GetPolygonCount();
  indices->SetCount(count);
  indices->SetAt(count - 1, value);
}

void ZnxMesh::BeginPolygon(int32_t material, int32_t texture, int32_t group, bool legacy) {
  mPolygons.Add({GetPolygonVertexCount(), 0, group});
  ZnxLayer* layer = GetLayer(0);
  if (!layer) layer = GetLayer(CreateLayer());
  if (!layer) return;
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
  if (uvIndex != -1) {
    ZnxLayer* layer = GetLayer(0);
    if (!layer) layer = GetLayer(CreateLayer());
    if (layer) {
      ZnxLayerElementUV* uvs = layer->GetUVs(ZnxLayerElement::eTextureDiffuse);
      if (!uvs) {
        uvs = ZnxLayerElementUV::Create(this, "");
        layer->SetUVs(uvs, ZnxLayerElement::eTextureDiffuse);
      }
      if (uvs && uvs->GetMappingMode() == ZnxLayerElement::eByPolygonVertex &&
          uvs->GetReferenceMode() == ZnxLayerElement::eIndexToDirect) {
        const int32_t count = GetPolygonVertexCount();
        uvs->GetIndexArray().SetCount(count);
        uvs->GetIndexArray().SetAt(count - 1, uvIndex);
      }
    }
  }
  mPolygons[GetPolygonCount() - 1].mSize += 1;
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

int32_t ZnxMesh::GetPolygonVertex(int32_t polygon, int32_t corner) const {
  if (polygon < 0 || polygon >= GetPolygonCount()) return -1;
  const PolygonRecord& record = mPolygons[polygon];
  if (corner < 0 || corner >= record.mSize) return -1;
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
  for (int32_t l = 0; l < GetLayerCount(); ++l) ConvertDirectToIndexToDirect(l);
  const int32_t s = mPolygons[polygon].mStart;
  const int32_t n = mPolygons[polygon].mSize;

  // Edges starting in the polygon move to a side of another polygon joining the same points,
  // or go.
  ZnxArray<int32_t> removedEdges;  // descending
  for (int32_t e = 0; e < mEdges.GetCount(); ++e) {
    const int32_t corner = mEdges[e];
    if (corner < s || corner >= s + n) continue;
    const int32_t a = mPolygonVertices[corner];
    const int32_t b = mPolygonVertices[corner + 1 < s + n ? corner + 1 : s];
    int32_t found = -1;
    for (int32_t p = 0; p < GetPolygonCount() && found < 0; ++p) {
      if (p == polygon) continue;
      const PolygonRecord& r = mPolygons[p];
      for (int32_t c = 0; c < r.mSize; ++c) {
        if (IsCornerOnEdge(r.mStart + c, a, b)) {
          found = r.mStart + c;
          break;
        }
      }
    }
    if (found >= 0) mEdges[e] = found;
    else removedEdges.InsertAt(0, e);
  }
  for (int32_t e : removedEdges) mEdges.RemoveAt(e);

  ZnxArray<int32_t> atPolygon;
  atPolygon.Add(polygon);
  ZnxArray<int32_t> atCorners;
  for (int32_t i = s + n - 1; i >= s; --i) atCorners.Add(i);
  ZnxArray<Element*> elements;
  for (int32_t l = 0; l < GetLayerCount(); ++l) {
    CollectElements(GetLayer(l), elements);
    for (Element* element : elements) {
      ApplyRemoval(element, Element::eByPolygon, atPolygon);
      ApplyRemoval(element, Element::eByPolygonVertex, atCorners);
      ApplyRemoval(element, Element::eByEdge, removedEdges);
    }
  }

  for (int32_t i = 0; i < n; ++i) mPolygonVertices.RemoveAt(s);
  mPolygons.RemoveAt(polygon);
  for (int32_t p = polygon; p < GetPolygonCount(); ++p) mPolygons[p].mStart -= n;
  for (int32_t& corner : mEdges)
    if (corner >= s) corner -= n;
  return polygon;
}

bool ZnxMesh::FindBadPolygons(ZnxArray<int32_t>& list, bool stopAtFirst) const {
  const int32_t points = GetControlPointsCount();
  for (int32_t p = 0; p < GetPolygonCount(); ++p) {
    const PolygonRecord& record = mPolygons[p];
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
  return list.GetCount() > 0;
}

bool ZnxMesh::HasBadPolygons() const {
  ZnxArray<int32_t> scratch;
  return FindBadPolygons(scratch, true);
}

int32_t ZnxMesh::RemoveBadPolygons() {
  ZnxArray<int32_t> list;
  FindBadPolygons(list, false);
  for (int32_t i = list.GetCount() - 1; i >= 0; --i) RemovePolygon(list[i]);
  return list.GetCount();
}

ZnxMesh* ZnxNode::GetMesh() const {
  return static_cast<ZnxMesh*>(GetDefaultAttributeOfType(ZnxNodeAttribute::eMesh, ZnxMesh::ClassId));
}
