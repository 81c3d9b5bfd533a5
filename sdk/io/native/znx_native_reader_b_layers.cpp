// The layer elements of a geometry block and the "Layer" fields that place them: every
// element list is read first, then each layer entry picks an element by kind and position.
// Both layouts; the 6.x one also has texture elements, one list per texture type.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_color.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_layer_container.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_read_context.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/object/znx_data_type.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_layer_element_user_data.h"

namespace {

// Names map to 1..5 in table order, e.g. "ByPolygon" gives 3; empty or unknown text gives
// eNoMappingInformation.
int32_t LayersMappingMode(const char* text) {
  static const char* const names[] = {"ByVertice", "ByPolygonVertex", "ByPolygon", "ByEdge", "AllSame"};
  for (int32_t i = 0; i < 5; ++i) {
    if (std::strcmp(text, names[i]) == 0) return i + 1;
  }
  return ZnxLayerElement::eNoMappingInformation;
}

// Any other text, including empty, gives eDirect.
int32_t LayersReferenceMode(const char* text) {
  if (std::strcmp(text, "Index") == 0) return ZnxLayerElement::eIndex;
  if (std::strcmp(text, "IndexToDirect") == 0) return ZnxLayerElement::eIndexToDirect;
  return ZnxLayerElement::eDirect;
}

// The array sized to the value count and filled with the values (a bool becomes 0 or 1).
template <typename T, typename S>
void LayersFill(ZnxLayerElementArrayTemplate<T>& target, const S* values, int32_t n) {
  // Null values empty the array; the loop is also bounded by the count after Resize in case that
  // is smaller than n.
  target.Resize(values ? n : 0);
  for (int32_t i = 0; values && i < n && i < target.GetCount(); ++i) target.SetAt(i, static_cast<T>(values[i]));
}

// The ints of the named field into the element's index array.
void LayersReadIndexArray(ZnxFieldStream* stream, const char* name, ZnxLayerElementArrayTemplate<int32_t>& target) {
  // A missing field leaves the array as it was.
  if (!stream->OpenField(name)) return;
  const ZnxNativeFieldValues<int32_t> valuesRead(stream);
  const int32_t* values = valuesRead.Data();
  const int32_t n = valuesRead.Count();
  LayersFill(target, values, n);
  stream->CloseField();
}

// A direct array as the room of ZnxNativePlacedGroups: sized for the groups and write-locked
// while they are placed. Every value is then written (placed, or copied when the values come
// through a buffer), or the array emptied: a fresh array needs no clearing.
template <typename T>
struct LayersDirectRoom {
  // Take hands back the first element's doubles as one flat buffer, which requires T to be made
  // only of doubles.
  static_assert(sizeof(T) % sizeof(double) == 0, "values of doubles only");
  ZnxLayerElementArrayTemplate<T>* array;
  T* locked = nullptr;

  // A fresh array is sized with SetCountToFill, a non-empty one resized; zero groups or a size
  // that did not take gives null, and the caller then copies the values itself when Placed() is
  // false.
  static double* Take(void* context, int32_t groups) {
    auto* room = static_cast<LayersDirectRoom*>(context);
    if (room->array->GetCount() == 0) {
      room->array->SetCountToFill(groups);
    } else {
      room->array->Resize(groups);
    }
    if (groups <= 0 || room->array->GetCount() != groups) return nullptr;
    // The lock is held until Unlock, which callers run right after the placed groups are built and
    // before the array is touched again.
    room->locked = room->array->GetLocked(ZnxLayerElementArray::eReadWriteLock);
    return room->locked ? room->locked[0].Data() : nullptr;
  }
  void Unlock() {
    // Clearing locked lets Unlock run twice harmlessly.
    if (locked) array->Release(&locked);
    locked = nullptr;
  }
};

// Normals, tangents and binormals: three values per element, then the 7.x w components.
void LayersReadVectors(ZnxFieldStream* stream, ZnxStatus* status, ZnxLayerElementTemplate<ZnxVector4>* element,
                       int32_t version, const char* field, const char* wField, const char* indexField) {
  ZnxLayerElementArrayTemplate<ZnxVector4>& direct = element->GetDirectArray();
  if (stream->OpenField(field)) {
    LayersDirectRoom<ZnxVector4> room{&direct};
    {
      // The inner scope ends the placed-groups object before CloseField.
      const ZnxNativePlacedGroups<3, 4> valuesRead(stream, &LayersDirectRoom<ZnxVector4>::Take, &room);
      room.Unlock();
      if (!valuesRead.Placed()) {
        const double* values = valuesRead.Values();
        // Copy path: the count is whole groups of three, e.g. 10 values give 3 vectors and the
        // tenth is dropped; w starts at 0.
        const int32_t count = values ? valuesRead.Count() / 3 : 0;
        direct.Resize(count);
        for (int32_t j = 0; j < count && j < direct.GetCount(); ++j) {
          direct.SetAt(j, ZnxVector4(values[j * 3], values[j * 3 + 1], values[j * 3 + 2], 0.0));
        }
      }
    }
    stream->CloseField();
  }
  // W components exist only after version 101; a missing wField keeps the w values already set.
  if (version > 101 && stream->OpenField(wField)) {
    const ZnxNativeFieldValues<double> valuesRead(stream);
    const double* values = valuesRead.Data();
    const int32_t n = valuesRead.Count();
    const int32_t count = direct.GetCount();
    // A size mismatch is reported as status code 3 but reading goes on, writing min(n, count) w
    // values.
    if (n != count && status) {
      ZnxString message = ZnxString("Data array size mismatch (") + wField + ")";
      status->SetCodeFormatted(3, "%s", message.Buffer());
    }
    // Locking writes w in place; when no lock is given, each vector is read, changed and written
    // back.
    ZnxVector4* slots = values && count > 0 ? direct.GetLocked(ZnxLayerElementArray::eReadWriteLock) : nullptr;
    if (slots) {
      for (int32_t j = 0; j < n && j < count; ++j) slots[j][3] = values[j];
      direct.Release(&slots);
    } else {
      for (int32_t j = 0; values && j < n && j < count; ++j) {
        ZnxVector4 v = direct.GetAt(j);
        v[3] = values[j];
        direct.SetAt(j, v);
      }
    }
    stream->CloseField();
  }
  // The index array is read only in the two index modes; eDirect elements have none.
  const int32_t reference = element->GetReferenceMode();
  if (reference == ZnxLayerElement::eIndex || reference == ZnxLayerElement::eIndexToDirect) {
    LayersReadIndexArray(stream, indexField, element->GetIndexArray());
  }
}

// The blend mode of a 6.x texture element's "BlendMode" text; two of the texts end in a tab,
// as the format writes them.
int32_t LayersTextureBlendMode(const char* text) {
  // Table position gives the mode as i + 1; "Screen" and "Hardlight" without the tab do not match
  // and fall to 5, the position of "Normal".
  static const char* const kModes[] = {
      "Add",        "Modulate",     "Modulate2",  "Over",        "Normal",      "Dissolve",  "Darken",
      "Colorburn",  "Linearburn",   "Darkercolor", "Lighten",    "Screen\t",    "Colordodge", "Lineardodge",
      "Lightercolor", "Softlight",  "Hardlight\t", "Vividlight", "Linearlight", "Pinlight",  "Hardmix",
      "Difference", "Exclusion",    "Subtract",   "Divide",      "Hue",         "Saturation", "Color",
      "Luminosity", "Overlay",      "MaxBlend"};
  for (int32_t i = 0; i < static_cast<int32_t>(sizeof(kModes) / sizeof(kModes[0])); ++i) {
    if (std::strcmp(text, kModes[i]) == 0) return i + 1;
  }
  // Empty or unknown text also gives 5.
  return 5;
}

// Both texture type bounds are included.
bool LayersIsTextureKind(int32_t kind) {
  return kind >= ZnxLayerElement::kFirstTextureType && kind <= ZnxLayerElement::kLastTextureType;
}

}  // namespace

// The element lists ReadLayers gathers, by kind (1..13) and by texture type for the UVs.
struct ZnxNativeLayerLists {
  // Lists are indexed by the kind value itself, so every kind up to eVisibility has a slot;
  // texture and UV lists by texture type minus kFirstTextureType.
  ZnxArray<ZnxLayerElement*> mKinds[ZnxLayerElement::eVisibility + 1];
  ZnxArray<ZnxLayerElement*> mUVs[ZnxLayerElement::kTextureTypeCount];
  // 6.x only.
  ZnxArray<ZnxLayerElement*> mTextures[ZnxLayerElement::kTextureTypeCount];
};

// Always returns true; version is 0 when the block has no Version field, so kLayerNameAfter100
// elements then go unnamed.
bool ZnxNativeReaderB::ReadLayerElementHead(ZnxLayerElement* element, int32_t nameRule, bool keepReference,
                                            int32_t& version) {
  ZnxFieldStream* stream = GetStream();
  version = stream->ReadIntField("Version", 0);
  const bool named = nameRule == kLayerNameAlways || (nameRule == kLayerNameAfter100 && version > 100);
  if (named) {
    const char* name = stream->ReadStringField("Name", "");
    const char* cut = std::strstr(name, "::");
    // Only the text after the first "::" becomes the name.
    element->SetName(cut ? cut + 2 : name);
  }
  element->SetMappingMode(LayersMappingMode(stream->ReadStringField("MappingInformationType", "")));
  // The reference text is read in every case, but with keepReference the element's own mode is
  // left unchanged.
  const int32_t reference = LayersReferenceMode(stream->ReadStringField("ReferenceInformationType", ""));
  if (!keepReference) element->SetReferenceMode(reference);
  return true;
}

void ZnxNativeReaderB::ReadLayerElementsOfKind(ZnxLayerContainer* geometry, int32_t kind, int32_t textureType,
                                               ZnxArray<ZnxLayerElement*>& list) {
  ZnxFieldStream* stream = GetStream();
  const bool uv = kind == ZnxLayerElement::eUV;
  // UV fields are named by texture type, others by kind; a kind with no file name reads nothing
  // and leaves the list empty.
  const char* field = uv ? ZnxLayerElement::TextureUVFileName(textureType) : ZnxLayerElement::TypeFileName(kind);
  if (!field) return;
  if (kind == ZnxLayerElement::eUserData) {
    ReadLayerElementUserData(geometry, list);
    return;
  }
  // Each occurrence, in file order, becomes the next list entry, and that position is what a
  // layer's TypedIndex later picks.
  while (stream->OpenField(field)) {
    const bool texture = LayersIsTextureKind(kind);
    ZnxLayerElement* element = uv        ? ZnxLayerElementUV::Create(geometry, "")
                               : texture ? ZnxLayerElementTexture::Create(geometry, "")
                                         : ZnxCreateLayerElementOfKind(kind, geometry, "");
    // A failed create adds nothing to the list, so later entries of this kind move down one
    // position.
    if (!element) {
      stream->CloseField();
      continue;
    }
    stream->ReadInt();  // the element's number, not used
    if (stream->EnterBlock()) {
      // Data is read only if the block can be entered; otherwise the element keeps its defaults
      // and is still listed.
      ReadLayerElementData(element, kind);
      stream->LeaveBlock();
    }
    stream->CloseField();
    // A texture element without texture ids is left out, so that later entries count only
    // the ones that have some.
    if (texture && element->GetIndexArray()->GetCount() == 0) {
      element->Destroy();
      continue;
    }
    // A texture element also needs its TextureId indices to be kept.
    list.Add(element);
  }
}

void ZnxNativeReaderB::ReadLayerElementData(ZnxLayerElement* element, int32_t kind) {
  ZnxFieldStream* stream = GetStream();
  int32_t version = 0;
  // Texture kinds are handled before the switch, which has no case for them.
  if (LayersIsTextureKind(kind)) {
    ReadLayerElementHead(element, kLayerNameAfter100, false, version);
    auto* texture = static_cast<ZnxLayerElementTexture*>(element);
    texture->SetBlendMode(LayersTextureBlendMode(stream->ReadStringField("BlendMode", "")));
    const double alpha = stream->ReadDoubleField("TextureAlpha", 0.0);
    // Alpha is clamped to 0..1, e.g. 1.5 gives 1.0 and -0.2 gives 0.0.
    texture->SetAlpha(alpha < 0.0 ? 0.0 : (alpha > 1.0 ? 1.0 : alpha));
    const int32_t reference = texture->GetReferenceMode();
    if ((reference == ZnxLayerElement::eIndex || reference == ZnxLayerElement::eIndexToDirect) &&
        stream->OpenField("TextureId")) {
      const ZnxNativeFieldValues<int32_t> ids(stream);
      // Ids are appended, not replaced, and only in the two index modes.
      for (int32_t i = 0; ids.Data() && i < ids.Count(); ++i) texture->GetIndexArray().Add(ids.Data()[i]);
      stream->CloseField();
    }
    return;
  }
  switch (kind) {
    case ZnxLayerElement::eMaterial:
    case ZnxLayerElement::ePolygonGroup: {
      // Both kinds read their indices from the field chosen by kind into the shared index array.
      ReadLayerElementHead(element, kLayerNameAfter100, false, version);
      // Material elements hold material pointers, not ints: only the index array is shared.
      LayersReadIndexArray(stream, kind == ZnxLayerElement::eMaterial ? "Materials" : "PolygonGroup",
                           *element->GetIndexArray());
      break;
    }
    case ZnxLayerElement::eNormal:
      ReadLayerElementHead(element, kLayerNameAfter100, false, version);
      LayersReadVectors(stream, mStatus, static_cast<ZnxLayerElementNormal*>(element), version, "Normals",
                        "NormalsW", "NormalsIndex");
      break;
    case ZnxLayerElement::eTangent:
      ReadLayerElementHead(element, kLayerNameAfter100, false, version);
      LayersReadVectors(stream, mStatus, static_cast<ZnxLayerElementTangent*>(element), version, "Tangents",
                        "TangentsW", "TangentsIndex");
      break;
    case ZnxLayerElement::eBinormal:
      ReadLayerElementHead(element, kLayerNameAfter100, false, version);
      LayersReadVectors(stream, mStatus, static_cast<ZnxLayerElementBinormal*>(element), version, "Binormals",
                        "BinormalsW", "BinormalsIndex");
      break;
    case ZnxLayerElement::eVertexColor: {
      ReadLayerElementHead(element, kLayerNameAfter100, false, version);
      auto* colors = static_cast<ZnxLayerElementVertexColor*>(element);
      if (stream->OpenField("Colors")) {
        const ZnxNativeFieldValues<double> valuesRead(stream);
        const double* values = valuesRead.Data();
        const int32_t n = valuesRead.Count();
        // Values are taken four at a time as RGBA; a trailing partial group is ignored, e.g. 10
        // values give 2 colors.
        for (int32_t j = 0; values && j + 3 < n; j += 4) {
          colors->GetDirectArray().Add(ZnxColor(values[j], values[j + 1], values[j + 2], values[j + 3]));
        }
        stream->CloseField();
      }
      // Unlike vectors, a color index is read only for eIndexToDirect, not for eIndex.
      if (colors->GetReferenceMode() == ZnxLayerElement::eIndexToDirect) {
        LayersReadIndexArray(stream, "ColorIndex", colors->GetIndexArray());
      }
      break;
    }
    case ZnxLayerElement::eUV: {
      ReadLayerElementHead(element, kLayerNameAfter100, false, version);
      auto* uvs = static_cast<ZnxLayerElementUV*>(element);
      if (stream->OpenField("UV")) {
        ZnxLayerElementArrayTemplate<ZnxVector2>& direct = uvs->GetDirectArray();
        LayersDirectRoom<ZnxVector2> room{&direct};
        // The same place-or-copy path as vectors, in pairs: e.g. 7 values on the copy path give 3
        // UVs.
        const ZnxNativePlacedGroups<2, 2> valuesRead(stream, &LayersDirectRoom<ZnxVector2>::Take, &room);
        room.Unlock();
        if (!valuesRead.Placed()) {
          const double* values = valuesRead.Values();
          const int32_t count = values ? valuesRead.Count() / 2 : 0;
          direct.Resize(count);
          for (int32_t j = 0; j < count && j < direct.GetCount(); ++j) {
            direct.SetAt(j, ZnxVector2(values[j * 2], values[j * 2 + 1]));
          }
        }
        stream->CloseField();
      }
      if (uvs->GetReferenceMode() == ZnxLayerElement::eIndexToDirect) {
        LayersReadIndexArray(stream, "UVIndex", uvs->GetIndexArray());
      }
      break;
    }
    case ZnxLayerElement::eSmoothing: {
      // Smoothing keeps its own reference mode; the file's reference text is read and not applied.
      ReadLayerElementHead(element, kLayerNameAfter100, true, version);
      auto& direct = static_cast<ZnxLayerElementSmoothing*>(element)->GetDirectArray();
      if (stream->OpenField("Smoothing")) {
        // Version 102 stored smoothing groups; older files a hard/soft flag per value.
        if (version > 101) {
          const ZnxNativeFieldValues<int32_t> values(stream);
          LayersFill(direct, values.Data(), values.Count());
        } else {
          // Flags become 0 or 1 through LayersFill.
          const ZnxNativeFieldValues<bool> values(stream);
          LayersFill(direct, values.Data(), values.Count());
        }
        stream->CloseField();
      }
      break;
    }
    case ZnxLayerElement::eVisibility:
    case ZnxLayerElement::eHole: {
      const bool hole = kind == ZnxLayerElement::eHole;
      // Hole elements are always named and keep their reference mode; visibility follows the usual
      // rules.
      ReadLayerElementHead(element, hole ? kLayerNameAlways : kLayerNameAfter100, hole, version);
      auto& direct = static_cast<ZnxLayerElementTemplate<bool>*>(element)->GetDirectArray();
      if (stream->OpenField(hole ? "Hole" : "Visibility")) {
        const ZnxNativeFieldValues<bool> valuesRead(stream);
        const bool* values = valuesRead.Data();
        const int32_t n = valuesRead.Count();
        LayersFill(direct, values, n);
        stream->CloseField();
      }
      break;
    }
    case ZnxLayerElement::eEdgeCrease:
    case ZnxLayerElement::eVertexCrease: {
      // Crease elements are always named and keep their reference mode.
      ReadLayerElementHead(element, kLayerNameAlways, true, version);
      auto& direct = static_cast<ZnxLayerElementCrease*>(element)->GetDirectArray();
      if (stream->OpenField(kind == ZnxLayerElement::eEdgeCrease ? "EdgeCrease" : "VertexCrease")) {
        const ZnxNativeFieldValues<double> valuesRead(stream);
        const double* values = valuesRead.Data();
        const int32_t n = valuesRead.Count();
        LayersFill(direct, values, n);
        stream->CloseField();
      }
      break;
    }
    default:
      break;
  }
}

// Each LayerElementUserData occurrence adds at most one list entry: an unopenable block adds null
// so later positions keep their places, while a rejected or uncreatable block adds nothing.
void ZnxNativeReaderB::ReadLayerElementUserData(ZnxLayerContainer* geometry, ZnxArray<ZnxLayerElement*>& list) {
  ZnxFieldStream* stream = GetStream();
  while (stream->OpenField("LayerElementUserData")) {
    stream->ReadInt();  // the element's number, not used
    if (!stream->EnterBlock()) {
      stream->CloseField();
      list.Add(nullptr);
      continue;
    }
    const int32_t id = stream->ReadIntField("UserDataId", 0);
    ZnxArray<ZnxDataType> types;
    std::vector<std::string> names;
    bool accepted = true;
    // The first pass only gathers each array's name and type; values are read in a second pass.
    while (stream->OpenField("UserDataArray")) {
      if (stream->EnterBlock()) {
        names.emplace_back(stream->ReadStringField("UserDataName", ""));
        const ZnxDataType type = ZnxManager::GetDataTypeFromName(stream->ReadStringField("UserDataType", ""));
        types.Add(type);
        const int32_t code = type.GetType();
        // Acceptance needs every type code to be 9 to 12, the codes ReadUserDataValues knows; one
        // other type rejects the whole element.
        accepted = accepted && code >= 9 && code <= 12;
        stream->LeaveBlock();
      }
      stream->CloseField();
    }
    if (!accepted) {
      stream->LeaveBlock();
      stream->CloseField();
      continue;
    }
    ZnxArray<const char*> namePointers;
    // The pointers stay valid while names lives, which covers the Create call.
    for (const std::string& name : names) namePointers.Add(name.c_str());
    ZnxLayerElementUserData* element = ZnxLayerElementUserData::Create(geometry, "", id, types, namePointers);
    if (!element) {
      stream->LeaveBlock();
      stream->CloseField();
      continue;
    }
    int32_t version = 0;
    ReadLayerElementHead(element, kLayerNameAfter100, false, version);
    // Rewinding lets the second pass meet the UserDataArray fields again in the same order, so j
    // matches the channel created for each type.
    stream->RewindBlock();
    for (int32_t j = 0; stream->OpenField("UserDataArray"); ++j) {
      if (stream->EnterBlock()) {
        ReadUserDataValues(element, j);
        stream->LeaveBlock();
      }
      stream->CloseField();
    }
    if (element->GetReferenceMode() == ZnxLayerElement::eIndexToDirect) {
      LayersReadIndexArray(stream, "UserDataIndex", element->GetIndexArray());
    }
    stream->LeaveBlock();
    stream->CloseField();
    list.Add(element);
  }
}

// Reads one channel's values and then resizes every channel to that channel's count.
void ZnxNativeReaderB::ReadUserDataValues(ZnxLayerElementUserData* element, int32_t channel) {
  ZnxFieldStream* stream = GetStream();
  ZnxLayerElementArray* values = element->GetChannelArray(channel);
  int32_t count = 0;
  if (values && stream->OpenField("UserData")) {
    const int32_t type = element->GetChannelDataType(channel).GetType();
    // The channel is emptied before values are added.
    values->Resize(0);
    // Each value is passed to Add by address with the channel's type code.
    auto add = [values, type](const auto& read) {
      for (int32_t i = 0; read.Data() && i < read.Count(); ++i) values->Add(&read.Data()[i], type);
    };
    if (type == 9) {
      add(ZnxNativeFieldValues<bool>(stream));
    } else if (type == 10) {
      add(ZnxNativeFieldValues<int32_t>(stream));
    } else if (type == 11) {
      add(ZnxNativeFieldValues<float>(stream));
    } else {
      add(ZnxNativeFieldValues<double>(stream));
    }
    count = values->GetCount();
    stream->CloseField();
  }
  // Every channel ends as long as the last one read: the channels pair their values by
  // position, and a channel without values leaves them all empty.
  element->ResizeAllDirectArrays(count);
}

// Returns false only for a null geometry or stream; element lists are read first so that Layer
// entries can refer to them by position.
bool ZnxNativeReaderB::ReadLayers(ZnxLayerContainer* geometry) {
  ZnxFieldStream* stream = GetStream();
  if (!geometry || !stream) return false;
  ZnxNativeLayerLists lists;
  static const int32_t kOrder[] = {ZnxLayerElement::eMaterial,     ZnxLayerElement::eNormal,
                                   ZnxLayerElement::eBinormal,     ZnxLayerElement::eTangent,
                                   ZnxLayerElement::eVertexColor,  ZnxLayerElement::ePolygonGroup,
                                   ZnxLayerElement::eSmoothing,    ZnxLayerElement::eUserData,
                                   ZnxLayerElement::eVisibility,   ZnxLayerElement::eEdgeCrease,
                                   ZnxLayerElement::eVertexCrease, ZnxLayerElement::eHole};
  // Non-texture kinds are read in this fixed order with texture type 0.
  for (const int32_t kind : kOrder) ReadLayerElementsOfKind(geometry, kind, 0, lists.mKinds[kind]);
  // The 6.x layout also reads texture elements, each type's list before its UV list.
  const bool six = IsNativeSixLayout(stream);
  for (int32_t type = ZnxLayerElement::kFirstTextureType; type <= ZnxLayerElement::kLastTextureType; ++type) {
    const int32_t at = type - ZnxLayerElement::kFirstTextureType;
    if (six) ReadLayerElementsOfKind(geometry, type, type, lists.mTextures[at]);
    ReadLayerElementsOfKind(geometry, ZnxLayerElement::eUV, type, lists.mUVs[at]);
  }

  while (stream->OpenField("Layer")) {
    // The int after the Layer field name is the layer index; it is read before checking the block.
    const int32_t index = stream->ReadInt();
    if (!stream->EnterBlock()) {
      stream->CloseField();
      continue;
    }
    while (stream->OpenField("LayerElement")) {
      if (stream->EnterBlock()) {
        // One layer at a time: an index past the next free one creates that one only.
        if (!geometry->GetLayer(index)) geometry->CreateLayer();
        const ZnxString type = stream->ReadStringField("Type", "");
        // A missing TypedIndex picks the first element; a negative one places nothing.
        const int32_t typed = stream->ReadIntField("TypedIndex", 0);
        ZnxLayer* layer = geometry->GetLayer(index);
        if (layer && typed >= 0) PlaceLayerElement(geometry, layer, type.Buffer(), typed, lists);
        stream->LeaveBlock();
      }
      stream->CloseField();
    }
    stream->LeaveBlock();
    stream->CloseField();
  }
  return true;
}

// The type text is matched first against the kind file names, then against the texture and UV
// names of each texture type; text matching none places nothing.
void ZnxNativeReaderB::PlaceLayerElement(ZnxLayerContainer* geometry, ZnxLayer* layer, const char* type,
                                         int32_t typed, const ZnxNativeLayerLists& lists) {
  for (int32_t kind = ZnxLayerElement::eNormal; kind <= ZnxLayerElement::eVisibility; ++kind) {
    // UV kinds are matched by texture type in the second loop, so they are skipped here.
    if (kind == ZnxLayerElement::eUV || std::strcmp(type, ZnxLayerElement::TypeFileName(kind)) != 0) continue;
    const ZnxArray<ZnxLayerElement*>& list = lists.mKinds[kind];
    // An index past the list places nothing, except the material case below; a null entry also
    // places nothing.
    if (typed < list.GetCount()) {
      if (ZnxLayerElement* element = list[typed]) layer->SetLayerElementOfType(element, kind);
    } else if (kind == ZnxLayerElement::eMaterial && typed == 0) {
      // A layer may name a material element the block never wrote: one material for all.
      ZnxLayerElementMaterial* material = ZnxLayerElementMaterial::Create(geometry, "");
      if (material) {
        material->SetMappingMode(ZnxLayerElement::eAllSame);
        material->SetReferenceMode(ZnxLayerElement::eDirect);
        layer->SetMaterials(material);
      }
    }
    // The first kind whose name matches ends the search, whether or not anything was placed.
    return;
  }
  for (int32_t textureType = ZnxLayerElement::kFirstTextureType;
       textureType <= ZnxLayerElement::kLastTextureType; ++textureType) {
    if (std::strcmp(type, ZnxLayerElement::TypeFileName(textureType)) == 0) {
      // The 7.x layout keeps textures on materials (its lists stay empty): an entry there
      // only gets the empty element.
      const ZnxArray<ZnxLayerElement*>& list = lists.mTextures[textureType - ZnxLayerElement::kFirstTextureType];
      if (typed < list.GetCount()) {
        // The 6.x texture element at that position is placed for this texture type.
        if (list[typed]) layer->SetTextures(textureType, static_cast<ZnxLayerElementTexture*>(list[typed]));
      } else if (typed == 0) {
        ZnxLayerElementTexture* texture = ZnxLayerElementTexture::Create(geometry, "");
        if (texture) {
          texture->SetMappingMode(ZnxLayerElement::eAllSame);
          texture->SetReferenceMode(ZnxLayerElement::eDirect);
          layer->SetTextures(textureType, texture);
        }
      }
      return;
    }
    if (std::strcmp(type, ZnxLayerElement::TextureUVFileName(textureType)) == 0) {
      const ZnxArray<ZnxLayerElement*>& list = lists.mUVs[textureType - ZnxLayerElement::kFirstTextureType];
      // A UV index past the list, or a null entry, places nothing.
      if (typed < list.GetCount() && list[typed]) {
        layer->SetUVs(static_cast<ZnxLayerElementUV*>(list[typed]), textureType);
      }
      return;
    }
  }
}
