/*
 * Namespace objects, their intern table, and the native side of the Namespace class. A namespace
 * in a set holds a count on that set and removes its own entry when it dies, while the set's table
 * holds plain pointers. NamespaceInstanceTraits creates the set and holds the first count.
 * NamespaceClass::Construct, Call and coercion all reach ConstructNamespace, which makes a
 * public-kind namespace, lets Initialise read the arguments, then enters it unless an equal kind
 * and URI is already in the set.
 */
#include "uikit/orl/as3/classes/toplevel/namespace.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/classes/toplevel/qname.h"
#include "uikit/orl/as3/vm/vm.h"

#include <new>

namespace Calyxa::Orl::AS3 {

// Only the low four bits of kind are kept, the same mask the set's keys apply, so kinds stored
// here and keys built elsewhere agree.
Namespace::Namespace(VM& vm, unsigned kind, const ASString& uri)
    : GcObject(vm.GetCollector()), kindWord_(kind & 0xF), vm_(&vm), uri_(uri) {}

Namespace::Namespace(VM& vm, unsigned kind, const ASString& uri, NamespaceSet* set, const Value& prefix)
    : GcObject(vm.GetCollector()), kindWord_(kind & 0xF), vm_(&vm), uri_(uri), set_(set), prefix_(prefix) {
  // The count keeps the set alive while this namespace may still call Remove from its destructor,
  // even after the instance traits have released theirs.
  if (set_) set_->AddRef();
}

Namespace::~Namespace() {
  // Remove must come before Release, because the release may drop the last count and destroy the
  // set.
  if (set_) {
    set_->Remove(this);
    set_->Release();
  }
}

void Namespace::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  // Only the prefix can refer to a collected object; a weak prefix is skipped so it does not keep
  // its target alive.
  if (!prefix_.IsWeak()) Value::VisitChild(collector, prefix_, visit);
}

bool Namespace::IsVMPublic() const { return this == vm_->GetPublicNamespace(); }

// The kind sits in the low bits and the URI's string hash is shifted up two bits and mixed in by
// XOR; KeyEqual compares node pointers, so two URIs match only when they share a string node.
uint64_t NamespaceSet::KeyHash::operator()(const Key& k) const { return k.kind ^ (uint64_t(k.uri->GetHash()) << 2); }

NamespaceSet::NamespaceSet(VM& vm) : vm_(&vm) {}

// A hit returns the stored namespace with its prefix unchanged: after creating with prefix "x", a
// call with prefix "other" still yields prefix "x". A miss allocates on the VM heap under the
// namespace memory statistic and enters the new object.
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
  // A miss gives the VM's public namespace rather than null.
  return i < 0 ? vm_->GetPublicNamespace() : table_.GetSlot(size_t(i)).value;
}

void NamespaceSet::Enter(Namespace* ns) {
  const Key key{ns->GetKind(), ns->GetUri().GetNode()};
  // The first entry wins: a later namespace with the same kind and URI stays out of the table.
  if (!table_.Get(key)) table_.Add(key, ns);
}

void NamespaceSet::Remove(Namespace* ns) {
  const Key key{ns->GetKind(), ns->GetUri().GetNode()};
  Namespace** found = table_.Get(key);
  // The pointer check stops a namespace that was never entered, because an equal one was already
  // there, from removing that other namespace's entry.
  if (found && *found == ns) table_.Remove(key);
}

NamespaceInstanceTraits::NamespaceInstanceTraits(VM& vm, const ClassInfoRecord& info) : InstanceTraits(vm, info) {
  // Placement new on the VM heap; the traits hold this count and release it in the destructor, and
  // each namespace of the set holds its own.
  set_ = new (vm.GetHeap()) NamespaceSet(vm);
}

NamespaceInstanceTraits::~NamespaceInstanceTraits() {
  if (set_) set_->Release();
}

void NamespaceInstanceTraits::MakeInstance(Value&) {}

}  // namespace Calyxa::Orl::AS3

// ---- the Namespace class ----

namespace Calyxa::Orl::AS3 {

Value NamespaceValue(Namespace* ns) {
  Value v;
  v.PickNamespace(ns);
  return v;
}

namespace {

// The URI text a value gives a namespace: a QName's namespace URI ("*" for any namespace),
// otherwise its string. False with the error pending.
bool UriOf(VM& vm, const Value& v, ASString& uri) {
  // A QName without a namespace gives the URI "*".
  if (v.IsQName()) {
    const auto* q = static_cast<const QNameInstance*>(v.GetObject());
    uri = q->GetNamespace() ? q->GetNamespace()->GetUri() : vm.MakeString("*");
    return true;
  }
  // Any other value gives its string conversion; false leaves that conversion's exception pending.
  return v.ToString(uri);
}

}  // namespace

// Runs on a fresh public-kind namespace with an undefined prefix; on failure it returns with the
// exception pending, which the caller checks.
void Namespace::Initialise(unsigned argc, const Value* argv) {
  VM& vm = *vm_;
  if (argc == 0) {
    prefix_ = Value(vm.GetBuiltin(0));
    return;
  }
  if (argc == 1) {
    const Value& v = argv[0];
    if (v.GetKind() == Value::Kind_Namespace && v.GetNamespace()) {
      const Namespace* other = v.GetNamespace();
      prefix_ = other->prefix_;
      uri_ = other->uri_;
      kindWord_ = other->kindWord_;
      return;
    }
    if (v.IsQName()) {
      UriOf(vm, v, uri_);
      return;
    }
    if (!v.ToString(uri_)) return;
    // Only a non-null string of length zero also becomes the prefix; "urn:a" or the number 5 leave
    // the prefix undefined.
    if (v.IsString() && !v.IsNullString() && v.GetStringNode()->size == 0) {
      prefix_ = v;
    } else {
      prefix_.SetUndefined();
    }
    return;
  }
  ASString prefixText = vm.GetBuiltin(0);
  ASString uriText = vm.GetBuiltin(0);
  // Both conversions happen before any field is set, so a failure in either leaves the namespace
  // as constructed.
  if (!argv[0].ToString(prefixText) || !UriOf(vm, argv[1], uriText)) return;
  // Example: ("p", "") raises TypeError 1098, while (undefined, "") passes because an undefined
  // prefix argument is exempt.
  if (uriText.IsEmpty() && !prefixText.IsEmpty() && !argv[0].IsUndefined()) {
    vm.ThrowTypeError(VM::Error(vm, 1098));
    return;
  }
  // The prefix keeps the argument value itself, not its converted text, and the kind stays public.
  prefix_ = argv[0];
  uri_ = uriText;
}

GcPtr<Namespace> ConstructNamespace(VM& vm, unsigned argc, const Value* argv) {
  // A lone namespace argument comes back as the same object, so construction and coercion of a
  // namespace keep its identity.
  if (argc == 1 && argv[0].GetKind() == Value::Kind_Namespace && argv[0].GetNamespace()) return GcPtr<Namespace>(argv[0].GetNamespace());
  auto* traits = static_cast<NamespaceInstanceTraits*>(vm.GetNamespaceClass()->GetInstanceTraits());
  NamespaceSet* set = traits->GetNamespaceSet();
  GcPtr<Namespace> ns = GcPtr<Namespace>::AdoptFrom(
      NewOnVMHeap<Namespace>(vm, StatMV_VM_IntNamespace_Mem, vm, NS_Public, vm.GetBuiltin(0), set, Value::GetUndefined()));
  if (!ns) {
    vm.ThrowMemoryError(VM::Error(vm, 1000));
    return nullptr;
  }
  ns->Initialise(argc, argv);
  if (vm.IsExceptionPending()) return nullptr;
  // Entered only after Initialise has set the URI; if the set already has that kind and URI, it
  // keeps the older one and this object stays outside the table.
  set->Enter(ns.Get());
  return ns;
}

bool NamespaceClassTraits::Coerce(const Value& value, Value& out) const {
  VM& vm = GetVM();
  // Undefined and null become null without constructing anything.
  if (value.IsUndefined() || value.IsNullObject()) {
    out.SetNull();
    return true;
  }
  GcPtr<Namespace> ns = ConstructNamespace(vm, 1, &value);
  if (!ns) return false;
  out = NamespaceValue(ns.Get());
  return true;
}

// Calling Namespace as a function does the same as constructing it; the receiver is ignored.
void NamespaceClass::Call(const Value&, Value& result, unsigned argc, Value* argv) { Construct(result, argc, argv); }

void NamespaceClass::Construct(Value& result, unsigned argc, Value* argv) {
  GcPtr<Namespace> ns = ConstructNamespace(GetVM(), argc, argv);
  if (ns) result = NamespaceValue(ns.Get());
}

namespace {

const Namespace* NamespaceOfThis(VM& vm, const Value& thisValue) {
  // Any receiver that is not a non-null namespace value raises TypeError 1004 and gives null, so
  // the getters leave their result untouched.
  if (thisValue.GetKind() == Value::Kind_Namespace && thisValue.GetNamespace()) return thisValue.GetNamespace();
  vm.ThrowTypeError(VM::Error(vm, 1004));
  return nullptr;
}

void NamespacePrefix(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (const Namespace* ns = NamespaceOfThis(vm, thisValue)) result = ns->GetPrefix();
}

void NamespaceUri(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (const Namespace* ns = NamespaceOfThis(vm, thisValue)) result = Value(ns->GetUri());
}

// The prototype's valueOf and toString: the prototype object itself reads as the empty string.
void NamespacePrototypeText(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (thisValue.GetKind() == Value::Kind_Namespace && thisValue.GetNamespace()) {
    result = Value(thisValue.GetNamespace()->GetUri());
    return;
  }
  // The instance traits' class may be null; only that class's exact prototype object reads as
  // builtin string 0.
  Class* namespaceClass = vm.GetNamespaceClass()->GetInstanceTraits()->GetClass();
  if (namespaceClass && thisValue.IsObject() && thisValue.GetObject() == namespaceClass->GetPrototype()) {
    result = Value(vm.GetBuiltin(0));
    return;
  }
  // Any other receiver, such as a plain object, raises TypeError 1065.
  vm.ThrowTypeError(VM::Error(vm, 1065));
}

const MethodThunkEntry kNamespacePrototype[] = {
    {&NamespacePrototypeText, kUntypedArgs, "valueOf", nullptr, PackMethod(0, 0, 0), nullptr},
    {&NamespacePrototypeText, kUntypedArgs, "toString", nullptr, PackMethod(0, 0, 0), nullptr},
};

}  // namespace

// valueOf and toString share NamespaceUri, so a namespace's string form is its URI.
const MethodThunkEntry kNamespaceMethods[4] = {
    {&NamespacePrefix, kUntypedArgs, "prefix", nullptr, PackMethod(MethodThunkEntry::Code_Getter, 0, 0), nullptr},
    {&NamespaceUri, kUntypedArgs, "uri", nullptr, PackMethod(MethodThunkEntry::Code_Getter, 0, 0), nullptr},
    {&NamespaceUri, kUntypedArgs, "valueOf", nullptr, PackMethod(0, 0, 0), nullptr},
    {&NamespaceUri, kUntypedArgs, "toString", nullptr, PackMethod(0, 0, 0), nullptr},
};

void NamespaceClass::InitPrototype(Object* prototype) {
  Class::InitPrototype(prototype);
  // The base prototype is set up first, then the two text methods are added as non-enumerable
  // properties.
  for (const MethodThunkEntry& entry : kNamespacePrototype) AddPrototypeFunction(*prototype, entry);
}

}  // namespace Calyxa::Orl::AS3
