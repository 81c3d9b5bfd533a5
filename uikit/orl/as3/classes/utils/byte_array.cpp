#include "uikit/orl/as3/classes/utils/byte_array.h"

#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"

namespace Calyxa::Orl::AS3 {

const ClassTypeRecord kByteArrayType = {ClassTypeRecord::Flag_Present, 64, 0, 0, 0, 0, "ByteArray", "flash.utils", &kObjectType,
                                        kNoInterfaces};
const ClassInfoRecord kByteArrayClassInfo = {&kByteArrayType, &CanonicalFactory<kByteArrayClassInfo, Traits::Type_ByteArray>,
                                             nullptr, nullptr, nullptr, nullptr};

}  // namespace Calyxa::Orl::AS3
