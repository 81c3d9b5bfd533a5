/*
 * Holds control points as ZnxVector4 values (32 bytes each) next to the layers inherited from
 * ZnxLayerContainer. Each layer holds elements such as normals, tangents, binormals, materials and
 * UV sets. Most element helpers create an element in every layer that lacks one, or else in a new
 * layer. Lookups count matches across layers in order, and UV lookups also count across texture
 * types. The bounding box is written into the BBoxMin and BBoxMax properties. Content streams as a
 * point count, the raw point bytes, a layer count and each layer's own content; reading reuses
 * existing layers by index.
 */
#include "sdk/geometry/znx_geometry_base.h"

#include <limits>
#include <new>
#include <string_view>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_object_content_stream.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_string_list.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_layer_element_user_data.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxGeometryBase)

namespace {

// Smallest content of one layer: a type and a presence byte for each of its 47 entries.
constexpr int64_t kMinLayerContentBytes = (13 + 2 * ZnxLayerElement::kTextureTypeCount) * 5;

}  // namespace

// ---- object ---------------------------------------------------------------------------------

void ZnxGeometryBase::ConstructProperties(bool force) {
  ZnxLayerContainer::ConstructProperties(force);
  const double zero[3] = {0.0, 0.0, 0.0};
  const bool on = true;
  BBoxMin = ZnxConstructProperty(this, ZnxVectorDT, "BBoxMin", {zero, 14}, force);
  BBoxMax = ZnxConstructProperty(this, ZnxVectorDT, "BBoxMax", {zero, 14}, force);
  PrimaryVisibility =
      ZnxConstructProperty(this, ZnxBoolDT, "Primary Visibility", ZnxDefaultBool(on), force);
  CastShadow = ZnxConstructProperty(this, ZnxBoolDT, "Casts Shadows", ZnxDefaultBool(on), force);
  ReceiveShadow =
      ZnxConstructProperty(this, ZnxBoolDT, "Receive Shadows", ZnxDefaultBool(on), force);
}

ZnxObject& ZnxGeometryBase::Copy(const ZnxObject& source) {
  if (&source == this || source.GetClassId() != GetClassId()) return *this;
  ZnxLayerContainer::Copy(source);
  // The whole control point array is copied after the layer container part.
  mControlPoints = static_cast<const ZnxGeometryBase&>(source).mControlPoints;
  return *this;
}

void ZnxGeometryBase::Compact() {
  // Resize keeps storage of exactly the count.
  mControlPoints.Resize(mControlPoints.GetCount());
}

void ZnxGeometryBase::ContentClear() {
  // Empties the points and removes every layer.
  mControlPoints.Clear();
  ClearLayers();
}

// ---- control points -------------------------------------------------------------------------

bool ZnxGeometryBase::ResizeControlPoints(int32_t count) {
  // Counts below 0 or above kMaxControlPoints are refused; otherwise the result of Resize is
  // returned.
  if (count < 0 || count > kMaxControlPoints) return false;
  return mControlPoints.Resize(count);
}

void ZnxGeometryBase::InitControlPoints(int32_t count) {
  // Clearing first means no earlier point survives at the new size.
  mControlPoints.Clear();
  ResizeControlPoints(count);
}

void ZnxGeometryBase::SetControlPointAt(const ZnxVector4& point, int32_t index) {
  if (index < 0 || index >= kMaxControlPoints) return;
  // Writing past the end grows the array to index + 1: with 3 points, index 5 resizes to 6.
  if (index >= mControlPoints.GetCount() && !ResizeControlPoints(index + 1)) return;
  mControlPoints[index] = point;
}

void ZnxGeometryBase::SetControlPointAt(const ZnxVector4& point, const ZnxVector4& normal,
                                        int32_t index, bool searchNormal) {
  ZnxLayer* layer = GetLayer(0);
  // Without layer 0 nothing is set, not even the point.
  if (!layer) return;
  SetControlPointAt(point, index);
  if (layer->GetNormals()) SetControlPointNormalAt(normal, index, searchNormal);
}

ZnxVector4 ZnxGeometryBase::GetControlPointAt(int32_t index) const {
  // An out-of-range index returns a default vector.
  if (index < 0 || index >= mControlPoints.GetCount()) return ZnxVector4();
  return mControlPoints[index];
}

void ZnxGeometryBase::SetControlPointCount(int32_t count) { ResizeControlPoints(count); }

void ZnxGeometryBase::SetControlPointCountToFill(int32_t count) {
  // Bounded like ResizeControlPoints, but any failure is ignored.
  if (count >= 0 && count <= kMaxControlPoints) mControlPoints.ResizeToFill(count);
}

void ZnxGeometryBase::SetControlPointNormalAt(const ZnxVector4& normal, int32_t index,
                                              bool searchNormal) {
  ZnxLayer* layer = GetLayer(0);
  ZnxLayerElementNormal* element = layer ? layer->GetNormals() : nullptr;
  if (!element || index < 0 || index >= kMaxControlPoints) return;
  ZnxLayerElementArrayTemplate<ZnxVector4>& direct = element->GetDirectArray();
  // In direct mode the normal is stored at the control point's own index, growing the array if
  // needed.
  if (element->GetReferenceMode() == ZnxLayerElement::eDirect) {
    if (index >= direct.GetCount()) direct.SetCount(index + 1);
    direct.SetAt(index, normal);
    return;
  }
  // In index mode an equal normal is reused when searchNormal is set; otherwise the normal is
  // appended. If the equal normal sits at position 2, indices[index] becomes 2 and the direct
  // array stays as it was.
  int32_t position = searchNormal ? direct.Find(normal) : -1;
  if (position < 0) position = direct.Add(normal);
  if (position < 0) return;
  ZnxLayerElementArrayTemplate<int32_t>& indices = element->GetIndexArray();
  if (index >= indices.GetCount()) indices.SetCount(index + 1);
  indices.SetAt(index, position);
}

int32_t ZnxGeometryBase::GetMemoryUsage() {
  // A fixed 264 bytes plus 32 per control point plus each layer's size, summed in 64 bits and
  // clamped to INT32_MAX.
  int64_t size = 264 + 32 * int64_t(mControlPoints.GetCount());
  for (int32_t i = 0; i < GetLayerCount(); ++i) size += GetLayer(i)->MemorySize();
  return size > INT32_MAX ? INT32_MAX : int32_t(size);
}

// ---- normals, tangents, binormals ------------------------------------------------------------

ZnxLayerElement* ZnxGeometryBase::InitVectors(int32_t kind, int32_t count, int32_t layerIndex,
                                              const char* name) {
  ZnxLayer* layer = GetLayer(layerIndex);
  // A missing layer is replaced by a new one, at whatever index CreateLayer returns.
  if (!layer) layer = GetLayer(CreateLayer());
  if (!layer) return nullptr;
  ZnxLayerElement* element = layer->GetLayerElementOfType(kind);
  if (!element) {
    element = layer->CreateLayerElementOfType(kind);
    if (!element) return nullptr;
    // Only a new element is named; an existing one keeps its name.
    element->SetName(name);
  }
  element->SetMappingMode(ZnxLayerElement::eByVertice);
  int32_t size = mControlPoints.GetCount();
  // With 8 points, a count of 24 gives eByPolygonVertex with 24 entries, while a count of 0 or 8
  // gives eByVertice with 8 entries.
  if (count > 0 && count != size) {
    element->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
    size = count;
  }
  // Old indices are dropped before switching to direct mode, so no stale mapping remains.
  if (element->GetReferenceMode() != ZnxLayerElement::eDirect) element->GetIndexArray()->Clear();
  element->SetReferenceMode(ZnxLayerElement::eDirect);
  element->GetDirectArray()->Clear();
  element->GetDirectArray()->SetCount(size);
  return element;
}

void ZnxGeometryBase::InitVectorsFrom(int32_t kind, ZnxGeometryBase* other, int32_t layerIndex) {
  ZnxLayer* from = other ? other->GetLayer(layerIndex) : nullptr;
  ZnxLayerElement* source = from ? from->GetLayerElementOfType(kind) : nullptr;
  if (!source) return;
  ZnxLayer* layer = GetLayer(layerIndex);
  if (!layer) layer = GetLayer(CreateLayer());
  if (!layer) return;
  ZnxLayerElement* element = layer->GetLayerElementOfType(kind);
  if (!element) {
    element = layer->CreateLayerElementOfType(kind);
    if (!element) return;
    // A new normal element gets an empty name, while tangents and binormals take the source's
    // name. AssignFrom then copies the source's contents in every case.
    element->SetName(kind == ZnxLayerElement::eNormal ? "" : source->GetName());
  }
  element->AssignFrom(*source);
}

void ZnxGeometryBase::InitNormals(int32_t count) {
  InitVectors(ZnxLayerElement::eNormal, count, 0, "");
}

void ZnxGeometryBase::InitNormals(ZnxGeometryBase* other) {
  InitVectorsFrom(ZnxLayerElement::eNormal, other, 0);
}

void ZnxGeometryBase::InitTangents(int32_t count, int32_t layerIndex, const char* name) {
  InitVectors(ZnxLayerElement::eTangent, count, layerIndex, name);
}

void ZnxGeometryBase::InitTangents(ZnxGeometryBase* other, int32_t layerIndex) {
  InitVectorsFrom(ZnxLayerElement::eTangent, other, layerIndex);
}

void ZnxGeometryBase::InitBinormals(int32_t count, int32_t layerIndex, const char* name) {
  InitVectors(ZnxLayerElement::eBinormal, count, layerIndex, name);
}

void ZnxGeometryBase::InitBinormals(ZnxGeometryBase* other, int32_t layerIndex) {
  InitVectorsFrom(ZnxLayerElement::eBinormal, other, layerIndex);
}

bool ZnxGeometryBase::GetVectorArrays(int32_t kind, int32_t layerIndex,
                                      ZnxLayerElementArray** direct,
                                      ZnxLayerElementArrayTemplate<int32_t>** indices) {
  // Outputs are reset first, so every false return leaves them null.
  if (direct) *direct = nullptr;
  if (indices) *indices = nullptr;
  ZnxLayer* layer = GetLayer(layerIndex);
  ZnxLayerElement* element = layer ? layer->GetLayerElementOfType(kind) : nullptr;
  if (!element) return false;
  if (direct) *direct = element->GetDirectArray();
  if (indices) {
    // Asking for indices of a direct-mode element gives false, though direct may already be
    // filled.
    if (element->GetReferenceMode() == ZnxLayerElement::eDirect) return false;
    *indices = element->GetIndexArray();
  }
  return true;
}

// The value getter returns false when values is null, even if the element exists. Normals always
// read layer 0, while tangents and binormals take a layer index.
#define ZNX_GEOMETRY_VECTOR_GETTERS(Name, kind, LayerArg, layerValue)                        \
  bool ZnxGeometryBase::Get##Name(ZnxLayerElementArrayTemplate<ZnxVector4>** values LayerArg) { \
    ZnxLayerElementArray* direct = nullptr;                                                \
    const bool found = GetVectorArrays(kind, layerValue, &direct, nullptr);                \
    if (values) *values = static_cast<ZnxLayerElementArrayTemplate<ZnxVector4>*>(direct);  \
    return found && values;                                                                \
  }                                                                                        \
  bool ZnxGeometryBase::Get##Name##Indices(                                                \
      ZnxLayerElementArrayTemplate<int32_t>** indices LayerArg) {                          \
    return GetVectorArrays(kind, layerValue, nullptr, indices) && indices;                 \
  }

// ZNX_COMMA lets the extra parameter pass through as a single macro argument.
#define ZNX_COMMA ,
ZNX_GEOMETRY_VECTOR_GETTERS(Normals, ZnxLayerElement::eNormal, , 0)
ZNX_GEOMETRY_VECTOR_GETTERS(Tangents, ZnxLayerElement::eTangent, ZNX_COMMA int32_t layerIndex,
                            layerIndex)
ZNX_GEOMETRY_VECTOR_GETTERS(Binormals, ZnxLayerElement::eBinormal,
                            ZNX_COMMA int32_t layerIndex, layerIndex)
#undef ZNX_COMMA
#undef ZNX_GEOMETRY_VECTOR_GETTERS

// ---- elements by kind -----------------------------------------------------------------------

ZnxLayerElement* ZnxGeometryBase::CreateElement(int32_t kind) {
  // Every layer lacking the kind gets an element, and the last one made is returned. With three
  // layers where only layer 0 has normals, layers 1 and 2 each get one, and layer 2's is returned.
  // A new layer is made only when every layer already had one.
  ZnxLayerElement* created = nullptr;
  for (int32_t i = 0; i < GetLayerCount(); ++i) {
    ZnxLayer* layer = GetLayer(i);
    if (layer->GetLayerElementOfType(kind)) continue;
    if (ZnxLayerElement* element = layer->CreateLayerElementOfType(kind)) created = element;
  }
  if (created) return created;
  ZnxLayer* layer = GetLayer(CreateLayer());
  return layer ? layer->CreateLayerElementOfType(kind) : nullptr;
}

bool ZnxGeometryBase::RemoveElement(int32_t kind, ZnxLayerElement* element) {
  if (!element) return false;
  for (int32_t i = 0; i < GetLayerCount(); ++i) {
    ZnxLayer* layer = GetLayer(i);
    // Only the first layer holding this exact element loses it.
    if (layer->GetLayerElementOfType(kind) == element) {
      layer->SetLayerElementOfType(nullptr, kind);
      return true;
    }
  }
  return false;
}

ZnxLayerElement* ZnxGeometryBase::GetElement(int32_t kind, int32_t n) const {
  // The n-th layer that contains the kind, not layer n.
  ZnxLayer* layer = GetLayer(n, kind, false);
  return layer ? layer->GetLayerElementOfType(kind) : nullptr;
}

int32_t ZnxGeometryBase::GetElementCount(int32_t kind) const {
  // Kinds outside 1 to 13 report 0.
  if (kind < 1 || kind > 13) return 0;
  return GetLayerCount(kind, false);
}

#define ZNX_GEOMETRY_ELEMENT_FAMILY_IMPL(Name, Class, kind)                                  \
  Class* ZnxGeometryBase::CreateElement##Name() {                                          \
    return static_cast<Class*>(CreateElement(kind));                                       \
  }                                                                                        \
  bool ZnxGeometryBase::RemoveElement##Name(Class* element) {                              \
    return RemoveElement(kind, element);                                                   \
  }                                                                                        \
  Class* ZnxGeometryBase::GetElement##Name(int32_t n) {                                    \
    return static_cast<Class*>(GetElement(kind, n));                                       \
  }                                                                                        \
  const Class* ZnxGeometryBase::GetElement##Name(int32_t n) const {                        \
    return static_cast<const Class*>(GetElement(kind, n));                                 \
  }                                                                                        \
  int32_t ZnxGeometryBase::GetElement##Name##Count() const { return GetElementCount(kind); }

ZNX_GEOMETRY_ELEMENT_FAMILY_IMPL(Normal, ZnxLayerElementNormal, ZnxLayerElement::eNormal)
ZNX_GEOMETRY_ELEMENT_FAMILY_IMPL(Binormal, ZnxLayerElementBinormal, ZnxLayerElement::eBinormal)
ZNX_GEOMETRY_ELEMENT_FAMILY_IMPL(Tangent, ZnxLayerElementTangent, ZnxLayerElement::eTangent)
ZNX_GEOMETRY_ELEMENT_FAMILY_IMPL(Material, ZnxLayerElementMaterial, ZnxLayerElement::eMaterial)
ZNX_GEOMETRY_ELEMENT_FAMILY_IMPL(PolygonGroup, ZnxLayerElementPolygonGroup,
                                 ZnxLayerElement::ePolygonGroup)
ZNX_GEOMETRY_ELEMENT_FAMILY_IMPL(VertexColor, ZnxLayerElementVertexColor,
                                 ZnxLayerElement::eVertexColor)
ZNX_GEOMETRY_ELEMENT_FAMILY_IMPL(Smoothing, ZnxLayerElementSmoothing, ZnxLayerElement::eSmoothing)
ZNX_GEOMETRY_ELEMENT_FAMILY_IMPL(VertexCrease, ZnxLayerElementCrease,
                                 ZnxLayerElement::eVertexCrease)
ZNX_GEOMETRY_ELEMENT_FAMILY_IMPL(EdgeCrease, ZnxLayerElementCrease, ZnxLayerElement::eEdgeCrease)
ZNX_GEOMETRY_ELEMENT_FAMILY_IMPL(Hole, ZnxLayerElementHole, ZnxLayerElement::eHole)
ZNX_GEOMETRY_ELEMENT_FAMILY_IMPL(UserData, ZnxLayerElementUserData, ZnxLayerElement::eUserData)
ZNX_GEOMETRY_ELEMENT_FAMILY_IMPL(Visibility, ZnxLayerElementVisibility,
                                 ZnxLayerElement::eVisibility)

#undef ZNX_GEOMETRY_ELEMENT_FAMILY_IMPL

// ---- UV sets --------------------------------------------------------------------------------

ZnxLayerElementUV* ZnxGeometryBase::CreateElementUV(const char* name, int32_t type) {
  if (!ZnxLayerElement::IsTextureType(type)) return nullptr;
  // A name already used by any UV set is refused; a null name skips this check.
  if (name && GetElementUV(name)) return nullptr;
  ZnxLayerElementUV* created = nullptr;
  for (int32_t i = 0; i < GetLayerCount(); ++i) {
    ZnxLayer* layer = GetLayer(i);
    if (layer->GetUVs(type)) continue;
    // As in CreateElement, each layer lacking this texture type gets a UV set. Only the last one
    // created is named below.
    if (auto* uv = static_cast<ZnxLayerElementUV*>(layer->CreateLayerElementOfType(type, true))) {
      created = uv;
    }
  }
  if (!created) {
    ZnxLayer* layer = GetLayer(CreateLayer());
    if (layer) created = static_cast<ZnxLayerElementUV*>(layer->CreateLayerElementOfType(type, true));
  }
  if (created) created->SetName(name);
  return created;
}

bool ZnxGeometryBase::RemoveElementUV(ZnxLayerElementUV* element) {
  if (!element) return false;
  for (int32_t i = 0; i < GetLayerCount(); ++i) {
    ZnxLayer* layer = GetLayer(i);
    for (int32_t type = ZnxLayerElement::kFirstTextureType;
         type <= ZnxLayerElement::kLastTextureType; ++type) {
      // Every texture type of every layer is searched, and only the first match is removed.
      if (layer->GetUVs(type) == element) {
        layer->SetUVs(nullptr, type);
        return true;
      }
    }
  }
  return false;
}

ZnxLayerElementUV* ZnxGeometryBase::GetElementUV(int32_t n, int32_t type) const {
  // Type 0 accepts any texture type. Matches count in layer order, then type order: if layer 0 has
  // sets for types A and B and layer 1 for A, n = 2 with type 0 gives layer 1's A.
  if (n < 0 || (type != 0 && !ZnxLayerElement::IsTextureType(type))) return nullptr;
  for (int32_t i = 0; i < GetLayerCount(); ++i) {
    ZnxLayer* layer = GetLayer(i);
    for (int32_t t = ZnxLayerElement::kFirstTextureType; t <= ZnxLayerElement::kLastTextureType;
         ++t) {
      if (type != 0 && t != type) continue;
      ZnxLayerElementUV* uv = layer->GetUVs(t);
      if (uv && n-- == 0) return uv;
    }
  }
  return nullptr;
}

int32_t ZnxGeometryBase::GetElementUVCount(int32_t type) const {
  if (type != 0 && !ZnxLayerElement::IsTextureType(type)) return 0;
  int32_t count = 0;
  for (int32_t i = 0; i < GetLayerCount(); ++i) {
    ZnxLayer* layer = GetLayer(i);
    for (int32_t t = ZnxLayerElement::kFirstTextureType; t <= ZnxLayerElement::kLastTextureType;
         ++t) {
      if ((type == 0 || t == type) && layer->GetUVs(t)) ++count;
    }
  }
  return count;
}

ZnxLayerElementUV* ZnxGeometryBase::GetElementUV(const char* name) const {
  if (!name) return nullptr;
  for (int32_t i = 0; i < GetLayerCount(); ++i) {
    ZnxLayer* layer = GetLayer(i);
    for (int32_t t = ZnxLayerElement::kFirstTextureType; t <= ZnxLayerElement::kLastTextureType;
         ++t) {
      ZnxLayerElementUV* uv = layer->GetUVs(t);
      // Names are compared exactly, and the first match in layer and type order wins.
      if (uv && std::string_view(uv->GetName()) == name) return uv;
    }
  }
  return nullptr;
}

int32_t ZnxGeometryBase::GetUVSetNames(ZnxStringList& names) const {
  names.Clear();
  for (int32_t i = 0; i < GetLayerCount(); ++i) {
    ZnxLayer* layer = GetLayer(i);
    for (int32_t t = ZnxLayerElement::kFirstTextureType; t <= ZnxLayerElement::kLastTextureType;
         ++t) {
      if (ZnxLayerElementUV* uv = layer->GetUVs(t)) names.Add(uv->GetName());
    }
  }
  // The layer count is returned; the number of names is the list's own count.
  return GetLayerCount();
}

// ---- bounding box ---------------------------------------------------------------------------

void ZnxGeometryBase::ComputeBBox() {
  // Without loaded content the previous box is left as it was.
  if (!IsContentLoaded()) return;
  double low[3] = {0.0, 0.0, 0.0};
  double high[3] = {0.0, 0.0, 0.0};
  // With no points the box stays at the origin on both corners.
  if (mControlPoints.GetCount() > 0) {
    for (int c = 0; c < 3; ++c) {
      // Starting at the extremes lets the first point set both corners.
      low[c] = std::numeric_limits<double>::max();
      high[c] = -std::numeric_limits<double>::max();
    }
    for (const ZnxVector4& p : mControlPoints) {
      // Only x, y and z are taken; w has no effect on the box.
      for (int c = 0; c < 3; ++c) {
        if (p[c] < low[c]) low[c] = p[c];
        if (p[c] > high[c]) high[c] = p[c];
      }
    }
  }
  BBoxMin.Set(low, 14);
  BBoxMax.Set(high, 14);
}

// ---- content --------------------------------------------------------------------------------

bool ZnxGeometryBase::ContentWriteTo(ZnxObjectContentStream& stream) {
  const int32_t count = mControlPoints.GetCount();
  // A failed write returns false at once, leaving whatever was already written in the stream.
  if (!stream.WriteInt32(count) ||
      !stream.WriteBytes(mControlPoints.GetData(), int64_t(count) * 32)) {
    return false;
  }
  if (!stream.WriteInt32(GetLayerCount())) return false;
  for (int32_t i = 0; i < GetLayerCount(); ++i) {
    if (!GetLayer(i)->ContentWriteTo(stream)) return false;
  }
  return true;
}

bool ZnxGeometryBase::ContentReadFrom(ZnxObjectContentStream& stream) {
  int32_t count = 0;
  // The count is read with 32 bytes per item, and ResizeControlPoints then refuses counts outside
  // 0 to kMaxControlPoints.
  if (!stream.ReadCount(&count, 32) || !ResizeControlPoints(count)) return false;
  if (!stream.ReadBytes(mControlPoints.GetData(), int64_t(count) * 32)) return false;
  int32_t layers = 0;
  // kMinLayerContentBytes is given as the least size of each layer.
  if (!stream.ReadCount(&layers, kMinLayerContentBytes)) return false;
  for (int32_t i = 0; i < layers; ++i) {
    // Existing layers are reused by index and missing ones created; layers beyond the read count
    // are left untouched.
    ZnxLayer* layer = GetLayer(i);
    if (!layer) layer = GetLayer(CreateLayer());
    if (!layer || !layer->ContentReadFrom(stream)) return false;
  }
  return true;
}
