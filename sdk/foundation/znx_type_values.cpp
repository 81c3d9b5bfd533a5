/*
 * Maps each type code to a byte size and a count of numeric components through the kLayouts table,
 * and builds, destroys and compares values that live in untyped storage. Layout folds
 * eZnxStringList onto eZnxEnum and rejects codes outside 0..23, so unknown codes behave like codes
 * without a value (size 0) everywhere. Allocation is ZnxMalloc followed by ZnxTypeInitValue, and
 * freeing is ZnxTypeDestroyValue followed by ZnxFree. Init must run before Destroy on the same
 * storage, because Destroy runs destructors that expect constructed objects.
 */
#include "sdk/foundation/znx_type_values.h"

#include <cstring>
#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_blob.h"
#include "sdk/foundation/znx_date_time.h"
#include "sdk/foundation/znx_distance.h"
#include "sdk/foundation/znx_half_float.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"

// These asserts pin the sizes written into kLayouts, so a type that changes size breaks the build
// instead of leaving a stale table row.
static_assert(sizeof(ZnxVector2) == 16);
static_assert(sizeof(ZnxVector3) == 24);
static_assert(sizeof(ZnxVector4) == 32);
static_assert(sizeof(ZnxMatrix) == 128);
static_assert(sizeof(ZnxString) == 8);
static_assert(sizeof(ZnxBlob) == 24);
static_assert(sizeof(ZnxDistance) == 24);
static_assert(sizeof(ZnxDateTime) == 10);
static_assert(sizeof(ZnxHalfFloat) == 2);

namespace {

// components is the number of numeric parts a value has; it is 0 for types that are not plain
// numbers, such as strings and blobs.
struct TypeLayout {
  size_t size;
  int32_t components;
};

// Indexed by code 0..23; code -17 is stored like 17.
constexpr TypeLayout kLayouts[] = {
    {0, 0},  {1, 1},  {1, 1},  {2, 1},  {2, 1},   {4, 1},  {8, 1},  {8, 1},
    {2, 1},  {1, 1},  {4, 1},  {4, 1},  {8, 1},   {16, 2}, {24, 3}, {32, 4},
    {128, 16}, {4, 1}, {8, 0}, {8, 0},  {8, 0},   {24, 0}, {24, 0}, {10, 0},
};

// Returns the table row for the code, or null outside 0..23. Code 0 gets the row {0, 0}, so
// callers see size 0 for it as well.
const TypeLayout* Layout(int32_t code) {
  if (code == eZnxStringList) code = eZnxEnum;
  if (code < 0 || code > kZnxLastValueType) return nullptr;
  return &kLayouts[code];
}

bool DoublesEqual(const void* a, const void* b, int n) {
  const double* x = static_cast<const double*>(a);
  const double* y = static_cast<const double*>(b);
  for (int i = 0; i < n; ++i) {
    if (!(x[i] == y[i])) return false;
  }
  return true;
}

}  // namespace

size_t ZnxTypeValueSize(int32_t code) {
  const TypeLayout* l = Layout(code);
  return l ? l->size : 0;
}

int32_t ZnxTypeComponentCount(int32_t code) {
  const TypeLayout* l = Layout(code);
  return l ? l->components : 0;
}

// The memset gives every type without a constructor its all-zero default; for example, an eZnxBlob
// value stays as cleared bytes and reads back with size 0. Only the matrix, the string and the
// distance are constructed in place.
bool ZnxTypeInitValue(int32_t code, void* storage) {
  const size_t size = ZnxTypeValueSize(code);
  if (size == 0 || !storage) return false;
  std::memset(storage, 0, size);
  switch (code) {
    case eZnxDouble4x4: {
      // The default of a matrix value is all zeros, not the identity.
      ZnxMatrix* m = new (storage) ZnxMatrix();
      // This clearing runs after the constructor, so it overrides whatever the constructor wrote
      // into the 16 doubles.
      std::memset(m->Data(), 0, 16 * sizeof(double));
      break;
    }
    case eZnxString:
      new (storage) ZnxString();
      break;
    case eZnxDistance:
      new (storage) ZnxDistance();
      break;
    default:
      break;  // cleared bytes are the default, the empty blob included
  }
  return true;
}

// Runs destructors only for the four types that Init or assignment can give owned state. Null
// counts as success, so freeing a null value with a valid code still returns true.
bool ZnxTypeDestroyValue(int32_t code, void* value) {
  if (ZnxTypeValueSize(code) == 0) return false;
  if (!value) return true;
  switch (code) {
    case eZnxDouble4x4:
      static_cast<ZnxMatrix*>(value)->~ZnxMatrix();
      break;
    case eZnxString:
      static_cast<ZnxString*>(value)->~ZnxString();
      break;
    case eZnxBlob:
      static_cast<ZnxBlob*>(value)->~ZnxBlob();
      break;
    case eZnxDistance:
      static_cast<ZnxDistance*>(value)->~ZnxDistance();
      break;
    default:
      break;
  }
  return true;
}

// The size check comes before ZnxMalloc, so codes without values never allocate. Init's result is
// not checked.
void* ZnxTypeAllocateValue(int32_t code) {
  const size_t size = ZnxTypeValueSize(code);
  if (size == 0) return nullptr;
  void* value = ZnxMalloc(size);
  ZnxTypeInitValue(code, value);
  return value;
}

// If Destroy returns false, the function stops before ZnxFree, so codes without values never reach
// it.
bool ZnxTypeFreeValue(int32_t code, void* value) {
  if (!ZnxTypeDestroyValue(code, value)) return false;
  ZnxFree(value);
  return true;
}

// Integer types and half floats are compared by their bytes, so two half-float zeros with
// different signs differ. Float and double types use ==, and the object types use their own
// operator==. References, code 0 and unknown codes fall through to false.
bool ZnxTypeValuesEqual(const void* value, const void* other, int32_t code) {
  if (!value || !other) return false;
  switch (code) {
    case eZnxChar:
    case eZnxUChar:
    case eZnxBool:
      return std::memcmp(value, other, 1) == 0;
    case eZnxShort:
    case eZnxUShort:
    case eZnxHalfFloat:
      return std::memcmp(value, other, 2) == 0;
    case eZnxUInt:
    case eZnxInt:
    case eZnxEnum:
    case eZnxStringList:
      return std::memcmp(value, other, 4) == 0;
    case eZnxLongLong:
    case eZnxULongLong:
    case eZnxTime:
      return std::memcmp(value, other, 8) == 0;
    case eZnxFloat:
      return *static_cast<const float*>(value) == *static_cast<const float*>(other);
    case eZnxDouble:
      return DoublesEqual(value, other, 1);
    case eZnxDouble2:
      return DoublesEqual(value, other, 2);
    case eZnxDouble3:
      return DoublesEqual(value, other, 3);
    case eZnxDouble4:
      return DoublesEqual(value, other, 4);
    case eZnxDouble4x4:
      return DoublesEqual(value, other, 16);
    case eZnxString:
      return *static_cast<const ZnxString*>(value) == *static_cast<const ZnxString*>(other);
    case eZnxBlob:
      return *static_cast<const ZnxBlob*>(value) == *static_cast<const ZnxBlob*>(other);
    case eZnxDistance:
      return *static_cast<const ZnxDistance*>(value) == *static_cast<const ZnxDistance*>(other);
    case eZnxDateTime:
      return *static_cast<const ZnxDateTime*>(value) == *static_cast<const ZnxDateTime*>(other);
    default:
      return false;
  }
}
