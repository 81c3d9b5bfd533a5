#pragma once
// The display classes of flash.display that scripts see: DisplayObject with its members, the
// IBitmapDrawable interface, and InteractiveObject, DisplayObjectContainer, Sprite and MovieClip
// in their place in the class table (their own members come with their classes). Every instance
// is a DisplayObjectInstance; each class carries its display traits kind.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>

namespace Calyxa::Orl::AS3 {

extern const ClassTypeRecord kIBitmapDrawableType;
extern const ClassTypeRecord kDisplayObjectType;
extern const ClassTypeRecord kInteractiveObjectType;
extern const ClassTypeRecord kDisplayObjectContainerType;
extern const ClassTypeRecord kSpriteType;
extern const ClassTypeRecord kMovieClipType;

extern const ClassInfoRecord kDisplayObjectClassInfo;

extern const ClassInfoRecord* const kDisplayClassList[];
extern const size_t kDisplayClassCount;

}  // namespace Calyxa::Orl::AS3
