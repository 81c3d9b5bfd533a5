#include "uikit/orl/as3/classes/system/application_domain.h"

#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"

namespace Calyxa::Orl::AS3 {

const ClassTypeRecord kApplicationDomainType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final, 64, 0, 0, 0, 0,
                                                "ApplicationDomain", "flash.system", &kObjectType, kNoInterfaces};
const ClassInfoRecord kApplicationDomainClassInfo = {&kApplicationDomainType, &CanonicalFactory<kApplicationDomainClassInfo>,
                                                     nullptr, nullptr, nullptr, nullptr};

}  // namespace Calyxa::Orl::AS3
