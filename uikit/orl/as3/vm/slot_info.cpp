/*
 * Describes where one named trait's value lives and how it is read and written: raw typed storage
 * at byte offset valuePos_ inside the object, an index into the object's slot value array, or a
 * vtable entry for methods and accessors. GetValue and SetSlotValue choose their path from the
 * binding kind. Writes are first coerced to GetStoreType, which builds on the lazily cached
 * GetDataType. ClearStorage, ReleaseStorage, VisitStorage and CopySlotValue handle the raw
 * storage's life, collection and copying, and they read it the same way GetValue does.
 */
#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/function_class.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/as3/vm/vtable.h"

#include <cstring>
#include <new>

namespace Calyxa::Orl::AS3 {

namespace {

// A kind-3 slot holds a pointer with two tag bits: bit 1 marks a Namespace, bit 0 a non-owning
// pointer.
constexpr uintptr_t kNamespaceTag = 2;

// Masks both tag bits, so a zero result means an empty slot whatever tag bits are set.
GcObject* TaggedTarget(uintptr_t raw) { return reinterpret_cast<GcObject*>(raw & ~uintptr_t(3)); }

// A non-null object answers with its own traits. Primitives, null and undefined fall back to the
// VM's instance traits for that value.
Traits* OwnerTraits(VM& vm, const Value& owner) {
  if (owner.IsObject() && owner.GetObject()) return owner.GetObject()->GetTraits();
  return vm.GetInstanceTraitsOfValue(owner);
}

}  // namespace

Namespace* SlotInfo::GetNamespace() const { return ns_.Get(); }

VMAbcFile* SlotInfo::GetAbcFile() const { return abcFile_.Get(); }

SlotInfo::~SlotInfo() {
  if (name_) name_->Release();
}

// Bytes of inline storage a kind needs. Kinds that live in the slot value array or the vtable need
// none and get 0.
size_t SlotInfo::GetStorageSize(BindingKind kind) {
  switch (kind) {
    case Bind_Value:
      return sizeof(Value);
    case Bind_Boolean:
      return 1;
    case Bind_Int:
    case Bind_UInt:
      return 4;
    case Bind_TaggedObject:
    case Bind_Object:
    case Bind_Number:
    case Bind_String:
    case Bind_Const:
      return 8;
    default:
      return 0;
  }
}

// Object base plus valuePos_ as a byte offset. Callers must check first that valuePos_ is not
// negative.
void* SlotInfo::GetStorage(Object* object) const { return reinterpret_cast<char*>(object) + valuePos_; }

// Prepares fresh storage without releasing anything that is there. Only Value, TaggedObject and
// String slots are written; the other kinds are left untouched.
void SlotInfo::ClearStorage(Object* object) const {
  if (valuePos_ < 0) return;
  switch (GetKind()) {
    case Bind_Value:
      new (GetStorage(object)) Value();
      break;
    case Bind_TaggedObject:
    case Bind_String:
      *static_cast<void**>(GetStorage(object)) = nullptr;
      break;
    default:
      break;
  }
}

// Drops the slot's reference (Value, object, tagged pointer or string node), then resets the
// storage so a later release finds nothing to drop.
void SlotInfo::ReleaseStorage(Object* object) const {
  if (valuePos_ < 0) return;
  void* p = GetStorage(object);
  switch (GetKind()) {
    case Bind_Value:
      static_cast<Value*>(p)->Release();
      new (p) Value();
      break;
    case Bind_TaggedObject: {
      GcObject* target = reinterpret_cast<GcObject*>(*static_cast<uintptr_t*>(p) & ~kNamespaceTag);
      GcReleaseField(target);
      *static_cast<void**>(p) = nullptr;
      break;
    }
    case Bind_Object:
      GcReleaseField(*static_cast<GcObject**>(p));
      *static_cast<void**>(p) = nullptr;
      break;
    case Bind_String:
      if (ASStringNode* node = *static_cast<ASStringNode**>(p)) node->Release();
      *static_cast<void**>(p) = nullptr;
      break;
    default:
      break;
  }
}

// Reports the slot's strong references to the collector. Weak Values are skipped so they do not
// keep their target alive.
void SlotInfo::VisitStorage(Object* object, GcCollector* collector, GcVisitFn visit) const {
  const BindingKind kind = GetKind();
  // For this kind, valuePos_ is an index into the object's slot value array, not a byte offset,
  // and it is bounds-checked against that array.
  if (kind == Bind_ValueArray) {
    ValueArray* values = object->GetSlotValues();
    if (values && valuePos_ >= 0 && size_t(valuePos_) < values->GetSize()) {
      Value& v = (*values)[size_t(valuePos_)];
      if (!v.IsWeak()) Value::VisitChild(collector, v, visit);
    }
    return;
  }
  if (valuePos_ < 0) return;
  void* p = GetStorage(object);
  switch (kind) {
    case Bind_Value: {
      Value& v = *static_cast<Value*>(p);
      if (!v.IsWeak()) Value::VisitChild(collector, v, visit);
      break;
    }
    case Bind_TaggedObject: {
      uintptr_t& raw = *static_cast<uintptr_t*>(p);
      if (!TaggedTarget(raw)) break;
      const uintptr_t tag = raw & kNamespaceTag;
      GcObject* target = reinterpret_cast<GcObject*>(raw & ~kNamespaceTag);
      // The collector may rewrite the pointer, so it is visited through a local and the tag is put
      // back. For example, raw P|2 visited to P' becomes P'|2 and stays a Namespace.
      visit(collector, &target);
      raw = reinterpret_cast<uintptr_t>(target) | tag;
      break;
    }
    case Bind_Object: {
      GcObject*& target = *static_cast<GcObject**>(p);
      if (target) visit(collector, &target);
      break;
    }
    default:
      break;
  }
}

// Maps the binding kind to one of the VM's classes and caches it. Untyped kinds map to the Class
// class, which GetStoreType treats as having no fixed type. A null result is not cached, so the
// next call computes it again.
ClassTraits* SlotInfo::GetDataType(VM& vm) {
  if (dataType_) return dataType_.Get();
  ClassTraits* type = nullptr;
  switch (GetKind()) {
    case Bind_None:
    case Bind_ValueArray:
    case Bind_Value:
      type = vm.GetClassClass();
      break;
    case Bind_TaggedObject:
    case Bind_Object:
      type = vm.GetObjectClass();
      break;
    case Bind_Boolean:
      type = vm.GetBooleanClass();
      break;
    case Bind_Int:
      type = vm.GetIntClass();
      break;
    case Bind_UInt:
      type = vm.GetUIntClass();
      break;
    case Bind_Number:
      type = vm.GetNumberClass();
      break;
    case Bind_String:
    case Bind_Const:
      type = vm.GetStringClass();
      break;
    case Bind_Method:
    case Bind_Getter:
    case Bind_Setter:
    case Bind_GetterSetter:
      type = vm.GetFunctionClass();
      break;
  }
  dataType_.SetPtr(type);
  return type;
}

// A type index is kept only when a file comes with it. A null file resets the index to 0, which
// GetStoreType reads as undeclared.
void SlotInfo::SetDeclaredClass(VMAbcFile* file, uint32_t typeIndex) {
  abcFile_.SetPtr(file);
  declaredType_ = file ? typeIndex : 0;
}

// The type SetSlotValue coerces to. A declared class is looked up only when the data type is null
// or the Class class, so an Int slot stays int even if a type index is set.
ClassTraits* SlotInfo::GetStoreType(VM& vm) {
  ClassTraits* type = GetDataType(vm);
  if (storeType_) return storeType_.Get();
  if (!declaredType_ || !abcFile_ || (type && type != vm.GetClassClass())) return type;
  // Looked up as a typed parameter's class is (the kit's native classes are made on demand, no
  // script runs); a script class not defined yet has no instances to tell apart, so until it is
  // the value is stored as it is.
  const bool pending = vm.IsExceptionPending();
  // The pending flag is taken before the lookup, so only an exception raised by this lookup makes
  // the method return null. A failed lookup is not cached and is tried again later.
  ClassTraits* declared = vm.GetClassTraitsForAbcType(*abcFile_, declaredType_);
  if (!pending && vm.IsExceptionPending()) return nullptr;
  if (!declared) return type;
  storeType_.SetPtr(declared);
  return declared;
}

// Keeps the text after the last '/', or else after the last '.', or else the whole name:
// "pkg.Cls/item" gives "item" and "a.b" gives "b".
ASString SlotInfo::GetShortName(VM& vm) const {
  const ASString full(name_);
  const char* text = full.ToCStr();
  const char* cut = std::strrchr(text, '/');
  if (!cut) cut = std::strrchr(text, '.');
  return cut ? vm.MakeString(cut + 1) : full;
}

// Methods give Function instance traits, but only after the vtable index passes its bounds check.
// Accessors give the result traits of their vtable entry.
Traits* SlotInfo::GetValueTraits(VM& vm, Traits& owner) {
  const BindingKind kind = GetKind();
  if (kind == Bind_Method || IsAccessor()) {
    VTable* table = owner.GetVTable();
    if (!table || valuePos_ < 0 || size_t(valuePos_) >= table->GetSize()) return nullptr;
    const Value& entry = table->GetEntry(size_t(valuePos_));
    if (kind == Bind_Method) {
      ClassTraits* function = vm.GetFunctionClass();
      return function ? function->GetInstanceTraits() : nullptr;
    }
    return vm.GetResultTraits(entry);
  }
  ClassTraits* type = GetDataType(vm);
  if (!type) return nullptr;
  // A Const slot gives the class traits themselves rather than their instance traits.
  if (kind == Bind_Const) return type;
  return type->GetInstanceTraits();
}

namespace {

// out = a strong copy of source, without the temporary copy's count and release.
void AssignStrong(Value& out, const Value& source) {
  // When out and source are the same Value, it is rebuilt through CopyAsStrong instead of being
  // assigned to itself.
  if (&out == &source) {
    out = Value::CopyAsStrong(source);
    return;
  }
  out.Assign(source);
  if (out.IsWeak()) out.MakeStrong();
}

}  // namespace

// Returns false with no exception when there is no object or the index is out of range. The one
// exception is a Setter-only slot, which throws error 1077. The caller's table is used before the
// owner's vtable.
bool SlotInfo::GetValue(VM& vm, Value& out, const Value& owner, VTable* table, bool unbound) {
  const BindingKind kind = GetKind();
  if (kind == Bind_ValueArray) {
    Object* object = owner.IsObject() ? owner.GetObject() : nullptr;
    ValueArray* values = object ? object->GetSlotValues() : nullptr;
    if (!values || valuePos_ < 0 || size_t(valuePos_) >= values->GetSize()) return false;
    AssignStrong(out, (*values)[size_t(valuePos_)]);
    return true;
  }
  if (IsDataSlot()) {
    Object* object = owner.IsObject() ? owner.GetObject() : nullptr;
    if (!object || valuePos_ < 0) return false;
    const void* p = GetStorage(object);
    switch (kind) {
      case Bind_Value:
        AssignStrong(out, *static_cast<const Value*>(p));
        return true;
      case Bind_TaggedObject: {
        const uintptr_t raw = *static_cast<const uintptr_t*>(p);
        GcObject* target = TaggedTarget(raw);
        if (!target) {
          out.SetNull();
        } else if (raw & kNamespaceTag) {
          Value ns;
          ns.PickNamespace(static_cast<Namespace*>(target));
          out.Assign(ns);
        } else {
          out.AssignObject(static_cast<Object*>(target));
        }
        return true;
      }
      case Bind_Object:
        out.AssignObject(static_cast<Object*>(*static_cast<GcObject* const*>(p)));
        return true;
      case Bind_Boolean:
        out.SetBool(*static_cast<const uint8_t*>(p) != 0);
        return true;
      case Bind_Int:
        out.SetSInt32(*static_cast<const int32_t*>(p));
        return true;
      case Bind_UInt:
        out.SetUInt32(*static_cast<const uint32_t*>(p));
        return true;
      case Bind_Number:
        out.SetNumber(*static_cast<const double*>(p));
        return true;
      case Bind_String: {
        ASStringNode* node = *static_cast<ASStringNode* const*>(p);
        if (node) {
          out.AssignString(node);
        } else {
          out.SetNull();
        }
        return true;
      }
      case Bind_Const: {
        // The storage holds a C text pointer, and each read turns it into a VM constant string. A
        // null pointer reads as null.
        const char* text = *static_cast<const char* const*>(p);
        if (text) {
          out.AssignString(vm.MakeConstString(text));
        } else {
          out.SetNull();
        }
        return true;
      }
      default:
        return false;
    }
  }
  if (kind == Bind_Setter) {
    vm.ThrowReferenceError(VM::Error(vm, 1077));
    return false;
  }
  if (kind != Bind_Method && kind != Bind_Getter && kind != Bind_GetterSetter) return false;
  VTable* methods = table;
  if (!methods) {
    Traits* traits = OwnerTraits(vm, owner);
    methods = traits ? traits->GetVTable() : nullptr;
  }
  if (!methods || valuePos_ < 0 || size_t(valuePos_) >= methods->GetSize()) return false;
  // An object owner with unbound false gets a bound method. A primitive owner other than undefined
  // gets the method bound to that primitive. Otherwise the raw method is returned, which covers
  // unbound reads and an undefined owner.
  if (kind == Bind_Method) {
    Object* object = owner.IsObject() ? owner.GetObject() : nullptr;
    if (object && !unbound) {
      methods->GetBoundMethod(out, size_t(valuePos_), object, table != nullptr);
    } else if (!unbound && owner.IsPrimitive() && !owner.IsUndefined()) {
      Value method;
      methods->GetMethod(method, size_t(valuePos_));
      return BindMethodToPrimitive(vm, out, method, owner);
    } else {
      methods->GetMethod(out, size_t(valuePos_));
    }
    return true;
  }
  // The getter sits at valuePos_ and is called with the owner as this and no arguments. The setter
  // sits at valuePos_ + 1.
  const Value getter = methods->GetEntry(size_t(valuePos_));
  Value result;
  if (!vm.ExecuteValue(getter, owner, result, 0, nullptr)) return false;
  out.Assign(result);
  return true;
}

bool SlotInfo::GetValueOnObject(VM& vm, Value& out, Object* object) { return GetValue(vm, out, Value(object)); }

bool SlotInfo::SetSlotValue(VM& vm, const Value& value, const Value& holder, VTable* table) {
  const BindingKind kind = GetKind();
  // Read-only slots can be written only while the VM's init counter is positive; any other write
  // throws error 1074.
  if (IsReadOnly() && vm.GetInitCounter() <= 0) {
    vm.ThrowReferenceError(VM::Error(vm, 1074));
    return false;
  }
  Value coerced(value);
  // Class objects are coerced like every other value: stored raw, one would sit in an int,
  // Number or String slot as an object pointer.
  if (kind <= Bind_Const) {
    ClassTraits* type = GetStoreType(vm);
    if (!type) {
      if (!vm.IsExceptionPending()) vm.ThrowVerifyError(VM::Error(vm, 1014));
      return false;
    }
    if (!vm.CoerceToType(type, coerced)) return false;
  }
  Object* object = holder.IsObject() ? holder.GetObject() : nullptr;
  auto refuse = [&vm]() {
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return false;
  };
  if (kind == Bind_ValueArray) {
    ValueArray* values = object ? object->GetSlotValues() : nullptr;
    if (!values || valuePos_ < 0 || size_t(valuePos_) >= values->GetSize()) return false;
    (*values)[size_t(valuePos_)].Assign(coerced);
    return true;
  }
  if (kind >= Bind_Value && kind <= Bind_String) {
    if (!object || valuePos_ < 0) return false;
    void* p = GetStorage(object);
    switch (kind) {
      case Bind_Value:
        static_cast<Value*>(p)->Assign(coerced);
        return true;
      case Bind_TaggedObject:
      case Bind_Object: {
        const Value::Kind k = coerced.GetKind();
        // Even after coercion, a value whose kind does not match the slot is refused with
        // TypeError 1034. Only a TaggedObject slot accepts a Namespace.
        if (k != Value::Kind_Object && !(kind == Bind_TaggedObject && k == Value::Kind_Namespace)) return refuse();
        GcObject* target = coerced.GetGcObject();
        const uintptr_t tag = (kind == Bind_TaggedObject && k == Value::Kind_Namespace) ? kNamespaceTag : 0;
        uintptr_t& raw = *static_cast<uintptr_t*>(p);
        // The comparison ignores bit 0 of the stored word, so storing the same pointer with the
        // same tag again changes no reference counts.
        if ((raw & ~uintptr_t(1)) == (reinterpret_cast<uintptr_t>(target) | tag)) return true;
        // The new target gains its reference and is stored before the old one is released.
        if (target) target->AddRef();
        GcObject* old = reinterpret_cast<GcObject*>(raw & ~kNamespaceTag);
        raw = reinterpret_cast<uintptr_t>(target) | tag;
        GcReleaseField(old);
        return true;
      }
      case Bind_Boolean:
        if (coerced.GetKind() != Value::Kind_Boolean) return refuse();
        *static_cast<uint8_t*>(p) = coerced.AsBool() ? 1 : 0;
        return true;
      case Bind_Int:
        if (coerced.GetKind() != Value::Kind_Int) return refuse();
        *static_cast<int32_t*>(p) = coerced.AsInt();
        return true;
      case Bind_UInt:
        if (coerced.GetKind() != Value::Kind_UInt) return refuse();
        *static_cast<uint32_t*>(p) = coerced.AsUInt();
        return true;
      case Bind_Number:
        if (coerced.GetKind() != Value::Kind_Number) return refuse();
        *static_cast<double*>(p) = coerced.AsNumber();
        return true;
      case Bind_String: {
        ASStringNode* node = nullptr;
        // A String slot takes a string or null. Null is kept as a null node and reads back as
        // null.
        if (coerced.IsString()) {
          node = coerced.GetStringNode();
        } else if (!coerced.IsNullObject()) {
          return refuse();
        }
        ASStringNode*& slot = *static_cast<ASStringNode**>(p);
        if (node) node->AddRef();
        if (slot) slot->Release();
        slot = node;
        return true;
      }
      default:
        return false;
    }
  }
  // Non-data kinds: Const and Getter are read-only (1074). Methods give 1056 on a primitive holder
  // and 1037 otherwise.
  switch (kind) {
    case Bind_Const:
    case Bind_Getter:
      vm.ThrowReferenceError(VM::Error(vm, 1074));
      return false;
    case Bind_Method:
      vm.ThrowReferenceError(VM::Error(vm, holder.IsPrimitive() ? 1056 : 1037));
      return false;
    case Bind_Setter:
    case Bind_GetterSetter: {
      VTable* methods = table;
      if (!methods) {
        Traits* traits = OwnerTraits(vm, holder);
        methods = traits ? traits->GetVTable() : nullptr;
      }
      // The check needs both the getter at valuePos_ and the setter after it, so a table with only
      // valuePos_ + 1 entries is refused.
      if (!methods || valuePos_ < 0 || size_t(valuePos_) + 1 >= methods->GetSize()) return false;
      const Value setter = methods->GetEntry(size_t(valuePos_) + 1);
      Value result;
      Value argument(coerced);
      return vm.ExecuteValue(setter, holder, result, 1, &argument);
    }
    default:
      return false;
  }
}

// Copies one slot between two objects that share this layout. Reference kinds gain a reference for
// the target. ValueArray and vtable kinds are left alone.
void SlotInfo::CopySlotValue(Object* source, Object* target) const {
  if (valuePos_ < 0) return;
  const void* from = GetStorage(source);
  void* to = GetStorage(target);
  switch (GetKind()) {
    case Bind_Value:
      static_cast<Value*>(to)->Assign(*static_cast<const Value*>(from));
      break;
    case Bind_TaggedObject:
    case Bind_Object: {
      // Copying onto the same object is skipped, so the add and release below cannot act on one
      // reference.
      if (source == target) break;
      // Bit 0 is cleared, so the copy is always stored as an owning pointer. The namespace tag is
      // kept.
      const uintptr_t raw = *static_cast<const uintptr_t*>(from) & ~uintptr_t(1);
      uintptr_t& dest = *static_cast<uintptr_t*>(to);
      if (GcObject* object = TaggedTarget(raw)) object->AddRef();
      GcObject* old = reinterpret_cast<GcObject*>(dest & ~kNamespaceTag);
      dest = raw;
      GcReleaseField(old);
      break;
    }
    case Bind_Boolean:
      *static_cast<uint8_t*>(to) = *static_cast<const uint8_t*>(from);
      break;
    case Bind_Int:
    case Bind_UInt:
      std::memcpy(to, from, 4);
      break;
    case Bind_Number:
    // The Const storage holds a text pointer, which is copied as it is; no string is made.
    case Bind_Const:
      std::memcpy(to, from, 8);
      break;
    case Bind_String: {
      ASStringNode* node = *static_cast<ASStringNode* const*>(from);
      ASStringNode*& slot = *static_cast<ASStringNode**>(to);
      if (node) node->AddRef();
      if (slot) slot->Release();
      slot = node;
      break;
    }
    default:
      break;
  }
}

}  // namespace Calyxa::Orl::AS3
