// Layer elements of version-5 geometry: the new layout's element blocks, gathered by kind and
// placed by the "Layer" fields, and the old layout's "GeometryLayer" texture information.

#include <algorithm>
#include <cstring>
#include <vector>

#include "sdk/foundation/znx_color.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_geometry_base.h"
#include "sdk/geometry/znx_layer_container.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_layer_arrays.h"
#include "sdk/io/native/znx_legacy_v5_reader.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/shading/znx_file_texture.h"

namespace {

// The texture channel on which every texture and UV element here is placed.
constexpr int32_t kV5LayersDiffuse = ZnxLayerElement::eTextureDiffuse;

// The element kinds of the new layout, in the order their blocks are read.
enum V5LayersKind : int32_t { kV5Material, kV5Normal, kV5Color, kV5PolygonGroup, kV5Texture, kV5UV, kV5KindCount };
// Names are indexed by V5LayersKind, so their order must follow the enum.
constexpr const char* kV5LayersFields[kV5KindCount] = {"LayerElementMaterial",     "LayerElementNormal",
                                                   "LayerElementColor",        "LayerElementPolygonGroup",
                                                   "LayerElementTexture",      "LayerElementUV"};

bool V5LayersIsMesh(const ZnxLayerContainer* geometry) {
  // Only meshes have polygons. The old layout's by-polygon texture mode, its by-corner UV modes
  // and the polygon-count reads are allowed only for them.
  return geometry->GetAttributeType() == ZnxNodeAttribute::eMesh;
}

ZnxLayerElement* V5LayersCreate(ZnxLayerContainer* geometry, int32_t kind) {
  switch (kind) {
    case kV5Material: return ZnxLayerElementMaterial::Create(geometry, "");
    case kV5Normal: return ZnxLayerElementNormal::Create(geometry, "");
    case kV5Color: return ZnxLayerElementVertexColor::Create(geometry, "");
    case kV5PolygonGroup: return ZnxLayerElementPolygonGroup::Create(geometry, "");
    case kV5Texture: return ZnxLayerElementTexture::Create(geometry, "");
    // ReadLayers passes only kinds below kV5KindCount, so only kV5UV reaches this default.
    default: return ZnxLayerElementUV::Create(geometry, "");
  }
}

// The ints of the named field appended to the element's index array.
void V5LayersReadIndices(ZnxFieldStream* stream, const char* name, ZnxLayerElementArrayTemplate<int32_t>& indices) {
  // A missing field appends nothing and leaves the array as it was.
  if (!stream->OpenField(name)) return;
  ZnxNativeValueRuns<int32_t> runs(stream);
  ZnxLegacyV5AppendRuns(runs, 1, indices, [](const int32_t* p) { return *p; });
  stream->CloseField();
}

// The doubles of the named field, `width` per value, appended to the direct array.
template <typename T, typename Make>
void V5LayersReadDirect(ZnxFieldStream* stream, const char* name, int32_t width, ZnxLayerElementArrayTemplate<T>& direct,
                      Make make) {
  if (!stream->OpenField(name)) return;
  ZnxNativeValueRuns<double> runs(stream);
  // Values are grouped `width` at a time before make builds each entry, for example three doubles
  // per normal.
  ZnxLegacyV5AppendRuns(runs, width, direct, make);
  stream->CloseField();
}

bool V5LayersIndexed(const ZnxLayerElement* element) {
  return element->GetReferenceMode() == ZnxLayerElement::eIndex ||
         element->GetReferenceMode() == ZnxLayerElement::eIndexToDirect;
}

// The kind's own fields of an entered element block. False for a texture element that no
// layer may hold: one without indices into the node's textures.
bool V5LayersReadData(ZnxFieldStream* stream, ZnxLayerElement* element, int32_t kind) {
  const bool toDirect = element->GetReferenceMode() == ZnxLayerElement::eIndexToDirect;
  switch (kind) {
    case kV5Material:
      // Material indices are read whatever the reference mode. Only colours and UVs test toDirect.
      V5LayersReadIndices(stream, "Materials", *element->GetIndexArray());
      return true;
    case kV5Normal: {
      auto* normals = static_cast<ZnxLayerElementNormal*>(element);
      V5LayersReadDirect(stream, "Normals", 3, normals->GetDirectArray(),
                       [](const double* p) { return ZnxVector4(p[0], p[1], p[2], 0.0); });
      return true;
    }
    case kV5Color: {
      auto* colors = static_cast<ZnxLayerElementVertexColor*>(element);
      V5LayersReadDirect(stream, "Colors", 4, colors->GetDirectArray(),
                       [](const double* p) { return ZnxColor(p[0], p[1], p[2], p[3]); });
      if (toDirect) V5LayersReadIndices(stream, "ColorIndex", colors->GetIndexArray());
      // Indices are bounded by the number of entries read just before, so both fields must be read
      // first.
      if (toDirect) ZnxLegacyV5BoundIndices(colors->GetIndexArray(), colors->GetDirectArray().GetCount());
      return true;
    }
    case kV5PolygonGroup:
      V5LayersReadIndices(stream, "PolygonGroup", *element->GetIndexArray());
      return true;
    case kV5Texture: {
      auto* textures = static_cast<ZnxLayerElementTexture*>(element);
      textures->SetBlendMode(ZnxLegacyV5Reader::TextureBlendMode(stream->ReadStringField("BlendMode", "")));
      const double alpha = stream->ReadDoubleField("TextureAlpha", 0.0);
      // Alpha is clamped to 0..1, so 1.5 becomes 1 and -0.2 becomes 0.
      textures->SetAlpha(alpha < 0.0 ? 0.0 : (alpha > 1.0 ? 1.0 : alpha));
      if (V5LayersIndexed(element)) V5LayersReadIndices(stream, "TextureId", textures->GetIndexArray());
      // A texture element is listed only when it is indexed and got at least one id. A
      // direct-reference texture element returns false even after its blend and alpha are set.
      return V5LayersIndexed(element) && textures->GetIndexArray().GetCount() > 0;
    }
    default: {
      auto* uvs = static_cast<ZnxLayerElementUV*>(element);
      V5LayersReadDirect(stream, "UV", 2, uvs->GetDirectArray(), [](const double* p) { return ZnxVector2(p[0], p[1]); });
      if (toDirect) V5LayersReadIndices(stream, "UVIndex", uvs->GetIndexArray());
      if (toDirect) ZnxLegacyV5BoundIndices(uvs->GetIndexArray(), uvs->GetDirectArray().GetCount());
      return true;
    }
  }
}

// One element block (the field open): a new element with its head and data, or null when it
// goes in no list.
ZnxLayerElement* V5LayersReadElement(ZnxFieldStream* stream, ZnxLayerContainer* geometry, int32_t kind) {
  // The element is created on the geometry before its block is read, so it exists even when the
  // block cannot be entered.
  ZnxLayerElement* element = V5LayersCreate(geometry, kind);
  if (!element) return nullptr;
  stream->ReadInt();  // the element's index, read, not used
  // A texture element starts unlisted and is listed only if its data proves usable. When the block
  // cannot be entered, other kinds are listed with the element's default modes.
  bool listed = kind != kV5Texture;
  if (stream->EnterBlock()) {
    // Names are read only from version 101 on.
    if (stream->ReadIntField("Version", 0) > 100) {
      element->SetName(ZnxLegacyV5Reader::StripTypePrefix(stream->ReadStringField("Name", "")));
    }
    // Mapping and reference are set before the data is read, because V5LayersReadData decides from
    // them which index fields to read.
    element->SetMappingMode(ZnxLegacyV5Reader::MappingMode(stream->ReadStringField("MappingInformationType", "")));
    element->SetReferenceMode(ZnxLegacyV5Reader::ReferenceMode(stream->ReadStringField("ReferenceInformationType", "")));
    listed = V5LayersReadData(stream, element, kind);
    stream->LeaveBlock();
  }
  // An element in no list stays with the geometry, which owns it.
  return listed ? element : nullptr;
}

// A new element of the kind, mapped all-same and direct, for a layer that names one the file
// did not write.
template <typename Element>
Element* V5LayersAllSame(ZnxLayerContainer* geometry) {
  Element* element = Element::Create(geometry, "");
  if (element) {
    element->SetMappingMode(ZnxLayerElement::eAllSame);
    element->SetReferenceMode(ZnxLayerElement::eDirect);
  }
  return element;
}

// TypedIndex picks the element of that kind by its place among the listed blocks of the kind. For
// example, TypedIndex 1 for "LayerElementUV" takes the second listed UV element. The same element
// may be placed in several layers.
void V5LayersPlace(ZnxLayerContainer* geometry, ZnxLayer* layer, const char* type, int32_t typed,
                 const std::vector<ZnxLayerElement*> (&lists)[kV5KindCount]) {
  auto pick = [&](int32_t kind) {
    // A TypedIndex past the list gives no element.
    return typed < static_cast<int32_t>(lists[kind].size()) ? lists[kind][static_cast<size_t>(typed)] : nullptr;
  };
  if (std::strcmp(type, "LayerElementMaterial") == 0) {
    ZnxLayerElement* element = pick(kV5Material);
    if (!element && typed == 0) element = V5LayersAllSame<ZnxLayerElementMaterial>(geometry);
    if (element) layer->SetMaterials(static_cast<ZnxLayerElementMaterial*>(element));
  } else if (std::strcmp(type, "LayerElementNormal") == 0) {
    if (ZnxLayerElement* element = pick(kV5Normal)) layer->SetNormals(static_cast<ZnxLayerElementNormal*>(element));
  } else if (std::strcmp(type, "LayerElementColor") == 0) {
    if (ZnxLayerElement* element = pick(kV5Color)) {
      layer->SetVertexColors(static_cast<ZnxLayerElementVertexColor*>(element));
    }
  } else if (std::strcmp(type, "LayerElementPolygonGroup") == 0) {
    if (ZnxLayerElement* element = pick(kV5PolygonGroup)) {
      layer->SetPolygonGroups(static_cast<ZnxLayerElementPolygonGroup*>(element));
    }
  } else if (std::strcmp(type, "LayerElementTexture") == 0) {
    ZnxLayerElement* element = pick(kV5Texture);
    if (!element && typed == 0) element = V5LayersAllSame<ZnxLayerElementTexture>(geometry);
    if (element) layer->SetTextures(kV5LayersDiffuse, static_cast<ZnxLayerElementTexture*>(element));
  } else if (std::strcmp(type, "LayerElementUV") == 0) {
    if (ZnxLayerElement* element = pick(kV5UV)) layer->SetUVs(static_cast<ZnxLayerElementUV*>(element), kV5LayersDiffuse);
  }
}

// The texture element's mapping from an old "TextureMode"; -1 for a value it cannot take.
int32_t V5LayersTextureMapping(int32_t mode, bool mesh) {
  if (mode == 0) return ZnxLayerElement::eNoMappingInformation;
  if (mode == 2) return ZnxLayerElement::eAllSame;
  // Mode 6 on geometry that is not a mesh returns -1, like any other unlisted mode.
  if (mode == 6 && mesh) return ZnxLayerElement::eByPolygon;
  return -1;
}

}  // namespace

void ZnxLegacyV5Reader::ReadLayers(ZnxLayerContainer* geometry) {
  ZnxFieldStream* stream = mStream;
  std::vector<ZnxLayerElement*> lists[kV5KindCount];
  for (int32_t kind = 0; kind < kV5KindCount; ++kind) {
    // All element blocks are gathered per kind before any "Layer" field is read, so a layer can
    // name elements written anywhere in the block. Each pass takes the next field of that name.
    while (stream->OpenField(kV5LayersFields[kind])) {
      if (ZnxLayerElement* element = V5LayersReadElement(stream, geometry, kind)) lists[kind].push_back(element);
      stream->CloseField();
    }
  }
  // A layer index names a layer already made or the next ones; a file cannot ask for more
  // layers than it has "Layer" fields.
  const int32_t limit = geometry->GetLayerCount() + stream->GetFieldCount("Layer");
  while (stream->OpenField("Layer")) {
    const int32_t index = stream->ReadInt();
    if (stream->EnterBlock()) {
      stream->ReadIntField("Version", 0);  // read, not used
      while (stream->OpenField("LayerElement")) {
        if (stream->EnterBlock()) {
          // Layers are created only when a "LayerElement" block is entered, and the loop stops if
          // CreateLayer fails. An index at or past the limit creates nothing.
          while (index >= 0 && index < limit && geometry->GetLayerCount() <= index) {
            if (geometry->CreateLayer() < 0) break;
          }
          ZnxLayer* layer = index >= 0 ? geometry->GetLayer(index) : nullptr;
          const ZnxString type(stream->ReadStringField("Type", ""));
          const int32_t typed = stream->ReadIntField("TypedIndex", 0);
          // A negative layer index or TypedIndex places nothing. An unknown Type is ignored in
          // V5LayersPlace.
          if (layer && typed >= 0) V5LayersPlace(geometry, layer, type.CStr(), typed, lists);
          stream->LeaveBlock();
        }
        stream->CloseField();
      }
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
}

bool ZnxLegacyV5Reader::ReadGeometryLayers(ZnxLayerContainer* geometry) {
  ZnxFieldStream* stream = mStream;
  const bool mesh = V5LayersIsMesh(geometry);
  const int32_t textureCount = mTextureList.GetCount();
  bool ok = true;
  auto readInto = [&](ZnxLayer* layer) {
    ZnxLayerElementTexture* textures = layer->GetTextures(kV5LayersDiffuse);
    if (!textures) {
      textures = ZnxLayerElementTexture::Create(geometry, "");
      if (!textures) return false;
      layer->SetTextures(kV5LayersDiffuse, textures);
    }
    bool fits = true;
    // An unrecognised TextureMode still sets up the element, with no mapping information, and
    // makes this layer report false.
    const int32_t mapping = V5LayersTextureMapping(stream->ReadIntField("TextureMode", 0), mesh);
    fits = mapping >= 0;
    textures->SetMappingMode(fits ? mapping : ZnxLayerElement::eNoMappingInformation);
    textures->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
    textures->SetBlendMode(stream->ReadIntField("TextureBlendMode", 2));
    stream->ReadIntField("TextureIdCount", 0);  // read, not used
    ZnxLayerElementArrayTemplate<ZnxTexture*>& direct = textures->GetDirectArray();
    ZnxLayerElementArrayTemplate<int32_t>& indices = textures->GetIndexArray();
    // By-polygon textures read one id per polygon from one field in sequence. Any other mapping
    // reads a single id.
    if (textures->GetMappingMode() == ZnxLayerElement::eByPolygon) {
      const int32_t polygons = static_cast<ZnxMesh*>(geometry)->GetPolygonCount();
      if (polygons > 0 && stream->OpenField("TextureId")) {
        // Each texture of the list enters the element once, at the place of its first use.
        std::vector<int32_t> placed(static_cast<size_t>(textureCount), -1);
        for (int32_t p = 0; p < polygons; ++p) {
          const int32_t id = stream->ReadInt();
          if (id < 0 || id >= textureCount) {
            // An id naming no texture leaves its polygon without one.
            fits = false;
            indices.Add(-1);
            continue;
          }
          if (placed[static_cast<size_t>(id)] < 0) placed[static_cast<size_t>(id)] = direct.Add(mTextureList[id]);
          indices.Add(placed[static_cast<size_t>(id)]);
        }
        stream->CloseField();
      }
    } else {
      const int32_t id = stream->ReadIntField("TextureId", 0);
      // An out-of-range single id adds neither a texture nor an index, and does not count as a
      // failure.
      if (id >= 0 && id < textureCount) indices.Add(direct.Add(mTextureList[id]));
    }
    const int32_t uvMode = stream->ReadIntField("UVMode", 0);
    // UVMode 0 means the layer has no UVs, and the texture result stands.
    if (uvMode == 0) return fits;
    ZnxLayerElementUV* uvs = layer->GetUVs(kV5LayersDiffuse);
    if (!uvs) {
      uvs = ZnxLayerElementUV::Create(geometry, "");
      if (!uvs) return false;
      layer->SetUVs(uvs, kV5LayersDiffuse);
    }
    // These defaults stand only for modes the switch accepts. Modes 3 and 4 are by point, 7 and 8
    // are by corner for meshes only, and 4 and 8 are indexed. Any other mode fails after the
    // element is already on the layer.
    uvs->SetMappingMode(ZnxLayerElement::eNoMappingInformation);
    uvs->SetReferenceMode(ZnxLayerElement::eDirect);
    switch (uvMode) {
      case 3: uvs->SetMappingMode(ZnxLayerElement::eByVertice); break;
      case 4:
        uvs->SetMappingMode(ZnxLayerElement::eByVertice);
        uvs->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
        break;
      case 7:
      case 8:
        if (!mesh) return false;
        uvs->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
        if (uvMode == 8) uvs->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
        break;
      default: return false;
    }
    const int32_t count = stream->ReadIntField("UVCount", 0);
    if (count > 0 && stream->OpenField("UV")) {
      // No more pairs than the field holds values for.
      const int32_t pairs = std::min(count, (stream->GetValueCount() + 1) / 2);
      const ZnxNativeFieldValues<double> read(stream);
      const double* v = read.Data();
      const int32_t available = v ? read.Count() : 0;
      ZnxLegacyV5Append(uvs->GetDirectArray(), pairs, [v, available](int32_t i) {
        const int64_t at = static_cast<int64_t>(i) * 2;
        return ZnxVector2(at < available ? v[at] : 0.0, at + 1 < available ? v[at + 1] : 0.0);
      });
      stream->CloseField();
    }
    stream->ReadIntField("UVIdCount", 0);  // read, not used
    // Only indexed UVs read the UVId field.
    if (uvs->GetReferenceMode() != ZnxLayerElement::eIndexToDirect) return fits;
    const bool byPoint = uvs->GetMappingMode() == ZnxLayerElement::eByVertice;
    auto* points = static_cast<ZnxGeometryBase*>(geometry);
    const int32_t wanted = byPoint ? points->GetControlPointsCount()
                                   : static_cast<ZnxMesh*>(geometry)->GetPolygonVertexCount();
    if (wanted > 0 && stream->OpenField("UVId")) {
      const int32_t uvCount = uvs->GetDirectArray().GetCount();
      // Exactly `wanted` ids are read in sequence. An id outside the UVs read becomes 0 and makes
      // the layer report false; with 4 UVs, an id of 5 is stored as 0.
      ZnxLegacyV5Append(uvs->GetIndexArray(), wanted, [&](int32_t) {
        const int32_t id = stream->ReadInt();
        if (id >= 0 && id < uvCount) return id;
        fits = false;
        return 0;
      });
      stream->CloseField();
    }
    return fits;
  };
  const int32_t fields = stream->GetFieldCount("GeometryLayer");
  while (stream->OpenField("GeometryLayer")) {
    if (stream->EnterBlock()) {
      if (stream->OpenField("LayerTextureInfo")) {
        if (stream->EnterBlock()) {
          // Each "LayerTextureInfo" block adds a new layer after those already there, rather than
          // reusing one.
          ZnxLayer* layer = geometry->GetLayer(geometry->CreateLayer());
          // A failed layer turns the result false but does not stop the remaining fields from
          // being read.
          if (!layer || !readInto(layer)) ok = false;
          stream->LeaveBlock();
        }
        stream->CloseField();
      }
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
  // Only when the file has no "GeometryLayer" field at all does a mesh get every model texture
  // added to layer 0.
  if (fields == 0 && textureCount > 0 && mesh) {
    for (ZnxFileTexture* texture : mTextureList) geometry->AddTextureToLayer(texture, 0, kV5LayersDiffuse);
  }
  return ok;
}
