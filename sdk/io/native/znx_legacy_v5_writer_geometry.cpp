// A mesh inside its version-5 model block: its materials, textures, links and shapes, then
// the control points, normals, polygons, material and texture numbers, UVs and vertex
// colours, and one "GeometryLayer" per further texture layer. Only what the layout can hold
// is written: the first layer's materials, textures, UVs and colours, the first normals, and
// the diffuse textures and UVs of the other layers.

#include <cmath>
#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_color.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_layer_container.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_writer.h"
#include "sdk/io/native/znx_legacy_v5_writer_geometry.h"
#include "sdk/io/native/znx_legacy_v5_writer_values.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"

namespace {

// The only texture channel this writer reads. Every texture and UV lookup in this file uses it, so
// textures and UVs on other channels never reach the file.
constexpr int32_t kV5Diffuse = ZnxLayerElement::eTextureDiffuse;

// The first layer holding an element of the kind, and the element; null when none does.
template <typename Element, typename Get>
Element* V5FirstElement(ZnxLayerContainer* geometry, Get get) {
  for (int32_t i = 0; i < geometry->GetLayerCount(); ++i) {
    ZnxLayer* layer = geometry->GetLayer(i);
    // Null layers are skipped, and the search stops at the first non-null result. For example, if
    // layer 0 has no normals and layer 2 does, layer 2's element is returned.
    if (Element* element = layer ? get(layer) : nullptr) return element;
  }
  return nullptr;
}

// These serve as the Get argument of V5FirstElement. They dereference the layer without a check,
// which is valid only because V5FirstElement passes non-null layers alone.
ZnxLayerElementTexture* V5DiffuseTextures(ZnxLayer* layer) { return layer->GetTextures(kV5Diffuse); }
ZnxLayerElementUV* V5DiffuseUVs(ZnxLayer* layer) { return layer->GetUVs(kV5Diffuse); }

// The layers that hold a diffuse texture element, in layer order.
std::vector<ZnxLayer*> V5TextureLayers(ZnxLayerContainer* geometry) {
  std::vector<ZnxLayer*> layers;
  for (int32_t i = 0; i < geometry->GetLayerCount(); ++i) {
    ZnxLayer* layer = geometry->GetLayer(i);
    // Layers without a diffuse texture element are dropped, so positions in the result are not
    // layer indices. For example, if only layers 0 and 2 hold textures, entry 1 is layer 2.
    if (layer && layer->GetTextures(kV5Diffuse)) layers.push_back(layer);
  }
  return layers;
}

void V5WriteInts(ZnxFieldStream* s, const char* field, const std::vector<int32_t>& values) {
  // The field is opened and closed even for an empty vector, giving a field with no values.
  s->BeginField(field);
  for (int32_t value : values) s->WriteInt(value);
  s->EndField();
}

}  // namespace

ZnxVector4 ZnxV5TransformNormal(const ZnxAffineMatrix& pivot, const ZnxVector4& normal) {
  // The tolerance is 0.0, so only an exact identity takes the shortcut, and any other pivot takes
  // the full path below.
  if (pivot.IsIdentity(0.0)) return normal;
  // Normals follow the inverse transpose of the pivot's 3 x 3 part (row vectors), renormalised.
  const ZnxAffineMatrix inverse = pivot.Inverse();
  // The fourth component stays 0 whatever the input's was.
  ZnxVector4 out(0.0, 0.0, 0.0, 0.0);
  for (int32_t j = 0; j < 3; ++j)
    out[j] = normal[0] * inverse.Get(j, 0) + normal[1] * inverse.Get(j, 1) + normal[2] * inverse.Get(j, 2);
  const double length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  // A zero, infinite or NaN length leaves the transformed vector as it is, unnormalised, instead
  // of dividing by it.
  if (length > 0.0 && std::isfinite(length))
    for (int32_t j = 0; j < 3; ++j) out[j] /= length;
  return out;
}

bool ZnxLegacyV5Writer::WriteMesh(ZnxMesh* mesh) {
  // A mesh without control points writes nothing and still reports success.
  if (mesh->GetControlPointsCount() <= 0) return true;
  // The shared part comes first: materials, textures, links, shapes and extra texture layers. The
  // per-mesh arrays follow. The sub-writers' results are not checked, so WriteMesh returns true
  // either way.
  WriteGeometryCommon(mesh);
  mStream->WriteIntField("GeometryVersion", 123);
  WriteVertices(mesh);
  WriteNormals(mesh);
  WriteMaterialAssignation(mesh);
  WriteTextureIds(mesh);
  WritePolygonVertexIndex(mesh);
  WritePolygonGroups(mesh);
  WriteUVInfo(mesh);
  WriteVertexColors(mesh);
  return true;
}

bool ZnxLegacyV5Writer::WriteGeometryCommon(ZnxGeometry* geometry) {
  ZnxNode* user = geometry->GetNode(0);
  // Materials are counted and fetched for the geometry's first node only.
  const int32_t materials = geometry->GetNodeMaterialCount(user);
  for (int32_t i = 0; i < materials; ++i)
    if (ZnxSurfaceMaterial* material = geometry->GetNodeMaterial(i, user)) WriteMaterial(material);
  // Textures are taken from every layer, not only the first. Each non-null entry of each diffuse
  // direct array is passed to WriteTexture.
  for (int32_t l = 0; l < geometry->GetLayerCount(); ++l) {
    ZnxLayer* layer = geometry->GetLayer(l);
    ZnxLayerElementTexture* textures = layer ? layer->GetTextures(kV5Diffuse) : nullptr;
    if (!textures) continue;
    const std::vector<ZnxTexture*> list = ZnxV5CopyArray(textures->GetDirectArray());
    for (ZnxTexture* texture : list)
      if (texture) WriteTexture(texture);
  }
  if (geometry->GetDeformerCount(ZnxDeformer::eSkin) > 0) {
    // Only the first skin deformer is read, and each of its non-null clusters becomes a Link, in
    // cluster order.
    if (auto* skin = static_cast<ZnxSkin*>(geometry->GetDeformer(0, ZnxDeformer::eSkin))) {
      for (int32_t i = 0; i < skin->GetClusterCount(); ++i)
        if (ZnxCluster* cluster = skin->GetCluster(i)) WriteLink(cluster);
    }
  }
  if (geometry->GetDeformerCount(ZnxDeformer::eBlendShape) > 0) {
    if (auto* blend = static_cast<ZnxBlendShape*>(geometry->GetDeformer(0, ZnxDeformer::eBlendShape))) {
      for (int32_t i = 0; i < blend->GetBlendShapeChannelCount(); ++i) {
        ZnxBlendShapeChannel* channel = blend->GetBlendShapeChannel(i);
        // Only each channel's first target shape is written. Channels without targets are skipped.
        ZnxShape* shape = channel && channel->GetTargetShapeCount() > 0 ? channel->GetTargetShape(0) : nullptr;
        if (shape) WriteShape(shape, shape->GetName(), geometry);
      }
    }
  }
  // The extra texture layers are written last. Their result is dropped, so this method returns
  // true even when a layer fails.
  WriteGeometryLayers(geometry);
  return true;
}

bool ZnxLegacyV5Writer::WriteVertices(ZnxMesh* mesh) {
  const ZnxAffineMatrix pivot = mesh->GetPivot();
  const ZnxVector4* points = mesh->GetControlPoints();
  const int32_t count = mesh->GetControlPointsCount();
  // There are three doubles per control point, with the w component dropped and the pivot applied.
  // For example, 2 points give 6 values.
  std::vector<double> values(static_cast<size_t>(count) * 3);
  for (int32_t i = 0; i < count; ++i) {
    const ZnxVector4 p = ZnxV5TransformPoint(pivot, points[i]);
    for (int32_t k = 0; k < 3; ++k) values[static_cast<size_t>(i) * 3 + k] = ZnxV5Finite(p[k]);
  }
  mStream->WriteDoublesField("Vertices", values.data(), static_cast<int32_t>(values.size()));
  return true;
}

bool ZnxLegacyV5Writer::WriteNormals(ZnxMesh* mesh) {
  ZnxLayerElementNormal* normals =
      V5FirstElement<ZnxLayerElementNormal>(mesh, [](ZnxLayer* layer) { return layer->GetNormals(); });
  if (!normals) return true;
  const ZnxAffineMatrix pivot = mesh->GetPivot();
  // Only the direct array is written, with no mapping mode or index array, so the values are the
  // stored normals in stored order. The normals come from the first layer holding them.
  const std::vector<ZnxVector4> direct = ZnxV5CopyArray(normals->GetDirectArray());
  std::vector<double> values;
  values.reserve(direct.size() * 3);
  for (const ZnxVector4& normal : direct) {
    const ZnxVector4 n = ZnxV5TransformNormal(pivot, normal);
    for (int32_t k = 0; k < 3; ++k) values.push_back(ZnxV5Finite(n[k]));
  }
  mStream->WriteDoublesField("Normals", values.data(), static_cast<int32_t>(values.size()));
  return true;
}

bool ZnxLegacyV5Writer::WriteMaterialAssignation(ZnxMesh* mesh) {
  ZnxLayer* first = mesh->GetLayer(0);
  ZnxLayerElementMaterial* element = first ? first->GetMaterials() : nullptr;
  // Only layer 0's material element decides the mode. A missing element or any mode other than
  // by-vertex or by-polygon gives "AllSame" with a single entry.
  const int32_t mapping = element ? element->GetMappingMode() : 0;
  int32_t count = 1;
  if (mapping == ZnxLayerElement::eByVertice) {
    mStream->WriteStringField("MaterialAssignation", "ByVertice");
    count = mesh->GetControlPointsCount();
  } else if (mapping == ZnxLayerElement::eByPolygon) {
    mStream->WriteStringField("MaterialAssignation", "ByPolygon");
    count = mesh->GetPolygonCount();
  } else {
    mStream->WriteStringField("MaterialAssignation", "AllSame");
  }
  const int32_t materials = mesh->GetNodeMaterialCount(mesh->GetNode(0));
  // Every entry starts at the last material's index, or 0 when the node has no materials. With 3
  // materials and 4 polygons by polygon, the start is {2,2,2,2}.
  std::vector<int32_t> values(static_cast<size_t>(count > 0 ? count : 0), materials > 0 ? materials - 1 : 0);
  // In direct reference mode, or with no materials, the defaults are written unchanged. Index
  // entries past the count are ignored.
  if (materials > 0 && element && element->GetReferenceMode() != ZnxLayerElement::eDirect) {
    // An index array shorter than the count leaves the rest at the last material.
    const std::vector<int32_t> indices = ZnxV5CopyArray(element->GetIndexArray());
    for (size_t i = 0; i < values.size() && i < indices.size(); ++i) values[i] = indices[i];
  }
  V5WriteInts(mStream, "Materials", values);
  return true;
}

bool ZnxLegacyV5Writer::WriteTextureIds(ZnxMesh* mesh) {
  ZnxLayerElementTexture* textures = V5FirstElement<ZnxLayerElementTexture>(mesh, V5DiffuseTextures);
  if (!textures) return true;
  // By-polygon mode gives one id per polygon, padded with 0. For example, 3 polygons and indices
  // {1} give {1,0,0}. All-same mode writes only the mode, and any other mode writes nothing.
  if (textures->GetMappingMode() == ZnxLayerElement::eByPolygon) {
    mStream->WriteStringField("TextureMode", "ByPolygon");
    const std::vector<int32_t> indices = ZnxV5CopyArray(textures->GetIndexArray());
    std::vector<int32_t> values(static_cast<size_t>(mesh->GetPolygonCount()), 0);
    for (size_t i = 0; i < values.size() && i < indices.size(); ++i) values[i] = indices[i];
    V5WriteInts(mStream, "TextureId", values);
  } else if (textures->GetMappingMode() == ZnxLayerElement::eAllSame) {
    mStream->WriteStringField("TextureMode", "ByModel");
  }
  return true;
}

bool ZnxLegacyV5Writer::WritePolygonVertexIndex(ZnxMesh* mesh) {
  const int32_t polygons = mesh->GetPolygonCount();
  const int32_t count = mesh->GetPolygonVertexCount();
  if (polygons <= 0 || count <= 0) return true;
  const int32_t* vertices = mesh->GetPolygonVertices();
  // The values start as a copy of all polygon vertices. Each polygon's last entry is then replaced
  // by its bitwise complement to mark where the polygon ends.
  std::vector<int32_t> values(vertices, vertices + count);
  for (int32_t p = 0; p < polygons; ++p) {
    // Polygon p ends where polygon p+1 starts, and the last one ends at the vertex count. A
    // triangle and a quad with starts 0 and 3 and vertices {0,1,2,2,1,3,4} give {0,1,-3,2,1,3,-5}.
    const int32_t end = p + 1 < polygons ? mesh->GetPolygonVertexIndex(p + 1) : count;
    // An end outside 1..count is skipped, so an out-of-range start leaves that polygon unmarked
    // instead of indexing past the array.
    if (end >= 1 && end <= count) values[static_cast<size_t>(end - 1)] = ~values[static_cast<size_t>(end - 1)];
  }
  V5WriteInts(mStream, "PolygonVertexIndex", values);
  return true;
}

bool ZnxLegacyV5Writer::WritePolygonGroups(ZnxMesh* mesh) {
  const int32_t polygons = mesh->GetPolygonCount();
  std::vector<int32_t> groups(static_cast<size_t>(polygons > 0 ? polygons : 0));
  bool differ = false;
  for (int32_t p = 0; p < polygons; ++p) {
    groups[static_cast<size_t>(p)] = mesh->GetPolygonGroup(p);
    // groups[0] is set in the first pass, before any comparison can read it.
    differ = differ || groups[static_cast<size_t>(p)] != groups[0];
  }
  // The field is written only when at least two polygons differ. A single group, or no polygons,
  // writes nothing.
  if (differ) V5WriteInts(mStream, "PolygonGroup", groups);
  return true;
}

bool ZnxLegacyV5Writer::WriteUVInfo(ZnxMesh* mesh) {
  mStream->BeginField("GeometryUVInfo");
  mStream->BeginBlock();
  // The block and its version are written even when there are no UVs.
  mStream->WriteIntField("Version", 240);
  ZnxLayerElementUV* first = V5FirstElement<ZnxLayerElementUV>(mesh, V5DiffuseUVs);
  // The mapping comes from the first layer holding diffuse UVs, but the values come only from
  // layer 0. If layer 0 has none, the result is "NoMappingInformation".
  const int32_t mapping = first ? first->GetMappingMode() : 0;
  ZnxLayer* layer0 = mesh->GetLayer(0);
  ZnxLayerElementUV* uvs = layer0 ? layer0->GetUVs(kV5Diffuse) : nullptr;
  const std::vector<ZnxVector2> direct = uvs ? ZnxV5CopyArray(uvs->GetDirectArray()) : std::vector<ZnxVector2>();
  if (!direct.empty() && (mapping == ZnxLayerElement::eByVertice || mapping == ZnxLayerElement::eByPolygonVertex)) {
    mStream->WriteStringField("MappingInformationType",
                              mapping == ZnxLayerElement::eByVertice ? "ByVertice" : "ByPolygon");
    std::vector<double> values;
    values.reserve(direct.size() * 2);
    for (const ZnxVector2& uv : direct) {
      values.push_back(ZnxV5Finite(uv[0]));
      values.push_back(ZnxV5Finite(uv[1]));
    }
    mStream->WriteDoublesField("TextureUV", values.data(), static_cast<int32_t>(values.size()));
    if (mapping == ZnxLayerElement::eByPolygonVertex) {
      // The index array is read from the element that gave the mapping. An empty index array
      // leaves the field out.
      const std::vector<int32_t> indices = ZnxV5CopyArray(first->GetIndexArray());
      if (!indices.empty()) V5WriteInts(mStream, "TextureUVVerticeIndex", indices);
    }
  } else {
    mStream->WriteStringField("MappingInformationType", "NoMappingInformation");
  }
  mStream->EndBlock();
  mStream->EndField();
  return true;
}

bool ZnxLegacyV5Writer::WriteVertexColors(ZnxMesh* mesh) {
  ZnxLayerElementVertexColor* colors =
      V5FirstElement<ZnxLayerElementVertexColor>(mesh, [](ZnxLayer* layer) { return layer->GetVertexColors(); });
  if (!colors) return true;
  int32_t expected = 0;
  const char* label = nullptr;
  // Only by-vertex and by-polygon-vertex colours are written. Other modes return true with nothing
  // written.
  if (colors->GetMappingMode() == ZnxLayerElement::eByVertice) {
    expected = mesh->GetControlPointsCount();
    label = "ByVertice";
  } else if (colors->GetMappingMode() == ZnxLayerElement::eByPolygonVertex) {
    expected = mesh->GetPolygonVertexCount();
    label = "ByPolygonVertex";
  } else {
    return true;
  }
  const std::vector<ZnxColor> direct = ZnxV5CopyArray(colors->GetDirectArray());
  const std::vector<int32_t> indices = ZnxV5CopyArray(colors->GetIndexArray());
  const int32_t reference = colors->GetReferenceMode();
  // The element holding the values must have exactly one entry per expected item: the direct array
  // in direct mode, the index array in index-to-direct mode. Other reference modes never fit. For
  // example, 8 control points by vertex with 7 direct colours fail.
  const bool fits = (reference == ZnxLayerElement::eDirect && static_cast<int32_t>(direct.size()) == expected) ||
                    (reference == ZnxLayerElement::eIndexToDirect && static_cast<int32_t>(indices.size()) == expected);
  // The check returns false before any field is opened, so a rejected element leaves the stream
  // untouched.
  if (!fits) return false;
  mStream->BeginField("VertexColorInfo");
  mStream->BeginBlock();
  mStream->WriteIntField("Version", 100);
  mStream->WriteStringField("MappingInformationType", label);
  std::vector<double> values;
  values.reserve(direct.size() * 4);
  for (const ZnxColor& color : direct)
    for (int32_t k = 0; k < 4; ++k) values.push_back(ZnxV5Finite(color[k]));
  mStream->WriteDoublesField("Colors", values.data(), static_cast<int32_t>(values.size()));
  // Only index-to-direct elements carry an index array.
  if (reference == ZnxLayerElement::eIndexToDirect) V5WriteInts(mStream, "ColorIndex", indices);
  mStream->EndBlock();
  mStream->EndField();
  return true;
}

bool ZnxLegacyV5Writer::WriteGeometryLayers(ZnxGeometry* geometry) {
  const int32_t layers = static_cast<int32_t>(V5TextureLayers(geometry).size());
  // For a mesh, texture layer 0 is already covered by the main fields, so blocks start at the
  // second texture layer while LayerIndex counts from 0. For example, a mesh with 3 textured
  // layers gets 2 blocks, with LayerIndex 0 and 1.
  const int32_t first = ZnxObjectCast<ZnxMesh>(geometry) ? 1 : 0;
  bool complete = true;
  for (int32_t k = first; k < layers; ++k) {
    mStream->BeginField("GeometryLayer");
    mStream->BeginBlock();
    mStream->WriteIntField("LayerIndex", k - first);
    // The layer's writer is evaluated before the flag, so it runs even after an earlier failure. A
    // failing layer still leaves an empty GeometryLayer block, because the block is opened before
    // the call and closed after it.
    complete = WriteLayerTextureInfo(geometry, k) && complete;
    mStream->EndBlock();
    mStream->EndField();
  }
  return complete;
}

bool ZnxLegacyV5Writer::WriteLayerTextureInfo(ZnxGeometry* geometry, int32_t typedLayer) {
  // typedLayer counts within the texture-layer list, not layer indices. The list is rebuilt on
  // each call.
  const std::vector<ZnxLayer*> layers = V5TextureLayers(geometry);
  if (typedLayer < 0 || typedLayer >= static_cast<int32_t>(layers.size())) return false;
  ZnxLayer* layer = layers[static_cast<size_t>(typedLayer)];
  ZnxLayerElementTexture* e = layer->GetTextures(kV5Diffuse);
  ZnxMesh* mesh = ZnxObjectCast<ZnxMesh>(geometry);
  const int32_t mapping = e->GetMappingMode();
  const std::vector<int32_t> ids = ZnxV5CopyArray(e->GetIndexArray());
  // Only no mapping, all-same, or by-polygon on a mesh are accepted, and the reference must be
  // index-to-direct. Each rejection returns false before LayerTextureInfo is opened.
  const bool mappingFits = mapping == ZnxLayerElement::eNoMappingInformation || mapping == ZnxLayerElement::eAllSame ||
                           (mapping == ZnxLayerElement::eByPolygon && mesh);
  if (!mappingFits || e->GetReferenceMode() != ZnxLayerElement::eIndexToDirect) return false;
  // All-same allows at most one id, and by-polygon needs exactly one id per polygon.
  if (mapping == ZnxLayerElement::eAllSame && ids.size() > 1) return false;
  if (mapping == ZnxLayerElement::eByPolygon && static_cast<int32_t>(ids.size()) != mesh->GetPolygonCount())
    return false;

  const int32_t textureCount = e->GetDirectArray().GetCount();
  mStream->BeginField("LayerTextureInfo");
  mStream->BeginBlock();
  mStream->WriteIntField("TextureBlendMode", e->GetBlendMode());
  // By-polygon gives 6, all-same gives 2, and no mapping gives 0.
  mStream->WriteIntField("TextureMode", mapping == ZnxLayerElement::eByPolygon ? 6
                                        : mapping == ZnxLayerElement::eAllSame ? 2
                                                                               : 0);
  // The count is the raw index count, and it matches the number of bounded ids written below.
  mStream->WriteIntField("TextureIdCount", static_cast<int32_t>(ids.size()));
  std::vector<int32_t> bounded(ids);
  for (int32_t& id : bounded)
    if (id < 0 || id >= textureCount) id = 0;
  V5WriteInts(mStream, "TextureId", bounded);

  ZnxLayerElementUV* u = layer->GetUVs(kV5Diffuse);
  // A layer without a UV element closes the block with no UVMode field.
  if (u) {
    int32_t uvMapping = u->GetMappingMode();
    const int32_t reference = u->GetReferenceMode();
    const std::vector<ZnxVector2> uvs = ZnxV5CopyArray(u->GetDirectArray());
    const std::vector<int32_t> uvIds = ZnxV5CopyArray(u->GetIndexArray());
    // In direct mode, held counts direct entries. In index-to-direct mode, it counts index
    // entries.
    const size_t held = reference == ZnxLayerElement::eDirect ? uvs.size() : uvIds.size();
    // A mapping ordered after by-polygon-vertex, or a reference mode other than direct or
    // index-to-direct, is treated as no mapping.
    if (uvMapping > ZnxLayerElement::eByPolygonVertex ||
        (reference != ZnxLayerElement::eDirect && reference != ZnxLayerElement::eIndexToDirect))
      uvMapping = ZnxLayerElement::eNoMappingInformation;
    // By-vertex mapping needs one held entry per control point.
    if (uvMapping == ZnxLayerElement::eByVertice &&
        static_cast<int32_t>(held) != geometry->GetControlPointsCount())
      uvMapping = ZnxLayerElement::eNoMappingInformation;
    // By-polygon-vertex mapping needs a mesh with one held entry per polygon vertex.
    if (uvMapping == ZnxLayerElement::eByPolygonVertex &&
        (!mesh || static_cast<int32_t>(held) != mesh->GetPolygonVertexCount()))
      uvMapping = ZnxLayerElement::eNoMappingInformation;
    const bool indexed = reference == ZnxLayerElement::eIndexToDirect;
    int32_t mode = 0;
    // Direct by-vertex gives 3 and indexed gives 4. Direct by-polygon-vertex gives 7 and indexed
    // gives 8. Any other mapping gives 0 and writes no UV data.
    if (uvMapping == ZnxLayerElement::eByVertice) mode = indexed ? 4 : 3;
    if (uvMapping == ZnxLayerElement::eByPolygonVertex) mode = indexed ? 8 : 7;
    mStream->WriteIntField("UVMode", mode);
    if (mode != 0) {
      // UVCount counts UV pairs, so the UV field holds twice that many doubles.
      mStream->WriteIntField("UVCount", static_cast<int32_t>(uvs.size()));
      std::vector<double> values;
      values.reserve(uvs.size() * 2);
      for (const ZnxVector2& uv : uvs) {
        values.push_back(ZnxV5Finite(uv[0]));
        values.push_back(ZnxV5Finite(uv[1]));
      }
      mStream->WriteDoublesField("UV", values.data(), static_cast<int32_t>(values.size()));
      if (indexed) {
        mStream->WriteIntField("UVIdCount", static_cast<int32_t>(uvIds.size()));
        std::vector<int32_t> boundedUV(uvIds);
        for (int32_t& id : boundedUV)
          if (id < 0 || id >= static_cast<int32_t>(uvs.size())) id = 0;
        V5WriteInts(mStream, "UVId", boundedUV);
      }
    }
  }
  mStream->EndBlock();
  mStream->EndField();
  return true;
}
