/*
 * Keeps one application domain's class table and resolves names against it and its ancestors. A
 * new child domain records a weak proxy of itself in its parent, after the parent drops records
 * whose child has died. The parent is held through a counted pointer. Lookups go through
 * RootFirst, which collects the parent chain and asks each domain's own table from the root down,
 * so an ancestor's entry wins. AddClassTraits takes a reference on each new key's name node and
 * namespace; RemoveClassTraits and the destructor give those references back.
 */
#include "uikit/orl/as3/runtime/vm_app_domain.h"

#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Orl::AS3 {

namespace {

const Namespace& NamespaceOf(GcObject* ns) { return *static_cast<const Namespace*>(ns); }

}  // namespace

uint64_t VMAppDomain::KeyHash::operator()(const Key& key) const {
  const Namespace& ns = NamespaceOf(key.ns);
  // Mixes the low 24 bits of the name's hash, the low 24 bits of the URI's hash shifted up two,
  // and the low 4 bits of the kind. KeyEqual compares the same three parts, so equal keys hash
  // alike. For example, a name hash of 0x12345678 contributes only 0x345678.
  return (key.name->GetHash() & 0xFFFFFF) ^ (uint64_t(ns.GetUri().GetHash() & 0xFFFFFF) << 2) ^ (ns.GetKind() & 0xF);
}

bool VMAppDomain::KeyEqual::operator()(const Key& a, const Key& b) const {
  const Namespace& x = NamespaceOf(a.ns);
  const Namespace& y = NamespaceOf(b.ns);
  // The name is compared by node pointer and the namespace by URI node and kind, not by object, so
  // a different Namespace object with the same URI and kind still matches the key.
  return a.name == b.name && x.GetUri().GetNode() == y.GetUri().GetNode() && x.GetKind() == y.GetKind();
}

VMAppDomain::VMAppDomain(VM& vm, VMAppDomain* parent) : GcObject(vm.GetCollector()), parent_(parent) {
  if (!parent) return;
  // A loop that loads and unloads movies makes a child each time: the dead ones' records go first.
  parent->PruneChildren();
  GcWeakProxy* proxy = GetWeakProxy();
  // If the push fails, the proxy reference is given back and the child goes unrecorded; the domain
  // still works but is not counted by GetChildCount.
  if (proxy && !parent->children_.PushBack(proxy)) proxy->Release();
}

void VMAppDomain::PruneChildren() {
  // Compacts in place and keeps order: live records move down to index kept, and dead ones are
  // released. For example, [A live, B dead, C live] becomes [A, C] with B's proxy released.
  size_t kept = 0;
  for (size_t i = 0; i < children_.GetSize(); ++i) {
    if (!children_[i]->object) {
      children_[i]->Release();
      continue;
    }
    children_[kept++] = children_[i];
  }
  children_.Resize(kept);
}

size_t VMAppDomain::GetChildCount() const {
  size_t alive = 0;
  // Counts only records whose object is still set. Dead records stay in the array until the next
  // child is made, so the array size alone could count too many.
  for (size_t i = 0; i < children_.GetSize(); ++i) alive += children_[i]->object ? 1 : 0;
  return alive;
}

VMAppDomain::~VMAppDomain() {
  // Each child record and each table key carries a reference taken in the constructor or in
  // AddClassTraits; all of them are given back here before the table is cleared.
  for (size_t i = 0; i < children_.GetSize(); ++i) children_[i]->Release();
  children_.Clear();
  classes_.ForEach([](Key& key, GcPtr<ClassTraits>&) {
    key.name->Release();
    GcReleaseField(key.ns);
  });
  classes_.Clear();
}

void VMAppDomain::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  // Reports the parent and each entry's namespace and traits. Children are weak records, so they
  // are not visited and do not keep the child domains alive.
  parent_.Visit(collector, visit);
  classes_.ForEach([collector, visit](Key& key, GcPtr<ClassTraits>& traits) {
    visit(collector, &key.ns);
    traits.Visit(collector, visit);
  });
}

template <typename F>
ClassTraits* VMAppDomain::RootFirst(F&& lookup) const {
  // Chains are short: they live on the stack unless a loader nested domains deeply.
  constexpr size_t kInline = 16;
  size_t n = 0;
  for (const VMAppDomain* d = this; d; d = d->GetParent()) {
    // Counts the chain first, so a chain deeper than kMaxChainDepth gives null instead of being
    // walked; the count also sizes the buffer.
    if (++n > Traits::kMaxChainDepth) return nullptr;
  }
  const VMAppDomain* inlineChain[kInline];
  ArrayBuf<const VMAppDomain*> heapChain;
  const VMAppDomain** chain = inlineChain;
  if (n > kInline) {
    if (!heapChain.Resize(n)) return nullptr;
    chain = heapChain.GetData();
  }
  size_t i = n;
  // Fills from the back, so chain[0] is the root and chain[n-1] is this domain. For example, this
  // → front → system gives [system, front, this].
  for (const VMAppDomain* d = this; d; d = d->GetParent()) chain[--i] = d;
  for (i = 0; i < n; ++i) {
    if (ClassTraits* found = lookup(*chain[i])) return found;
  }
  return nullptr;
}

ClassTraits* VMAppDomain::FindOwnClassTraits(const ASString& name, const Namespace& ns) const {
  // The cast only fits the key type; this key is used for the lookup and is never stored, so it
  // takes no references.
  const Key key{name.GetNode(), const_cast<Namespace*>(&ns)};
  GcPtr<ClassTraits>* found = classes_.Get(key);
  return found ? found->Get() : nullptr;
}

ClassTraits* VMAppDomain::GetClassTraitsByName(const ASString& name, const Namespace& ns) const {
  return RootFirst([&](const VMAppDomain& d) { return d.FindOwnClassTraits(name, ns); });
}

ClassTraits* VMAppDomain::GetClassTraits(const Multiname& name) const {
  const Value& nameValue = name.GetName();
  // Only a string name can name a class; any other name value gives null.
  if (!nameValue.IsString()) return nullptr;
  const ASString text = nameValue.AsString();
  return RootFirst([&](const VMAppDomain& d) -> ClassTraits* {
    if (name.IsNamespaceSet()) {
      NsSet* set = name.GetNamespaceSet();
      // A null set finds nothing at this level, and the walk moves on to the next domain down.
      for (size_t k = 0; set && k < set->GetSize(); ++k) {
        if (ClassTraits* found = d.FindOwnClassTraits(text, *set->Get(k))) return found;
      }
      return nullptr;
    }
    const Namespace* ns = name.GetNamespace();
    return ns ? d.FindOwnClassTraits(text, *ns) : nullptr;
  });
}

ClassTraits* VMAppDomain::GetClassTraitsByAbcName(VMAbcFile& file, const MultinameRecord& record) const {
  const Multiname name(file, record);
  return GetClassTraits(name);
}

bool VMAppDomain::AddClassTraits(const ASString& name, Namespace& ns, ClassTraits* traits) {
  const Key key{name.GetNode(), &ns};
  // Adding again under the same name and namespace replaces the traits in place. The key already
  // holds its references, so none are added.
  if (GcPtr<ClassTraits>* found = classes_.Get(key)) {
    found->SetPtr(traits);
    return true;
  }
  // References are taken only after the entry is in, so a failed add leaves no counts to undo.
  if (!classes_.Add(key, GcPtr<ClassTraits>(traits))) return false;
  key.name->AddRef();
  ns.AddRef();
  return true;
}

void VMAppDomain::RemoveClassTraits(ClassTraits* traits) {
  // Collected first: the table may not change while it is walked.
  ArrayBuf<Key> keys;
  classes_.ForEach([&keys, traits](Key& key, GcPtr<ClassTraits>& value) {
    if (value.Get() == traits) keys.PushBack(key);
  });
  for (size_t i = 0; i < keys.GetSize(); ++i) {
    const Key key = keys[i];
    // A key that Remove no longer finds is skipped, so its references are released at most once.
    if (!classes_.Remove(key)) continue;
    key.name->Release();
    GcObject* ns = key.ns;
    GcReleaseField(ns);
  }
}

}  // namespace Calyxa::Orl::AS3
