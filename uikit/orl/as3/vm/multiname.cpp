/*
 * Builds and queries AS3 property names. A Multiname pairs a local-name Value with either one
 * Namespace or an NsSet, and its flags record which parts must still come from the operand stack.
 * Each constructor fills the name from one source: a computed value, an ABC record, a class type
 * record or a qualified text. String names pass through NormaliseName, which turns a leading "@"
 * into the attribute flag. ReadRuntimeParts later pops the missing parts. ns_ is one untyped
 * pointer whose type Flag_NamespaceSet decides, so each setter changes pointer and flag together.
 */
#include "uikit/orl/as3/vm/multiname.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/classes/toplevel/qname.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"

#include <cstring>

namespace Calyxa::Orl::AS3 {

const char* NamespaceKindName(unsigned kind) {
  switch (kind) {
    case NS_Public:
      return "public";
    case NS_Protected:
      return "protected";
    case NS_StaticProtected:
      return "static protected";
    case NS_Private:
      return "private";
    case NS_Explicit:
      return "explicit";
    case NS_PackageInternal:
      return "package internal";
    default:
      return "Invalid Namespace type";
  }
}

// ---- NsSet ----

NsSet::NsSet(VM& vm) : GcObject(vm.GetCollector()) {}

void NsSet::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  for (size_t i = 0; i < namespaces_.GetSize(); ++i) namespaces_[i].Visit(collector, visit);
}

bool NsSet::Append(Namespace* ns) {
  const size_t n = namespaces_.GetSize();
  if (!namespaces_.Resize(n + 1)) return false;
  namespaces_[n].SetPtr(ns);
  return true;
}

Namespace* NsSet::Get(size_t i) const { return namespaces_[i].Get(); }

// Compares URI string nodes by pointer, so it relies on interned URIs, and also requires an equal
// kind: a set holding public "pkg" gives no match for protected "pkg". Null slots are skipped and
// the earliest match wins.
Namespace* NsSet::FindMatch(const Namespace& ns) const {
  for (size_t i = 0; i < namespaces_.GetSize(); ++i) {
    Namespace* candidate = namespaces_[i].Get();
    if (candidate && candidate->GetUri().GetNode() == ns.GetUri().GetNode() && candidate->GetKind() == ns.GetKind()) {
      return candidate;
    }
  }
  return nullptr;
}

// ---- Multiname ----

Multiname::Multiname(Namespace* ns, const Value& name) {
  ns_.SetRaw(ns);
  SetName(name);
}

Multiname::Multiname(VM& vm) : name_(vm.GetBuiltin(0)) { SetDefaultNamespace(vm); }

// Numbers and strings become the name with their kind kept (int 5 stays int 5), and only a string
// can then take the "@" rule. Undefined, booleans and other kinds reach the default branch.
Multiname::Multiname(VM& vm, const Value& name) {
  switch (name.GetKind()) {
    case Value::Kind_Int:
    case Value::Kind_UInt:
    case Value::Kind_Number:
    case Value::Kind_String:
      name_ = name;
      NormaliseName();
      SetDefaultNamespace(vm);
      return;
    case Value::Kind_Object: {
      if (name.IsNullObject()) {
        vm.ThrowTypeError(VM::Error(vm, 1001));
        return;
      }
      // A QName brings its own namespace, so the VM's default namespace is not consulted.
      if (name.IsQName()) {
        SetNameFromQName(name);
        return;
      }
      name_ = name;
      ASString text = vm.GetBuiltin(0);
      if (!name.ToString(text)) return;
      name_.AssignString(text);
      NormaliseName();
      SetDefaultNamespace(vm);
      return;
    }
    default:
      vm.ThrowTypeError(VM::Error(vm, 1508));
      return;
  }
}

Multiname::Multiname(VMAbcFile& file, const MultinameRecord& record) {
  flags_ = record.kind;
  if (flags_ & Flag_UnresolvedTypeName) return;  // its parts come when it is resolved
  // A record whose indexes and kind are all zero keeps name_ undefined, which IsAnyName reports as
  // any name.
  if (record.nsIndex != 0 || record.nameIndex != 0 || record.kind != 0) {
    name_.AssignString(file.GetInternedString(record.nameIndex));
    NormaliseName();
  }
  switch (flags_ & (Flag_RuntimeNamespace | Flag_NamespaceSet)) {
    case 0:
      // Namespace index 0 leaves ns_ null, which IsAnyNamespace reads as any namespace; otherwise
      // the interned namespace's reference moves into ns_ through DetachPtr.
      if (record.nsIndex != 0) ns_.AdoptRaw(file.GetInternedNamespace(record.nsIndex).DetachPtr());
      break;
    case Flag_NamespaceSet:
      ns_.AdoptRaw(file.GetInternedNamespaceSet(record.nsIndex).DetachPtr());
      break;
    // A runtime namespace, alone or with the set bit, leaves ns_ null until ReadRuntimeParts pops
    // one.
    default:
      break;
  }
}

Multiname::Multiname(VM& vm, const ClassTypeRecord& type) {
  ns_.AdoptRaw(vm.MakeInternedNamespace(NS_Public, type.package ? type.package : "").DetachPtr());
  name_.AssignString(vm.MakeConstString(type.name ? type.name : ""));
  NormaliseName();
}

Multiname::Multiname(VM& vm, const ASString& qualifiedName) {
  const char* text = qualifiedName.ToCStr();
  const size_t size = qualifiedName.GetSize();
  // The last ':' is sought first and the last '.' only when there is no colon, so "pkg::Name"
  // splits at its second colon.
  const char* separator = static_cast<const char*>(memrchr(text, ':', size));
  if (!separator) separator = static_cast<const char*>(memrchr(text, '.', size));
  if (!separator || separator == text) {
    ns_.SetRaw(vm.GetPublicNamespace());
  } else {
    size_t prefix = size_t(separator - text);
    // For "pkg::Name" the last colon is at index 4, so the prefix shrinks to 3 and reads "pkg";
    // for "a:b" it shrinks to 0, which interns to the public namespace.
    if (*separator == ':') --prefix;
    ns_.AdoptRaw(vm.MakeInternedNamespace(NS_Public, vm.MakeString(text, prefix)).DetachPtr());
  }
  // Everything after the separator is the name, even when empty ("x." gives an empty name, an any
  // name); with no separator the whole text is the name.
  if (separator) {
    name_.AssignString(vm.MakeString(separator + 1, size - size_t(separator + 1 - text)));
  } else {
    name_.AssignString(qualifiedName);
  }
  NormaliseName();
}

Multiname::Multiname(const Multiname& other) : flags_(other.flags_), ns_(other.ns_), name_(other.name_) {}

Multiname& Multiname::operator=(const Multiname& other) {
  flags_ = other.flags_;
  ns_ = other.ns_;
  name_ = other.name_;
  return *this;
}

Multiname::~Multiname() = default;

// Returns null when ns_ holds a set, so no caller reads an NsSet as a Namespace.
Namespace* Multiname::GetNamespace() const {
  return (flags_ & Flag_NamespaceSet) ? nullptr : static_cast<Namespace*>(ns_.GetRaw());
}

NsSet* Multiname::GetNamespaceSet() const { return (flags_ & Flag_NamespaceSet) ? static_cast<NsSet*>(ns_.GetRaw()) : nullptr; }

void Multiname::SetNamespace(Namespace* ns) {
  ns_.SetRaw(ns);
  flags_ &= ~uint32_t(Flag_NamespaceSet);
}

void Multiname::SetNamespaceSet(NsSet* set) {
  ns_.SetRaw(set);
  flags_ |= Flag_NamespaceSet;
}

void Multiname::SetDefaultNamespace(VM& vm) {
  Namespace* ns = vm.GetDefaultNamespace();
  ns_.SetRaw(ns ? ns : vm.GetPublicNamespace());
}

// The cast relies on the caller having checked IsQName, as both callers do; the local name is
// taken without the "@" rule.
void Multiname::SetNameFromQName(const Value& v) {
  const QNameInstance* qname = static_cast<const QNameInstance*>(v.GetObject());
  name_.AssignString(qname->GetLocalName());
  ns_.SetRaw(qname->GetNamespace());
  flags_ &= ~uint32_t(Flag_NamespaceSet | Flag_RuntimeName);
}

void Multiname::SetName(const Value& v) {
  if (v.IsQName()) {
    SetNameFromQName(v);
    return;
  }
  name_ = v;
  NormaliseName();
}

// The kind is read before the swap, so the caller gets the operand's own kind; the swapped-out old
// name left in the slot is then cleared.
Value::Kind Multiname::PickRuntimeName(Value*& top) {
  Value& operand = *top;
  const Value::Kind kind = operand.GetKind();
  if (operand.IsQName()) {
    SetNameFromQName(operand);
  } else {
    name_.Swap(operand);
    NormaliseName();
  }
  operand.SetUndefined();
  --top;
  return kind;
}

// The name sits above the namespace, so it is popped first. The switch matches the whole flags
// word: an unlisted combination returns true and pops nothing, and once a runtime namespace is
// read its flag is gone, so a repeat call pops nothing.
bool Multiname::ReadRuntimeParts(VM& vm, Value*& top) {
  if (flags_ & Flag_UnresolvedTypeName) {
    if (VMOutput* output = vm.GetOutput()) output->Output(VMOutput::Kind_Warning, "Reading chained multiname into itself.");
    vm.ThrowVerifyError(VM::Error(vm, 1014));
    return false;
  }
  switch (flags_) {
    case Flag_RuntimeNamespace | Flag_RuntimeName:
    case Flag_RuntimeNamespace | Flag_RuntimeName | Flag_Attribute:
      PickRuntimeName(top);
      [[fallthrough]];
    case Flag_RuntimeNamespace:
    case Flag_RuntimeNamespace | Flag_Attribute: {
      Value& operand = *top;
      // Null and undefined each raise their own error; on any refusal the namespace operand stays
      // and top is not moved past it.
      if (vm.ThrowNullOrUndefinedError(operand)) return false;
      // Only a Namespace value can give the namespace: bytecode may push anything here.
      if (operand.GetKind() != Value::Kind_Namespace) {
        vm.ThrowTypeError(VM::Error(vm, 1034));
        return false;
      }
      // Clearing the runtime and set bits makes GetNamespace return the popped namespace;
      // Flag_RuntimeName stays set.
      ns_.SetRaw(operand.GetGcObject());
      flags_ &= ~uint32_t(Flag_RuntimeNamespace | Flag_NamespaceSet);
      operand.SetUndefined();
      --top;
      return true;
    }
    case Flag_NamespaceSet | Flag_RuntimeName:
    case Flag_NamespaceSet | Flag_RuntimeName | Flag_Attribute:
      PickRuntimeName(top);
      return true;
    default:
      return true;
  }
}

// Passing keep returns the kind unchanged. Only one "@" is removed: "@href" becomes "href", "@@x"
// becomes "@x", and "@" becomes the empty string, which IsAnyName counts as any name. The flag is
// set here and never cleared.
Value::Kind Multiname::NormaliseName(bool keep) {
  const Value::Kind kind = name_.GetKind();
  if (keep || kind != Value::Kind_String || name_.IsNullString()) return kind;
  const ASStringNode* node = name_.GetStringNode();
  if (node->size == 0 || node->text[0] != '@') return kind;
  flags_ |= Flag_Attribute;
  name_.AssignString(node->manager->CreateString(node->text + 1, node->size - 1));
  return kind;
}

// Undefined, a null object, a null string, the empty string and "*" mean any name; "**" and every
// number do not.
bool Multiname::IsAnyName() const {
  switch (name_.GetKind()) {
    case Value::Kind_Undefined:
      return true;
    case Value::Kind_Object:
      return name_.IsNullObject();
    case Value::Kind_String: {
      if (name_.IsNullString()) return true;
      const ASStringNode* node = name_.GetStringNode();
      return node->size == 0 || (node->size == 1 && node->text[0] == '*');
    }
    default:
      return false;
  }
}

// With a set the test is FindMatch; otherwise the single namespace must share URI node and kind,
// and a null namespace matches nothing here.
bool Multiname::ContainsNamespace(const Namespace& ns) const {
  if (flags_ & Flag_NamespaceSet) {
    NsSet* set = GetNamespaceSet();
    return set && set->FindMatch(ns);
  }
  const Namespace* own = GetNamespace();
  return own && own->GetUri().GetNode() == ns.GetUri().GetNode() && own->GetKind() == ns.GetKind();
}

void Multiname::Visit(GcCollector* collector, GcVisitFn visit) {
  ns_.Visit(collector, visit);
  if (!name_.IsWeak()) Value::VisitChild(collector, name_, visit);
}

// Unlike the qualified-text constructor, only '.' splits: "a.b.c" gives "a.b" and "c". A null or
// dotless text returns false before either output is assigned.
bool SplitDottedPath(ASStringManager& strings, const char* text, ASString& prefix, ASString& name) {
  if (!text) return false;
  const char* dot = std::strrchr(text, '.');
  if (!dot) return false;
  prefix = ASString(strings.CreateString(text, size_t(dot - text)));
  name = ASString(strings.CreateString(dot + 1));
  return true;
}

}  // namespace Calyxa::Orl::AS3
