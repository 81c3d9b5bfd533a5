#include "uikit/orl/as3/classes/toplevel/namespace.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/as3/vm/vm.h"

#include <new>

namespace Calyxa::Orl::AS3 {

Namespace::Namespace(VM& vm, unsigned kind, const ASString& uri)
    : GcObject(vm.GetCollector()), kindWord_(kind & 0xF), vm_(&vm), uri_(uri) {}

Namespace::Namespace(VM& vm, unsigned kind, const ASString& uri, NamespaceSet* set, const Value& prefix)
    : GcObject(vm.GetCollector()), kindWord_(kind & 0xF), vm_(&vm), uri_(uri), set_(set), prefix_(prefix) {
  if (set_) set_->AddRef();
}

Namespace::~Namespace() {
  if (set_) {
    set_->Remove(this);
    set_->Release();
  }
}

void Namespace::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  if (!prefix_.IsWeak()) Value::VisitChild(collector, prefix_, visit);
}

bool Namespace::IsVMPublic() const { return this == vm_->GetPublicNamespace(); }

uint64_t NamespaceSet::KeyHash::operator()(const Key& k) const { return k.kind ^ (uint64_t(k.uri->GetHash()) << 2); }

NamespaceSet::NamespaceSet(VM& vm) : vm_(&vm) {}

GcPtr<Namespace> NamespaceSet::FindOrCreate(unsigned kind, const ASString& uri, const Value& prefix) {
  const Key key{kind & 0xF, uri.GetNode()};
  if (Namespace** found = table_.Get(key)) return GcPtr<Namespace>(*found);
  AllocInfo info;
  info.StatId = StatMV_VM_IntNamespace_Mem;
  void* memory = vm_->GetHeap()->Alloc(sizeof(Namespace), &info);
  if (!memory) return nullptr;
  Namespace* ns = new (memory) Namespace(*vm_, kind, uri, this, prefix);
  GcPtr<Namespace> result = GcPtr<Namespace>::AdoptFrom(ns);
  if (!table_.Add(key, ns)) {
    // Not interned: the namespace must not try to leave the set.
    return nullptr;
  }
  return result;
}

Namespace* NamespaceSet::Find(unsigned kind, const ASString& uri) const {
  const int64_t i = table_.FindIndex(Key{kind & 0xF, uri.GetNode()});
  return i < 0 ? vm_->GetPublicNamespace() : table_.GetSlot(size_t(i)).value;
}

void NamespaceSet::Remove(Namespace* ns) {
  const Key key{ns->GetKind(), ns->GetUri().GetNode()};
  Namespace** found = table_.Get(key);
  if (found && *found == ns) table_.Remove(key);
}

NamespaceInstanceTraits::NamespaceInstanceTraits(VM& vm, const ClassInfoRecord& info) : InstanceTraits(vm, info) {
  set_ = new (vm.GetHeap()) NamespaceSet(vm);
}

NamespaceInstanceTraits::~NamespaceInstanceTraits() {
  if (set_) set_->Release();
}

void NamespaceInstanceTraits::MakeInstance(Value&) {}

}  // namespace Calyxa::Orl::AS3
