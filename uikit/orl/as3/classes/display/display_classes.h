#pragma once
// The display classes of flash.display that scripts extend (a movie's main class is a Sprite or
// a MovieClip). So far only their place in the class table: DisplayObject, InteractiveObject,
// DisplayObjectContainer, Sprite and MovieClip with their parents and no members; their instances
// are event dispatchers.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>

namespace Calyxa::Orl::AS3 {

extern const ClassTypeRecord kDisplayObjectType;
extern const ClassTypeRecord kInteractiveObjectType;
extern const ClassTypeRecord kDisplayObjectContainerType;
extern const ClassTypeRecord kSpriteType;
extern const ClassTypeRecord kMovieClipType;

extern const ClassInfoRecord* const kDisplayClassList[];
extern const size_t kDisplayClassCount;

}  // namespace Calyxa::Orl::AS3
