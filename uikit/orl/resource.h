#pragma once
// Resources: the counted, shareable objects of the loader (movie data, bound movie definitions,
// character definitions, fonts, images), and the keys under which a resource library lists them.
// A listed resource removes its own entry from its library when its last reference goes.

#include "uikit/kernel/ref_count.h"

#include <atomic>
#include <cstdint>

namespace Calyxa {

class MemoryHeap;

namespace Orl {

class ResourceKey;
class ResourceLib;

// The operations shared by every key of one kind; its data is counted through it.
class ResourceKeyInterface {
 public:
  enum KeyType : uint32_t { Key_None = 0, Key_MovieDef = 1, Key_MovieData = 2, Key_ImageFile = 2 };

  virtual void AddRef(void* data) = 0;
  virtual void Release(void* data) = 0;
  virtual uint32_t GetKeyType(void* data) = 0;
  virtual uint64_t GetHashCode(void* data) = 0;
  virtual bool KeyEquals(void* data, const ResourceKey& other) = 0;
  // The URL the key names, or null.
  virtual const char* GetFileURL(void* data) { return (void)data, nullptr; }

 protected:
  ~ResourceKeyInterface() = default;
};

// {key interface, key data}; an empty key has no interface. Copies share the data, counted.
class ResourceKey {
 public:
  ResourceKey() = default;
  // Adds a reference to `data` for the key.
  ResourceKey(ResourceKeyInterface* keyInterface, void* data) : interface_(keyInterface), data_(data) {
    if (interface_) interface_->AddRef(data_);
  }
  ResourceKey(const ResourceKey& other) : ResourceKey(other.interface_, other.data_) {}
  ResourceKey& operator=(const ResourceKey& other);
  ~ResourceKey() {
    if (interface_) interface_->Release(data_);
  }

  ResourceKeyInterface* GetInterface() const { return interface_; }
  void* GetData() const { return data_; }
  uint32_t GetKeyType() const { return interface_ ? interface_->GetKeyType(data_) : uint32_t(ResourceKeyInterface::Key_None); }
  uint64_t GetHashCode() const { return interface_ ? interface_->GetHashCode(data_) : 0; }
  const char* GetFileURL() const { return interface_ ? interface_->GetFileURL(data_) : nullptr; }
  // Keys without an interface never match.
  bool operator==(const ResourceKey& other) const {
    return interface_ && other.interface_ && interface_->KeyEquals(data_, other);
  }

 private:
  ResourceKeyInterface* interface_ = nullptr;
  void* data_ = nullptr;
};

// What statistics tools ask a resource about itself.
class ResourceReport {
 public:
  virtual const char* GetResourceName() { return ""; }
  virtual MemoryHeap* GetResourceHeap() { return nullptr; }

 protected:
  ~ResourceReport() = default;
};

enum ResourceTypeCode : uint32_t {
  ResourceType_Image = 0x0100,  // the low byte is the image's use
  ResourceType_Font = 0x0200,
  ResourceType_MovieDef = 0x0300,
  ResourceType_Sound = 0x0400,  // 0x0400 to 0x04FF: sounds; the low byte is the host's
  ResourceType_CharacterDefBit = 0x8000,
  ResourceType_MovieDataDef = 0x8000,
  ResourceType_ButtonDef = 0x8100,
  ResourceType_TextDef = 0x8200,
  ResourceType_EditTextDef = 0x8300,
  ResourceType_SpriteDef = 0x8400,
  ResourceType_ShapeDef = 0x8500,
  ResourceType_EmptyDef = 0x8600,
};

// Character id of no character.
constexpr uint32_t kNoCharacterId = 0x40000;

class Resource : public HeapObject {
 public:
  Resource() = default;
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;

  void AddRef() { AtomicExchangeAdd(&refCount_, 1); }
  // Adds a reference unless the count already reached 0 (the resource is going away on another
  // thread).
  bool TryAddRef();
  // The count left. At 0 the resource leaves its library and is destroyed.
  int32_t Release();
  int32_t GetRefCount() const { return refCount_; }

  // The key the resource is listed under; an empty key by default.
  virtual ResourceKey GetKey() { return ResourceKey(); }
  virtual uint32_t GetResourceTypeCode() const = 0;
  virtual ResourceReport* GetResourceReport() { return nullptr; }

  ResourceLib* GetOwnerLib() const { return lib_.load(); }
  void SetOwnerLib(ResourceLib* lib) { lib_.store(lib); }
  uint32_t GetId() const { return id_; }
  void SetId(uint32_t id) { id_ = id; }

 protected:
  virtual ~Resource() = default;

 private:
  int32_t refCount_ = 1;
  std::atomic<ResourceLib*> lib_{nullptr};
  uint32_t id_ = kNoCharacterId;
};

}  // namespace Orl
}  // namespace Calyxa
