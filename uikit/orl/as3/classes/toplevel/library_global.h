#pragma once
// The global object of the class library: it keeps the registry of every listed native class,
// builds a class the first time it is asked for, and keeps the classes it built alive.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/hash_table.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/vm/object.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl::AS3 {

class ClassTraits;
class InstanceTraits;
class Namespace;

// The instance traits of the library's global object (the internal "global" record, builtin kind
// 23) with its constants. Null when memory is short.
InstanceTraits* MakeGlobalTraits(VM& vm);

class LibraryGlobal : public Instance {
 public:
  // The global constants, read-only slots of the global's traits: Infinity, -Infinity, NaN and
  // undefined, at these offsets.
  static constexpr unsigned kInfinityOffset = 64;
  static constexpr unsigned kNegativeInfinityOffset = 72;
  static constexpr unsigned kNaNOffset = 80;
  static constexpr unsigned kUndefinedOffset = 88;
  static constexpr uint16_t kConstantCount = 4;
  static const MemberSlotEntry kConstantMembers[kConstantCount];

  LibraryGlobal(VM& vm, InstanceTraits* globalTraits);
  ~LibraryGlobal() override;
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  // Its memory is its own, not an instance block of its traits.
  void Free() override { delete this; }

  // TypeError 1006 and 1007: the global object is neither a function nor a class.
  void Call(const Value& thisValue, Value& result, unsigned argc, Value* argv) override;
  void Construct(Value& result, unsigned argc, Value* argv) override;

  // Indexes a registration list by class name (several lists may be registered). False when
  // memory is short.
  bool RegisterClassList(const ClassInfoRecord* const* list, size_t count);
  // The class traits of the listed class of that name whose package is the namespace's URI (public
  // namespaces only), built on first request; null otherwise.
  ClassTraits* FindClassTraits(const ASString& name, const Namespace& ns);
  size_t GetCreatedClassCount() const { return created_.GetSize(); }
  // Keeps a class that the library made outside the list (a vector of a native element class)
  // alive as long as the global. False when memory is short.
  bool KeepClass(ClassTraits* traits);

 private:
  // First, at the offsets the member entries give.
  double infinity_;
  double negativeInfinity_;
  double nan_;
  Value undefined_;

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
  ArrayBuf<GcPtr<ClassTraits>, ContainerHeap::Owner> created_;
};

}  // namespace Calyxa::Orl::AS3
