/*
 * Implements Value, a tagged value whose kind lives in flags_ and whose data lives in payload_.
 * owner_ holds the receiver for closures and the owner for indexed methods, and weakProxy_ is used
 * while the value is weak. Strings, namespaces, objects and closure receivers are
 * reference-counted, and every assignment adds the new count before releasing the old content.
 * MakeWeak trades the strong count for a weak proxy, and MakeStrong trades it back, or clears the
 * value when the object has already been collected. The file also holds the hash the VM uses for
 * Values, the collector's visit hook, and ValueArray, which moves its elements by swapping.
 */
#include "uikit/orl/as3/vm/value.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/traits.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace Calyxa::Orl::AS3 {

// Starts at 5381 and, for each byte from the last to the first, computes h * 65599 + byte,
// wrapping modulo 2^64. An empty block hashes to 5381, and a single byte of value 1 hashes to
// 352988220.
uint64_t HashBytesBackwards(const void* data, size_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  uint64_t h = 5381;
  for (size_t i = size; i-- > 0;) h = h * 65599 + bytes[i];
  return h;
}

namespace {

// Hashes the raw bytes of the value, so two values hash alike only when their byte patterns match.
template <typename T>
uint64_t HashOf(const T& value) {
  return HashBytesBackwards(&value, sizeof(value));
}

}  // namespace

// The string's node is taken as non-null here, and the value holds one count on it.
Value::Value(const ASString& s) : flags_(Kind_String) {
  payload_.node = s.GetNode();
  payload_.node->AddRef();
}

// A null pointer gives kind Object with a null payload, which is how GetNull represents null.
Value::Value(Object* object) : flags_(Kind_Object) {
  payload_.gc = object;
  if (object) object->AddRef();
}

const Value& Value::GetUndefined() {
  static const Value undefinedValue;
  return undefinedValue;
}

const Value& Value::GetNull() {
  static const Value nullValue(static_cast<Object*>(nullptr));
  return nullValue;
}

// A plain copy of a weak value stays weak. Here the copy is made strong, and if the object is
// already gone it becomes undefined.
Value Value::CopyAsStrong(const Value& source) {
  Value copy(source);
  if (copy.IsWeak()) copy.MakeStrong();
  return copy;
}

// Unlike AssignString and AssignObject, the Fresh setters release nothing the value held before
// and leave weakProxy_ as it was.
void Value::SetStringFresh(ASStringNode* node) {
  SetKind(Kind_String);
  payload_.node = node;
  node->AddRef();
}

void Value::SetObjectFresh(Object* object) {
  SetKind(Kind_Object);
  payload_.gc = object;
  if (object) object->AddRef();
}

void Value::PickNamespace(Namespace* ns) {
  SetKind(Kind_Namespace);
  payload_.gc = ns;
  if (ns) ns->AddRef();
}

static_assert(std::is_base_of_v<GcObject, Object> && std::is_base_of_v<GcObject, Namespace>, "objects are GcObjects");

// Builds a value in raw storage without adding a count, so this value does not own a reference to
// the object.
void Value::InitBorrowed(void* storage, Object* object) {
  Value* v = new (storage) Value();
  v->flags_ = Kind_Object;
  v->payload_.gc = object;
}

// No AddRef here, so a reference the caller already holds becomes this value's. The previous
// content is not released.
void Value::AdoptObject(Object* object) {
  SetKind(Kind_Object);
  payload_.gc = object;
}

// Only closures expose owner_ as a referred object. MethodInd and VTableInd values return null
// here, so MakeWeak refuses them.
GcObject* Value::ReferredObject() const {
  switch (GetKind()) {
    case Kind_Namespace:
    case Kind_Object:
      return payload_.gc;
    case Kind_ThunkClosure:
    case Kind_VTableIndClosure:
      return owner_;
    default:
      return nullptr;
  }
}

// Drops exactly the counts that AddRefInternal takes. The owner_ of a MethodInd or VTableInd value
// is never counted, so it is never released.
void Value::ReleaseInternal() {
  switch (GetKind()) {
    case Kind_String:
      if (payload_.node) payload_.node->Release();
      break;
    case Kind_Namespace:
    case Kind_Object:
      GcReleaseField(payload_.gc);
      break;
    case Kind_ThunkClosure:
    case Kind_VTableIndClosure:
      GcReleaseField(owner_);
      break;
    default:
      break;
  }
}

// Clearing the kind bits along with the weak flag leaves the value undefined (kind zero), which is
// the same state MakeStrong gives a dead reference.
void Value::ReleaseWeakRef() {
  if (weakProxy_) weakProxy_->Release();
  flags_ &= ~(kKindMask | kWeakFlag);
  weakProxy_ = nullptr;
  payload_.bits = 0;
  owner_ = nullptr;
}

void Value::AddRefInternal() {
  switch (GetKind()) {
    case Kind_String:
      if (payload_.node) payload_.node->AddRef();
      break;
    case Kind_Namespace:
    case Kind_Object:
      if (payload_.gc) payload_.gc->AddRef();
      break;
    case Kind_ThunkClosure:
    case Kind_VTableIndClosure:
      if (owner_) owner_->AddRef();
      break;
    default:
      break;
  }
}

// Hands out the proxy with one more count, for another value that shares it.
GcWeakProxy* Value::AddRefWeakRef() {
  weakProxy_->AddRef();
  return weakProxy_;
}

void Value::AssignString(const ASString& s) { AssignString(s.GetNode()); }

// The count is added before Release so that assigning the very node the value already holds cannot
// free it in between. The same order is used in AssignObject and the closure setters.
void Value::AssignString(ASStringNode* node) {
  node->AddRef();
  Release();
  SetKind(Kind_String);
  weakProxy_ = nullptr;
  payload_.node = node;
}

void Value::AssignObject(Object* object) {
  if (object) object->AddRef();
  Release();
  SetKind(Kind_Object);
  weakProxy_ = nullptr;
  payload_.gc = object;
}

void Value::SetThunk(const MethodThunkEntry* thunk) {
  ReleaseForSetter();
  SetKind(Kind_ThunkFunction);
  payload_.thunk = thunk;
  owner_ = nullptr;
}

// The owner is stored without a count, which matches ReleaseInternal and AddRefInternal skipping
// this kind.
void Value::SetMethodInd(uint32_t methodIndex, GcObject* owner) {
  ReleaseForSetter();
  SetKind(Kind_MethodInd);
  payload_.bits = LowWord(methodIndex);
  owner_ = owner;
}

void Value::SetVTableInd(uint32_t slot, Traits* traits) {
  ReleaseForSetter();
  SetKind(Kind_VTableInd);
  payload_.bits = LowWord(slot);
  owner_ = traits;
}

void Value::SetThunkClosure(const MethodThunkEntry* thunk, Object* bound) {
  if (bound) bound->AddRef();
  Release();
  SetKind(Kind_ThunkClosure);
  weakProxy_ = nullptr;
  payload_.thunk = thunk;
  owner_ = bound;
}

void Value::SetVTableIndClosure(uint32_t slot, Object* bound, bool superTable) {
  if (bound) bound->AddRef();
  Release();
  SetKind(Kind_VTableIndClosure);
  // The super-table flag is set or cleared on every call, so a flag left over from the previous
  // content cannot carry into the new closure.
  flags_ = superTable ? (flags_ | kSuperTableFlag) : (flags_ & ~kSuperTableFlag);
  weakProxy_ = nullptr;
  payload_.bits = LowWord(slot);
  owner_ = bound;
}

void Value::SetInstanceTraits(InstanceTraits* traits) {
  ReleaseForSetter();
  SetKind(Kind_InstanceTraits);
  payload_.traits = traits;
}

void Value::SetClassTraits(ClassTraits* traits) {
  ReleaseForSetter();
  SetKind(Kind_ClassTraits);
  payload_.traits = traits;
}

// Refuses when the value is already weak, refers to nothing, or its object gives no proxy. The
// payload stays in place and only its strong count is dropped, so MakeStrong can count it again if
// the object survives.
bool Value::MakeWeak() {
  if (flags_ & kWeakFlag) return false;
  GcObject* object = ReferredObject();
  if (!object) return false;
  GcWeakProxy* proxy = object->GetWeakProxy();
  if (!proxy) return false;
  flags_ |= kWeakFlag;
  weakProxy_ = proxy;
  ReleaseInternal();
  return true;
}

// A value that is not weak always counts as alive.
bool Value::IsWeakRefAlive() const { return !(flags_ & kWeakFlag) || weakProxy_->object != nullptr; }

// If the proxy still points at the object, the kept payload gets its strong count back; otherwise
// the value becomes undefined. In both cases the proxy's count is dropped and the weak flag is
// cleared.
bool Value::MakeStrong() {
  if (!(flags_ & kWeakFlag)) return false;
  if (weakProxy_->object) {
    AddRefInternal();
  } else {
    flags_ &= ~kKindMask;
    payload_.bits = 0;
    owner_ = nullptr;
  }
  weakProxy_->Release();
  flags_ &= ~kWeakFlag;
  weakProxy_ = nullptr;
  return true;
}

// Adds the kind to a hash of the payload, so equal payloads of different kinds differ. For
// example, true hashes to Kind_Boolean + 1. Objects hash by address, null hashes to its kind
// alone, and indexed or bound methods XOR the index or thunk with the owner's hash.
uint64_t Value::Hash(const Value& v) {
  const Kind kind = v.GetKind();
  uint64_t h = kind;
  switch (kind) {
    case Kind_Boolean:
      return h + (v.payload_.b ? 1 : 0);
    case Kind_Int:
      return h + HashOf(v.payload_.i);
    case Kind_UInt:
      return h + HashOf(v.payload_.u);
    case Kind_Number:
      return h + HashOf(v.payload_.d);
    case Kind_ThunkFunction:
      return h + HashOf(v.payload_.thunk);
    case Kind_MethodInd:
    case Kind_VTableInd:
    case Kind_VTableIndClosure:
      return h + (HashOf(v.payload_.u) ^ HashOf(v.owner_));
    case Kind_ThunkClosure:
      return h + (HashOf(v.payload_.thunk) ^ HashOf(v.owner_));
    case Kind_String:
      return h + (v.payload_.node ? v.payload_.node->GetHash() : 0);
    case Kind_Namespace:
    case Kind_Object:
      return h + (v.payload_.gc ? HashOf(v.payload_.gc) : 0);
    default:
      return h;
  }
}

// Passes the address of the field itself so the collector can read it in place; only the counted
// references are visited.
void Value::VisitChild(GcCollector* collector, Value& v, GcVisitFn visit) {
  switch (v.GetKind()) {
    case Kind_Namespace:
    case Kind_Object:
      if (v.payload_.gc) visit(collector, &v.payload_.gc);
      break;
    case Kind_ThunkClosure:
    case Kind_VTableIndClosure:
      if (v.owner_) visit(collector, &v.owner_);
      break;
    default:
      break;
  }
}

bool Value::IsQName() const {
  if (GetKind() != Kind_Object || !payload_.gc) return false;
  const Traits* traits = GetObject()->GetTraits();
  // The class object of QName shares the type code, so class traits are excluded.
  return traits->GetTypeCode() == Traits::Type_QName && !traits->IsClassTraits();
}

bool Value::IsNullString() const {
  // A string counts as null when it has no node or holds its manager's null node.
  return GetKind() == Kind_String && (!payload_.node || payload_.node == payload_.node->manager->GetNullNode());
}

// MethodInd values are not reported as functions.
bool Value::IsFunction() const {
  switch (GetKind()) {
    case Kind_ThunkFunction:
    case Kind_VTableInd:
    case Kind_ThunkClosure:
    case Kind_VTableIndClosure:
      return true;
    default:
      return false;
  }
}

// Reads the node without checking the kind.
ASString Value::AsString() const { return ASString(payload_.node); }


bool ValueArray::PushBack(const Value& v) { return values_.PushBack(v); }

// An index equal to the size appends. For example, with n = 3 and index 1, the array grows to 4,
// and the undefined slot at 3 swaps down to 1 before the copy is swapped in. The argument is
// copied first because Resize may move the storage that v lives in.
bool ValueArray::InsertAt(size_t index, const Value& v) {
  const size_t n = values_.GetSize();
  if (index > n) return false;
  // v may be an element of this very array: copy it before anything moves.
  Value copy(v);
  if (!values_.Resize(n + 1)) return false;
  for (size_t i = n; i > index; --i) values_[i].Swap(values_[i - 1]);
  values_[index].Swap(copy);
  return true;
}

void ValueArray::RemoveAt(size_t index) { RemoveRange(index, 1); }

// Count is clamped to the end of the array, and removing everything clears it. With n = 5, index 1
// and count 2, slots 2 and 1 are set undefined, then 3 and 4 swap down into 1 and 2, and the array
// is truncated to 3.
void ValueArray::RemoveRange(size_t index, size_t count) {
  const size_t n = values_.GetSize();
  if (index >= n || count == 0) return;
  if (count > n - index) count = n - index;
  if (count == n) {
    values_.Clear();
    return;
  }
  for (size_t i = index + count; i-- > index;) values_[i].SetUndefined();
  for (size_t i = index + count; i < n; ++i) values_[i - count].Swap(values_[i]);
  // What is left past the new end is undefined: nothing to release, and the capacity stays.
  values_.Truncate(n - count);
}

void ValueArray::Reverse() {
  const size_t n = values_.GetSize();
  // Swaps pairs inward from both ends, so with an odd size the middle element stays where it is.
  for (size_t i = 0; i < n / 2; ++i) values_[i].Swap(values_[n - 1 - i]);
}

bool ValueArray::Assign(const ValueArray& source) {
  // Assigning an array to itself returns at once, before Resize could touch the source.
  if (&source == this) return true;
  const size_t n = source.GetSize();
  if (!values_.Resize(n)) return false;
  for (size_t i = 0; i < n; ++i) values_[i].Assign(source.values_[i]);
  return true;
}

}  // namespace Calyxa::Orl::AS3
