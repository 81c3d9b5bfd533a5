/*
 * Maps layer-element type numbers onto a layer's three pointer tables, and builds lookup,
 * creation, copying, destruction and streaming on that mapping. Slot turns a type and UV flag into
 * the address of one pointer: kinds 1..13 go into mElements, and texture types go into mUVs or
 * mTextures at type minus kFirstTextureType. The kind-6 slot aliases the diffuse UV set, so
 * SetUVs, Copy and Clear keep it in step with mUVs[0], and Clear destroys a shared element once.
 * Streaming writes and reads the slots in one fixed order, type by type, with the texture entry
 * before the UV entry.
 */
#include "sdk/scene/znx_layer.h"

#include "sdk/foundation/znx_object_content_stream.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_layer_element_user_data.h"

// Returns null for any type with no slot, so callers may pass unchecked numbers. Example: kind 4
// gives &mElements[3], and a texture type gives its index in mUVs or mTextures, with the flag
// choosing which. The casts let the typed tables be handled through the base pointer type.
ZnxLayerElement** ZnxLayer::Slot(int32_t type, bool isUV) {
  if (type >= 1 && type <= 13) return &mElements[type - 1];
  if (!ZnxLayerElement::IsTextureType(type)) return nullptr;
  const int32_t i = type - ZnxLayerElement::kFirstTextureType;
  return isUV ? reinterpret_cast<ZnxLayerElement**>(&mUVs[i])
              : reinterpret_cast<ZnxLayerElement**>(&mTextures[i]);
}

// Shares the lookup by casting away const; the pointer-to-const result keeps callers from writing
// the slot.
ZnxLayerElement* const* ZnxLayer::Slot(int32_t type, bool isUV) const {
  return const_cast<ZnxLayer*>(this)->Slot(type, isUV);
}

ZnxLayerElement* ZnxLayer::GetLayerElementOfType(int32_t type, bool isUV) const {
  ZnxLayerElement* const* slot = Slot(type, isUV);
  // Null both for an empty slot and for a type with no slot.
  return slot ? *slot : nullptr;
}

// Each pair reads or writes one fixed mElements slot directly, with no reference counting; the
// getter's static_cast relies on the slot holding the class its kind names.
#define ZNX_LAYER_SLOT(Get, Set, Class, kind)                               \
  Class* ZnxLayer::Get() const { return static_cast<Class*>(mElements[(kind) - 1]); } \
  void ZnxLayer::Set(Class* element) { mElements[(kind) - 1] = element; }

ZNX_LAYER_SLOT(GetNormals, SetNormals, ZnxLayerElementNormal, ZnxLayerElement::eNormal)
ZNX_LAYER_SLOT(GetBinormals, SetBinormals, ZnxLayerElementBinormal, ZnxLayerElement::eBinormal)
ZNX_LAYER_SLOT(GetTangents, SetTangents, ZnxLayerElementTangent, ZnxLayerElement::eTangent)
ZNX_LAYER_SLOT(GetMaterials, SetMaterials, ZnxLayerElementMaterial, ZnxLayerElement::eMaterial)
ZNX_LAYER_SLOT(GetPolygonGroups, SetPolygonGroups, ZnxLayerElementPolygonGroup,
               ZnxLayerElement::ePolygonGroup)
ZNX_LAYER_SLOT(GetVertexColors, SetVertexColors, ZnxLayerElementVertexColor,
               ZnxLayerElement::eVertexColor)
ZNX_LAYER_SLOT(GetSmoothing, SetSmoothing, ZnxLayerElementSmoothing, ZnxLayerElement::eSmoothing)
ZNX_LAYER_SLOT(GetVertexCrease, SetVertexCrease, ZnxLayerElementCrease,
               ZnxLayerElement::eVertexCrease)
ZNX_LAYER_SLOT(GetEdgeCrease, SetEdgeCrease, ZnxLayerElementCrease, ZnxLayerElement::eEdgeCrease)
ZNX_LAYER_SLOT(GetHole, SetHole, ZnxLayerElementHole, ZnxLayerElement::eHole)
ZNX_LAYER_SLOT(GetUserData, SetUserData, ZnxLayerElementUserData, ZnxLayerElement::eUserData)
ZNX_LAYER_SLOT(GetVisibility, SetVisibility, ZnxLayerElementVisibility,
               ZnxLayerElement::eVisibility)

#undef ZNX_LAYER_SLOT

ZnxLayerElementUV* ZnxLayer::GetUVs(int32_t type) const {
  return ZnxLayerElement::IsTextureType(type) ? mUVs[type - ZnxLayerElement::kFirstTextureType] : nullptr;
}

ZnxLayerElementTexture* ZnxLayer::GetTextures(int32_t type) const {
  return ZnxLayerElement::IsTextureType(type) ? mTextures[type - ZnxLayerElement::kFirstTextureType] : nullptr;
}

void ZnxLayer::SetUVs(ZnxLayerElementUV* element, int32_t type) {
  if (!ZnxLayerElement::IsTextureType(type)) return;
  mUVs[type - ZnxLayerElement::kFirstTextureType] = element;
  // Keeps kind 6 pointing at the diffuse UV set; other texture types leave kind 6 alone. No
  // reference is added here.
  if (type == ZnxLayerElement::eTextureDiffuse) mElements[ZnxLayerElement::eUV - 1] = element;
}

void ZnxLayer::SetTextures(int32_t type, ZnxLayerElementTexture* element) {
  if (!ZnxLayerElement::IsTextureType(type)) return;
  mTextures[type - ZnxLayerElement::kFirstTextureType] = element;
  // A null element just empties the slot, leaving nothing to reference or type.
  if (element) {
    element->AddReference();
    // The data type comes from a name search over the manager's registered types, and is the
    // default type when nothing matches.
    element->SetDataType(ZnxLayerElement::TextureChannelDataType(type));
  }
}

void ZnxLayer::SetLayerElementOfType(ZnxLayerElement* element, int32_t type, bool isUV) {
  // Types with no slot are ignored; the previous element is overwritten, not destroyed.
  if (ZnxLayerElement** slot = Slot(type, isUV)) *slot = element;
}

ZnxLayerElement* ZnxLayer::CreateLayerElementOfType(int32_t type, bool isUV) {
  ZnxLayerElement* element = nullptr;
  // Kind 6 and UV-flagged texture types both make a UV set. Kind 6 stores it as the diffuse set,
  // which through SetUVs also fills the kind-6 slot; a flagged non-diffuse texture type fills only
  // its own UV slot.
  if (type == ZnxLayerElement::eUV || (isUV && ZnxLayerElement::IsTextureType(type))) {
    ZnxLayerElementUV* uv = ZnxLayerElementUV::Create(mOwner, "");
    SetUVs(uv, type == ZnxLayerElement::eUV ? ZnxLayerElement::eTextureDiffuse : type);
    return uv;
  }
  if (type == ZnxLayerElement::eUserData) {
    // A user-data element needs its channels: only its creator can make one.
    return GetLayerElementOfType(type);
  }
  // A texture element made here goes in through SetLayerElementOfType, so unlike SetTextures it
  // gets no reference and no channel data type.
  if (ZnxLayerElement::IsTextureType(type)) {
    element = ZnxLayerElementTexture::Create(mOwner, "");
  } else {
    element = ZnxCreateLayerElementOfKind(type, mOwner, "");
  }
  // Null from the factory leaves the slot untouched; otherwise any element already there is
  // overwritten without being destroyed.
  if (element) SetLayerElementOfType(element, type, isUV);
  return element;
}

int32_t ZnxLayer::GetUVSetCount() const {
  int32_t count = 0;
  // Counts only the per-channel UV table, so the kind-6 alias is not counted twice.
  for (ZnxLayerElementUV* uv : mUVs) count += uv ? 1 : 0;
  return count;
}

ZnxArray<int32_t> ZnxLayer::GetUVSetChannels() const {
  ZnxArray<int32_t> channels;
  for (int32_t i = 0; i < ZnxLayerElement::kTextureTypeCount; ++i) {
    // Channels are reported as texture type numbers in ascending order, not as table indices.
    if (mUVs[i]) channels.Add(i + ZnxLayerElement::kFirstTextureType);
  }
  return channels;
}

ZnxArray<ZnxLayerElementUV*> ZnxLayer::GetUVSets() const {
  ZnxArray<ZnxLayerElementUV*> sets;
  for (ZnxLayerElementUV* uv : mUVs) {
    if (uv) sets.Add(uv);
  }
  return sets;
}

void ZnxLayer::Clear() {
  // Held by reference so the loop can null the alias when it shares an element being destroyed.
  ZnxLayerElement*& kindUV = mElements[ZnxLayerElement::eUV - 1];
  // Every slot but kind 6, which only shares the diffuse UV set.
  ZnxLayerElement** slots[12 + 2 * ZnxLayerElement::kTextureTypeCount];
  int32_t count = 0;
  // Gathers the 12 kind slots plus a UV and a texture slot per channel, which exactly fills the
  // array's fixed size.
  for (int32_t kind = 1; kind <= 13; ++kind) {
    if (kind != ZnxLayerElement::eUV) slots[count++] = &mElements[kind - 1];
  }
  for (int32_t i = 0; i < ZnxLayerElement::kTextureTypeCount; ++i) {
    slots[count++] = reinterpret_cast<ZnxLayerElement**>(&mUVs[i]);
    slots[count++] = reinterpret_cast<ZnxLayerElement**>(&mTextures[i]);
  }
  for (int32_t i = 0; i < count; ++i) {
    ZnxLayerElement* element = *slots[i];
    if (!element) continue;
    // An element set into several slots is cleared and destroyed once.
    for (int32_t j = i; j < count; ++j) {
      // Starting at i is enough: any earlier slot that held this element was already nulled when
      // the element was first met.
      if (*slots[j] == element) *slots[j] = nullptr;
    }
    // Kind 6 keeps an element of its own, never one destroyed here.
    if (kindUV == element) kindUV = nullptr;
    // The element's arrays are emptied before Destroy, which deletes it only once its reference
    // count reaches zero.
    element->Clear();
    element->Destroy();
  }
}

void ZnxLayer::Copy(const ZnxLayer& other) {
  // A self-copy would otherwise destroy the source in Clear.
  if (&other == this) return;
  Clear();
  // Kinds 6 and 12 are left out: the UV alias is rebuilt from the copied diffuse set at the end,
  // and user data is cloned because it cannot be created empty.
  static const int32_t kPlainKinds[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 13};
  for (int32_t kind : kPlainKinds) {
    const ZnxLayerElement* from = other.mElements[kind - 1];
    if (!from) continue;
    // The new element already sits in its slot with an empty name before name and data are copied
    // into it.
    ZnxLayerElement* to = CreateLayerElementOfType(kind);
    if (!to) continue;
    to->SetName(from->GetName());
    to->AssignFrom(*from);
  }
  if (const ZnxLayerElementUserData* from = other.GetUserData()) {
    if (ZnxLayerElementUserData* clone = ZnxLayerElementUserData::Clone(mOwner, from)) {
      clone->SetName(from->GetName());
      SetUserData(clone);
    }
  }
  for (int32_t i = 0; i < ZnxLayerElement::kTextureTypeCount; ++i) {
    if (const ZnxLayerElementTexture* from = other.mTextures[i]) {
      // Stored straight into the table, bypassing SetTextures, so no reference is added and no
      // data type is set; blend mode and alpha are copied apart from AssignFrom.
      if (ZnxLayerElementTexture* to = ZnxLayerElementTexture::Create(mOwner, from->GetName())) {
        to->AssignFrom(*from);
        to->SetBlendMode(from->GetBlendMode());
        to->SetAlpha(from->GetAlpha());
        mTextures[i] = to;
      }
    }
    if (const ZnxLayerElementUV* from = other.mUVs[i]) {
      if (ZnxLayerElementUV* to = ZnxLayerElementUV::Create(mOwner, from->GetName())) {
        to->AssignFrom(*from);
        mUVs[i] = to;
      }
    }
  }
  // Restores the kind-6 alias that SetUVs would have set, since the direct stores above bypass it.
  if (mUVs[0]) mElements[ZnxLayerElement::eUV - 1] = mUVs[0];
}

int64_t ZnxLayer::MemorySize() {
  // A fixed base size plus each slot's element; an element held in two slots, such as the diffuse
  // UV set also in kind 6, is counted once per slot.
  int64_t size = 392;
  for (ZnxLayerElement* element : mElements) size += element ? element->MemorySize() : 0;
  for (int32_t i = 0; i < ZnxLayerElement::kTextureTypeCount; ++i) {
    if (mTextures[i]) size += mTextures[i]->MemorySize();
    if (mUVs[i]) size += mUVs[i]->MemorySize();
  }
  return size;
}

bool ZnxLayer::ContentWriteTo(ZnxObjectContentStream& stream) {
  // For each type in order the stream holds an int32 type, a one-byte presence flag and, when
  // present, the element's content. Texture types add a second entry: texture first, then UV.
  for (int32_t type = 1; type <= ZnxLayerElement::kTypeCount; ++type) {
    const int32_t entries = ZnxLayerElement::IsTextureType(type) ? 2 : 1;
    for (int32_t e = 0; e < entries; ++e) {
      // Kind 6 writes whatever its slot holds, usually the diffuse UV set, which is then written
      // again as the first UV entry.
      ZnxLayerElement* element = GetLayerElementOfType(type, e == 1);
      const uint8_t present = element ? 1 : 0;
      if (!stream.WriteInt32(type) || !stream.WriteBytes(&present, 1)) return false;
      if (element && !element->ContentWriteTo(stream)) return false;
    }
  }
  return true;
}

bool ZnxLayer::ContentReadFrom(ZnxObjectContentStream& stream) {
  for (int32_t type = 1; type <= ZnxLayerElement::kTypeCount; ++type) {
    const int32_t entries = ZnxLayerElement::IsTextureType(type) ? 2 : 1;
    for (int32_t e = 0; e < entries; ++e) {
      int32_t storedType = 0;
      uint8_t present = 0;
      // An absent entry is skipped without checking its stored type.
      if (!stream.ReadInt32(&storedType) || !stream.ReadBytes(&present, 1)) return false;
      if (present == 0) continue;
      // Content follows: an entry out of sequence or one nothing here can read would leave
      // the rest of the stream misread.
      if (present != 1 || storedType != type) return false;
      ZnxLayerElement* element = GetLayerElementOfType(type, e == 1);
      // Kind 12 cannot be created, so user data in the stream fails for a layer that has none. A
      // kind-6 entry creates the diffuse UV set, which the later first UV entry finds and reads
      // into again.
      if (!element) element = CreateLayerElementOfType(type, e == 1);
      // Reading stops at the first failure; elements already read stay in their slots.
      if (!element || !element->ContentReadFrom(stream)) return false;
    }
  }
  return true;
}
