// The 6.x layer-element blocks of a geometry: every array as a list of single values, the
// texture elements with the position of their textures among the node's, and the smoothing
// of the oldest version names as bools.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sdk/foundation/znx_color.h"
#include "sdk/foundation/znx_sorted_set.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_layer_container.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/native/writer/znx_layer_element_writing.h"
#include "sdk/io/native/writer/znx_native_mode_names.h"
#include "sdk/io/native/writer/znx_native_writer_a.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_user_data.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_texture.h"

namespace {

void SixLayerBegin(ZnxFieldStream* s, ZnxSortedSet& numbers, ZnxLayerElement* element, const char* blockName,
                   int32_t number, int32_t version) {
  // The element's address is stored as the key with its number, before any output. This is how
  // WriteLayers later finds which number each element was written under.
  numbers.Add(reinterpret_cast<uint64_t>(element), static_cast<uint64_t>(number));
  // Opens the field named blockName with the number as its value, then a block starting with
  // Version and Name. SixLayerEnd must close both.
  s->BeginField(blockName);
  s->WriteInt(number);
  s->BeginBlock();
  s->WriteIntField("Version", version);
  s->WriteStringField("Name", element->GetName());
}

void SixLayerModes(ZnxFieldStream* s, int32_t mapping, int32_t reference) {
  // Both modes are written as names rather than numbers, mapping first.
  s->WriteStringField("MappingInformationType", ZnxNativeMappingModeName(mapping));
  s->WriteStringField("ReferenceInformationType", ZnxNativeReferenceModeName(reference));
}

void SixLayerEnd(ZnxFieldStream* s) {
  // Closes in reverse order of SixLayerBegin: block first, then field.
  s->EndBlock();
  s->EndField();
}

// The array's values as one field of single values (a field with none when empty).
template <typename T, typename Put>
void SixLayerValues(ZnxFieldStream* s, const char* name, ZnxLayerElementArray* array, Put put) {
  ZnxLayerElementReadAccess<T> read(array);
  s->BeginField(name);
  // put runs once per array entry in index order. It decides how many values one entry becomes,
  // for example three doubles for a vector or four for a colour.
  for (int32_t i = 0; i < read.Count(); ++i) put(read[i]);
  s->EndField();
}

void SixLayerInts(ZnxFieldStream* s, const char* name, ZnxLayerElementArray* array) {
  SixLayerValues<int32_t>(s, name, array, [s](int32_t v) { s->WriteInt(v); });
}

void SixLayerBools(ZnxFieldStream* s, const char* name, ZnxLayerElementArray* array) {
  // Bools are written as the ints 1 and 0.
  SixLayerValues<bool>(s, name, array, [s](bool v) { s->WriteInt(v ? 1 : 0); });
}

void SixLayerDoubles(ZnxFieldStream* s, const char* name, ZnxLayerElementArray* array) {
  SixLayerValues<double>(s, name, array, [s](double v) { s->WriteDouble(v); });
}

// The element's geometry is used by this node: the model being written, else its first node.
ZnxNode* SixLayerNode(ZnxNativeWriterA& writer, ZnxLayerContainer* geometry) {
  // When there is no current model and this returns null, the material writer gives up with false
  // and the texture writer writes nothing but returns true.
  return writer.GetCurrentModel() ? writer.GetCurrentModel() : geometry->GetNode(0);
}

// The version names whose smoothing is 101 with bool values.
bool SixLayerOldSmoothing(const char* versionName) {
  static const char* const kNames[] = {"ZNX60_TQ60", "ZNX200508_TQ70", "ZNX200602_TQ75", "ZNX200608", "ZNX200611"};
  // The match is exact and case-sensitive. A null version name matches none, so the newer
  // smoothing form is used.
  for (const char* name : kNames)
    if (versionName && std::strcmp(versionName, name) == 0) return true;
  return false;
}

// Polygon smoothing as older readers take it: one value per edge, 1 when no polygon uses the
// edge or the masks of all polygons on it share a bit. It is worked out on a copy of the mesh,
// as building the edge array and converting the element would change the scene.
std::vector<int32_t> SixLayerEdgeSmoothing(ZnxMesh* mesh, ZnxLayerElement* element) {
  std::vector<int32_t> result;
  // The copy is made on the same manager. If it cannot be created, the result is empty and the
  // Smoothing field is written with no values.
  ZnxMesh* copy = ZnxMesh::Create(mesh->GetManager(), "");
  if (!copy) return result;
  copy->Copy(*mesh);
  // Edges are built only on the copy, and only when it has none.
  if (copy->GetMeshEdgeCount() == 0) copy->BuildMeshEdges();
  ZnxMesh::AdjacencyTable edgePolygons, polygonEdges;
  // edgePolygons is read as one run per edge: the polygons of edge e are values[offsets[e]] up to
  // values[offsets[e+1]].
  copy->ComputeEdgeAdjacency(edgePolygons, polygonEdges);
  ZnxLayerElementReadAccess<int32_t> masks(element->GetDirectArray());
  const int32_t edges = copy->GetMeshEdgeCount();
  // Every edge starts at 1. A negative edge count gives an empty result instead of a huge
  // allocation.
  result.assign(static_cast<size_t>(std::max(edges, 0)), 1);
  // Edges past the last offset pair keep their default 1.
  for (int32_t e = 0; e < edges && e + 1 < edgePolygons.mOffsets.GetCount(); ++e) {
    // Offsets are clamped to the values array, so a bad run is cut short or skipped instead of
    // read out of range.
    const int32_t begin = std::max(edgePolygons.mOffsets[e], 0);
    const int32_t end = std::min(edgePolygons.mOffsets[e + 1], edgePolygons.mValues.GetCount());
    if (begin >= end) continue;
    // All bits start set, so the first polygon's mask alone decides until a second one is ANDed
    // in. For example, masks 6 and 3 share bit 2, giving 1, while masks 4 and 1 share nothing,
    // giving 0.
    uint32_t common = 0xFFFFFFFFu;
    for (int32_t k = begin; k < end; ++k) {
      const int32_t polygon = edgePolygons.mValues[k];
      // A polygon beyond the values has no smoothing bit.
      common &= (polygon >= 0 && polygon < masks.Count()) ? static_cast<uint32_t>(masks[polygon]) : 0u;
    }
    result[static_cast<size_t>(e)] = common != 0 ? 1 : 0;
  }
  // The copy is destroyed on the normal path. The early return above has no copy to destroy.
  copy->Destroy();
  return result;
}

}  // namespace

namespace {

bool SixLayerVectors(ZnxFieldStream* s, ZnxLayerContainer* geometry, ZnxSortedSet& numbers, int32_t kind,
                     const char* field, const char* indexField) {
  // Visits each element of this kind across the layers, with the number it is written under. Each
  // one becomes a block of version 101.
  ZnxLayerElementWalk(geometry, kind, [&](ZnxLayerElement* element, int32_t number) {
    SixLayerBegin(s, numbers, element, ZnxLayerElement::TypeFileName(kind), number, 101);
    SixLayerModes(s, element->GetMappingMode(), element->GetReferenceMode());
    // Only the first three components of each vector are written, and the fourth is dropped.
    SixLayerValues<ZnxVector4>(s, field, element->GetDirectArray(), [s](const ZnxVector4& v) {
      s->WriteDouble(v[0]);
      s->WriteDouble(v[1]);
      s->WriteDouble(v[2]);
    });
    ZnxLayerElementArray* indices = element->GetIndexArray();
    // The index array is written only for non-direct reference modes, and only when it has
    // entries. Otherwise the index field is absent, not empty.
    if (element->GetReferenceMode() != ZnxLayerElement::eDirect && indices && indices->GetCount() > 0)
      SixLayerInts(s, indexField, indices);
    SixLayerEnd(s);
  });
  return true;
}

}  // namespace

bool ZnxNativeWriterA::WriteLayerElementNormal(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  // Normals, binormals and tangents differ only in kind and field names.
  return SixLayerVectors(mContext.mStream, geometry, numbers, ZnxLayerElement::eNormal, "Normals", "NormalsIndex");
}

bool ZnxNativeWriterA::WriteLayerElementBinormal(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  return SixLayerVectors(mContext.mStream, geometry, numbers, ZnxLayerElement::eBinormal, "Binormals",
                         "BinormalsIndex");
}

bool ZnxNativeWriterA::WriteLayerElementTangent(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  return SixLayerVectors(mContext.mStream, geometry, numbers, ZnxLayerElement::eTangent, "Tangents",
                         "TangentsIndex");
}

bool ZnxNativeWriterA::WriteLayerElementMaterial(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  // With no node to take materials from, nothing is written and false is returned.
  if (!SixLayerNode(*this, geometry)) return false;
  ZnxFieldStream* s = mContext.mStream;
  ZnxLayerElementWalk(geometry, ZnxLayerElement::eMaterial, [&](ZnxLayerElement* element, int32_t number) {
    // Elements with direct reference are skipped entirely: they get no block and no number.
    if (element->GetReferenceMode() == ZnxLayerElement::eDirect) return;
    SixLayerBegin(s, numbers, element, "LayerElementMaterial", number, 101);
    SixLayerModes(s, element->GetMappingMode(), element->GetReferenceMode());
    // An all-same mapping writes one index: the first entry, or 0 when the index array is empty.
    // Other mappings write the whole index array.
    if (element->GetMappingMode() == ZnxLayerElement::eAllSame) {
      ZnxLayerElementReadAccess<int32_t> read(element->GetIndexArray());
      s->BeginField("Materials");
      s->WriteInt(read.Count() > 0 ? read[0] : 0);
      s->EndField();
    } else {
      SixLayerInts(s, "Materials", element->GetIndexArray());
    }
    SixLayerEnd(s);
  });
  return true;
}

bool ZnxNativeWriterA::WriteLayerElementTextures(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  ZnxNode* node = SixLayerNode(*this, geometry);
  // No node means no texture list to look ids up in, so no texture element is written. This still
  // counts as success.
  if (!node) return true;
  ZnxFieldStream* s = mContext.mStream;
  // The node's textures in connection order: a texture element names its textures by their
  // position there.
  std::vector<ZnxTexture*> textures;
  for (int32_t i = 0, n = node->GetSourceObjectCount<ZnxTexture>(); i < n; ++i)
    textures.push_back(node->GetSourceObject<ZnxTexture>(i));
  // Each texture type is walked on its own, so blocks come out grouped by type, in type order.
  for (int32_t type = ZnxLayerElement::kFirstTextureType; type <= ZnxLayerElement::kLastTextureType; ++type) {
    ZnxLayerElementWalk(geometry, type, [&](ZnxLayerElement* element, int32_t number) {
      const int32_t reference = element->GetReferenceMode();
      // Direct elements are skipped, just as for materials.
      if (reference == ZnxLayerElement::eDirect) return;
      auto* texture = static_cast<ZnxLayerElementTexture*>(element);
      SixLayerBegin(s, numbers, element, ZnxLayerElement::TypeFileName(type), number, 101);
      SixLayerModes(s, element->GetMappingMode(), reference);
      s->WriteStringField("BlendMode", ZnxNativeBlendModeName(texture->GetBlendMode()));
      s->WriteDoubleField("TextureAlpha", texture->GetAlpha());
      ZnxLayerElementReadAccess<int32_t> indices(element->GetIndexArray());
      ZnxLayerElementReadAccess<ZnxTexture*> direct(element->GetDirectArray());
      s->BeginField("TextureId");
      // With index-to-direct, each index goes through the direct array to a texture and then to
      // that texture's position among the node's textures. Other modes write the index unchanged.
      // For example, with direct {B, A}, node textures {A, B} and index 0, the index gives B, so
      // id 1 is written.
      for (int32_t k = 0; k < indices.Count(); ++k) {
        const int32_t index = indices[k];
        if (reference != ZnxLayerElement::eIndexToDirect) {
          s->WriteInt(index);
          continue;
        }
        // An index outside the direct array names no texture.
        int32_t id = -1;
        if (index >= 0 && index < direct.Count()) {
          // The search stops at the first hit, so a texture connected twice gets its lower
          // position. Null entries never match.
          for (size_t t = 0; t < textures.size() && id < 0; ++t)
            if (textures[t] && textures[t] == direct[index]) id = static_cast<int32_t>(t);
        }
        // -1 is written when the index is out of range or the texture is not connected to the
        // node.
        s->WriteInt(id);
      }
      s->EndField();
      SixLayerEnd(s);
    });
  }
  return true;
}

bool ZnxNativeWriterA::WriteLayerElementPolygonGroup(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  ZnxFieldStream* s = mContext.mStream;
  ZnxLayerElementWalk(geometry, ZnxLayerElement::ePolygonGroup, [&](ZnxLayerElement* element, int32_t number) {
    // Direct elements are skipped. For the rest, only the index array is written, under
    // PolygonGroup.
    if (element->GetReferenceMode() == ZnxLayerElement::eDirect) return;
    SixLayerBegin(s, numbers, element, "LayerElementPolygonGroup", number, 101);
    SixLayerModes(s, element->GetMappingMode(), element->GetReferenceMode());
    SixLayerInts(s, "PolygonGroup", element->GetIndexArray());
    SixLayerEnd(s);
  });
  return true;
}

bool ZnxNativeWriterA::WriteLayerElementColor(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  ZnxFieldStream* s = mContext.mStream;
  ZnxLayerElementWalk(geometry, ZnxLayerElement::eVertexColor, [&](ZnxLayerElement* element, int32_t number) {
    // Unlike materials, here only the index reference mode is skipped, because the colour values
    // themselves are written.
    if (element->GetReferenceMode() == ZnxLayerElement::eIndex) return;
    SixLayerBegin(s, numbers, element, "LayerElementColor", number, 101);
    SixLayerModes(s, element->GetMappingMode(), element->GetReferenceMode());
    SixLayerValues<ZnxColor>(s, "Colors", element->GetDirectArray(), [s](const ZnxColor& c) {
      // Each colour gives four doubles, in component order 0 to 3.
      for (int32_t k = 0; k < 4; ++k) s->WriteDouble(c[k]);
    });
    // ColorIndex is written only for index-to-direct.
    if (element->GetReferenceMode() == ZnxLayerElement::eIndexToDirect)
      SixLayerInts(s, "ColorIndex", element->GetIndexArray());
    SixLayerEnd(s);
  });
  return true;
}

bool ZnxNativeWriterA::WriteLayerElementUVs(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  ZnxFieldStream* s = mContext.mStream;
  // The layers are walked by hand per texture type. number counts only the UV elements written for
  // that type, restarting at 0 for each type. For example, if layer 1 of three lacks the type,
  // layers 0 and 2 are written as 0 and 1.
  for (int32_t type = ZnxLayerElement::kFirstTextureType; type <= ZnxLayerElement::kLastTextureType; ++type) {
    int32_t number = 0;
    for (int32_t i = 0; i < geometry->GetLayerCount(); ++i) {
      ZnxLayer* layer = geometry->GetLayer(i);
      ZnxLayerElement* element = layer ? layer->GetLayerElementOfType(type, true) : nullptr;
      // Missing elements and index-only elements are skipped without using up a number.
      if (!element || element->GetReferenceMode() == ZnxLayerElement::eIndex) continue;
      SixLayerBegin(s, numbers, element, ZnxLayerElement::TextureUVFileName(type), number++, 101);
      SixLayerModes(s, element->GetMappingMode(), element->GetReferenceMode());
      SixLayerValues<ZnxVector2>(s, "UV", element->GetDirectArray(), [s](const ZnxVector2& uv) {
        s->WriteDouble(uv[0]);
        s->WriteDouble(uv[1]);
      });
      // UVIndex follows the UV values only for index-to-direct.
      if (element->GetReferenceMode() == ZnxLayerElement::eIndexToDirect)
        SixLayerInts(s, "UVIndex", element->GetIndexArray());
      SixLayerEnd(s);
    }
  }
  return true;
}

bool ZnxNativeWriterA::WriteLayerElementSmoothing(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  ZnxFieldStream* s = mContext.mStream;
  // The choice between the old and new smoothing form is made once, from the version name, for the
  // whole geometry.
  const bool old = SixLayerOldSmoothing(GetVersionName());
  ZnxLayerElementWalk(geometry, ZnxLayerElement::eSmoothing, [&](ZnxLayerElement* element, int32_t number) {
    const int32_t mapping = element->GetMappingMode();
    // Only by-polygon or by-edge smoothing with direct reference is written. Anything else gets no
    // block.
    if ((mapping != ZnxLayerElement::eByPolygon && mapping != ZnxLayerElement::eByEdge) ||
        element->GetReferenceMode() != ZnxLayerElement::eDirect)
      return;
    // Old version names get block version 101; all others get 102.
    SixLayerBegin(s, numbers, element, "LayerElementSmoothing", number, old ? 101 : 102);
    ZnxMesh* mesh = ZnxObjectCast<ZnxMesh>(geometry);
    // Old readers get per-polygon masks turned into one 0/1 value per edge, and the mapping is
    // written as by-edge to match. The scene's own element is not changed.
    if (old && mapping == ZnxLayerElement::eByPolygon && mesh) {
      SixLayerModes(s, ZnxLayerElement::eByEdge, element->GetReferenceMode());
      s->BeginField("Smoothing");
      for (int32_t value : SixLayerEdgeSmoothing(mesh, element)) s->WriteInt(value);
      s->EndField();
    } else if (old) {
      SixLayerModes(s, mapping, element->GetReferenceMode());
      SixLayerValues<int32_t>(s, "Smoothing", element->GetDirectArray(), [s](int32_t v) { s->WriteInt(v ? 1 : 0); });
    } else {
      SixLayerModes(s, mapping, element->GetReferenceMode());
      // Newer versions keep the raw ints, so whole masks survive.
      SixLayerInts(s, "Smoothing", element->GetDirectArray());
    }
    SixLayerEnd(s);
  });
  return true;
}

bool ZnxNativeWriterA::WriteLayerElementUserData(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  ZnxFieldStream* s = mContext.mStream;
  ZnxLayerElementWalk(geometry, ZnxLayerElement::eUserData, [&](ZnxLayerElement* element, int32_t number) {
    auto* data = static_cast<ZnxLayerElementUserData*>(element);
    SixLayerBegin(s, numbers, element, "LayerElementUserData", number, 101);
    SixLayerModes(s, element->GetMappingMode(), element->GetReferenceMode());
    // UserDataId comes before the channels.
    s->WriteIntField("UserDataId", data->GetId());
    // Each channel gets its own UserDataArray block holding its type name, its name (empty when
    // null) and its values.
    for (int32_t k = 0; k < data->GetChannelCount(); ++k) {
      const ZnxDataType type = data->GetChannelDataType(k);
      const char* name = data->GetChannelName(k);
      s->BeginField("UserDataArray");
      s->BeginBlock();
      s->WriteStringField("UserDataType", type.GetName() ? type.GetName() : "");
      s->WriteStringField("UserDataName", name ? name : "");
      ZnxLayerElementArray* array = data->GetChannelArray(k);
      // The channel's type code picks how values are written: bools as 1/0, ints, floats and
      // doubles as themselves.
      switch (type.GetType()) {
        case ZnxLayerElementValueType<bool>::kCode: SixLayerBools(s, "UserData", array); break;
        case ZnxLayerElementValueType<int32_t>::kCode: SixLayerInts(s, "UserData", array); break;
        case ZnxLayerElementValueType<float>::kCode:
          SixLayerValues<float>(s, "UserData", array, [s](float v) { s->WriteFloat(v); });
          break;
        case ZnxLayerElementValueType<double>::kCode: SixLayerDoubles(s, "UserData", array); break;
        default:
          // Other types hold no values, but the field is there.
          s->BeginField("UserData");
          s->EndField();
          break;
      }
      s->EndBlock();
      s->EndField();
    }
    // The single UserDataIndex field comes after all channels, and only for index-to-direct.
    if (element->GetReferenceMode() == ZnxLayerElement::eIndexToDirect)
      SixLayerInts(s, "UserDataIndex", element->GetIndexArray());
    SixLayerEnd(s);
  });
  return true;
}

namespace {

template <typename Put>
bool SixLayerPlain(ZnxFieldStream* s, ZnxLayerContainer* geometry, ZnxSortedSet& numbers, int32_t kind,
                   int32_t version, Put put) {
  // Every element of the kind is written, whatever its reference mode. Only the direct array is
  // written, never an index array, and the version is the one passed in.
  ZnxLayerElementWalk(geometry, kind, [&](ZnxLayerElement* element, int32_t number) {
    SixLayerBegin(s, numbers, element, ZnxLayerElement::TypeFileName(kind), number, version);
    SixLayerModes(s, element->GetMappingMode(), element->GetReferenceMode());
    put(element->GetDirectArray());
    SixLayerEnd(s);
  });
  return true;
}

}  // namespace

bool ZnxNativeWriterA::WriteLayerElementVisibility(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  // Visibility uses version 101 and writes its bools as 1/0.
  ZnxFieldStream* s = mContext.mStream;
  return SixLayerPlain(s, geometry, numbers, ZnxLayerElement::eVisibility, 101,
                       [s](ZnxLayerElementArray* a) { SixLayerBools(s, "Visibility", a); });
}

bool ZnxNativeWriterA::WriteLayerElementEdgeCrease(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  // Edge crease, vertex crease and hole use version 100. Creases are written as doubles and holes
  // as 1/0.
  ZnxFieldStream* s = mContext.mStream;
  return SixLayerPlain(s, geometry, numbers, ZnxLayerElement::eEdgeCrease, 100,
                       [s](ZnxLayerElementArray* a) { SixLayerDoubles(s, "EdgeCrease", a); });
}

bool ZnxNativeWriterA::WriteLayerElementVertexCrease(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  ZnxFieldStream* s = mContext.mStream;
  return SixLayerPlain(s, geometry, numbers, ZnxLayerElement::eVertexCrease, 100,
                       [s](ZnxLayerElementArray* a) { SixLayerDoubles(s, "VertexCrease", a); });
}

bool ZnxNativeWriterA::WriteLayerElementHole(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  ZnxFieldStream* s = mContext.mStream;
  return SixLayerPlain(s, geometry, numbers, ZnxLayerElement::eHole, 100,
                       [s](ZnxLayerElementArray* a) { SixLayerBools(s, "Hole", a); });
}
