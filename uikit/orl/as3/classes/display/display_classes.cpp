#include "uikit/orl/as3/classes/display/display_classes.h"

#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"

namespace Calyxa::Orl::AS3 {

namespace {

constexpr uint32_t kPlain = ClassTypeRecord::Flag_Present;
// MovieClip takes dynamic properties: timeline scripts store their variables on it.
constexpr uint32_t kDynamic = kPlain | ClassTypeRecord::Flag_Dynamic;
constexpr char kPackage[] = "flash.display";
// Until these classes have members of their own, their instances are DisplayObject's.
constexpr uint16_t kSize = sizeof(DisplayObjectInstance);

template <const ClassInfoRecord& Info, uint32_t Kind>
GcPtr<ClassTraits>& DisplayFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<EventDispatcherClassTraits, NativeInstanceTraits<DisplayObjectInstance>>(out, vm, Info, Kind);
}

}  // namespace

const ClassTypeRecord kIBitmapDrawableType = {kPlain | ClassTypeRecord::Flag_Interface, 64, 0, 0, 0, 0, "IBitmapDrawable", kPackage,
                                              &kObjectType, kNoInterfaces};
const ClassTypeRecord kInteractiveObjectType = {kPlain, kSize, 0, 0, 0, 0, "InteractiveObject", kPackage, &kDisplayObjectType,
                                                kNoInterfaces};
const ClassTypeRecord kDisplayObjectContainerType = {kPlain, kSize, 0, 0, 0, 0, "DisplayObjectContainer", kPackage,
                                                     &kInteractiveObjectType, kNoInterfaces};
const ClassTypeRecord kSpriteType = {kPlain, kSize, 0, 0, 0, 0, "Sprite", kPackage, &kDisplayObjectContainerType, kNoInterfaces};
const ClassTypeRecord kMovieClipType = {kDynamic, kSize, 0, 0, 0, 0, "MovieClip", kPackage, &kSpriteType, kNoInterfaces};

namespace {

const ClassInfoRecord kIBitmapDrawableClassInfo = {&kIBitmapDrawableType, &CanonicalFactory<kIBitmapDrawableClassInfo>, nullptr,
                                                   nullptr, nullptr, nullptr};
const ClassInfoRecord kInteractiveObjectClassInfo = {
    &kInteractiveObjectType, &DisplayFactory<kInteractiveObjectClassInfo, Traits::Type_InteractiveObject>, nullptr, nullptr,
    nullptr, nullptr};
const ClassInfoRecord kDisplayObjectContainerClassInfo = {
    &kDisplayObjectContainerType, &DisplayFactory<kDisplayObjectContainerClassInfo, Traits::Type_DisplayObjectContainer>,
    nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kSpriteClassInfo = {&kSpriteType, &DisplayFactory<kSpriteClassInfo, Traits::Type_Sprite>, nullptr, nullptr,
                                          nullptr, nullptr};
const ClassInfoRecord kMovieClipClassInfo = {&kMovieClipType, &DisplayFactory<kMovieClipClassInfo, Traits::Type_MovieClip>,
                                             nullptr, nullptr, nullptr, nullptr};

}  // namespace

const ClassInfoRecord* const kDisplayClassList[] = {&kIBitmapDrawableClassInfo,   &kDisplayObjectClassInfo,
                                                    &kInteractiveObjectClassInfo, &kDisplayObjectContainerClassInfo,
                                                    &kSpriteClassInfo,            &kMovieClipClassInfo};
const size_t kDisplayClassCount = std::size(kDisplayClassList);

}  // namespace Calyxa::Orl::AS3
