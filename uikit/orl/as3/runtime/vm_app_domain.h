#pragma once
// An application domain: the classes that the ABC files loaded into it define, keyed by name and
// namespace, under an optional parent domain. A lookup asks the parent chain first, so a class of
// an outer domain cannot be replaced by one of the same name in an inner domain.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/as_string.h"
#include "uikit/kernel/hash_table.h"
#include "uikit/orl/as3/vm/gc_object.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class ClassTraits;
class Multiname;
class Namespace;
class VM;
class VMAbcFile;
struct MultinameRecord;

class VMAppDomain : public GcObject {
 public:
  // A domain with a parent becomes one of the parent's children. The parent does not keep its
  // children: a child lives as long as something else holds it (its files, a Loader's context, a
  // script's ApplicationDomain), so the domains of unloaded movies go.
  VMAppDomain(VM& vm, VMAppDomain* parent);
  ~VMAppDomain() override;
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;

  VMAppDomain* GetParent() const { return parent_.Get(); }
  // The children still alive.
  size_t GetChildCount() const;

  // The parent chain first (root first), then this domain's own table. Null when none holds it.
  ClassTraits* GetClassTraitsByName(const ASString& name, const Namespace& ns) const;
  // A namespace set tries its namespaces in order at each level before the next level down.
  ClassTraits* GetClassTraits(const Multiname& name) const;
  // The name and namespace (or namespace set) of an ABC multiname record of the file.
  ClassTraits* GetClassTraitsByAbcName(VMAbcFile& file, const MultinameRecord& record) const;
  // This domain's own table only.
  ClassTraits* FindOwnClassTraits(const ASString& name, const Namespace& ns) const;
  // Enters a class (counted). False when memory is short.
  bool AddClassTraits(const ASString& name, Namespace& ns, ClassTraits* traits);
  // Takes every entry of this domain's own table that names the class out of it.
  void RemoveClassTraits(ClassTraits* traits);

 private:
  // The table's own entries count their name node and namespace; lookups build keys that
  // count nothing.
  struct Key {
    ASStringNode* name;
    GcObject* ns;  // a Namespace
  };
  struct KeyHash {
    uint64_t operator()(const Key& key) const;
  };
  struct KeyEqual {
    bool operator()(const Key& a, const Key& b) const;
  };
  using ClassTable = HashTable<Key, GcPtr<ClassTraits>, KeyHash, KeyEqual, ContainerHeap::Owner>;

  // Asks the domains from the root down to this one until one answers; null when none does or
  // the chain is deeper than the cap.
  template <typename F>
  ClassTraits* RootFirst(F&& lookup) const;

  // Drops the records of children that died.
  void PruneChildren();

  GcPtr<VMAppDomain> parent_;
  // Weak: each record turns null when its child dies.
  ArrayBuf<GcWeakProxy*, ContainerHeap::Owner> children_;
  mutable ClassTable classes_;
};

}  // namespace Calyxa::Orl::AS3
