/*
 * Wraps a font as a counted resource and shares system fonts through the resource library. A
 * FontResource holds one reference on its font, taken in either constructor and dropped in the
 * destructor. BindTextureGlyphs may swap that font for a BoundFont built over the resource's
 * binding. GetFontOfResource accepts any type code whose high byte is the font type.
 * FindOrCreateSystemFont builds a SystemFontKey of provider, name and style bits and binds it in
 * the library: a slot already resolved or being resolved is waited on, and a slot that needs
 * resolving gets the provider's font or an error.
 */
#include "uikit/orl/font/font_resource.h"

#include "uikit/orl/font/font.h"
#include "uikit/orl/resource_lib.h"

#include <cstring>

namespace Calyxa::Orl {

FontResource::FontResource(Font* font, ResourceBinding* binding) : font_(font), binding_(binding) {
  if (font_) font_->AddRef();
}

FontResource::FontResource(Font* font, const ResourceKey& key) : font_(font), key_(key) {
  if (font_) font_->AddRef();
}

FontResource::~FontResource() {
  key_ = ResourceKey();
  if (font_) font_->Release();
}

void FontResource::BindTextureGlyphs() {
  if (!font_ || !font_->GetTextureGlyphData()) return;
  // The BoundFont is placed in the heap that holds this resource. Afterwards the resource's
  // counted font is the BoundFont, and the reference it held on the unwrapped font is dropped.
  auto* bound = new (GlobalHeap->GetHeapOf(this)) BoundFont(font_, binding_);
  if (!bound) return;
  font_->Release();
  font_ = bound;
}

Font* GetFontOfResource(Resource* resource) {
  // Masking with 0xFF00 keeps the high byte, so a code of 0x2A5 passes as 0x200.
  if (!resource || (resource->GetResourceTypeCode() & 0xFF00) != ResourceType_Font) return nullptr;
  return static_cast<FontResource*>(resource)->GetFont();
}

namespace {

// The key of a system font: provider (counted), name and style bits.
class SystemFontKey : public RefCountBase {
 public:
  SystemFontKey(FontProvider* provider, const char* name, uint32_t style) : Provider(provider), Name(name), Style(style) {
    Provider->AddRef();
  }
  FontProvider* Provider;
  String Name;
  uint32_t Style;

 protected:
  ~SystemFontKey() override { Provider->Release(); }
};

class SystemFontKeyInterface final : public ResourceKeyInterface {
 public:
  void AddRef(void* data) override { static_cast<SystemFontKey*>(data)->AddRef(); }
  void Release(void* data) override { static_cast<SystemFontKey*>(data)->Release(); }
  uint32_t GetKeyType(void*) override { return Key_None; }
  uint64_t GetHashCode(void* data) override {
    const auto* key = static_cast<SystemFontKey*>(data);
    const uint64_t provider = uint64_t(reinterpret_cast<uintptr_t>(key->Provider));
    // The name's Bernstein hash is mixed by XOR with the provider's address, that address shifted
    // right by 7, and the style bits. KeyEquals compares the same three parts, so equal keys hash
    // alike.
    return String::BernsteinHash(key->Name.ToCStr(), key->Name.GetSize()) ^ provider ^ (provider >> 7) ^ key->Style;
  }
  bool KeyEquals(void* data, const ResourceKey& other) override {
    // Keys of another interface never match, and only after this check is the other data cast to
    // SystemFontKey.
    if (other.GetInterface() != this) return false;
    const auto* a = static_cast<SystemFontKey*>(data);
    const auto* b = static_cast<SystemFontKey*>(other.GetData());
    return a->Provider == b->Provider && a->Style == b->Style && a->Name.GetSize() == b->Name.GetSize() &&
           std::memcmp(a->Name.ToCStr(), b->Name.ToCStr(), a->Name.GetSize()) == 0;
  }
};

SystemFontKeyInterface systemFontKeyInterface;

}  // namespace

FontResource* FindOrCreateSystemFont(const char* name, uint32_t flags, FontProvider* provider, ResourceLib* lib) {
  if (!provider || !lib || !name) return nullptr;
  // Only the two low flag bits enter the key, so flags 0x10 and 0 share one resource while Bold
  // gets its own, as the test shows.
  auto* keyData = new SystemFontKey(provider, name, flags & 3);
  if (!keyData) return nullptr;
  ResourceKey key(&systemFontKeyInterface, keyData);
  keyData->Release();
  BindHandle handle;
  FontResource* result = nullptr;
  switch (lib->BindResourceKey(&handle, key)) {
    case BindHandle::State_Resolved:
    case BindHandle::State_Waiting: {
      // Another caller that received State_NeedsResolve fills the slot, and this call waits for
      // its result.
      Resource* resource = handle.WaitForResolve();
      // A font resource is handed back with the reference from the handle; a resource of any other
      // type under this key is released instead.
      if (resource && resource->GetResourceTypeCode() == ResourceType_Font) return static_cast<FontResource*>(resource);
      if (resource) resource->Release();
      return nullptr;
    }
    case BindHandle::State_NeedsResolve: {
      // The provider gets the full flags, not just the two bits that are in the key.
      Font* font = provider->CreateFont(name, flags);
      if (font) result = new FontResource(font, key);
      if (result) {
        handle.GetSlot()->Resolve(result);
      } else {
        handle.GetSlot()->SetError("");
      }
      // The FontResource took its own reference, so the provider's reference is released whether
      // or not a resource was made.
      if (font) font->Release();
      return result;
    }
    default:
      return nullptr;
  }
}

}  // namespace Calyxa::Orl
