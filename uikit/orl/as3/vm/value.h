#pragma once
// The ActionScript 3 value: every operand, register, slot, dynamic property, argument and result.
// A 32-byte tagged record, copied by value, owning at most one counted reference: a string node,
// a garbage-collected object (or a closure's bound object), or, for a weak value, its weak proxy.
// Assignment adds the new reference before it releases the old one, so a payload that both
// values share stays alive.

#include "uikit/kernel/array_buf.h"
#include "uikit/orl/as3/vm/gc_object.h"

#include <bit>
#include <cstdint>
#include <new>
#include <utility>

namespace Calyxa {
class ASString;
struct ASStringNode;
class ASStringManager;
class StringBuffer;
}  // namespace Calyxa

namespace Calyxa::Orl::AS3 {

class ClassTraits;
class InstanceTraits;
class Namespace;
class Object;
class Traits;
class VM;
struct MethodThunkEntry;
class BuiltinStrings;

class Value {
 public:
  enum Kind : uint32_t {
    Kind_Undefined = 0,
    Kind_Boolean = 1,
    Kind_Int = 2,
    Kind_UInt = 3,
    Kind_Number = 4,
    Kind_ThunkFunction = 5,
    Kind_MethodInd = 6,        // method index into an ABC file; owner reaches the file
    Kind_VTableInd = 7,        // method-table slot; owner is the traits
    Kind_InstanceTraits = 8,
    Kind_ClassTraits = 9,
    Kind_String = 10,
    Kind_Namespace = 11,
    Kind_Object = 12,          // a null pointer is the value null
    Kind_ThunkClosure = 13,    // owner is the bound object
    Kind_VTableIndClosure = 14,
  };
  static constexpr uint32_t kKindMask = 0x1F;
  static constexpr uint32_t kWeakFlag = 1u << 9;
  // A scope-stack entry pushed by a with statement: its dynamic properties answer scope searches.
  static constexpr uint32_t kWithScopeFlag = 1u << 8;
  // Kind 14: the slot index is in the method table of the bound object's parent traits.
  static constexpr uint32_t kSuperTableFlag = 1u << 11;

  Value() = default;
  Value(const ASString& s);
  explicit Value(Object* object);
  explicit Value(bool b) { SetBoolInit(b); }
  explicit Value(int32_t i) : flags_(Kind_Int) { payload_.bits = LowWord(uint32_t(i)); }
  explicit Value(uint32_t u) : flags_(Kind_UInt) { payload_.bits = LowWord(u); }
  explicit Value(double d) : flags_(Kind_Number) { payload_.d = d; }
  Value(const Value& other) : flags_(other.flags_), weakProxy_(other.weakProxy_), payload_(other.payload_), owner_(other.owner_) {
    other.AddRefShared();
  }
  ~Value() { Release(); }
  Value& operator=(const Value& other) {
    Assign(other);
    return *this;
  }

  static const Value& GetUndefined();
  static const Value& GetNull();

  // A copy that is strong even when the source is weak.
  static Value CopyAsStrong(const Value& source);

  // Setters for values that own nothing: the kind goes into the existing flags, a reference is
  // added (none for a null object or namespace), nothing is released.
  void SetStringFresh(ASStringNode* node);
  void SetObjectFresh(Object* object);
  void PickNamespace(Namespace* ns);
  // Takes over the caller's reference.
  void AdoptObject(Object* object);

  void Release() {
    const Kind kind = GetKind();
    if (kind < Kind_String) return;
    if (flags_ & kWeakFlag) {
      ReleaseWeakRef();
    } else if (kind == Kind_Object || kind == Kind_Namespace) {
      GcReleaseField(payload_.gc);
    } else {
      ReleaseInternal();
    }
  }
  void ReleaseInternal();
  void ReleaseWeakRef();
  void AddRefInternal();
  GcWeakProxy* AddRefWeakRef();

  // Inline: the interpreter copies values at nearly every step.
  void Assign(const Value& source) {
    if (&source == this) return;
    source.AddRefShared();
    Release();
    flags_ = source.flags_;
    weakProxy_ = source.weakProxy_;
    payload_ = source.payload_;
    owner_ = source.owner_;
  }
  void AssignString(const ASString& s);
  void AssignString(ASStringNode* node);
  void AssignObject(Object* object);
  // The setters release what the value held; inline, as every operation sets results.
  void SetBool(bool b) {
    ReleaseForSetter();
    SetKind(Kind_Boolean);
    payload_.bits = b ? 1 : 0;
  }
  void SetSInt32(int32_t i) {
    ReleaseForSetter();
    SetKind(Kind_Int);
    payload_.bits = LowWord(uint32_t(i));
  }
  void SetUInt32(uint32_t u) {
    ReleaseForSetter();
    SetKind(Kind_UInt);
    payload_.bits = LowWord(u);
  }
  void SetNumber(double d) {
    ReleaseForSetter();
    SetKind(Kind_Number);
    payload_.d = d;
  }
  void SetNull() {
    ReleaseForSetter();
    SetKind(Kind_Object);
    payload_.gc = nullptr;
  }
  void SetUndefined() {
    ReleaseForSetter();
    SetKind(Kind_Undefined);
    payload_.bits = 0;
  }
  // A copy of a value that owns nothing over a value that owns nothing: the members as they are,
  // no count changes (member by member, so that each read takes what the last write of that
  // member stored).
  void CopyUncounted(const Value& source) {
    flags_ = source.flags_;
    weakProxy_ = source.weakProxy_;
    payload_ = source.payload_;
    owner_ = source.owner_;
  }
  // Moves the four words both ways: no count changes.
  void Swap(Value& other) {
    std::swap(flags_, other.flags_);
    std::swap(weakProxy_, other.weakProxy_);
    std::swap(payload_, other.payload_);
    std::swap(owner_, other.owner_);
  }

  // Function kinds. Those with an owner object count it.
  void SetThunk(const MethodThunkEntry* thunk);
  void SetMethodInd(uint32_t methodIndex, GcObject* owner);
  void SetVTableInd(uint32_t slot, Traits* traits);
  void SetThunkClosure(const MethodThunkEntry* thunk, Object* bound);
  void SetVTableIndClosure(uint32_t slot, Object* bound, bool superTable);
  void SetInstanceTraits(InstanceTraits* traits);
  void SetClassTraits(ClassTraits* traits);

  bool MakeWeak();
  bool MakeStrong();
  bool IsWeakRefAlive() const;

  // Hash for the class library's tables keyed by values.
  static uint64_t Hash(const Value& v);
  // The collector's visit of the counted object a value holds (weak values are skipped by the
  // callers).
  static void VisitChild(GcCollector* collector, Value& v, GcVisitFn visit);

  bool IsQName() const;

  // ---- conversions ----
  // Every conversion but ToBoolean may run an object's toString or valueOf: false means an
  // exception is now pending and the out value means nothing.
  bool ToBoolean() const;
  bool ToNumber(double& out) const {
    switch (GetKind()) {
      case Kind_Undefined:
        out = UndefinedNumber();
        return true;
      case Kind_Boolean:
        out = payload_.b ? 1.0 : 0.0;
        return true;
      case Kind_Int:
        out = double(payload_.i);
        return true;
      case Kind_UInt:
        out = double(payload_.u);
        return true;
      case Kind_Number:
        out = payload_.d;
        return true;
      default:
        return ToNumberOther(out);
    }
  }
  bool ToInt32(int32_t& out) const {
    if (GetKind() == Kind_Int) {
      out = payload_.i;
      return true;
    }
    return ToInt32Other(out);
  }
  bool ToUInt32(uint32_t& out) const;
  // The text form of the value into s, whose node must belong to the VM's string manager (the
  // empty string will do).
  bool ToString(ASString& s) const;
  // A short text for any value, the VM's internal kinds included, for diagnostic output: the
  // string form of primitives, "thunk", "Method ind: n", "VTable ind: n", a namespace's kind and
  // URI, "[object Name]" and "[class Name]", "ThunkClosure" and "VTableIndClosure". Never fails.
  ASString ToDebugString(BuiltinStrings& builtins) const;
  // Appends the text ToString would make, without making a string node.
  bool AppendToStringBuffer(StringBuffer& buffer) const;
  // The primitive value of the value (hint 0 none, 1 number, 2 string) into out.
  bool ToPrimitive(ASStringManager& strings, Value& out, int hint) const;

  // The === of the language: different kinds are equal only as numbers of the same value (an int
  // against a uint as integers); NaN equals nothing; strings and objects by identity.
  static bool StrictEqual(const Value& a, const Value& b);
  // Conversions that replace the value with their result; false, with the value as it was and the
  // conversion's error pending, when a toString or valueOf failed. ToPrimitiveValue leaves
  // primitives, turns a Namespace into its URI and an object into its default value.
  bool ToNumberValue();
  bool ToInt32Value();
  bool ToUInt32Value();
  bool ToStringValue(ASStringManager& strings);
  bool ToPrimitiveValue(ASStringManager& strings);

  // The == of the language.
  static bool AbstractEquals(const Value& a, const Value& b, bool& equal);
  // The comparison behind <, <=, > and >=: Compare_Less when a < b holds, Compare_NotLess when
  // it does not, Compare_Undefined when a NaN took part.
  enum CompareResult : int { Compare_Undefined = 0, Compare_Less = 1, Compare_NotLess = 2 };
  static bool Compare(const Value& a, const Value& b, int& result);

  // Whether the value names an element of an indexed object: the lenient rule ("12", "12.0",
  // "007", non-negative integral numbers) and the strict one ("12" only; every number, as its
  // unsigned 32-bit form). Never run script code.
  bool ToArrayIndex(uint32_t& index) const;
  bool ToStrictArrayIndex(uint32_t& index) const;

  Kind GetKind() const { return Kind(flags_ & kKindMask); }
  uint32_t GetFlags() const { return flags_; }
  bool IsWeak() const { return (flags_ & kWeakFlag) != 0; }
  bool IsWithScope() const { return (flags_ & kWithScopeFlag) != 0; }
  void SetWithScope(bool on) { flags_ = on ? (flags_ | kWithScopeFlag) : (flags_ & ~kWithScopeFlag); }
  bool IsUndefined() const { return GetKind() == Kind_Undefined; }
  bool IsNullObject() const { return GetKind() == Kind_Object && payload_.gc == nullptr; }
  bool IsObject() const { return GetKind() == Kind_Object; }
  bool IsString() const { return GetKind() == Kind_String; }
  bool IsNumeric() const { return GetKind() >= Kind_Int && GetKind() <= Kind_Number; }
  bool IsNullString() const;
  // Undefined, a null object or the null string; the empty string is none of them.
  bool IsNullOrUndefined() const { return IsUndefined() || IsNullObject() || IsNullString(); }
  // Kinds 5, 7, 13 and 14.
  bool IsFunction() const;
  // Kinds 0-4 and 10.
  bool IsPrimitive() const { return GetKind() <= Kind_Number || GetKind() == Kind_String; }

  bool AsBool() const { return payload_.b != 0; }
  int32_t AsInt() const { return payload_.i; }
  uint32_t AsUInt() const { return payload_.u; }
  double AsNumber() const { return payload_.d; }
  uint32_t GetIndex() const { return payload_.u; }
  ASStringNode* GetStringNode() const { return payload_.node; }
  ASString AsString() const;
  // Objects and namespaces are GcObjects by single inheritance: the pointers are the same.
  Object* GetObject() const { return reinterpret_cast<Object*>(payload_.gc); }
  Namespace* GetNamespace() const { return reinterpret_cast<Namespace*>(payload_.gc); }
  GcObject* GetGcObject() const { return payload_.gc; }
  const MethodThunkEntry* GetThunk() const { return payload_.thunk; }
  Traits* GetTraits() const { return payload_.traits; }
  GcObject* GetOwner() const { return owner_; }
  Object* GetOwnerObject() const { return reinterpret_cast<Object*>(owner_); }
  GcWeakProxy* GetWeakProxy() const { return weakProxy_; }

 private:
  friend class BorrowedObjectValue;
  // An Object value in raw storage that is never destroyed.
  static void InitBorrowed(void* storage, Object* object);
  static double UndefinedNumber();
  bool ToNumberOther(double& out) const;
  bool ToInt32Other(int32_t& out) const;
  void SetKind(Kind k) { flags_ = (flags_ & ~kKindMask) | k; }
  // The payload word whose 32-bit member (and, for 1 and 0, the byte member) reads v: written as
  // one store, so that a later read of the whole word takes it straight from that store (a word
  // cleared and then half-written makes such a read wait).
  static constexpr uint64_t LowWord(uint32_t v) { return v; }
  void SetBoolInit(bool b) {
    flags_ = Kind_Boolean;
    payload_.bits = b ? 1 : 0;
  }
  // The reference a copy of this value takes: the weak proxy's, the object's, or (strings,
  // closures) the out-of-line count.
  void AddRefShared() const {
    if (flags_ & kWeakFlag) {
      weakProxy_->AddRef();
      return;
    }
    const Kind kind = GetKind();
    if (kind < Kind_String) return;
    if (kind == Kind_Object || kind == Kind_Namespace) {
      if (payload_.gc) payload_.gc->AddRef();
    } else {
      const_cast<Value*>(this)->AddRefInternal();
    }
  }
  void ReleaseForSetter() {
    if (GetKind() >= Kind_String) Release();
  }
  // The object a weak-capable kind refers to: the payload for 11 and 12, the owner for 13 and 14.
  GcObject* ReferredObject() const;

  uint32_t flags_ = 0;
  GcWeakProxy* weakProxy_ = nullptr;
  union Payload {
    uint8_t b;
    int32_t i;
    uint32_t u;
    double d;
    GcObject* gc;
    ASStringNode* node;
    const MethodThunkEntry* thunk;
    Traits* traits;
    uint64_t bits;
  } payload_{};
  GcObject* owner_ = nullptr;
};

static_assert(sizeof(Value) == 32, "a value is four words");
// The payload's narrow members share the low bytes of its word.
static_assert(std::endian::native == std::endian::little, "values are laid out for a little-endian machine");

// An Object value that counts nothing, for calls that the object outlives (an object handing
// itself to its own lookups): making and dropping it changes no count.
class BorrowedObjectValue {
 public:
  explicit BorrowedObjectValue(Object* object) { Value::InitBorrowed(storage_, object); }
  BorrowedObjectValue(const BorrowedObjectValue&) = delete;
  BorrowedObjectValue& operator=(const BorrowedObjectValue&) = delete;
  const Value& Get() const { return *std::launder(reinterpret_cast<const Value*>(storage_)); }

 private:
  alignas(Value) unsigned char storage_[sizeof(Value)];
};

// The text of a Number as scripts print it; writes at most size bytes including the terminator
// (40 is always enough) and returns the length.
size_t NumberToString(char* buffer, size_t size, double value);
// The byte hash of the VM's tables: 5381, then for each byte from the last to the first, times
// 65599 plus the byte.
uint64_t HashBytesBackwards(const void* data, size_t size);

// The double modulo 2^32 as a signed 32-bit integer (NaN and the infinities give 0).
int32_t DoubleToInt32(double value);
// The number a text reads as (ToNumber of a String): blanks around, decimal or "0x" digits,
// "Infinity" forms; NaN for anything else, +0 for a text of blanks.
double TextToNumber(const char* text, size_t size);
// The text forms of the array-index rules; the null string and "" are never indexes.
bool ArrayIndexFromText(const ASStringNode* node, uint32_t& index);
bool StrictArrayIndexFromText(const ASStringNode* node, uint32_t& index);
// Digits, optionally followed by "." and zeros only: the whole number the text names.
bool IntegralNumberFromText(const ASStringNode* node, double& value);

// A buffer of values with a 64-bit length, one reference per value. Values move as bytes. It
// grows to n + n/4 past its capacity, shrinks to n below half of it, in multiples of 4.
class ValueArray {
 public:
  ValueArray() = default;
  ValueArray(const ValueArray&) = delete;
  ValueArray& operator=(const ValueArray&) = delete;

  size_t GetSize() const { return values_.GetSize(); }
  size_t GetCapacity() const { return values_.GetCapacity(); }
  Value& operator[](size_t i) { return values_[i]; }
  const Value& operator[](size_t i) const { return values_[i]; }
  Value* GetData() { return values_.GetData(); }
  // New elements are undefined; dropped ones are released from the last one down. False, with
  // nothing changed, when memory is short.
  bool Resize(size_t n) { return values_.Resize(n); }
  bool PushBack(const Value& v);
  // Moves the elements from index up by one and copies v in; index is at most the length.
  bool InsertAt(size_t index, const Value& v);
  // Releases the element and closes the gap; the capacity stays, except that the last element
  // going frees the storage. Indexes past the end are ignored.
  void RemoveAt(size_t index);
  void RemoveRange(size_t index, size_t count);
  void Reverse();
  // Resizes to the source's length and assigns element by element. False when memory is short.
  bool Assign(const ValueArray& source);
  void Clear() { values_.Clear(); }

 private:
  ArrayBuf<Value> values_;
};

}  // namespace Calyxa::Orl::AS3
