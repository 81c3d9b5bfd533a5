/*
 * Keeps one typed property value behind a reference-counted holder. Create puts holder and storage
 * in one ZnxMalloc block, with the storage right after the holder, while Init gives a caller's
 * holder separately allocated storage. Clear tells the two apart by address, and Destroy, or a
 * Release that takes the count to zero or below, frees the holder. Get and Set go through
 * ConvertValue.
 */
#include "sdk/object/znx_property_value.h"

#include <cstddef>
#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_type_values.h"
#include "sdk/object/znx_convert_value.h"

namespace {

// References are carried by connections; their storage only ever holds null.
constexpr int32_t kReferenceType = 20;

}  // namespace

// The storage follows the holder in its block and must be aligned as a block is.
static_assert(sizeof(ZnxPropertyValue) % alignof(std::max_align_t) == 0);

// The block is sized as the holder plus the value: for a code whose value size is 16, it is
// sizeof(ZnxPropertyValue) + 16 bytes.
ZnxPropertyValue* ZnxPropertyValue::Create(const void* source, int32_t typeCode) {
  // Every written property has a holder: holder and storage share one block.
  const size_t size = ZnxTypeValueSize(typeCode);
  ZnxPropertyValue* holder =
      new (ZnxMalloc(sizeof(ZnxPropertyValue) + size)) ZnxPropertyValue();
  holder->mType = typeCode;
  // When the code has no size or its init fails, mStorage stays null and the holder is still
  // returned, so Get and Set on it then fail.
  if (size > 0 && ZnxTypeInitValue(typeCode, holder + 1)) {
    holder->mStorage = holder + 1;
    if (source && typeCode != kReferenceType) {
      ConvertValue(holder->mStorage, typeCode, source, typeCode);
    }
  }
  return holder;
}

ZnxPropertyValue* ZnxPropertyValue::CreateCopy(const void* const* source,
                                               const int32_t* typeCode) {
  return Create(source ? *source : nullptr, typeCode ? *typeCode : 0);
}

void ZnxPropertyValue::Init(ZnxPropertyValue* holder, const void* source, int32_t typeCode) {
  if (!holder) return;
  holder->mRefCount = 0;
  holder->mType = typeCode;
  // Unlike Create, the storage here is a separate allocation, which Clear later returns with
  // ZnxTypeFreeValue.
  holder->mStorage = ZnxTypeValueSize(typeCode) > 0 ? ZnxTypeAllocateValue(typeCode) : nullptr;
  if (holder->mStorage && source && typeCode != kReferenceType) {
    ConvertValue(holder->mStorage, typeCode, source, typeCode);
  }
}

void ZnxPropertyValue::Clear() {
  // Inline storage is only destroyed here; its memory goes with the holder's block in Destroy.
  if (mStorage == static_cast<void*>(this + 1)) {
    ZnxTypeDestroyValue(mType, mStorage);
  } else if (mStorage) {
    ZnxTypeFreeValue(mType, mStorage);
  }
  mStorage = nullptr;
}

ZnxPropertyValue* ZnxPropertyValue::Clone() const { return Create(mStorage, mType); }

bool ZnxPropertyValue::Get(void* destination, int32_t destinationType) const {
  if (!mStorage || !destination) return false;
  return ConvertValue(destination, destinationType, mStorage, mType);
}

bool ZnxPropertyValue::Set(const void* source, int32_t sourceType) {
  if (!mStorage || !source) return false;
  return ConvertValue(mStorage, mType, source, sourceType);
}

bool ZnxPropertyValue::HasStorage() const { return ZnxTypeValueSize(mType) > 0; }

int32_t ZnxPropertyValue::GetComponentCount() const { return ZnxTypeComponentCount(mType); }

void ZnxPropertyValue::Release() {
  // A holder from Create starts at 0, so one Release without an AddRef already destroys it.
  if (--mRefCount > 0) return;
  Destroy();
}

void ZnxPropertyValue::Destroy() {
  Clear();
  this->~ZnxPropertyValue();
  ZnxFree(this);
}
