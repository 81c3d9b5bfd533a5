#pragma once
// The connection and encoding classes of flash.net that exist so that scripts compiled against
// the whole class set load and run: NetConnection, LocalConnection, FileReferenceList,
// FileFilter, Responder, ObjectEncoding and the two dynamic-property interfaces. They do no work.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

namespace Calyxa::Orl::AS3 {

extern const ClassInfoRecord kNetConnectionClassInfo;
extern const ClassInfoRecord kLocalConnectionClassInfo;
extern const ClassInfoRecord kFileReferenceListClassInfo;
extern const ClassInfoRecord kFileFilterClassInfo;
extern const ClassInfoRecord kResponderClassInfo;
extern const ClassInfoRecord kObjectEncodingClassInfo;
extern const ClassInfoRecord kIDynamicPropertyOutputClassInfo;
extern const ClassInfoRecord kIDynamicPropertyWriterClassInfo;

}  // namespace Calyxa::Orl::AS3
