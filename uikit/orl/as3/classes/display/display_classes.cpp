#include "uikit/orl/as3/classes/display/display_classes.h"

#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"

namespace Calyxa::Orl::AS3 {

namespace {

constexpr uint32_t kPlain = ClassTypeRecord::Flag_Present;
// MovieClip takes dynamic properties: timeline scripts store their variables on it.
constexpr uint32_t kDynamic = kPlain | ClassTypeRecord::Flag_Dynamic;
constexpr char kPackage[] = "flash.display";
// Until the display classes have instances of their own, theirs are the dispatcher's.
constexpr uint16_t kSize = sizeof(EventDispatcherInstance);

template <const ClassInfoRecord& Info>
GcPtr<ClassTraits>& DisplayFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<EventDispatcherClassTraits, EventDispatcherInstanceTraits>(out, vm, Info, 0);
}

}  // namespace

const ClassTypeRecord kDisplayObjectType = {kPlain, kSize, 0, 0, 0, 0, "DisplayObject", kPackage, &kEventDispatcherType, kNoInterfaces};
const ClassTypeRecord kInteractiveObjectType = {kPlain, kSize, 0, 0, 0, 0, "InteractiveObject", kPackage, &kDisplayObjectType,
                                                kNoInterfaces};
const ClassTypeRecord kDisplayObjectContainerType = {kPlain, kSize, 0, 0, 0, 0, "DisplayObjectContainer", kPackage,
                                                     &kInteractiveObjectType, kNoInterfaces};
const ClassTypeRecord kSpriteType = {kPlain, kSize, 0, 0, 0, 0, "Sprite", kPackage, &kDisplayObjectContainerType, kNoInterfaces};
const ClassTypeRecord kMovieClipType = {kDynamic, kSize, 0, 0, 0, 0, "MovieClip", kPackage, &kSpriteType, kNoInterfaces};

namespace {

const ClassInfoRecord kDisplayObjectClassInfo = {&kDisplayObjectType, &DisplayFactory<kDisplayObjectClassInfo>, nullptr, nullptr,
                                                 nullptr, nullptr};
const ClassInfoRecord kInteractiveObjectClassInfo = {&kInteractiveObjectType, &DisplayFactory<kInteractiveObjectClassInfo>,
                                                     nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kDisplayObjectContainerClassInfo = {&kDisplayObjectContainerType,
                                                          &DisplayFactory<kDisplayObjectContainerClassInfo>, nullptr, nullptr,
                                                          nullptr, nullptr};
const ClassInfoRecord kSpriteClassInfo = {&kSpriteType, &DisplayFactory<kSpriteClassInfo>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kMovieClipClassInfo = {&kMovieClipType, &DisplayFactory<kMovieClipClassInfo>, nullptr, nullptr, nullptr,
                                             nullptr};

}  // namespace

const ClassInfoRecord* const kDisplayClassList[] = {&kDisplayObjectClassInfo, &kInteractiveObjectClassInfo,
                                                    &kDisplayObjectContainerClassInfo, &kSpriteClassInfo, &kMovieClipClassInfo};
const size_t kDisplayClassCount = std::size(kDisplayClassList);

}  // namespace Calyxa::Orl::AS3
