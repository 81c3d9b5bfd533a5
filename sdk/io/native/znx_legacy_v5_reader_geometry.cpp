// The mesh of a version-5 Model block: control points and polygons in both layouts, the new
// layout's layer elements (znx_legacy_v5_reader_layers.cpp), and the old layout's fixed
// fields for normals, polygon groups, vertex colours, materials, texture ids and UVs.

#include <cstring>
#include <functional>

#include "sdk/foundation/znx_color.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_layer_arrays.h"
#include "sdk/io/native/znx_legacy_v5_reader.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/shading/znx_file_texture.h"

namespace {

// The texture channel used by every texture element, texture index set and UV set that this file
// reads or repairs.
constexpr int32_t kV5GeometryDiffuse = ZnxLayerElement::eTextureDiffuse;
// Geometry versions up to this one wrote texture indices that the texture-index repair mends.
constexpr int32_t kV5LastUnrepairedGeometryVersion = 123;

ZnxLayer* V5GeometryLayerZero(ZnxLayerContainer* geometry) {
  ZnxLayer* layer = geometry->GetLayer(0);
  // When the geometry has no layer 0, a layer is created and looked up by the index CreateLayer
  // returns. Callers treat a null result as having no layer to write into.
  return layer ? layer : geometry->GetLayer(geometry->CreateLayer());
}

// Layer 0's element of a kind 1..13, made with an empty name when the layer has none.
template <typename Element>
Element* V5GeometryLayerZeroElement(ZnxLayerContainer* geometry, int32_t kind) {
  ZnxLayer* layer = V5GeometryLayerZero(geometry);
  if (!layer) return nullptr;
  ZnxLayerElement* element = layer->GetLayerElementOfType(kind);
  if (!element) element = layer->CreateLayerElementOfType(kind);
  // The cast relies on the caller passing the kind that matches Element, for example ePolygonGroup
  // with ZnxLayerElementPolygonGroup. An existing element of that kind is reused as it is, with
  // its old arrays, so callers clear the arrays they refill.
  return static_cast<Element*>(element);
}

// Polygons naming a point the mesh does not have go, with their values in every element: no
// later walk can index the points with them.
void V5GeometryDropPolygonsOutsidePoints(ZnxMesh* mesh) {
  const int32_t points = mesh->GetControlPointsCount();
  const int32_t* corners = mesh->GetPolygonVertices();
  ZnxArray<int32_t> outside;
  for (int32_t p = 0; p < mesh->GetPolygonCount(); ++p) {
    // Corners of all polygons sit in one flat array. For example, a 4-corner polygon starting at 8
    // is checked at corners 8 to 11: with 10 points, a corner of 10 or -1 marks it.
    const int32_t start = mesh->GetPolygonVertexIndex(p);
    const int32_t size = mesh->GetPolygonSize(p);
    for (int32_t c = 0; c < size; ++c) {
      if (corners[start + c] < 0 || corners[start + c] >= points) {
        outside.Add(p);
        // The break records each polygon at most once, at its first bad corner.
        break;
      }
    }
  }
  // Polygons are removed in one call after the scan, so the scan's polygon indices and count stay
  // fixed while it walks.
  if (outside.GetCount() > 0) mesh->RemovePolygons(outside);
}

void V5GeometryReadNormals(ZnxFieldStream* stream, ZnxMesh* mesh) {
  if (!stream->OpenField("Normals")) return;
  ZnxNativeValueRuns<double> runs(stream);
  // Each normal takes three doubles and the count uses integer division, so 10 values give 3
  // normals.
  mesh->InitNormals(runs.Count() / 3);
  ZnxLayer* layer = mesh->GetLayer(0);
  if (ZnxLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr) {
    // Sized by the normals themselves, or to the points when the field gave none: filled anew.
    ZnxLayerElementArrayTemplate<ZnxVector4>& direct = normals->GetDirectArray();
    if (runs.Count() >= 3) direct.Clear();
    // The fourth component is 0.0 for every normal read here.
    ZnxLegacyV5AppendRuns(runs, 3, direct, [](const double* p) { return ZnxVector4(p[0], p[1], p[2], 0.0); });
  }
  stream->CloseField();
}

void V5GeometryReadPolygonGroups(ZnxFieldStream* stream, ZnxMesh* mesh) {
  const int32_t polygons = mesh->GetPolygonCount();
  bool grouped = false;
  if (stream->OpenField("PolygonGroup")) {
    const ZnxNativeFieldValues<int32_t> read(stream);
    const int32_t* values = read.Data();
    // The field is used only when it holds exactly one value per polygon. With 5 polygons and 4
    // values, nothing is stored and every polygon falls to group 0 below.
    if (values && read.Count() == polygons) {
      auto* element = V5GeometryLayerZeroElement<ZnxLayerElementPolygonGroup>(mesh, ZnxLayerElement::ePolygonGroup);
      if (element) {
        element->SetReferenceMode(ZnxLayerElement::eIndex);
        element->SetMappingMode(ZnxLayerElement::eByPolygon);
        // Clearing matters because the element may be an existing one from layer 0.
        element->GetIndexArray().Clear();
        ZnxLegacyV5Append(element->GetIndexArray(), polygons, [values](int32_t i) { return values[i]; });
        // Each polygon's group is also set on the mesh, so the mesh and the element carry the same
        // numbers.
        for (int32_t i = 0; i < polygons; ++i) mesh->SetPolygonGroup(i, values[i]);
        grouped = true;
      }
    }
    stream->CloseField();
  }
  // A missing, unreadable or mis-sized field leaves every polygon in group 0.
  if (!grouped) {
    for (int32_t i = 0; i < polygons; ++i) mesh->SetPolygonGroup(i, 0);
  }
}

void V5GeometryReadVertexColors(ZnxFieldStream* stream, ZnxMesh* mesh) {
  if (!stream->OpenField("VertexColorInfo")) return;
  auto* colors = V5GeometryLayerZeroElement<ZnxLayerElementVertexColor>(mesh, ZnxLayerElement::eVertexColor);
  if (colors && stream->EnterBlock()) {
    // This reference mode is provisional: the check after the block sets the final one or empties
    // the element.
    colors->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
    stream->ReadIntField("Version", 0);  // read, not used
    const ZnxString mapping(stream->ReadStringField("MappingInformationType", ""));
    ZnxLayerElementArrayTemplate<ZnxColor>& direct = colors->GetDirectArray();
    ZnxLayerElementArrayTemplate<int32_t>& indices = colors->GetIndexArray();
    direct.Clear();
    indices.Clear();
    if (stream->OpenField("Colors")) {
      const ZnxNativeFieldValues<double> read(stream);
      const double* v = read.Data();
      // Colours are taken four doubles at a time as RGBA, so 10 values give 2 colours.
      ZnxLegacyV5Append(direct, v ? read.Count() / 4 : 0,
                        [v](int32_t i) { return ZnxColor(v[i * 4], v[i * 4 + 1], v[i * 4 + 2], v[i * 4 + 3]); });
      stream->CloseField();
    }
    if (stream->OpenField("ColorIndex")) {
      const ZnxNativeFieldValues<int32_t> read(stream);
      const int32_t* v = read.Data();
      ZnxLegacyV5Append(indices, v ? read.Count() : 0, [v](int32_t i) { return v[i]; });
      stream->CloseField();
    }
    stream->LeaveBlock();
    const int32_t mode = ZnxLegacyV5Reader::MappingMode(mapping.CStr());
    // Only by-point and by-corner mappings are accepted. Any other mapping gets -1, which fails
    // the count check below.
    const int32_t expected = mode == ZnxLayerElement::eByVertice         ? mesh->GetControlPointsCount()
                             : mode == ZnxLayerElement::eByPolygonVertex ? mesh->GetPolygonVertexCount()
                                                                          : -1;
    const bool indexed = indices.GetCount() > 0;
    // When indices are present, they must match the expected count rather than the colours. For
    // example, with 8 points, ByVertice, 3 colours and 8 indices, the element becomes
    // index-to-direct and the indices are bounded by 3. With no indices and 8 colours, it becomes
    // direct.
    const int32_t count = indexed ? indices.GetCount() : direct.GetCount();
    if (direct.GetCount() > 0 && expected >= 0 && count == expected) {
      colors->SetMappingMode(mode);
      colors->SetReferenceMode(indexed ? ZnxLayerElement::eIndexToDirect : ZnxLayerElement::eDirect);
      if (indexed) ZnxLegacyV5BoundIndices(indices, direct.GetCount());
    } else {
      // On a mismatch, both arrays are emptied. The element stays on layer 0 with no data.
      direct.Clear();
      indices.Clear();
    }
  }
  stream->CloseField();
}

void V5GeometryReadMaterialAssignation(ZnxFieldStream* stream, ZnxMesh* mesh, bool textured) {
  const ZnxString assignation(stream->ReadStringField("MaterialAssignation", ""));
  // Only these three texts set up material indices. Any other text, or a missing field, leaves
  // materials as earlier steps left them.
  if (assignation == "ByVertice") {
    mesh->InitMaterialIndices(ZnxLayerElement::eByVertice);
  } else if (assignation == "ByPolygon") {
    mesh->InitMaterialIndices(ZnxLayerElement::eByPolygon);
  } else if (assignation == "AllSame") {
    mesh->InitMaterialIndices(ZnxLayerElement::eAllSame);
  }
  if (!textured) return;
  // Any TextureMode other than "ByPolygon", including a missing one, gives all-same texture
  // indices.
  const bool byPolygon = std::strcmp(stream->ReadStringField("TextureMode", ""), "ByPolygon") == 0;
  mesh->InitTextureIndices(byPolygon ? ZnxLayerElement::eByPolygon : ZnxLayerElement::eAllSame, kV5GeometryDiffuse);
}

void V5GeometryReadMaterialIndices(ZnxFieldStream* stream, ZnxMesh* mesh) {
  if (!stream->OpenField("Materials")) return;
  auto* materials = V5GeometryLayerZeroElement<ZnxLayerElementMaterial>(mesh, ZnxLayerElement::eMaterial);
  if (materials) {
    const int32_t reference = materials->GetReferenceMode();
    // Indices are read only into an element whose reference uses indices. Otherwise the field is
    // closed unread.
    if (reference == ZnxLayerElement::eIndex || reference == ZnxLayerElement::eIndexToDirect) {
      const ZnxNativeFieldValues<int32_t> read(stream);
      const int32_t* v = read.Data();
      materials->GetIndexArray().Clear();
      ZnxLegacyV5Append(materials->GetIndexArray(), v ? read.Count() : 0, [v](int32_t i) { return v[i]; });
    }
    // Indices into no material at all are of no use.
    if (reference == ZnxLayerElement::eIndexToDirect && materials->GetDirectArray().GetCount() == 0) {
      // The element is detached from layer 0 before it is destroyed, so the layer keeps no pointer
      // to it. Layer 0 exists here because the element was found or made on it.
      mesh->GetLayer(0)->SetMaterials(nullptr);
      materials->Destroy();
    }
  }
  stream->CloseField();
}

void V5GeometryReadTextureIds(ZnxFieldStream* stream, ZnxMesh* mesh) {
  ZnxLayer* layer = V5GeometryLayerZero(mesh);
  if (!layer) return;
  ZnxLayerElementTexture* textures = layer->GetTextures(kV5GeometryDiffuse);
  if (stream->OpenField("TextureId")) {
    if (!textures) {
      // A TextureId field makes a diffuse texture element on layer 0 when none exists. Its index
      // array is then replaced by the field's values.
      textures = ZnxLayerElementTexture::Create(mesh, "");
      if (textures) layer->SetTextures(kV5GeometryDiffuse, textures);
    }
    if (textures) {
      const ZnxNativeFieldValues<int32_t> read(stream);
      const int32_t* v = read.Data();
      textures->GetIndexArray().Clear();
      ZnxLegacyV5Append(textures->GetIndexArray(), v ? read.Count() : 0, [v](int32_t i) { return v[i]; });
    }
    stream->CloseField();
  } else if (textures) {
    const int32_t count = mesh->GetTextureCount(0, kV5GeometryDiffuse);
    // Without the field, an existing element gains one index naming the last texture. For example,
    // with 3 diffuse textures on layer 0, index 2 is appended after the indices already there.
    if (count >= 1) textures->GetIndexArray().Add(count - 1);
  }
}

// The UV mapping of an old-layout mesh: the mapping text, or the older type numbers.
void V5GeometryReadUVMapping(ZnxFieldStream* stream, ZnxMesh* mesh) {
  // The mapping stays all-same unless the text or type numbers below choose another.
  int32_t mapping = ZnxLayerElement::eAllSame;
  if (stream->GetFieldCount("MappingInformationType") > 0) {
    // When the text is present, the type numbers are not read. "ByPolygon" text maps to by-corner,
    // and any other text keeps all-same.
    const ZnxString text(stream->ReadStringField("MappingInformationType", ""));
    if (text == "ByVertice") mapping = ZnxLayerElement::eByVertice;
    if (text == "ByPolygon") mapping = ZnxLayerElement::eByPolygonVertex;
  } else {
    const int32_t type = stream->ReadIntField("UVType", 0);
    if (type == 1) {
      mapping = ZnxLayerElement::eByPolygonVertex;
    } else if (type == 2) {
      mapping = ZnxLayerElement::eByPolygon;
    } else {
      // A UVType other than 1 or 2 falls back to TextureType: "ByFace" gives by-polygon, and
      // anything else gives by-corner.
      const bool byFace = std::strcmp(stream->ReadStringField("TextureType", ""), "ByFace") == 0;
      mapping = byFace ? ZnxLayerElement::eByPolygon : ZnxLayerElement::eByPolygonVertex;
    }
  }
  // By-polygon UVs have no form in the SDK: that choice leaves the UVs unmapped.
  mesh->InitTextureUVIndices(mapping, kV5GeometryDiffuse);
}

// Opens the first of the two fields the block has.
bool V5GeometryOpenEither(ZnxFieldStream* stream, const char* first, const char* second) {
  // The second name is tried only when the first cannot be opened.
  return stream->OpenField(first) || stream->OpenField(second);
}

void V5GeometryReadUVs(ZnxFieldStream* stream, ZnxMesh* mesh) {
  ZnxLayer* layer = mesh->GetLayer(0);
  ZnxLayerElementUV* uvs = layer ? layer->GetUVs(kV5GeometryDiffuse) : nullptr;
  // UVs are read only into a diffuse UV element that layer 0 already has, such as the one
  // InitTextureUVIndices sets up.
  if (!uvs) return;
  const bool byCorner = uvs->GetMappingMode() == ZnxLayerElement::eByPolygonVertex;
  if (V5GeometryOpenEither(stream, "TextureUV", "TexturePUV")) {
    const ZnxNativeFieldValues<double> read(stream);
    const double* v = read.Data();
    const int32_t available = v ? read.Count() : 0;
    // By-corner mapping takes as many pairs as the field holds, so 7 values give 3. Any other
    // mapping takes one UV per control point whatever the field's length. For example, 5 points
    // and 6 values give 5 UVs, the last two being (0,0).
    const int32_t n = byCorner ? available / 2 : mesh->GetControlPointsCount();
    uvs->GetDirectArray().Clear();
    // Pairs the field lacks read as 0.
    ZnxLegacyV5Append(uvs->GetDirectArray(), n, [v, available](int32_t i) {
      // The offset is computed in 64 bits so that i * 2 cannot overflow. When the field gave no
      // data, available is 0 and v is never read.
      const int64_t at = static_cast<int64_t>(i) * 2;
      return ZnxVector2(at < available ? v[at] : 0.0, at + 1 < available ? v[at + 1] : 0.0);
    });
    stream->CloseField();
  }
  // Only by-corner UVs get an index array.
  if (!byCorner) return;
  ZnxLayerElementArrayTemplate<int32_t>& indices = uvs->GetIndexArray();
  indices.Clear();
  if (V5GeometryOpenEither(stream, "TextureVertexIndex", "TextureUVVerticeIndex")) {
    const ZnxNativeFieldValues<int32_t> read(stream);
    const int32_t* v = read.Data();
    ZnxLegacyV5Append(indices, v ? read.Count() : 0, [v](int32_t i) { return v[i]; });
    stream->CloseField();
  } else {
    // Without an index field, each UV is indexed by its own position: 0, 1, 2 and so on.
    ZnxLegacyV5Append(indices, uvs->GetDirectArray().GetCount(), [](int32_t i) { return i; });
  }
  ZnxLegacyV5BoundIndices(indices, uvs->GetDirectArray().GetCount());
}

// Old files listed in each layer's texture element only the textures up to the highest index
// of the first layer; the direct arrays are completed from the model's textures.
void V5GeometryRepairTextureIndices(ZnxMesh* mesh, const ZnxArray<ZnxFileTexture*>& textures) {
  // Nothing is repaired when the model has no textures or the mesh has fewer than two diffuse
  // layers.
  if (textures.GetCount() == 0 || mesh->GetLayerCount(kV5GeometryDiffuse) < 2) return;
  for (int32_t l = 0; l < mesh->GetLayerCount(); ++l) {
    ZnxLayer* layer = mesh->GetLayer(l);
    ZnxLayerElementTexture* element = layer ? layer->GetTextures(kV5GeometryDiffuse) : nullptr;
    // Only index-to-direct elements are grown, since only they look textures up by index.
    if (!element || element->GetReferenceMode() != ZnxLayerElement::eIndexToDirect) continue;
    ZnxLayerElementArrayTemplate<ZnxTexture*>& direct = element->GetDirectArray();
    ZnxLayerElementArrayTemplate<int32_t>& indices = element->GetIndexArray();
    for (int32_t i = 0; i < indices.GetCount(); ++i) {
      const int32_t x = indices.GetAt(i);
      // An index past the model's textures names none: it could only grow the list unbounded.
      if (x < 0 || x >= textures.GetCount()) continue;
      while (direct.GetCount() <= x) {
        const int32_t next = direct.GetCount();
        // For example, with model textures [A, B, C], an element whose direct array is [A] and
        // indices [0, 2] grows to [A, B, C] at index 2.
        direct.Add(next < textures.GetCount() ? textures[next] : textures[0]);
      }
    }
  }
}

}  // namespace

bool ZnxLegacyV5Reader::ReadGeometry(ZnxMesh* mesh) {
  ZnxFieldStream* stream = mStream;
  // Each step's corrupt-block report (code 7) ends the reading. One reported while another
  // object was read must not cost this mesh its geometry; it is put back at the end.
  const ZnxStatus earlier = mStatus ? *mStatus : ZnxStatus();
  // Clearing lets corrupt() see only reports made while this mesh is read.
  if (mStatus) mStatus->Clear();
  // Only the invalid-file code stops the reading. Other errors let the later steps run.
  auto corrupt = [this] { return mStatus && mStatus->GetCode() == ZnxStatus::InvalidFile; };
  auto finish = [&](bool ok) {
    // Polygons are checked against the points only after a read that did not stop.
    if (ok) V5GeometryDropPolygonsOutsidePoints(mesh);
    // An error from this mesh wins. The earlier error returns only when this read left none.
    if (mStatus && !mStatus->Error() && earlier.Error()) *mStatus = earlier;
    return ok;
  };
  // The version is read before anything else, and decides at the end whether texture indices are
  // repaired.
  const int32_t geometryVersion = stream->ReadIntField("GeometryVersion", 0);
  ZnxNativeReadMeshVertices(stream, mesh);
  // Points and polygons come first in both layouts. Later steps size their data by them, such as
  // polygon groups by polygon count and colours by point or corner count.
  ZnxNativeReadMeshPolygons(stream, mesh);
  if (!IsOldLayout()) {
    ReadLayers(mesh);
    // In the new layout, each of the three steps is followed by the corrupt check, so links and
    // shapes are not read after a corrupt layer block.
    if (corrupt()) return finish(false);
    ReadGeometryLinks(mesh);
    if (corrupt()) return finish(false);
    ReadGeometryShapes(mesh);
    return finish(!corrupt());
  }
  const std::function<void()> steps[] = {
      [&] { V5GeometryReadNormals(stream, mesh); },
      [&] { V5GeometryReadPolygonGroups(stream, mesh); },
      [&] { V5GeometryReadVertexColors(stream, mesh); },
      [&] { ReadGeometryMaterials(mesh); },
      [&] { ReadGeometryTextures(mesh); },
      [&] { ReadGeometryLinks(mesh); },
      [&] { ReadGeometryShapes(mesh); },
      [&] { ReadGeometryLayers(mesh); },
      [&] { V5GeometryReadMaterialAssignation(stream, mesh, mTextureList.GetCount() > 0); },
      [&] { V5GeometryReadMaterialIndices(stream, mesh); },
      [&] { V5GeometryReadTextureIds(stream, mesh); },
  };
  // The steps run in the listed order, and the loop stops at the first corrupt-block report.
  // MaterialAssignation comes before the material-index and texture-id steps that read the
  // elements it sets up.
  for (const std::function<void()>& step : steps) {
    step();
    if (corrupt()) return finish(false);
  }
  // UVs come with textures only: from their own block, or from the model's in older files.
  const bool uvBlock = stream->OpenField("GeometryUVInfo");
  const bool entered = uvBlock && stream->EnterBlock();
  // A GeometryUVInfo field whose block cannot be entered gives no UVs. This differs from a file
  // with no such field, where the model's own fields are read.
  if (mTextureList.GetCount() > 0 && (entered || !uvBlock)) {
    V5GeometryReadUVMapping(stream, mesh);
    V5GeometryReadUVs(stream, mesh);
  }
  if (entered) stream->LeaveBlock();
  // The block is left before the field is closed, in reverse order of opening.
  if (uvBlock) stream->CloseField();
  // For example, version 123 is repaired and 124 is not. A file without the field reads as 0 and
  // is repaired.
  if (geometryVersion <= kV5LastUnrepairedGeometryVersion) V5GeometryRepairTextureIndices(mesh, mTextureList);
  return finish(!corrupt());
}
