#pragma once
// The classes of flash.display: the display-object classes scripts extend and the movie makes
// instances of, with the Loader and LoaderInfo classes, in the order the library lists them.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>

namespace Calyxa::Orl::AS3 {

extern const ClassTypeRecord kDisplayObjectType;
extern const ClassTypeRecord kInteractiveObjectType;
extern const ClassTypeRecord kDisplayObjectContainerType;
extern const ClassTypeRecord kSpriteType;
extern const ClassTypeRecord kMovieClipType;
extern const ClassTypeRecord kStageType;
extern const ClassTypeRecord kShapeType;
extern const ClassTypeRecord kBitmapType;
extern const ClassTypeRecord kSimpleButtonType;

extern const ClassInfoRecord* const kDisplayClassList[];
extern const size_t kDisplayClassCount;

}  // namespace Calyxa::Orl::AS3
