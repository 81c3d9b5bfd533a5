#pragma once
// The global object of the class library: it keeps the registry of every listed native class,
// builds a class the first time it is asked for, and keeps the classes it built alive.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/hash_table.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_arrays.h"
#include "uikit/orl/as3/vm/object.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl::AS3 {

class Class;
class ClassTraits;
class InstanceTraits;
class Namespace;
class SlotInfo;

// The instance traits of the library's global object (the internal "global" record, builtin kind
// 23) with its constants. Null when memory is short.
InstanceTraits* MakeGlobalTraits(VM& vm);

class LibraryGlobal : public Instance {
 public:
  // The global constants, read-only slots of the global's traits: Infinity, -Infinity, NaN and
  // undefined, then describeType's twelve flags, at these offsets.
  static constexpr unsigned kInfinityOffset = 64;
  static constexpr unsigned kNegativeInfinityOffset = 72;
  static constexpr unsigned kNaNOffset = 80;
  static constexpr unsigned kUndefinedOffset = 88;
  static constexpr unsigned kFlagsOffset = kUndefinedOffset + sizeof(Value);
  static constexpr unsigned kFlagCount = 12;
  static constexpr uint16_t kConstantCount = 4 + kFlagCount;
  static const MemberSlotEntry kConstantMembers[kConstantCount];
  // HIDE_NSURI_METHODS ... FLASH10_FLAGS, in the order of the member entries.
  static const uint32_t kDescribeTypeFlags[kFlagCount];

  LibraryGlobal(VM& vm, InstanceTraits* globalTraits);
  ~LibraryGlobal() override;
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  // Its memory is its own, not an instance block of its traits.
  void Free() override { delete this; }

  // TypeError 1006 and 1007: the global object is neither a function nor a class.
  void Call(const Value& thisValue, Value& result, unsigned argc, Value* argv) override;
  void Construct(Value& result, unsigned argc, Value* argv) override;
  // The missing-property hook: a name that no slot has, asked for in a public namespace, is
  // looked up as a class in the current domain and the registry; a class found is entered as a
  // global property and its new slot answered. Found slots and other namespaces pass unchanged.
  SlotInfo* ResolveSlot(SlotInfo* slot, ASStringNode* name, const Namespace* ns, uint64_t& index) override;
  // The classes entered as global properties hold their values here.
  ValueArray* GetSlotValues() override { return &values_; }

  // Enters a built class as a global property: its class object is appended to the value array
  // and a slot of the class's name, in the public namespace of its package and typed by the
  // class, names it. The slot's index, or -1 when memory is short.
  int64_t AddClass(Class* classObject);
  // Binds a table of package-level functions to the global's traits, each in the public
  // namespace of the package (the empty text for the top level). False when a binding failed.
  bool BindPackageFunctions(const char* package, const MethodThunkEntry* entries, size_t count);
  // Enters the classes the machine built at its construction, in the order scripts expect them.
  bool AddBuiltinClasses();

  // Indexes a registration list by class name (several lists may be registered). False when
  // memory is short.
  bool RegisterClassList(const ClassInfoRecord* const* list, size_t count);
  // The class traits of the listed class of that name whose package is the namespace's URI (public
  // namespaces only), built on first request; null otherwise.
  ClassTraits* FindClassTraits(const ASString& name, const Namespace& ns);
  size_t GetCreatedClassCount() const { return created_.GetSize(); }
  // The hash of the class-name index: h = 5381, then for each byte of the name from the last to
  // the first h = (h * 33) XOR byte, on 64 bits.
  static uint64_t HashClassName(const char* name);
  // Keeps a class that the library made outside the list (a vector of a native element class)
  // alive as long as the global. False when memory is short.
  bool KeepClass(ClassTraits* traits);

 private:
  // First, at the offsets the member entries give.
  double infinity_;
  double negativeInfinity_;
  double nan_;
  Value undefined_;
  uint32_t flags_[kFlagCount];

  struct Key {
    const char* name;
    const char* package;
  };
  struct KeyHash {
    uint64_t operator()(const Key& key) const;
  };
  struct KeyEqual {
    bool operator()(const Key& a, const Key& b) const;
  };
  struct Entry {
    const ClassInfoRecord* info;
    ClassTraits* built;  // held by created_
    bool building;
  };

  HashTable<Key, Entry, KeyHash, KeyEqual, ContainerHeap::Owner> registry_;
  GcPtrArray<ClassTraits> created_;
  ValueArray values_;
};

}  // namespace Calyxa::Orl::AS3
