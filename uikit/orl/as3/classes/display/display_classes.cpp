#include "uikit/orl/as3/classes/display/display_classes.h"

#include "uikit/orl/as3/classes/events/event_classes.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"

namespace Calyxa::Orl::AS3 {

namespace {

constexpr uint32_t kPlain = ClassTypeRecord::Flag_Present;
// MovieClip takes dynamic properties: timeline scripts store their variables on it.
constexpr uint32_t kDynamic = kPlain | ClassTypeRecord::Flag_Dynamic;
constexpr char kPackage[] = "flash.display";

}  // namespace

const ClassTypeRecord kDisplayObjectType = {kPlain, 64, 0, 0, 0, 0, "DisplayObject", kPackage, &kEventDispatcherType, kNoInterfaces};
const ClassTypeRecord kInteractiveObjectType = {kPlain, 64, 0, 0, 0, 0, "InteractiveObject", kPackage, &kDisplayObjectType,
                                                kNoInterfaces};
const ClassTypeRecord kDisplayObjectContainerType = {kPlain, 64, 0, 0, 0, 0, "DisplayObjectContainer", kPackage,
                                                     &kInteractiveObjectType, kNoInterfaces};
const ClassTypeRecord kSpriteType = {kPlain, 64, 0, 0, 0, 0, "Sprite", kPackage, &kDisplayObjectContainerType, kNoInterfaces};
const ClassTypeRecord kMovieClipType = {kDynamic, 64, 0, 0, 0, 0, "MovieClip", kPackage, &kSpriteType, kNoInterfaces};

namespace {

const ClassInfoRecord kDisplayObjectClassInfo = {&kDisplayObjectType, &CanonicalFactory<kDisplayObjectClassInfo>, nullptr, nullptr,
                                                 nullptr, nullptr};
const ClassInfoRecord kInteractiveObjectClassInfo = {&kInteractiveObjectType, &CanonicalFactory<kInteractiveObjectClassInfo>,
                                                     nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kDisplayObjectContainerClassInfo = {&kDisplayObjectContainerType,
                                                          &CanonicalFactory<kDisplayObjectContainerClassInfo>, nullptr, nullptr,
                                                          nullptr, nullptr};
const ClassInfoRecord kSpriteClassInfo = {&kSpriteType, &CanonicalFactory<kSpriteClassInfo>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kMovieClipClassInfo = {&kMovieClipType, &CanonicalFactory<kMovieClipClassInfo>, nullptr, nullptr, nullptr,
                                             nullptr};

}  // namespace

const ClassInfoRecord* const kDisplayClassList[] = {&kDisplayObjectClassInfo, &kInteractiveObjectClassInfo,
                                                    &kDisplayObjectContainerClassInfo, &kSpriteClassInfo, &kMovieClipClassInfo};
const size_t kDisplayClassCount = std::size(kDisplayClassList);

}  // namespace Calyxa::Orl::AS3
