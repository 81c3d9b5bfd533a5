#pragma once
// flash.system.ApplicationDomain: a script's handle on one of the machine's application domains
// (several handles may share a domain; each getter that answers a domain makes a new one), with
// class lookups by qualified name, parents first. flash.system.LoaderContext carries the options
// of a load, among them the domain the loaded code goes into.

#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/vm/gc_object.h"

namespace Calyxa::Orl::AS3 {

class VMAppDomain;

class ApplicationDomainInstance : public ObjectInstance {
 public:
  explicit ApplicationDomainInstance(InstanceTraits* traits);
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  // (parent): a new domain under the parent's, or under the running code's domain when the
  // argument is absent, null or undefined.
  void AS3Constructor(unsigned argc, const Value* argv) override;

  VMAppDomain* GetDomain() const;
  void SetDomain(VMAppDomain* domain);
  // A new handle on the domain, or null in `out` when there is none.
  static void Wrap(VM& vm, VMAppDomain* domain, Value& out);

 private:
  GcPtr<VMAppDomain> domain_;
};

ApplicationDomainInstance* AsApplicationDomain(const Value& value);

class LoaderContextInstance : public ObjectInstance {
 public:
  explicit LoaderContextInstance(InstanceTraits* traits) : ObjectInstance(traits) {}
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  // (checkPolicyFile, applicationDomain, securityDomain): a domain given is held through a new
  // handle of its own; the security domain is not kept.
  void AS3Constructor(unsigned argc, const Value* argv) override;

  bool AllowLoadBytesCodeExecution = false;
  bool CheckPolicyFile = false;
  GcPtr<Object> ApplicationDomain;
  GcPtr<Object> SecurityDomain;
};

LoaderContextInstance* AsLoaderContext(const Value& value);

extern const ClassTypeRecord kApplicationDomainType;
extern const ClassTypeRecord kLoaderContextType;
extern const ClassInfoRecord kApplicationDomainClassInfo;
extern const ClassInfoRecord kLoaderContextClassInfo;

}  // namespace Calyxa::Orl::AS3
