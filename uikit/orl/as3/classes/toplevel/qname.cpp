#include "uikit/orl/as3/classes/toplevel/qname.h"

#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Orl::AS3 {

QNameInstance::QNameInstance(InstanceTraits* traits)
    : Instance(traits), localName_(traits->GetVM().GetBuiltin(0)), ns_(traits->GetVM().GetPublicNamespace()) {}

QNameInstance::QNameInstance(InstanceTraits* traits, const ASString& localName, Namespace* ns)
    : Instance(traits), localName_(localName), ns_(ns) {}

void QNameInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  Instance::VisitChildren(collector, visit);
  ns_.Visit(collector, visit);
}

}  // namespace Calyxa::Orl::AS3
