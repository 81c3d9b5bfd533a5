#pragma once
// The instance of QName: a local name and a namespace (null: any namespace). A QName used as a
// property name supplies both.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/vm/class.h"

namespace Calyxa::Orl::AS3 {

class Namespace;

class QNameInstance : public Instance {
 public:
  // The empty local name in the VM's public namespace.
  explicit QNameInstance(InstanceTraits* traits);
  // The namespace is taken as it is (null allowed).
  QNameInstance(InstanceTraits* traits, const ASString& localName, Namespace* ns);
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  // new QName(), QName(name), QName(namespace, name).
  void AS3Constructor(unsigned argc, const Value* argv) override;
  // "uri::local", only the local name for an empty URI, "*::local" for any namespace.
  ASString ToString() const;

  // for-in and for-each: "uri", then "localName".
  uint32_t GetNextIndex(uint32_t index) override { return index < 2 ? index + 1 : 0; }
  ASString GetNameAt(uint32_t index) override;
  void GetValueAt(uint32_t index, Value& out) override;

  const ASString& GetLocalName() const { return localName_; }
  Namespace* GetNamespace() const { return ns_.Get(); }

 private:
  ASString localName_;
  GcPtr<Namespace> ns_;
};

class QNameClass : public Class {
 public:
  explicit QNameClass(ClassTraits* traits) : Class(traits) {}
  void Call(const Value& thisValue, Value& result, unsigned argc, Value* argv) override;
  // A single QName argument comes back as it is.
  void Construct(Value& result, unsigned argc, Value* argv) override;
  void InitPrototype(Object* prototype) override;
};

extern const MethodThunkEntry kQNameMethods[4];

}  // namespace Calyxa::Orl::AS3
