/*
 * Implements the QName instance and class: each instance holds a local name and a
 * garbage-collected namespace pointer, where a null namespace stands for any namespace. The script
 * constructor fills both fields from its arguments, and ToString and the index-based enumeration
 * read them back. The native thunks check that the receiver is a QName, then expose the fields as
 * the localName and uri getters and as valueOf and toString. QNameClass makes calling QName the
 * same as constructing it, and its prototype gets a toString that also answers for the prototype
 * object itself.
 */
#include "uikit/orl/as3/classes/toplevel/qname.h"

#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Orl::AS3 {

QNameInstance::QNameInstance(InstanceTraits* traits)
    : Instance(traits), localName_(traits->GetVM().GetBuiltin(0)), ns_(traits->GetVM().GetPublicNamespace()) {}

QNameInstance::QNameInstance(InstanceTraits* traits, const ASString& localName, Namespace* ns)
    : Instance(traits), localName_(localName), ns_(ns) {}

// ns_ is visited so the collector keeps the namespace alive while this QName points at it;
// localName_ is not visited here.
void QNameInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  Instance::VisitChildren(collector, visit);
  ns_.Visit(collector, visit);
}

}  // namespace Calyxa::Orl::AS3

namespace Calyxa::Orl::AS3 {

void QNameInstance::AS3Constructor(unsigned argc, const Value* argv) {
  VM& vm = GetVM();
  // With no arguments, the defaults set by the constructor stay.
  if (argc == 0) return;
  // With one argument it is the name; with two or more, argv[0] is the namespace and argv[1] the
  // name, and later arguments are ignored.
  const Value* nameArg = &argv[argc == 1 ? 0 : 1];
  if (argc >= 2) {
    // Resetting first means a null object or null string leaves ns_ null, which is any namespace.
    ns_.Reset();
    const Value& n = argv[0];
    if (n.IsNullObject() || n.IsNullString()) {
      // Any namespace.
    } else if (n.GetKind() == Value::Kind_Namespace) {
      ns_.SetPtr(n.GetNamespace());
    } else if (n.IsQName()) {
      // A QName given as namespace lends its own namespace, which may itself be null.
      ns_.SetPtr(static_cast<QNameInstance*>(n.GetObject())->GetNamespace());
    } else {
      ASString uri = vm.GetBuiltin(0);
      // If the conversion fails, the constructor returns with ns_ already reset and the local name
      // untouched.
      if (!n.ToString(uri)) return;
      auto* traits = static_cast<NamespaceInstanceTraits*>(vm.GetNamespaceClass()->GetInstanceTraits());
      // A plain value becomes the URI of a public namespace taken from the namespace set, which
      // finds an existing one or creates it.
      ns_ = traits->GetNamespaceSet()->FindOrCreate(NS_Public, uri, Value::GetUndefined());
    }
    const Value& name = *nameArg;
    if (name.IsQName()) {
      // Only the local name is copied; the namespace still comes from argv[0].
      localName_ = static_cast<QNameInstance*>(name.GetObject())->GetLocalName();
    } else if (name.GetKind() == Value::Kind_Namespace && name.GetNamespace()) {
      ASString text = vm.GetBuiltin(0);
      // A Namespace given as name supplies its prefix as the local name; a failed conversion keeps
      // the old local name.
      if (name.GetNamespace()->GetPrefix().ToString(text)) localName_ = text;
    } else if (!name.IsUndefined()) {
      ASString text = vm.GetBuiltin(0);
      if (name.ToString(text)) localName_ = text;
    }
    return;
  }
  // The single-argument path keeps the namespace from the constructor unless the name is "*".
  const Value& name = *nameArg;
  if (name.IsUndefined()) return;
  ASString text = vm.GetBuiltin(0);
  if (!name.ToString(text)) return;
  localName_ = text;
  // QName("*") gets local name "*" and a null namespace, so its ToString is "*::*".
  if (text.GetSize() == 1 && text.ToCStr()[0] == '*') ns_.Reset();
}

ASString QNameInstance::ToString() const {
  VM& vm = GetVM();
  if (!ns_) return vm.MakeString("*::").Concat(localName_);
  if (ns_->GetUri().IsEmpty()) return localName_;
  // A URI "a" with local name "b" gives "a::b".
  return ns_->GetUri().ConcatText("::", 2).Concat(localName_);
}

// Indexes 1 and 2 are the ones GetNextIndex yields before it returns 0 to end the walk.
ASString QNameInstance::GetNameAt(uint32_t index) {
  VM& vm = GetVM();
  if (index == 1) return vm.MakeString("uri");
  if (index == 2) return vm.MakeString("localName");
  return vm.GetBuiltin(0);
}

void QNameInstance::GetValueAt(uint32_t index, Value& out) {
  if (index == 1) {
    // A null namespace reads as a null uri, as the uri getter does.
    if (ns_) out = Value(ns_->GetUri());
    else out.SetNull();
  } else if (index == 2) {
    out = Value(localName_);
  } else {
    out.SetUndefined();
  }
}

void QNameClass::Call(const Value&, Value& result, unsigned argc, Value* argv) { Construct(result, argc, argv); }

void QNameClass::Construct(Value& result, unsigned argc, Value* argv) {
  if (argc == 1 && argv[0].IsQName()) {
    result = argv[0];
    return;
  }
  Class::Construct(result, argc, argv);
}

namespace {

// After throwing TypeError 1004 it returns null, so each thunk then leaves its result alone.
QNameInstance* QNameOfThis(VM& vm, const Value& thisValue) {
  if (thisValue.IsQName()) return static_cast<QNameInstance*>(thisValue.GetObject());
  vm.ThrowTypeError(VM::Error(vm, 1004));
  return nullptr;
}

void QNameLocalName(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (QNameInstance* q = QNameOfThis(vm, thisValue)) result = Value(q->GetLocalName());
}

void QNameUri(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (QNameInstance* q = QNameOfThis(vm, thisValue)) {
    if (q->GetNamespace()) result = Value(q->GetNamespace()->GetUri());
    else result.SetNull();
  }
}

void QNameValueOf(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // valueOf hands back the receiver itself.
  if (QNameOfThis(vm, thisValue)) result = thisValue;
}

void QNameToString(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (QNameInstance* q = QNameOfThis(vm, thisValue)) result = Value(q->ToString());
}

void QNamePrototypeToString(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  Class* qnameClass = vm.GetQNameClass()->GetInstanceTraits()->GetClass();
  // The prototype object is not a QName, so it is answered before the receiver check, which would
  // otherwise throw.
  if (qnameClass && thisValue.IsObject() && thisValue.GetObject() == qnameClass->GetPrototype()) {
    result = Value(vm.GetBuiltin(0));
    return;
  }
  if (QNameInstance* q = QNameOfThis(vm, thisValue)) result = Value(q->ToString());
}

const MethodThunkEntry kQNamePrototype[] = {
    {&QNamePrototypeToString, kUntypedArgs, "toString", nullptr, PackMethod(0, 0, 0), nullptr},
};

}  // namespace

// The bound 4 must match the extern declaration in the header.
const MethodThunkEntry kQNameMethods[4] = {
    {&QNameLocalName, kUntypedArgs, "localName", nullptr, PackMethod(MethodThunkEntry::Code_Getter, 0, 0), nullptr},
    {&QNameUri, kUntypedArgs, "uri", nullptr, PackMethod(MethodThunkEntry::Code_Getter, 0, 0), nullptr},
    {&QNameValueOf, kUntypedArgs, "valueOf", nullptr, PackMethod(0, 0, 0), nullptr},
    {&QNameToString, kUntypedArgs, "toString", nullptr, PackMethod(0, 0, 0), nullptr},
};

void QNameClass::InitPrototype(Object* prototype) {
  Class::InitPrototype(prototype);
  // The prototype's own toString is added after the base class has set up the prototype.
  for (const MethodThunkEntry& entry : kQNamePrototype) AddPrototypeFunction(*prototype, entry);
}

}  // namespace Calyxa::Orl::AS3
