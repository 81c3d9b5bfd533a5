#pragma once
// Namespace objects: a kind and a URI (with an optional prefix). The VM's own well-known
// namespaces stand alone; every other namespace is interned by the Namespace class's
// NamespaceSet, so that equal kind and URI always give the same object and names compare by
// identity.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/orl/as3/vm/gc_object.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/value.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class NamespaceSet;
class VM;

class Namespace : public GcObject {
 public:
  // One of the VM's own namespaces: no set, prefix undefined.
  Namespace(VM& vm, unsigned kind, const ASString& uri);
  // A namespace of the set (counted), with a prefix.
  Namespace(VM& vm, unsigned kind, const ASString& uri, NamespaceSet* set, const Value& prefix);
  ~Namespace() override;
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;

  unsigned GetKind() const { return kindWord_ & 0xF; }
  const ASString& GetUri() const { return uri_; }
  const Value& GetPrefix() const { return prefix_; }
  VM& GetVM() const { return *vm_; }
  NamespaceSet* GetSet() const { return set_; }
  // The VM's own public namespace object (identity, not URI).
  bool IsVMPublic() const;
  // The constructor's arguments: none, one (a Namespace, a QName or a value whose string is the
  // URI) or (prefix, uri). TypeError 1098 for a prefix without a URI.
  void Initialise(unsigned argc, const Value* argv);

 private:
  uint32_t kindWord_;
  VM* vm_;
  ASString uri_;
  NamespaceSet* set_ = nullptr;
  Value prefix_;
};

// The intern table of the Namespace class: one namespace per (kind, URI). Its entries hold no
// count; a namespace leaves the set when it dies.
class NamespaceSet : public RefCountBase {
 public:
  explicit NamespaceSet(VM& vm);

  // The set's namespace of that kind and URI (its prefix left as it is), or a new one with the
  // prefix, entered into the set. Null when memory is short.
  GcPtr<Namespace> FindOrCreate(unsigned kind, const ASString& uri, const Value& prefix);
  // The set's namespace, or the VM's public namespace when there is none.
  Namespace* Find(unsigned kind, const ASString& uri) const;
  // Enters a namespace made with this set when no other has its kind and URI.
  void Enter(Namespace* ns);
  // Called by a dying namespace of the set.
  void Remove(Namespace* ns);
  size_t GetSize() const { return table_.GetSize(); }

 protected:
  ~NamespaceSet() override = default;

 private:
  struct Key {
    uint32_t kind;
    const ASStringNode* uri;
  };
  struct KeyHash {
    uint64_t operator()(const Key& k) const;
  };
  struct KeyEqual {
    bool operator()(const Key& a, const Key& b) const { return a.kind == b.kind && a.uri == b.uri; }
  };

  VM* vm_;
  HashTable<Key, Namespace*, KeyHash, KeyEqual, ContainerHeap::Owner, StatMV_VM_IntNamespace_Mem> table_;
};

// The instance traits of Namespace (builtin kind 6): they own the intern table. Namespace values
// are made by the class's construction, so MakeInstance makes nothing.
class NamespaceInstanceTraits : public InstanceTraits {
 public:
  NamespaceInstanceTraits(VM& vm, const ClassInfoRecord& info);
  ~NamespaceInstanceTraits() override;
  void MakeInstance(Value& out) override;

  NamespaceSet* GetNamespaceSet() const { return set_; }

 private:
  NamespaceSet* set_;
};

// Coercion to Namespace constructs one from the value.
class NamespaceClassTraits : public ClassTraits {
 public:
  NamespaceClassTraits(VM& vm, const ClassInfoRecord& info) : ClassTraits(vm, info) {}
  bool Coerce(const Value& value, Value& out) const override;
};

class NamespaceClass : public Class {
 public:
  explicit NamespaceClass(ClassTraits* traits) : Class(traits) {}
  void Call(const Value& thisValue, Value& result, unsigned argc, Value* argv) override;
  void Construct(Value& result, unsigned argc, Value* argv) override;
  void InitPrototype(Object* prototype) override;
};

// A namespace value (kind 11) of ns.
Value NamespaceValue(Namespace* ns);
// The Namespace class's construction: a Namespace argument alone comes back as it is; otherwise a
// new namespace of the class's set. Null with the error pending when it failed.
GcPtr<Namespace> ConstructNamespace(VM& vm, unsigned argc, const Value* argv);

extern const MethodThunkEntry kNamespaceMethods[4];

}  // namespace Calyxa::Orl::AS3
