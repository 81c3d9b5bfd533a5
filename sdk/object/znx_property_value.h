#pragma once
// The value holder a property page keeps for each stored value: a reference count, the type
// code and the storage. Holders are shared between pages and converted through the value
// conversion when read or written under another type code.

#include <cstdint>

class ZnxPropertyValue {
 public:
  // A holder with count 0; converts the source (taken as the same code) into the storage when
  // one is given and the code carries a value.
  static ZnxPropertyValue* Create(const void* source, int32_t typeCode);
  static ZnxPropertyValue* CreateCopy(const void* const* source, const int32_t* typeCode);
  static void Init(ZnxPropertyValue* holder, const void* source, int32_t typeCode);

  // Releases the storage in place.
  void Clear();
  ZnxPropertyValue* Clone() const;
  bool Get(void* destination, int32_t destinationType) const;
  bool Set(const void* source, int32_t sourceType);
  bool HasStorage() const;
  int32_t GetComponentCount() const;

  void AddRef() { ++mRefCount; }
  // The last reference releases the storage and frees the holder.
  void Release();
  void Destroy();

  int32_t GetRefCount() const { return mRefCount; }
  int32_t GetType() const { return mType; }
  void* GetStorage() const { return mStorage; }

 private:
  int32_t mRefCount = 0;
  int32_t mType = 0;
  void* mStorage = nullptr;
};
