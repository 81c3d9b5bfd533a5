#pragma once
// The instances of the typed vectors: a library instance followed by the common vector part
// (the fixed flag and the element interface) and one contiguous buffer of unboxed elements: int,
// uint and Number values, counted string nodes, or whole values for the vectors of any other
// element class. Index names read and write elements with a range check; a fixed vector refuses
// every change of its length.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace Calyxa::Orl::AS3 {

// The most bytes one vector's buffer may take: a larger length (such as 4294967295 asked of the
// length setter) raises MemoryError 1000 and leaves the vector as it was.
inline constexpr uint64_t kMaxVectorBytes = uint64_t(1) << 30;

class VectorBase : public ObjectInstance {
 public:
  explicit VectorBase(InstanceTraits* traits) : ObjectInstance(traits) {}

  // ---- the element interface ----
  virtual uint64_t GetLength() const = 0;
  // Element index (below the length) into out.
  virtual void GetValue(uint64_t index, Value& out) const = 0;
  // Appends an element already coerced to the element type; false when memory is short or the
  // buffer would pass its cap (nothing changes then).
  virtual bool PushValue(const Value& coerced) = 0;
  // The class that coerces incoming values; null for a vector kind that lost its element type.
  virtual ClassTraits* GetElementClass() const = 0;

  bool IsFixed() const { return fixed_; }
  void SetFixed(bool fixed) { fixed_ = fixed; }

  // RangeError 1126 and false when the vector is fixed.
  bool CheckFixed();
  // The element class's coercion; TypeError 1034 and false when it refuses.
  bool CheckCoerce(const Value& in, Value& out);
  // New elements take the element type's new value, dropped ones are released.
  bool SetLength(uint64_t length);
  // Element write and read with the range checks (RangeError 1125).
  bool Set(uint64_t index, const Value& value);
  bool Get(uint64_t index, Value& out);
  // Appends the elements of an Array or another vector, each coerced; false for any other source.
  bool Fill(const Value& source);

  // ---- the object protocol on index names ----
  bool GetProperty(const Multiname& name, Value& out) override;
  bool SetProperty(const Multiname& name, const Value& value) override;
  bool HasProperty(const Multiname& name, bool ownOnly) override;
  // Removes the element and shifts the rest down; a fixed vector refuses (RangeError 1126).
  bool DeleteProperty(const Multiname& name) override;
  ASString GetNameAt(uint32_t index) override;
  uint32_t GetNextIndex(uint32_t index) override;
  void GetValueAt(uint32_t index, Value& out) override;
  // new Vector.<T>(length = 0, fixed = false).
  void AS3Constructor(unsigned argc, const Value* argv) override;

 protected:
  virtual bool Resize(uint64_t length) = 0;
  virtual void StoreAt(uint64_t index, const Value& coerced) = 0;
  virtual void RemoveAt(uint64_t index) = 0;
  // The element type's coercion; false when refused (an error may be pending).
  virtual bool CoerceElement(const Value& in, Value& out) = 0;

 private:
  bool fixed_ = false;
};

// The element kinds: the stored type, its new value, and the moves between element and Value.
struct IntElement {
  using T = int32_t;
  static void MakeNew(VM&, T& e) { e = 0; }
  static void Load(const T& e, Value& out) { out.SetSInt32(e); }
  static void Store(T& e, const Value& v) { e = v.AsInt(); }
  static void Drop(T&) {}
  static ClassTraits* ElementClass(VM& vm) { return vm.GetIntClass(); }
  static bool Coerce(VM& vm, const Value& in, Value& out) {
    (void)vm;
    int32_t i = 0;
    if (!in.ToInt32(i)) return false;
    out.SetSInt32(i);
    return true;
  }
};
struct UIntElement {
  using T = uint32_t;
  static void MakeNew(VM&, T& e) { e = 0; }
  static void Load(const T& e, Value& out) { out.SetUInt32(e); }
  static void Store(T& e, const Value& v) { e = v.AsUInt(); }
  static void Drop(T&) {}
  static ClassTraits* ElementClass(VM& vm) { return vm.GetUIntClass(); }
  static bool Coerce(VM& vm, const Value& in, Value& out) {
    (void)vm;
    uint32_t u = 0;
    if (!in.ToUInt32(u)) return false;
    out.SetUInt32(u);
    return true;
  }
};
struct NumberElement {
  using T = double;
  static void MakeNew(VM&, T& e) { e = 0.0; }
  static void Load(const T& e, Value& out) { out.SetNumber(e); }
  static void Store(T& e, const Value& v) { e = v.AsNumber(); }
  static void Drop(T&) {}
  static ClassTraits* ElementClass(VM& vm) { return vm.GetNumberClass(); }
  static bool Coerce(VM& vm, const Value& in, Value& out) {
    (void)vm;
    double d = 0;
    if (!in.ToNumber(d)) return false;
    out.SetNumber(d);
    return true;
  }
};
// One reference on each node; a missing string is the manager's null string, never null.
struct StringElement {
  using T = ASStringNode*;
  static void MakeNew(VM& vm, T& e);
  static void Load(const T& e, Value& out) { out.AssignString(e); }
  static void Store(T& e, const Value& v);
  static void Drop(T& e);
  static ClassTraits* ElementClass(VM& vm) { return vm.GetStringClass(); }
  // undefined and null become the null string; anything else its String conversion.
  static bool Coerce(VM& vm, const Value& in, Value& out);
};
struct ObjectElement {
  using T = Value;
  static void MakeNew(VM&, T& e) { e.SetNull(); }
  static void Load(const T& e, Value& out) { out.Assign(e); }
  static void Store(T& e, const Value& v) { e.Assign(v); }
  static void Drop(T& e) { e.SetUndefined(); }
};

// The element class of a vector kind made for a class (its instance traits), or null.
ClassTraits* VectorElementClass(const Traits* instanceTraits);

template <typename E>
class TypedVector : public VectorBase {
 public:
  using Element = typename E::T;
  static constexpr uint64_t kMaxLength = kMaxVectorBytes / sizeof(Element);

  explicit TypedVector(InstanceTraits* traits) : VectorBase(traits) {}
  ~TypedVector() override {
    for (size_t i = 0; i < elements_.GetSize(); ++i) E::Drop(elements_[i]);
  }
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override {
    VectorBase::VisitChildren(collector, visit);
    if constexpr (std::is_same_v<Element, Value>) {
      for (size_t i = 0; i < elements_.GetSize(); ++i) {
        if (!elements_[i].IsWeak()) Value::VisitChild(collector, elements_[i], visit);
      }
    }
  }

  uint64_t GetLength() const override { return elements_.GetSize(); }
  void GetValue(uint64_t index, Value& out) const override { E::Load(elements_[size_t(index)], out); }
  bool PushValue(const Value& coerced) override {
    const uint64_t n = elements_.GetSize();
    if (!Resize(n + 1)) return false;
    E::Store(elements_[size_t(n)], coerced);
    return true;
  }
  ClassTraits* GetElementClass() const override {
    if constexpr (std::is_same_v<E, ObjectElement>) {
      return VectorElementClass(GetTraits());
    } else {
      return E::ElementClass(GetVM());
    }
  }
  // The elements, for the natives of other classes that fill or read vectors.
  const Element* GetData() const { return elements_.GetData(); }
  // Elements the storage has room for: a quarter more than the length past the old capacity, in
  // whole fours.
  size_t GetCapacity() const { return elements_.GetCapacity(); }

  // ---- raw element work for the methods: indices below the length, no fixed check ----
  Element& ElementAt(uint64_t index) { return elements_[size_t(index)]; }
  // The length setter's growth and shrinking; false when memory is short or past the cap.
  bool ResizeElements(uint64_t length) { return Resize(length); }
  // Removes [start, start + count) and moves the later elements down.
  void EraseElements(uint64_t start, uint64_t count) {
    const size_t n = elements_.GetSize();
    for (size_t i = size_t(start); i < size_t(start + count); ++i) E::Drop(elements_[i]);
    for (size_t i = size_t(start); i + count < n; ++i) elements_[i] = elements_[i + size_t(count)];
    // The tail now repeats moved elements: cleared without a release (a Value clears itself).
    for (size_t i = n - size_t(count); i < n; ++i) elements_[i] = Element();
    elements_.Resize(n - size_t(count));
  }
  // Opens count empty elements at start (at most the length), the later ones moving up; each
  // opened element must be stored before anything else reads it. False when memory is short or
  // past the cap (nothing changes then).
  bool OpenElements(uint64_t start, uint64_t count) {
    const size_t n = elements_.GetSize();
    if (n + count > kMaxLength || !elements_.Resize(n + size_t(count))) return false;
    for (size_t i = n; i-- > size_t(start);) elements_[i + size_t(count)] = elements_[i];
    for (size_t i = size_t(start); i < size_t(start + count); ++i) elements_[i] = Element();
    return true;
  }

 protected:
  bool Resize(uint64_t length) override {
    const size_t old = elements_.GetSize();
    if (length > kMaxLength) return false;
    if (length < old) {
      for (size_t i = size_t(length); i < old; ++i) E::Drop(elements_[i]);
      return elements_.Resize(size_t(length));
    }
    if (!elements_.Resize(size_t(length))) return false;
    for (size_t i = old; i < length; ++i) E::MakeNew(GetVM(), elements_[i]);
    return true;
  }
  bool CoerceElement(const Value& in, Value& out) override {
    if constexpr (std::is_same_v<E, ObjectElement>) {
      ClassTraits* element = GetElementClass();
      return element && element->Coerce(in, out);
    } else {
      return E::Coerce(GetVM(), in, out);
    }
  }
  void StoreAt(uint64_t index, const Value& coerced) override { E::Store(elements_[size_t(index)], coerced); }
  void RemoveAt(uint64_t index) override {
    const size_t n = elements_.GetSize();
    E::Drop(elements_[size_t(index)]);
    for (size_t i = size_t(index); i + 1 < n; ++i) elements_[i] = elements_[i + 1];
    if constexpr (!std::is_same_v<Element, Value>) elements_[n - 1] = Element();
    elements_.Resize(n - 1);
  }

 private:
  ArrayBuf<Element> elements_;
};

using IntVector = TypedVector<IntElement>;
using UIntVector = TypedVector<UIntElement>;
using NumberVector = TypedVector<NumberElement>;
using StringVector = TypedVector<StringElement>;
using ObjectVector = TypedVector<ObjectElement>;

// The class object of every typed vector class: called as a function it converts (Vector.<T>(v)).
class VectorClass : public Class {
 public:
  explicit VectorClass(ClassTraits* traits) : Class(traits) {}
  void Call(const Value& thisValue, Value& result, unsigned argc, Value* argv) override;
};

// The vector behind a value, or null.
VectorBase* AsVector(const Value& v);

}  // namespace Calyxa::Orl::AS3
