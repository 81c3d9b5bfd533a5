#pragma once
// flash.system.ApplicationDomain: the class the VM makes at its construction, so that scripts and
// the loader can hand application domains around.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

namespace Calyxa::Orl::AS3 {

extern const ClassTypeRecord kApplicationDomainType;
extern const ClassInfoRecord kApplicationDomainClassInfo;

}  // namespace Calyxa::Orl::AS3
