// MorphShape and AVM1Movie: the plain display-object instance (which never makes a movie-layer
// object of its own), under display traits kinds of their own.

#include "uikit/orl/as3/classes/display/marker_classes.h"

#include "uikit/orl/as3/classes/display/display_classes.h"
#include "uikit/orl/as3/classes/display/display_natives.h"
#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/vm/traits.h"

namespace Calyxa::Orl::AS3 {

const ClassTypeRecord kMorphShapeType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(DisplayObjectInstance)), 0, 0, 0, 0,
                                         "MorphShape", "flash.display", &kDisplayObjectType, kNoInterfaces};
const ClassTypeRecord kAVM1MovieType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(DisplayObjectInstance)), 0, 0, 0, 0,
                                        "AVM1Movie", "flash.display", &kDisplayObjectType, kNoInterfaces};
const ClassInfoRecord kMorphShapeClassInfo = {
    &kMorphShapeType, &DisplayFactory<DisplayObjectInstance, Traits::Type_MorphShape, kMorphShapeClassInfo>, nullptr, nullptr,
    nullptr, nullptr};
const ClassInfoRecord kAVM1MovieClassInfo = {
    &kAVM1MovieType, &DisplayFactory<DisplayObjectInstance, Traits::Type_AVM1Movie, kAVM1MovieClassInfo>, nullptr, nullptr,
    nullptr, nullptr};

}  // namespace Calyxa::Orl::AS3
