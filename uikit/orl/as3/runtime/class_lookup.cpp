// Class lookup by name across the application domains, falling back on the class library's
// registry of native classes, which builds a class the first time it is asked for; the class is
// then entered in the system domain, so the registry is asked once per class.

#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_global.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Orl::AS3 {

ClassTraits* VM::FindClassTraits(const ASString& name, const Namespace& ns, VMAppDomain* domain) {
  return domain ? domain->GetClassTraitsByName(name, ns) : nullptr;
}

ClassTraits* VM::GetClassTraitsInDomain(const ASString& name, Namespace& ns, VMAppDomain* domain) {
  if (ClassTraits* found = FindClassTraits(name, ns, domain)) return found;
  if (!globalObject_) return nullptr;
  ClassTraits* built = globalObject_->FindClassTraits(name, ns);
  if (built && systemDomain_) systemDomain_->AddClassTraits(name, ns, built);
  return built;
}

ClassTraits* VM::GetClassTraitsForType(const ClassTypeRecord& type) {
  const ASString name = MakeConstString(type.name ? type.name : "");
  GcPtr<Namespace> ns = MakeInternedNamespace(NS_Public, type.package ? type.package : "");
  if (!ns) return nullptr;
  return GetClassTraitsInDomain(name, *ns, systemDomain_.Get());
}

ClassTraits* VM::GetParentClassTraits(const ClassInfoRecord& info, VMAppDomain* domain) {
  const ClassTypeRecord* parent = info.type->parent;
  if (!parent) return nullptr;
  const ASString name = MakeConstString(parent->name ? parent->name : "");
  GcPtr<Namespace> ns = MakeInternedNamespace(NS_Public, parent->package ? parent->package : "");
  if (!ns) return nullptr;
  return GetClassTraitsInDomain(name, *ns, domain ? domain : systemDomain_.Get());
}

ClassTraits* VM::GetClassTraitsByMultiname(const Multiname& name, VMAppDomain* domain) {
  if (name.IsAnyName()) return classClass_.Get();
  if (!domain) domain = systemDomain_.Get();
  if (ClassTraits* found = domain->GetClassTraits(name)) return found;
  ASString text = GetBuiltin(0);
  if (!name.GetName().ToString(text)) return nullptr;
  if (name.IsNamespaceSet()) {
    NsSet* set = name.GetNamespaceSet();
    for (size_t i = 0; set && i < set->GetSize(); ++i) {
      if (ClassTraits* found = GetClassTraitsInDomain(text, *set->Get(i), domain)) return found;
    }
    return nullptr;
  }
  Namespace* ns = name.GetNamespace();
  return ns ? GetClassTraitsInDomain(text, *ns, domain) : nullptr;
}

}  // namespace Calyxa::Orl::AS3
