#pragma once
// The instance of QName: a local name and a namespace (null: any namespace). A QName used as a
// property name supplies both.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"

namespace Calyxa::Orl::AS3 {

class Namespace;

class QNameInstance : public Instance {
 public:
  // The empty local name in the VM's public namespace.
  explicit QNameInstance(InstanceTraits* traits);
  // The namespace is taken as it is (null allowed).
  QNameInstance(InstanceTraits* traits, const ASString& localName, Namespace* ns);
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;

  const ASString& GetLocalName() const { return localName_; }
  Namespace* GetNamespace() const { return ns_.Get(); }

 private:
  ASString localName_;
  GcPtr<Namespace> ns_;
};

}  // namespace Calyxa::Orl::AS3
