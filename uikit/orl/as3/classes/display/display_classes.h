#pragma once
// The classes of flash.display that scripts extend and the movie makes instances of, in the
// order the library lists them: the IBitmapDrawable interface, DisplayObject (its members live
// in display_object_natives.cpp), InteractiveObject, DisplayObjectContainer, Sprite, MovieClip,
// Stage, Shape and SimpleButton, with the Loader and LoaderInfo classes. Every display instance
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
extern const ClassTypeRecord kStageType;
extern const ClassTypeRecord kShapeType;
extern const ClassTypeRecord kSimpleButtonType;

extern const ClassInfoRecord kDisplayObjectClassInfo;
extern const ClassInfoRecord kInteractiveObjectClassInfo;
extern const ClassInfoRecord kContainerClassInfo;

extern const ClassInfoRecord* const kDisplayClassList[];
extern const size_t kDisplayClassCount;

}  // namespace Calyxa::Orl::AS3
