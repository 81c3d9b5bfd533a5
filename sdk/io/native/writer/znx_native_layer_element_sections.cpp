// The 7.x layer-element blocks of a geometry and the "Layer" blocks that place them. Every
// written element is numbered in the element-number set; a "Layer" block names elements by
// those numbers, 0 for one that was not written.

#include <cstdint>

#include "sdk/foundation/znx_sorted_set.h"
#include "sdk/geometry/znx_layer_container.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/io/native/writer/znx_layer_element_writing.h"
#include "sdk/io/native/writer/znx_native_geometry_writer.h"
#include "sdk/io/native/writer/znx_native_writer_b.h"
#include "sdk/io/native/writer/znx_native_writer_b_core.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_user_data.h"

namespace {

// Opens the element's block after numbering it; the caller writes the data and closes.
void LayerElementBegin(ZnxFieldStream* s, ZnxSortedSet& numbers, ZnxLayerElement* element, const char* blockName,
                       int32_t number, int32_t version) {
  // Numbering comes first: the element's address is mapped to its number in `numbers`, and the
  // "Layer" blocks look elements up by that address. An element that reaches this call is
  // therefore numbered even if the caller writes no data after it.
  numbers.Add(reinterpret_cast<uint64_t>(element), static_cast<uint64_t>(number));
  s->BeginField(blockName);
  s->WriteInt(number);
  // Every field written after this belongs to the element's block until LayerElementEnd closes it.
  s->BeginBlock();
  s->WriteIntField("Version", version);
  s->WriteStringField("Name", element->GetName());
  // The mapping and reference modes go out as names, not as their enum values.
  s->WriteStringField("MappingInformationType", ZnxLayerElement::MappingModeName(element->GetMappingMode()));
  s->WriteStringField("ReferenceInformationType", ZnxLayerElement::ReferenceModeName(element->GetReferenceMode()));
}

// This closes the block and then the field, the reverse of LayerElementBegin's BeginField then
// BeginBlock. Each Begin needs exactly one matching End, or later sections end up nested inside
// this one.
void LayerElementEnd(ZnxFieldStream* s) {
  s->EndBlock();
  s->EndField();
}

// Values of `components` scalars each from a direct array of T (four-double vectors and
// colours, two-double UVs), as one 'd' array; no field when empty.
template <typename T>
void LayerElementDoublesField(ZnxFieldStream* s, const char* name, ZnxLayerElementArray* array, int32_t components) {
  ZnxLayerElementReadAccess<T> access(array);
  // A count of zero or less covers an empty or absent array, and then no field is written at all.
  if (access.Count() <= 0) return;
  s->BeginField(name);
  // The T array is read as raw doubles, taking `components` values from each item at a stride of
  // sizeof(T). With ZnxVector4 and 3 components, the items x0 y0 z0 w0 x1 ... give x0 y0 z0 x1 y1
  // z1.
  s->WriteDoubleArray(access.Count(), reinterpret_cast<const double*>(access.Data()), components, sizeof(T));
  s->EndField();
}

}  // namespace

bool ZnxNativeWriterB::WriteLayerElementVectors(ZnxLayerContainer* geometry, ZnxSortedSet& numbers, int32_t kind,
                                                const char* field, const char* wField, const char* indexField) {
  ZnxFieldStream* s = mCore->mStream;
  // Before 201400 readers know only the three-value form.
  const int32_t version = GetVersionNumber() > 201399 ? 102 : 101;
  // The lambda gets each element of `kind` from the walk, together with its number.
  ZnxLayerElementWalk(geometry, kind, [&](ZnxLayerElement* element, int32_t number) {
    LayerElementBegin(s, numbers, element, ZnxLayerElement::TypeFileName(kind), number, version);
    // Only the first three doubles of each four-double vector go into the main field; w follows
    // separately below.
    LayerElementDoublesField<ZnxVector4>(s, field, element->GetDirectArray(), 3);
    if (version == 102) {
      ZnxLayerElementReadAccess<ZnxVector4> access(element->GetDirectArray());
      if (access.Count() > 0) {
        s->BeginField(wField);
        // The pointer starts at the fourth double of the first item, and the stride is one whole
        // vector. Two vectors therefore write w0 then w1.
        s->WriteDoubleArray(access.Count(), reinterpret_cast<const double*>(access.Data()) + 3, 1,
                            sizeof(ZnxVector4));
        s->EndField();
      }
    }
    // Both index-based reference modes write the index array; a direct element carries only its
    // values.
    if (element->GetReferenceMode() != ZnxLayerElement::eDirect)
      WriteLayerElementIntArrayField(indexField, element->GetIndexArray());
    LayerElementEnd(s);
  });
  return true;
}

bool ZnxNativeWriterB::WriteLayerElementNormal(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  // Normals, binormals and tangents differ only in element kind and field names; all three share
  // the versioned vector writer.
  return WriteLayerElementVectors(geometry, numbers, ZnxLayerElement::eNormal, "Normals", "NormalsW", "NormalsIndex");
}

bool ZnxNativeWriterB::WriteLayerElementBinormal(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  return WriteLayerElementVectors(geometry, numbers, ZnxLayerElement::eBinormal, "Binormals", "BinormalsW",
                                  "BinormalsIndex");
}

bool ZnxNativeWriterB::WriteLayerElementTangent(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  return WriteLayerElementVectors(geometry, numbers, ZnxLayerElement::eTangent, "Tangents", "TangentsW",
                                  "TangentsIndex");
}

bool ZnxNativeWriterB::WriteLayerElementMaterial(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  ZnxFieldStream* s = mCore->mStream;
  ZnxLayerElementWalk(geometry, ZnxLayerElement::eMaterial, [&](ZnxLayerElement* element, int32_t number) {
    // A material element in direct mode returns before LayerElementBegin, so it gets no entry in
    // `numbers`.
    if (element->GetReferenceMode() == ZnxLayerElement::eDirect) return;
    LayerElementBegin(s, numbers, element, "LayerElementMaterial", number, 101);
    if (element->GetMappingMode() == ZnxLayerElement::eAllSame) {
      // One material for the whole geometry: exactly one value.
      ZnxLayerElementReadAccess<int32_t> access(element->GetIndexArray());
      // With eAllSame only the first index is written, and any further indices are dropped. An
      // empty index array writes the single value 0.
      const int32_t first = access.Count() > 0 ? access.Data()[0] : 0;
      s->BeginField("Materials");
      s->WriteIntArray(1, &first);
      s->EndField();
    } else {
      // Every other mapping writes the whole index array.
      WriteLayerElementIntArrayField("Materials", element->GetIndexArray());
    }
    LayerElementEnd(s);
  });
  return true;
}

bool ZnxNativeWriterB::WriteLayerElementPolygonGroup(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  ZnxFieldStream* s = mCore->mStream;
  ZnxLayerElementWalk(geometry, ZnxLayerElement::ePolygonGroup, [&](ZnxLayerElement* element, int32_t number) {
    // As with materials, a direct-mode group is skipped before it is numbered.
    if (element->GetReferenceMode() == ZnxLayerElement::eDirect) return;
    LayerElementBegin(s, numbers, element, "LayerElementPolygonGroup", number, 101);
    WriteLayerElementIntArrayField("PolygonGroup", element->GetIndexArray());
    LayerElementEnd(s);
  });
  return true;
}

bool ZnxNativeWriterB::WriteLayerElementColor(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  ZnxFieldStream* s = mCore->mStream;
  ZnxLayerElementWalk(geometry, ZnxLayerElement::eVertexColor, [&](ZnxLayerElement* element, int32_t number) {
    // A colour element in eIndex mode is skipped. Direct mode writes colours only, and
    // eIndexToDirect also writes ColorIndex.
    if (element->GetReferenceMode() == ZnxLayerElement::eIndex) return;
    LayerElementBegin(s, numbers, element, "LayerElementColor", number, 101);
    // Each ZnxColor contributes four doubles.
    LayerElementDoublesField<ZnxColor>(s, "Colors", element->GetDirectArray(), 4);
    if (element->GetReferenceMode() == ZnxLayerElement::eIndexToDirect)
      WriteLayerElementIntArrayField("ColorIndex", element->GetIndexArray());
    LayerElementEnd(s);
  });
  return true;
}

bool ZnxNativeWriterB::WriteLayerElementUVs(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  ZnxFieldStream* s = mCore->mStream;
  // UV numbers are counted here, per texture type, rather than taken from the walk. Each type
  // starts again at 0.
  for (int32_t type = ZnxLayerElement::kFirstTextureType; type <= ZnxLayerElement::kLastTextureType; ++type) {
    // Skipped elements take no number: the next one of the type takes it.
    int32_t number = 0;
    for (int32_t i = 0; i < geometry->GetLayerCount(); ++i) {
      ZnxLayer* layer = geometry->GetLayer(i);
      // A null layer is treated like a layer without the element.
      ZnxLayerElement* element = layer ? layer->GetLayerElementOfType(type, true) : nullptr;
      if (!element || element->GetReferenceMode() == ZnxLayerElement::eIndex) continue;
      // The post-increment gives the first written element of a type 0, the next 1, and so on. For
      // example, if layer 1 of three lacks the element, layer 0 gets 0 and layer 2 gets 1.
      LayerElementBegin(s, numbers, element, ZnxLayerElement::TextureUVFileName(type), number++, 101);
      LayerElementDoublesField<ZnxVector2>(s, "UV", element->GetDirectArray(), 2);
      if (element->GetReferenceMode() == ZnxLayerElement::eIndexToDirect)
        WriteLayerElementIntArrayField("UVIndex", element->GetIndexArray());
      LayerElementEnd(s);
    }
  }
  return true;
}

bool ZnxNativeWriterB::WriteLayerElementSmoothing(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  ZnxFieldStream* s = mCore->mStream;
  ZnxLayerElementWalk(geometry, ZnxLayerElement::eSmoothing, [&](ZnxLayerElement* element, int32_t number) {
    const int32_t mapping = element->GetMappingMode();
    // Only by-polygon or by-edge mapping with direct reference is written. Any other combination
    // is skipped and not numbered.
    if ((mapping != ZnxLayerElement::eByPolygon && mapping != ZnxLayerElement::eByEdge) ||
        element->GetReferenceMode() != ZnxLayerElement::eDirect)
      return;
    LayerElementBegin(s, numbers, element, "LayerElementSmoothing", number, 102);
    // The smoothing values come from the direct array, written as integers.
    WriteLayerElementIntArrayField("Smoothing", element->GetDirectArray());
    LayerElementEnd(s);
  });
  return true;
}

bool ZnxNativeWriterB::WriteLayerElementUserData(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  ZnxFieldStream* s = mCore->mStream;
  ZnxLayerElementWalk(geometry, ZnxLayerElement::eUserData, [&](ZnxLayerElement* element, int32_t number) {
    // The cast assumes every element the walk yields for eUserData is a ZnxLayerElementUserData.
    auto* data = static_cast<ZnxLayerElementUserData*>(element);
    LayerElementBegin(s, numbers, element, "LayerElementUserData", number, 101);
    s->WriteIntField("UserDataId", data->GetId());
    for (int32_t k = 0; k < data->GetChannelCount(); ++k) {
      const ZnxDataType type = data->GetChannelDataType(k);
      const char* name = data->GetChannelName(k);
      // Each channel gets its own UserDataArray block with its type and name, even when no
      // UserData field follows.
      s->BeginField("UserDataArray");
      s->BeginBlock();
      // A null type name or channel name is written as an empty string.
      s->WriteStringField("UserDataType", type.GetName() ? type.GetName() : "");
      s->WriteStringField("UserDataName", name ? name : "");
      // Channels of other types hold no array; a write-locked array counts as empty.
      ZnxLayerElementArray* array = data->GetChannelArray(k);
      if (array && array->GetCount() > 0 && !array->IsWriteLocked()) {
        // Only bool, int32_t, float and double channels write data; any other type leaves the
        // block holding just its type and name.
        switch (type.GetType()) {
          case ZnxLayerElementValueType<bool>::kCode:
            s->BeginField("UserData");
            WriteLayerElementBoolArray(array);
            s->EndField();
            break;
          case ZnxLayerElementValueType<int32_t>::kCode:
            s->BeginField("UserData");
            WriteLayerElementIntArray(array);
            s->EndField();
            break;
          case ZnxLayerElementValueType<float>::kCode:
            s->BeginField("UserData");
            WriteLayerElementFloatArray(array);
            s->EndField();
            break;
          case ZnxLayerElementValueType<double>::kCode:
            s->BeginField("UserData");
            WriteLayerElementDoubleArray(array);
            s->EndField();
            break;
          default: break;
        }
      }
      s->EndBlock();
      s->EndField();
    }
    // The index array is written only for eIndexToDirect; user data in eIndex mode writes none.
    if (element->GetReferenceMode() == ZnxLayerElement::eIndexToDirect)
      WriteLayerElementIntArrayField("UserDataIndex", element->GetIndexArray());
    LayerElementEnd(s);
  });
  return true;
}

bool ZnxNativeWriterB::WriteLayerElementFlags(ZnxLayerContainer* geometry, ZnxSortedSet& numbers, int32_t kind,
                                              const char* field) {
  ZnxFieldStream* s = mCore->mStream;
  ZnxLayerElementWalk(geometry, kind, [&](ZnxLayerElement* element, int32_t number) {
    // Visibility and hole elements share this writer and write one bool per item of the direct
    // array.
    LayerElementBegin(s, numbers, element, ZnxLayerElement::TypeFileName(kind), number, 101);
    ZnxLayerElementReadAccess<bool> access(element->GetDirectArray());
    // An empty array writes the block with no value field.
    if (access.Count() > 0) {
      s->BeginField(field);
      s->WriteBoolArray(access.Count(), access.Data());
      s->EndField();
    }
    LayerElementEnd(s);
  });
  return true;
}

bool ZnxNativeWriterB::WriteLayerElementVisibility(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  return WriteLayerElementFlags(geometry, numbers, ZnxLayerElement::eVisibility, "Visibility");
}

bool ZnxNativeWriterB::WriteLayerElementHole(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  return WriteLayerElementFlags(geometry, numbers, ZnxLayerElement::eHole, "Hole");
}

bool ZnxNativeWriterB::WriteLayerElementCrease(ZnxLayerContainer* geometry, ZnxSortedSet& numbers, int32_t kind,
                                               const char* field) {
  ZnxFieldStream* s = mCore->mStream;
  ZnxLayerElementWalk(geometry, kind, [&](ZnxLayerElement* element, int32_t number) {
    LayerElementBegin(s, numbers, element, ZnxLayerElement::TypeFileName(kind), number, 101);
    // With T = double and one component, the stride is one double, so every crease value is
    // written in order.
    LayerElementDoublesField<double>(s, field, element->GetDirectArray(), 1);
    LayerElementEnd(s);
  });
  return true;
}

bool ZnxNativeWriterB::WriteLayerElementEdgeCrease(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  return WriteLayerElementCrease(geometry, numbers, ZnxLayerElement::eEdgeCrease, "EdgeCrease");
}

bool ZnxNativeWriterB::WriteLayerElementVertexCrease(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  return WriteLayerElementCrease(geometry, numbers, ZnxLayerElement::eVertexCrease, "VertexCrease");
}

bool ZnxNativeWriterB::WriteLayers(ZnxLayerContainer* geometry, ZnxSortedSet& numbers) {
  // The geometry writer resolves elements through the numbers the element writers added. It
  // therefore relies on those writers having run first; any element missing from the set is named
  // by 0.
  GeometryWriter().WriteLayerBlocks(geometry, numbers);
  return true;
}
