#pragma once
// Property names: a local name Value plus one namespace or a namespace set, with flags that say
// which parts a lookup still takes from the operand stack. Names and namespace URIs are interned
// string nodes, so they compare by identity.

#include "uikit/orl/as3/vm/gc_object.h"
#include "uikit/orl/as3/vm/value.h"

#include <cstdint>

namespace Calyxa {
class ASString;
class ASStringManager;
}  // namespace Calyxa

namespace Calyxa::Orl::AS3 {

class Namespace;
class NsSet;
class VM;
class VMAbcFile;
struct ClassTypeRecord;
struct MultinameRecord;

enum NamespaceKind : unsigned {
  NS_Public = 0,
  NS_Protected = 1,
  NS_StaticProtected = 2,
  NS_Private = 3,
  NS_Explicit = 4,
  NS_PackageInternal = 5,
};

// The printed name of a namespace kind ("Invalid Namespace type" for others).
const char* NamespaceKindName(unsigned kind);

// The namespace set of a multiname: an ordered list of counted namespaces, in the order of the
// ABC file's entry. (Not the Namespace class's intern table, NamespaceSet.)
class NsSet : public GcObject {
 public:
  explicit NsSet(VM& vm);
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;

  // False when memory is short.
  bool Append(Namespace* ns);
  size_t GetSize() const { return namespaces_.GetSize(); }
  Namespace* Get(size_t i) const;
  // The first namespace of the set with the same URI node and kind as ns, or null.
  Namespace* FindMatch(const Namespace& ns) const;

 private:
  ArrayBuf<GcPtr<Namespace>, ContainerHeap::Owner> namespaces_;
};

class Multiname {
 public:
  enum Flags : uint32_t {
    Flag_RuntimeNamespace = 1,
    Flag_NamespaceSet = 2,
    Flag_RuntimeName = 4,
    Flag_Attribute = 8,
    Flag_UnresolvedTypeName = 16,
    Flag_Invalid = 32,
  };

  Multiname() = default;
  Multiname(Namespace* ns, const Value& name);
  explicit Multiname(VM& vm);
  // A computed name: may raise TypeError 1001 (null object) or 1508 (a kind that names nothing);
  // the caller tests the VM's pending exception.
  Multiname(VM& vm, const Value& name);
  Multiname(VMAbcFile& file, const MultinameRecord& record);
  Multiname(VM& vm, const ClassTypeRecord& type);
  Multiname(VM& vm, const ASString& qualifiedName);
  Multiname(const Multiname& other);
  Multiname& operator=(const Multiname& other);
  ~Multiname();

  uint32_t GetFlags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  const Value& GetName() const { return name_; }
  bool IsNamespaceSet() const { return (flags_ & Flag_NamespaceSet) != 0; }
  bool IsAttribute() const { return (flags_ & Flag_Attribute) != 0; }
  Namespace* GetNamespace() const;
  NsSet* GetNamespaceSet() const;
  void SetNamespace(Namespace* ns);
  // Names the set's namespaces in their order.
  void SetNamespaceSet(NsSet* set);

  // A QName object gives its local name and namespace (flags 2 and 4 cleared); any other value
  // becomes the name, followed by the attribute rule.
  void SetName(const Value& v);
  // Takes the top operand as the run-time name and pops it; returns the kind it had.
  Value::Kind PickRuntimeName(Value*& top);
  // Supplies the run-time parts the flags ask for from the operand stack; false with an
  // exception pending when an operand is refused.
  bool ReadRuntimeParts(VM& vm, Value*& top);
  // The attribute rule: a String name beginning with "@" loses it and sets the attribute flag.
  Value::Kind NormaliseName(bool keep = false);

  bool IsAnyName() const;
  bool IsAnyNamespace() const { return !(flags_ & Flag_NamespaceSet) && ns_.IsNull(); }
  bool ContainsNamespace(const Namespace& ns) const;

  void Visit(GcCollector* collector, GcVisitFn visit);

 private:
  void SetNameFromQName(const Value& v);
  void SetDefaultNamespace(VM& vm);

  uint32_t flags_ = 0;
  GcPtrBase ns_;  // a Namespace, or an NsSet with Flag_NamespaceSet
  Value name_;
};

// Splits a dotted text at its last "." into the text before and after it; false, with both left
// unchanged, for a text without a dot.
bool SplitDottedPath(ASStringManager& strings, const char* text, ASString& prefix, ASString& name);

}  // namespace Calyxa::Orl::AS3
