// The thunks and class records of flash.display: Sprite's button mode, MovieClip's frames and frame scripts,
// and the classes the movie makes instances of (Stage, Shape, SimpleButton). DisplayObject's
// members live in display_object_natives.cpp, InteractiveObject's and DisplayObjectContainer's in
// container_classes.cpp.

#include "uikit/orl/as3/classes/display/display_classes.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/display/display_natives.h"
#include "uikit/orl/as3/classes/display/graphics.h"
#include "uikit/orl/as3/classes/display/loader_classes.h"
#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/native_this.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/script_companion.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_def_impl.h"

#include <cmath>

namespace Calyxa::Orl::AS3 {

namespace {

constexpr char kPackage[] = "flash.display";
constexpr uint32_t kGetter = kDisplayGetter;
constexpr uint32_t kSetter = kDisplaySetter;

DisplayObject* ObjectOf(VM& vm, const Value& thisValue) { return DisplayObjectOfThis(vm, thisValue); }

const ClassTypeRecord* const kFlagResult[1] = {&kBooleanType};
const ClassTypeRecord* const kFlagArg[2] = {nullptr, &kBooleanType};
const ClassTypeRecord* const kIndexResult[1] = {&kIntType};

// ---- Sprite ----

void GetButtonMode(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  ContainerScriptPart* part = ContainerPartOf(ObjectOf(vm, thisValue));
  if (!vm.IsExceptionPending()) result.SetBool(part && part->IsButtonMode());
}
void SetButtonMode(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  ContainerScriptPart* part = ContainerPartOf(ObjectOf(vm, thisValue));
  if (part && argc) part->SetSpriteFlag(ContainerScriptPart::Sprite_ButtonMode, argv[0].ToBoolean());
}

void GetGraphics(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* self = NativeThis<SpriteInstance>(vm, thisValue)) GetSpriteGraphics(vm, self, result);
}

const ClassTypeRecord* const kGraphicsResult[1] = {&kGraphicsType};

const MethodThunkEntry kSpriteMethods[] = {
    {&GetButtonMode, kFlagResult, "buttonMode", nullptr, kGetter, nullptr},
    {&GetGraphics, kGraphicsResult, "graphics", nullptr, kGetter, nullptr},
    {&SetButtonMode, kFlagArg, "buttonMode", nullptr, kSetter, nullptr},
};

// ---- MovieClip ----

Sprite* ClipOf(VM& vm, const Value& thisValue) {
  DisplayObject* object = ObjectOf(vm, thisValue);
  return object && (object->GetFlags() & DisplayObject::Flag_Sprite) ? static_cast<Sprite*>(object) : nullptr;
}

// addFrameScript(frame, function, frame, function, ...): frames counted from 0.
void AddFrameScript(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  auto* self = NativeThis<MovieClipInstance>(vm, thisValue);
  if (!self) return;
  for (unsigned i = 0; i + 1 < argc; i += 2) {
    int32_t frame = 0;
    if (!argv[i].ToInt32(frame)) return;
    if (frame < 0) continue;
    if (!argv[i + 1].IsUndefined() && !argv[i + 1].IsNullObject() && !argv[i + 1].IsFunction()) {
      vm.ThrowTypeError(VM::Error(vm, 1034));
      return;
    }
    if (!self->SetFrameScript(uint32_t(frame), argv[i + 1])) {
      vm.RaiseMemoryError();
      return;
    }
  }
}

void CurrentFrame(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (Sprite* clip = ClipOf(vm, thisValue)) result.SetSInt32(int32_t(clip->GetCurrentFrame()) + 1);
}

void TotalFrames(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (Sprite* clip = ClipOf(vm, thisValue)) result.SetSInt32(int32_t(clip->GetFrameCount()));
}

void SetPlaying(VM& vm, const Value& thisValue, bool play) {
  if (Sprite* clip = ClipOf(vm, thisValue)) clip->SetPlayState(play ? Sprite::State_Playing : Sprite::State_Stopped);
}
void Play(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) { SetPlaying(vm, thisValue, true); }
void Stop(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) { SetPlaying(vm, thisValue, false); }

// gotoAndPlay and gotoAndStop: a 1-based frame number or a label.
template <bool Play>
void GotoFrame(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  Sprite* clip = ClipOf(vm, thisValue);
  MovieRoot* root = DisplayObjectInstance::RootOf(vm);
  if (!clip || !root || argc == 0) return;
  int64_t frame = -1;
  if (argv[0].IsString()) {
    int32_t labeled = -1;
    const ASString label = argv[0].AsString();
    if (!clip->GetLabeledFrame(label.ToCStr(), &labeled)) {
      vm.ThrowArgumentError(VM::Error(vm, 2109));
      return;
    }
    frame = labeled;
  } else {
    double n = 0;
    if (!argv[0].ToNumber(n)) return;
    frame = std::isfinite(n) ? int64_t(n) - 1 : 0;
  }
  clip->AddRef();
  // Scripts queued for the clip's frame no longer apply.
  root->ClearActionLevelFor(3, clip);
  clip->SetPlayState(Play ? Sprite::State_Playing : Sprite::State_Stopped);
  const uint32_t before = clip->GetCurrentFrame();
  clip->GotoFrame(frame);
  if (ContainerScriptPart* part = ContainerPartOf(clip)) {
    if (clip->GetCurrentFrame() != before) part->MarkFrameAdvanced();
  }
  root->RunFramePhase();
  clip->Release();
}

// The result type, then the frame and the scene.
const ClassTypeRecord* const kFrameArg[3] = {nullptr, nullptr, nullptr};

const MethodThunkEntry kMovieClipMethods[] = {
    {&AddFrameScript, kUntypedArgs, "addFrameScript", nullptr, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
    {&CurrentFrame, kIndexResult, "currentFrame", nullptr, kGetter, nullptr},
    {&TotalFrames, kIndexResult, "totalFrames", nullptr, kGetter, nullptr},
    {&Play, kUntypedArgs, "play", nullptr, PackMethod(0, 0, 0), nullptr},
    {&Stop, kUntypedArgs, "stop", nullptr, PackMethod(0, 0, 0), nullptr},
    {&GotoFrame<true>, kFrameArg, "gotoAndPlay", nullptr, PackMethod(0, 1, 2), nullptr},
    {&GotoFrame<false>, kFrameArg, "gotoAndStop", nullptr, PackMethod(0, 1, 2), nullptr},
};

// ---- Stage ----

void StageWidth(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  MovieRoot* root = DisplayObjectInstance::RootOf(vm);
  MovieDefImpl* def = root && root->GetMovieImpl() ? root->GetMovieImpl()->GetMovieDef() : nullptr;
  result.SetSInt32(def ? int32_t(def->GetWidth()) : 0);
}
void StageHeight(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  MovieRoot* root = DisplayObjectInstance::RootOf(vm);
  MovieDefImpl* def = root && root->GetMovieImpl() ? root->GetMovieImpl()->GetMovieDef() : nullptr;
  result.SetSInt32(def ? int32_t(def->GetHeight()) : 0);
}

const MethodThunkEntry kStageMethods[] = {
    {&StageWidth, kIndexResult, "stageWidth", nullptr, kGetter, nullptr},
    {&StageHeight, kIndexResult, "stageHeight", nullptr, kGetter, nullptr},
};

template <size_t N>
constexpr uint16_t Count(const MethodThunkEntry (&)[N]) {
  return uint16_t(N);
}

constexpr uint32_t kPlain = ClassTypeRecord::Flag_Present;
// MovieClip takes dynamic properties: timeline scripts store their variables on it.
constexpr uint32_t kDynamic = kPlain | ClassTypeRecord::Flag_Dynamic;

}  // namespace
const ClassTypeRecord kIBitmapDrawableType = {kPlain | ClassTypeRecord::Flag_Interface, 64, 0, 0, 0, 0, "IBitmapDrawable", kPackage,
                                              &kObjectType, kNoInterfaces};
const ClassTypeRecord kSpriteType = {kPlain, uint16_t(sizeof(SpriteInstance)), 0, 0, Count(kSpriteMethods), 0, "Sprite",
                                     kPackage, &kDisplayObjectContainerType, kNoInterfaces};
const ClassTypeRecord kMovieClipType = {kDynamic, uint16_t(sizeof(MovieClipInstance)), 0, 0, Count(kMovieClipMethods), 0,
                                        "MovieClip", kPackage, &kSpriteType, kNoInterfaces};
const ClassTypeRecord kStageType = {kPlain, uint16_t(sizeof(StageInstance)), 0, 0, Count(kStageMethods), 0, "Stage",
                                    kPackage, &kDisplayObjectContainerType, kNoInterfaces};
const ClassTypeRecord kShapeType = {kPlain, uint16_t(sizeof(ShapeInstance)), 0, 0, 0, 0, "Shape", kPackage,
                                    &kDisplayObjectType, kNoInterfaces};
const ClassTypeRecord kSimpleButtonType = {kPlain, uint16_t(sizeof(SimpleButtonInstance)), 0, 0, 0, 0, "SimpleButton", kPackage,
                                           &kInteractiveObjectType, kNoInterfaces};

namespace {

extern const ClassInfoRecord kIBitmapDrawableClassInfo;
extern const ClassInfoRecord kSpriteClassInfo;
extern const ClassInfoRecord kMovieClipClassInfo;
extern const ClassInfoRecord kStageClassInfo;
extern const ClassInfoRecord kShapeClassInfo;
extern const ClassInfoRecord kSimpleButtonClassInfo;

const ClassInfoRecord kIBitmapDrawableClassInfo = {&kIBitmapDrawableType, &CanonicalFactory<kIBitmapDrawableClassInfo>, nullptr,
                                                   nullptr, nullptr, nullptr};
const ClassInfoRecord kSpriteClassInfo = {&kSpriteType, &DisplayFactory<SpriteInstance, Traits::Type_Sprite, kSpriteClassInfo>,
                                          nullptr, nullptr, kSpriteMethods, nullptr};
const ClassInfoRecord kMovieClipClassInfo = {&kMovieClipType,
                                             &DisplayFactory<MovieClipInstance, Traits::Type_MovieClip, kMovieClipClassInfo>,
                                             nullptr, nullptr, kMovieClipMethods, nullptr};
const ClassInfoRecord kStageClassInfo = {&kStageType, &DisplayFactory<StageInstance, Traits::Type_Stage, kStageClassInfo>,
                                         nullptr, nullptr, kStageMethods, nullptr};
// Shape has no display traits kind of its own: its instances are told apart by their class.
const ClassInfoRecord kShapeClassInfo = {&kShapeType, &DisplayFactory<ShapeInstance, 0, kShapeClassInfo>, nullptr, nullptr,
                                         nullptr, nullptr};
const ClassInfoRecord kSimpleButtonClassInfo = {
    &kSimpleButtonType, &DisplayFactory<SimpleButtonInstance, Traits::Type_SimpleButton, kSimpleButtonClassInfo>, nullptr,
    nullptr, nullptr, nullptr};

}  // namespace

const ClassInfoRecord* const kDisplayClassList[] = {
    &kIBitmapDrawableClassInfo, &kDisplayObjectClassInfo, &kInteractiveObjectClassInfo, &kContainerClassInfo,
    &kSpriteClassInfo,          &kMovieClipClassInfo,     &kStageClassInfo,             &kShapeClassInfo,
    &kSimpleButtonClassInfo,    &kLoaderClassInfo,        &kLoaderInfoClassInfo};
const size_t kDisplayClassCount = std::size(kDisplayClassList);

}  // namespace Calyxa::Orl::AS3
