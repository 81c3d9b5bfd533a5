// Setting up a mesh's material, texture and UV elements for a mapping, and reading and writing
// single values of its elements per polygon, corner, edge or control point.

#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element_material.h"

namespace {

using Element = ZnxLayerElement;

// Counts both eIndex and eIndexToDirect as indexed references.
bool IndexedReference(const Element* element) {
  const int32_t ref = element->GetReferenceMode();
  return ref == Element::eIndex || ref == Element::eIndexToDirect;
}

// The element of a kind on the first layer that holds one, when its modes are the ones asked.
template <typename T>
T* ElementWithModes(const ZnxMesh& mesh, int32_t kind, int32_t mapping) {
  ZnxLayer* layer = mesh.GetLayer(0, kind, false);
  Element* element = layer ? layer->GetLayerElementOfType(kind) : nullptr;
  // Returns null unless the mapping matches and the reference is direct. Callers can then read the
  // direct array by edge, point or polygon position.
  if (!element || element->GetMappingMode() != mapping ||
      element->GetReferenceMode() != Element::eDirect)
    return nullptr;
  return static_cast<T*>(element);
}

// Writes one value under a read-write lock, and only when index lies inside a non-empty direct
// array. A failed lock returns false without writing.
template <typename T, typename V>
bool SetDirectValue(T* element, int32_t index, const V& value) {
  if (!element || index < 0) return false;
  auto& direct = element->GetDirectArray();
  const int32_t count = direct.GetCount();
  if (count < 1 || index >= count) return false;
  V* values = direct.GetLocked(ZnxLayerElementArray::eReadWriteLock);
  if (!values) return false;
  values[index] = value;
  direct.Release(&values);
  return true;
}

// Copies count values, where count is the direct array's length, so source must hold at least that
// many. An empty array returns true without reading source.
template <typename T, typename V>
bool SetDirectValues(T* element, const V* source) {
  if (!element || !source) return false;
  auto& direct = element->GetDirectArray();
  const int32_t count = direct.GetCount();
  if (count == 0) return true;
  V* values = direct.GetLocked(ZnxLayerElementArray::eReadWriteLock);
  if (!values) return false;
  for (int32_t i = 0; i < count; ++i) values[i] = source[i];
  direct.Release(&values);
  return true;
}

}  // namespace

// ---- index resolution -------------------------------------------------------------------------

bool ZnxMesh::GetCornerElementIndex(const ZnxLayerElement* element, int32_t polygon,
                                    int32_t corner, int32_t& index) const {
  // index is set first, so every false return leaves it at -1.
  index = -1;
  if (!element || polygon < 0 || polygon >= GetPolygonCount()) return false;
  const PolygonRecord& r = mPolygons[polygon];
  if (corner < 0 || corner >= r.mSize) return false;
  int32_t n = -1;
  // Picks where the element is read. For polygon 2 starting at corner 6, with corner 1 on point 9,
  // the position is 9 by control point, 7 by polygon vertex and 2 by polygon. Any other mapping
  // fails.
  switch (element->GetMappingMode()) {
    case Element::eByVertice:
      if (r.mStart + corner >= GetPolygonVertexCount()) return false;
      n = mPolygonVertices[r.mStart + corner];
      break;
    case Element::eByPolygonVertex:
      n = r.mStart + corner;
      break;
    case Element::eByPolygon:
      n = polygon;
      break;
    default:
      return false;
  }
  // Any non-direct reference goes through the index array. The result can be -1, which GetCornerUV
  // treats as unmapped.
  if (element->GetReferenceMode() != Element::eDirect) {
    ZnxLayerElementArrayTemplate<int32_t>* indices = element->GetIndexArray();
    if (n < 0 || n >= indices->GetCount()) return false;
    n = indices->GetAt(n);
  }
  index = n;
  return true;
}

// ---- set-up on layer 0 ------------------------------------------------------------------------

void ZnxMesh::InitMaterialIndices(int32_t mapping) {
  // Works on layer 0, creating a layer when none exists, and reuses an existing material element.
  ZnxLayer* layer = GetLayer(0);
  if (!layer) layer = GetLayer(CreateLayer());
  if (!layer) return;
  ZnxLayerElementMaterial* materials = layer->GetMaterials();
  if (!materials) {
    materials = ZnxLayerElementMaterial::Create(this, "");
    if (!materials) return;
    layer->SetMaterials(materials);
  }
  Element* element = materials;
  // The reference is always index-to-direct, and the indices are cleared and resized by mapping.
  // eByVertice on a mesh with no points returns after the clear, with the mapping unchanged. Every
  // other mapping except eByPolygon, eByPolygonVertex included, becomes eAllSame with one index.
  element->SetReferenceMode(Element::eIndexToDirect);
  ZnxLayerElementArrayTemplate<int32_t>* indices = element->GetIndexArray();
  indices->Clear();
  if (mapping == Element::eByVertice) {
    if (GetControlPointsCount() == 0) return;
    element->SetMappingMode(Element::eByVertice);
    indices->SetCount(GetControlPointsCount());
  } else if (mapping == Element::eByPolygon) {
    element->SetMappingMode(Element::eByPolygon);
    indices->SetCount(GetPolygonCount());
  } else {
    element->SetMappingMode(Element::eAllSame);
    indices->SetCount(1);
  }
}

// A null texture is ignored. Only per-polygon mapping is kept; everything else becomes eAllSame
// with a single index.
void ZnxMesh::InitTextureIndices(ZnxLayerElementTexture* texture, int32_t mapping) {
  if (!texture) return;
  Element* element = texture;
  element->SetReferenceMode(Element::eIndexToDirect);
  ZnxLayerElementArrayTemplate<int32_t>* indices = element->GetIndexArray();
  indices->Clear();
  if (mapping == Element::eByPolygon) {
    element->SetMappingMode(Element::eByPolygon);
    indices->SetCount(GetPolygonCount());
  } else {
    element->SetMappingMode(Element::eAllSame);
    indices->SetCount(1);
  }
}

void ZnxMesh::InitTextureIndices(int32_t mapping, int32_t textureType) {
  // A non-texture type returns before any layer is created.
  if (!Element::IsTextureType(textureType)) return;
  ZnxLayer* layer = GetLayer(0);
  if (!layer) layer = GetLayer(CreateLayer());
  if (!layer) return;
  ZnxLayerElementTexture* texture = layer->GetTextures(textureType);
  if (!texture) {
    texture = ZnxLayerElementTexture::Create(this, "");
    if (!texture) return;
    layer->SetTextures(textureType, texture);
  }
  InitTextureIndices(texture, mapping);
}

namespace {

// Finds layer 0's UVs for a texture type. With create, a missing layer or UV element is made
// first.
ZnxLayerElementUV* LayerZeroUVs(ZnxMesh& mesh, int32_t textureType, bool create) {
  if (!Element::IsTextureType(textureType)) return nullptr;
  ZnxLayer* layer = mesh.GetLayer(0);
  if (!layer && create) layer = mesh.GetLayer(mesh.CreateLayer());
  if (!layer) return nullptr;
  ZnxLayerElementUV* uvs = layer->GetUVs(textureType);
  if (!uvs && create) {
    uvs = ZnxLayerElementUV::Create(&mesh, "");
    if (uvs) layer->SetUVs(uvs, textureType);
  }
  return uvs;
}

// Read-only variant that never creates a layer or element.
ZnxLayerElementUV* LayerZeroUVs(const ZnxMesh& mesh, int32_t textureType) {
  if (!Element::IsTextureType(textureType)) return nullptr;
  ZnxLayer* layer = mesh.GetLayer(0);
  return layer ? layer->GetUVs(textureType) : nullptr;
}

}  // namespace

void ZnxMesh::InitTextureUV(int32_t count, int32_t textureType) {
  ZnxLayerElementUV* uvs = LayerZeroUVs(*this, textureType, true);
  if (!uvs) return;
  uvs->GetDirectArray().Clear();
  // Negative counts give an empty UV array.
  uvs->GetDirectArray().SetCount(count < 0 ? 0 : count);
}

void ZnxMesh::InitTextureUVIndices(int32_t mapping, int32_t textureType) {
  ZnxLayerElementUV* uvs = LayerZeroUVs(*this, textureType, true);
  if (!uvs) return;
  // The element is cleared before its modes are set. Only per-polygon-vertex mapping uses
  // index-to-direct; an unknown mapping becomes eNoMappingInformation.
  uvs->Clear();
  switch (mapping) {
    case Element::eByVertice:
      uvs->SetMappingMode(Element::eByVertice);
      uvs->SetReferenceMode(Element::eDirect);
      break;
    case Element::eByPolygonVertex:
      uvs->SetMappingMode(Element::eByPolygonVertex);
      uvs->SetReferenceMode(Element::eIndexToDirect);
      break;
    case Element::eAllSame:
      uvs->SetMappingMode(Element::eAllSame);
      uvs->SetReferenceMode(Element::eDirect);
      break;
    default:
      uvs->SetMappingMode(Element::eNoMappingInformation);
      uvs->SetReferenceMode(Element::eDirect);
      break;
  }
}

void ZnxMesh::AddTextureUV(const ZnxVector2& uv, int32_t textureType) {
  // Appends only to UVs that already exist and never creates them.
  if (ZnxLayerElementUV* uvs = LayerZeroUVs(*this, textureType)) uvs->GetDirectArray().Add(uv);
}

// ---- reads on layer 0 -------------------------------------------------------------------------

int32_t ZnxMesh::GetTextureUVCount(int32_t textureType) const {
  ZnxLayerElementUV* uvs = LayerZeroUVs(*this, textureType);
  return uvs ? uvs->GetDirectArray().GetCount() : 0;
}

// Counts layers holding at least one UV element, not the UV elements themselves.
int32_t ZnxMesh::GetUVLayerCount() const {
  int32_t count = 0;
  for (int32_t l = 0; l < GetLayerCount(); ++l) {
    if (GetUVTextureTypes(l).GetCount() > 0) ++count;
  }
  return count;
}

ZnxArray<int32_t> ZnxMesh::GetUVTextureTypes(int32_t layerIndex) const {
  ZnxArray<int32_t> types;
  ZnxLayer* layer = GetLayer(layerIndex);
  if (!layer) return types;
  // The range of texture types is scanned inclusively at both ends.
  for (int32_t type = Element::kFirstTextureType; type <= Element::kLastTextureType; ++type)
    if (layer->GetUVs(type)) types.Add(type);
  return types;
}

bool ZnxMesh::GetTextureUV(ZnxLayerElementArrayTemplate<ZnxVector2>** out,
                           int32_t textureType) const {
  // *out is cleared first, so a false return leaves it null.
  if (!out) return false;
  *out = nullptr;
  ZnxLayerElementUV* uvs = LayerZeroUVs(*this, textureType);
  if (!uvs) return false;
  *out = &uvs->GetDirectArray();
  return true;
}

bool ZnxMesh::GetMaterialIndices(ZnxLayerElementArrayTemplate<int32_t>** out) const {
  if (!out) return false;
  *out = nullptr;
  ZnxLayer* layer = GetLayer(0);
  Element* element = layer ? layer->GetMaterials() : nullptr;
  // Material indices are handed out only for indexed references.
  if (!element || !IndexedReference(element)) return false;
  *out = element->GetIndexArray();
  return true;
}

bool ZnxMesh::GetTextureIndices(ZnxLayerElementArrayTemplate<int32_t>** out,
                                int32_t textureType) const {
  if (!out) return false;
  *out = nullptr;
  ZnxLayer* layer = GetLayer(0);
  Element* element = layer ? layer->GetTextures(textureType) : nullptr;
  if (!element || !IndexedReference(element)) return false;
  *out = element->GetIndexArray();
  return true;
}

int32_t ZnxMesh::GetTextureUVIndex(int32_t polygon, int32_t corner, int32_t textureType) const {
  ZnxLayerElementUV* uvs = LayerZeroUVs(*this, textureType);
  // Only per-polygon-vertex, index-to-direct UVs have a per-corner index, read at global corner
  // r.mStart + corner.
  if (!uvs || uvs->GetMappingMode() != Element::eByPolygonVertex ||
      uvs->GetReferenceMode() != Element::eIndexToDirect)
    return -1;
  if (polygon < 0 || polygon >= GetPolygonCount()) return -1;
  const PolygonRecord& r = mPolygons[polygon];
  if (corner < 0 || corner >= r.mSize) return -1;
  ZnxLayerElementArrayTemplate<int32_t>& indices = uvs->GetIndexArray();
  if (r.mStart + corner >= indices.GetCount()) return -1;
  return indices.GetAt(r.mStart + corner);
}

void ZnxMesh::SetTextureUVIndex(int32_t polygon, int32_t corner, int32_t uvIndex,
                                int32_t textureType) {
  ZnxLayerElementUV* uvs = LayerZeroUVs(*this, textureType);
  if (!uvs || uvs->GetMappingMode() != Element::eByPolygonVertex ||
      uvs->GetReferenceMode() != Element::eIndexToDirect)
    return;
  if (polygon < 0 || polygon >= GetPolygonCount()) return;
  const PolygonRecord& r = mPolygons[polygon];
  if (corner < 0 || corner >= r.mSize) return;
  ZnxLayerElementArrayTemplate<int32_t>& indices = uvs->GetIndexArray();
  // The index array grows to cover every corner before the write, so writes into a short array
  // still land.
  if (indices.GetCount() < GetPolygonVertexCount()) indices.SetCount(GetPolygonVertexCount());
  indices.SetAt(r.mStart + corner, uvIndex);
}

// ---- reads per corner -------------------------------------------------------------------------

bool ZnxMesh::GetCornerNormal(int32_t polygon, int32_t corner, ZnxVector4& normal) const {
  // Uses layer 0's normals. A null element makes GetCornerElementIndex fail, so this returns
  // false.
  const ZnxLayerElementNormal* element = GetElementNormal(0);
  int32_t index = -1;
  if (!GetCornerElementIndex(element, polygon, corner, index)) return false;
  ZnxLayerElementArrayTemplate<ZnxVector4>& direct = element->GetDirectArray();
  if (index < 0 || index >= direct.GetCount()) return false;
  normal = direct.GetAt(index);
  return true;
}

bool ZnxMesh::GetCornerNormals(ZnxArray<ZnxVector4>& normals) const {
  normals.Clear();
  normals.Resize(GetPolygonVertexCount());
  for (int32_t p = 0; p < GetPolygonCount(); ++p) {
    const PolygonRecord& r = mPolygons[p];
    for (int32_t c = 0; c < r.mSize; ++c) {
      // All or nothing: one unreadable corner clears the whole output and returns false.
      if (!GetCornerNormal(p, c, normals[r.mStart + c])) {
        normals.Clear();
        return false;
      }
    }
  }
  return true;
}

bool ZnxMesh::GetCornerUV(int32_t polygon, int32_t corner, const char* uvSetName, ZnxVector2& uv,
                          bool& unmapped) const {
  // A null name gives a null element, so the call returns false.
  const ZnxLayerElementUV* element = uvSetName ? GetElementUV(uvSetName) : nullptr;
  int32_t index = -1;
  if (!GetCornerElementIndex(element, polygon, corner, index)) return false;
  // An index of -1 means no UV: the call returns true with uv left unchanged. Any other
  // out-of-range index returns false.
  unmapped = index == -1;
  ZnxLayerElementArrayTemplate<ZnxVector2>& direct = element->GetDirectArray();
  if (index >= 0 && index < direct.GetCount()) {
    uv = direct.GetAt(index);
    return true;
  }
  return index == -1;
}

// Unmapped corners get (0, 0), and their global corner indices are listed in unmapped.
bool ZnxMesh::GetCornerUVs(const char* uvSetName, ZnxArray<ZnxVector2>& uvs,
                           ZnxArray<int32_t>* unmapped) const {
  uvs.Clear();
  uvs.Resize(GetPolygonVertexCount());
  if (unmapped) unmapped->Clear();
  // The element is looked up once; every corner resolves through it.
  const ZnxLayerElementUV* element = uvSetName ? GetElementUV(uvSetName) : nullptr;
  if (!element) {
    uvs.Clear();
    return false;
  }
  ZnxLayerElementArrayTemplate<ZnxVector2>& direct = element->GetDirectArray();
  const int32_t count = direct.GetCount();
  for (int32_t p = 0; p < GetPolygonCount(); ++p) {
    const PolygonRecord& r = mPolygons[p];
    for (int32_t c = 0; c < r.mSize; ++c) {
      int32_t index = -1;
      const bool resolved = GetCornerElementIndex(element, p, c, index);
      if (resolved && index >= 0 && index < count) {
        uvs[r.mStart + c] = direct.GetAt(index);
      } else if (resolved && index == -1) {
        uvs[r.mStart + c] = ZnxVector2(0.0, 0.0);
        if (unmapped) unmapped->Add(r.mStart + c);
      } else {
        // Any other result clears uvs and returns false. unmapped keeps the corners already added.
        uvs.Clear();
        return false;
      }
    }
  }
  return true;
}

// ---- creases and holes ------------------------------------------------------------------------

double ZnxMesh::GetEdgeCrease(int32_t edge) const {
  // Only a direct crease element mapped by edge is read; anything else reads as 0.0.
  auto* element = ElementWithModes<ZnxLayerElementCrease>(*this, Element::eEdgeCrease, Element::eByEdge);
  if (!element || edge < 0 || edge >= GetMeshEdgeCount()) return 0.0;
  return element->GetDirectArray().GetAt(edge);
}

double ZnxMesh::GetVertexCrease(int32_t point) const {
  auto* element =
      ElementWithModes<ZnxLayerElementCrease>(*this, Element::eVertexCrease, Element::eByVertice);
  if (!element || point < 0 || point >= GetControlPointsCount()) return 0.0;
  return element->GetDirectArray().GetAt(point);
}

bool ZnxMesh::GetPolygonHole(int32_t polygon) const {
  // A missing hole element, or one with other modes, reads as no hole.
  auto* element = ElementWithModes<ZnxLayerElementHole>(*this, Element::eHole, Element::eByPolygon);
  if (!element || polygon < 0 || polygon >= GetPolygonCount()) return false;
  return element->GetDirectArray().GetAt(polygon);
}

bool ZnxMesh::GetEdgeCreaseArray(ZnxLayerElementArrayTemplate<double>** values) const {
  if (!values) return false;
  auto* element = ElementWithModes<ZnxLayerElementCrease>(*this, Element::eEdgeCrease, Element::eByEdge);
  *values = element ? &element->GetDirectArray() : nullptr;
  return element != nullptr;
}

bool ZnxMesh::GetVertexCreaseArray(ZnxLayerElementArrayTemplate<double>** values) const {
  if (!values) return false;
  auto* element =
      ElementWithModes<ZnxLayerElementCrease>(*this, Element::eVertexCrease, Element::eByVertice);
  *values = element ? &element->GetDirectArray() : nullptr;
  return element != nullptr;
}

bool ZnxMesh::GetHoleArray(ZnxLayerElementArrayTemplate<bool>** values) const {
  if (!values) return false;
  auto* element = ElementWithModes<ZnxLayerElementHole>(*this, Element::eHole, Element::eByPolygon);
  *values = element ? &element->GetDirectArray() : nullptr;
  return element != nullptr;
}

bool ZnxMesh::SetEdgeCrease(int32_t edge, double value) {
  // The edge range is checked against the mesh's edge count. SetDirectValue then also checks the
  // direct array's length.
  if (edge < 0 || edge >= GetMeshEdgeCount()) return false;
  return SetDirectValue(
      ElementWithModes<ZnxLayerElementCrease>(*this, Element::eEdgeCrease, Element::eByEdge), edge,
      value);
}

bool ZnxMesh::SetVertexCrease(int32_t point, double value) {
  if (point < 0 || point >= GetControlPointsCount()) return false;
  return SetDirectValue(
      ElementWithModes<ZnxLayerElementCrease>(*this, Element::eVertexCrease, Element::eByVertice),
      point, value);
}

bool ZnxMesh::SetPolygonHole(int32_t polygon, bool value) {
  if (polygon < 0 || polygon >= GetPolygonCount()) return false;
  return SetDirectValue(
      ElementWithModes<ZnxLayerElementHole>(*this, Element::eHole, Element::eByPolygon), polygon,
      value);
}

bool ZnxMesh::SetEdgeCreaseArray(const double* values) {
  // Copies as many values as the element's direct array holds, taken from the start of values.
  return SetDirectValues(
      ElementWithModes<ZnxLayerElementCrease>(*this, Element::eEdgeCrease, Element::eByEdge), values);
}

bool ZnxMesh::SetVertexCreaseArray(const double* values) {
  return SetDirectValues(
      ElementWithModes<ZnxLayerElementCrease>(*this, Element::eVertexCrease, Element::eByVertice),
      values);
}

bool ZnxMesh::SetHoleArray(const bool* values) {
  return SetDirectValues(
      ElementWithModes<ZnxLayerElementHole>(*this, Element::eHole, Element::eByPolygon), values);
}
