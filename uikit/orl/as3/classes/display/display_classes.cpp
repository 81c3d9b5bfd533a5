// The thunks and class records of flash.display: Sprite's button mode, MovieClip's frames and frame scripts,
// and the classes the movie makes instances of (Shape, SimpleButton; Stage has stage_class.cpp). DisplayObject's
// members live in display_object_natives.cpp, InteractiveObject's and DisplayObjectContainer's in
// container_classes.cpp.

#include "uikit/orl/as3/classes/display/display_classes.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/display/display_natives.h"
#include "uikit/orl/as3/classes/display/graphics.h"
#include "uikit/orl/as3/classes/display/loader_classes.h"
#include "uikit/orl/as3/classes/display/marker_classes.h"
#include "uikit/orl/as3/classes/display/scene_classes.h"
#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/geom/geom_classes.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/function_class.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/native_this.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/script_companion.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/interactive_object.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/movie/interactive_cast.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_def_impl.h"

#include <cmath>
#include <cstring>

namespace Calyxa::Orl::AS3 {

namespace {

// Package name shared by the class records in this file.
constexpr char kPackage[] = "flash.display";
// The getter and setter kinds shared with the other display classes.
constexpr uint32_t kGetter = kDisplayGetter;
constexpr uint32_t kSetter = kDisplaySetter;

DisplayObject* ObjectOf(VM& vm, const Value& thisValue) { return DisplayObjectOfThis(vm, thisValue); }

// Type tables for the thunk entries: slot 0 is the result type and later slots are argument types,
// with nullptr where none is given. kFlagArg therefore describes a setter with one Boolean
// argument.
const ClassTypeRecord* const kFlagResult[1] = {&kBooleanType};
const ClassTypeRecord* const kFlagArg[2] = {nullptr, &kBooleanType};
const ClassTypeRecord* const kIndexResult[1] = {&kIntType};
const ClassTypeRecord* const kTextResult[1] = {&kStringType};

// ---- Sprite ----

void GetButtonMode(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // A pending exception (from resolving this) leaves the result untouched; an object without a
  // container part reads false.
  ContainerScriptPart* part = ContainerPartOf(ObjectOf(vm, thisValue));
  if (!vm.IsExceptionPending()) result.SetBool(part && part->IsButtonMode());
}
void SetButtonMode(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  ContainerScriptPart* part = ContainerPartOf(ObjectOf(vm, thisValue));
  // Without an argument or a container part, the call does nothing.
  if (part && argc) part->SetSpriteFlag(ContainerScriptPart::Sprite_ButtonMode, argv[0].ToBoolean());
}

// The graphics getters return nothing when this is not an instance of the expected class.
void GetGraphics(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* self = NativeThis<SpriteInstance>(vm, thisValue)) GetSpriteGraphics(vm, self, result);
}

void GetShapeGraphicsThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (auto* self = NativeThis<ShapeInstance>(vm, thisValue)) GetShapeGraphics(vm, self, result);
}

const ClassTypeRecord* const kGraphicsResult[1] = {&kGraphicsType};

// Shape's only member is its graphics getter.
const MethodThunkEntry kShapeMethods[] = {
    {&GetShapeGraphicsThunk, kGraphicsResult, "graphics", nullptr, kGetter, nullptr},
};

// One getter instance per flag bit: it reads true when that bit is set and false for an object
// that is not interactive.
template <uint32_t Bit>
void GetInteractiveBit(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  InteractiveObject* object = AsInteractive(ObjectOf(vm, thisValue));
  result.SetBool(object && (object->GetInteractiveFlags() & Bit));
}
template <uint32_t Bit>
void SetInteractiveBit(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  // Sets or clears only Bit, leaving the other interactive flags as they are.
  if (InteractiveObject* object = AsInteractive(ObjectOf(vm, thisValue)); object && argc) {
    object->SetInteractiveFlags(Bit, argv[0].ToBoolean());
  }
}

// The hand cursor reads true only once a script asked for it: the value bit alone is not enough.
void GetUseHandCursor(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  InteractiveObject* object = AsInteractive(ObjectOf(vm, thisValue));
  if (vm.IsExceptionPending()) return;
  constexpr uint32_t kBoth = InteractiveObject::IFlag_HandCursorValue | InteractiveObject::IFlag_HandCursorSet;
  // Both bits must be set. A script that stored false leaves Set on and Value off, which reads
  // false.
  result.SetBool(object && (object->GetInteractiveFlags() & kBoth) == kBoth);
}
void SetUseHandCursor(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  InteractiveObject* object = AsInteractive(ObjectOf(vm, thisValue));
  if (!object || !argc) return;
  // Set is raised before Value is written, so any assignment, true or false, counts as a script's
  // request.
  object->SetInteractiveFlags(InteractiveObject::IFlag_HandCursorSet, true);
  object->SetInteractiveFlags(InteractiveObject::IFlag_HandCursorValue, argv[0].ToBoolean());
}

Sprite* SpriteOf(DisplayObject* object) {
  // The cast happens only behind the Flag_Sprite check; anything else, including null, gives
  // nullptr.
  return object && (object->GetFlags() & DisplayObject::Flag_Sprite) ? static_cast<Sprite*>(object) : nullptr;
}

// Only an instance the area already has is given back, and only a sprite's: reading never
// makes one.
void GetHitArea(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  result.SetNull();
  Sprite* sprite = SpriteOf(ObjectOf(vm, thisValue));
  Sprite* area = sprite ? sprite->GetHitArea() : nullptr;
  // The area's script companion holds its script instance; an area without one reads null.
  ScriptCompanion* part = ScriptCompanion::Of(area);
  Object* instance = part ? part->GetAS3Object() : nullptr;
  if (instance && dynamic_cast<SpriteInstance*>(instance)) result = Value(instance);
}
void SetHitArea(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  Sprite* sprite = SpriteOf(ObjectOf(vm, thisValue));
  if (!sprite) return;
  // A missing argument, or one that is not a Sprite instance, clears the hit area.
  auto* area = argc ? dynamic_cast<SpriteInstance*>(AsDisplayObjectInstance(argv[0])) : nullptr;
  sprite->SetHitArea(area ? SpriteOf(area->GetDisplayObject()) : nullptr);
}

// Keeps the object advancing while the mouse moves it, and lets it go back to its own
// schedule afterwards.
void RefreshAdvance(DisplayObject* object) {
  if (InteractiveObject* interactive = AsInteractive(object)) interactive->UpdateOrderedAdvance();
}

// The first drag of the mouse goes on until stopDrag: a second startDrag is ignored.
void StartDragThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  DisplayObject* object = ObjectOf(vm, thisValue);
  MovieImpl* movie = object ? object->GetMovieImpl() : nullptr;
  // Without a movie, or while mouse 0 is already dragging something, the call does nothing.
  if (!movie || movie->IsDragging(0)) return;
  MovieImpl::DragState drag;
  drag.Object = object;
  // The script object that started the drag, when this is an object.
  drag.Owner = thisValue.IsObject() ? thisValue.GetObject() : nullptr;
  // lockCenter is the first argument, and false when it is absent.
  const bool lockCenter = argc > 0 && argv[0].ToBoolean();
  // A bounds rectangle in pixels becomes a rectangle of corners in twips: x 10, y 5, width 100 and
  // height 50 give {200, 100, 2200, 1100}.
  if (RectangleInstance* bounds = argc > 1 ? AsRectangle(argv[1]) : nullptr) {
    const float x = float(bounds->x), y = float(bounds->y);
    drag.Bound = true;
    drag.BoundRect = Render::RectF{x * 20.0f, y * 20.0f, (x + float(bounds->width)) * 20.0f,
                                   (y + float(bounds->height)) * 20.0f};
  }
  // The offset is computed into the state before the movie stores it.
  movie->ComputeDragOffset(&drag, lockCenter, 0);
  movie->SetDragState(0, drag);
  RefreshAdvance(object);
}

// Ends the mouse's drag whichever sprite it moves.
void StopDragThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  DisplayObject* object = ObjectOf(vm, thisValue);
  MovieImpl* movie = object ? object->GetMovieImpl() : nullptr;
  if (!movie) return;
  movie->StopDrag(0);
  RefreshAdvance(object);
}

// The topmost object under the mouse (mouse 0), the sprite itself and what it holds passed over;
// null when there is none.
void GetDropTarget(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  result.SetNull();
  DisplayObject* object = ObjectOf(vm, thisValue);
  MovieImpl* movie = object ? object->GetMovieImpl() : nullptr;
  if (!movie) return;
  float x = 0, y = 0;
  movie->GetMousePosition(0, &x, &y);
  DisplayObject* found = movie->FindTopMostEntity(x, y, 0, true, object);
  // The found object's script instance comes through EnsureInstanceOf; the result stays null if it
  // gives none.
  if (Object* instance = found ? DisplayObjectInstance::EnsureInstanceOf(found) : nullptr) result = Value(instance);
}

void LogSpriteStub(VM& vm, const char* text) {
  // Writes the text as a warning to the VM's output, if the VM has one.
  if (VMOutput* output = vm.GetOutput()) output->Output(VMOutput::Kind_Warning, text);
}
void GetSoundTransform(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  LogSpriteStub(vm, "The method Sprite::soundTransformGet() is not implemented\n");
}
void SetSoundTransform(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  LogSpriteStub(vm, "The method Sprite::soundTransformSet() is not implemented\n");
}
void StartTouchDrag(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  LogSpriteStub(vm, "The method Sprite::startTouchDrag() - multitouch support is OFF is not implemented\n");
}
void StopTouchDrag(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  LogSpriteStub(vm, "The method Sprite::stopTouchDrag() - multitouch support is OFF is not implemented\n");
}

const ClassTypeRecord* const kUntypedMember[2] = {nullptr, nullptr};
const ClassTypeRecord* const kSpriteResult[1] = {&kSpriteType};
const ClassTypeRecord* const kDisplayObjectResult[1] = {&kDisplayObjectType};
const ClassTypeRecord* const kSpriteArg[2] = {nullptr, &kSpriteType};
const ClassTypeRecord* const kStartDragArgs[3] = {nullptr, &kBooleanType, &kRectangleType};
const ClassTypeRecord* const kStartTouchDragArgs[4] = {nullptr, &kIntType, &kBooleanType, &kRectangleType};
const ClassTypeRecord* const kTouchIdArg[2] = {nullptr, &kIntType};

// A property's getter and setter are separate entries under the same name, told apart by kGetter
// and kSetter.
const MethodThunkEntry kSpriteMethods[] = {
    {&GetButtonMode, kFlagResult, "buttonMode", nullptr, kGetter, nullptr},
    {&GetDropTarget, kDisplayObjectResult, "dropTarget", nullptr, kGetter, nullptr},
    {&GetGraphics, kGraphicsResult, "graphics", nullptr, kGetter, nullptr},
    {&GetHitArea, kSpriteResult, "hitArea", nullptr, kGetter, nullptr},
    {&GetSoundTransform, kUntypedMember, "soundTransform", nullptr, kGetter, nullptr},
    {&GetUseHandCursor, kFlagResult, "useHandCursor", nullptr, kGetter, nullptr},
    {&SetButtonMode, kFlagArg, "buttonMode", nullptr, kSetter, nullptr},
    {&SetHitArea, kSpriteArg, "hitArea", nullptr, kSetter, nullptr},
    {&SetSoundTransform, kUntypedMember, "soundTransform", nullptr, kSetter, nullptr},
    {&SetUseHandCursor, kFlagArg, "useHandCursor", nullptr, kSetter, nullptr},
    {&StartDragThunk, kStartDragArgs, "startDrag", nullptr, PackMethod(0, 0, 2), nullptr},
    {&StartTouchDrag, kStartTouchDragArgs, "startTouchDrag", nullptr, PackMethod(0, 1, 3), nullptr},
    {&StopDragThunk, kUntypedMember, "stopDrag", nullptr, PackMethod(0, 0, 0), nullptr},
    {&StopTouchDrag, kTouchIdArg, "stopTouchDrag", nullptr, PackMethod(0, 1, 1), nullptr},
};

// ---- MovieClip ----

Sprite* ClipOf(VM& vm, const Value& thisValue) {
  // The same Flag_Sprite test as SpriteOf, starting from this.
  DisplayObject* object = ObjectOf(vm, thisValue);
  return object && (object->GetFlags() & DisplayObject::Flag_Sprite) ? static_cast<Sprite*>(object) : nullptr;
}

// A method or a function object (what `function () {}` makes).
bool IsCallable(const Value& v) {
  // The dynamic_cast runs only on a non-null object.
  return v.IsFunction() || (v.IsObject() && v.GetObject() && dynamic_cast<FunctionObject*>(v.GetObject()));
}

// addFrameScript(frame, function, frame, function, ...): frames counted from 0. A frame past the
// clip's last never runs a script: it is passed over rather than grow the table to it.
void AddFrameScript(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  auto* self = NativeThis<MovieClipInstance>(vm, thisValue);
  if (!self) return;
  Sprite* clip = ClipOf(vm, thisValue);
  // A clip with no frames, or a this that is not a sprite, has 0 frames, so every pair is passed
  // over.
  const uint32_t frames = clip ? clip->GetFrameCount() : 0;
  // Pairs are read while both halves exist: with 5 arguments, (0, 1) and (2, 3) are taken and the
  // fifth is ignored.
  for (unsigned i = 0; i + 1 < argc; i += 2) {
    int32_t frame = 0;
    // A frame that does not convert stops the call; pairs before it stay stored.
    if (!argv[i].ToInt32(frame)) return;
    if (frame < 0 || uint32_t(frame) >= frames) continue;
    // undefined and null pass through to SetFrameScript as they are. Anything else that cannot be
    // called raises TypeError 1034 and ends the call, keeping earlier pairs.
    if (!argv[i + 1].IsUndefined() && !argv[i + 1].IsNullObject() && !IsCallable(argv[i + 1])) {
      vm.ThrowTypeError(VM::Error(vm, 1034));
      return;
    }
    // A false result is reported as out of memory.
    if (!self->SetFrameScript(uint32_t(frame), argv[i + 1])) {
      vm.RaiseMemoryError();
      return;
    }
  }
}

void CurrentFrame(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // Frames are stored from 0 and shown from 1: internal frame 0 reads 1.
  if (Sprite* clip = ClipOf(vm, thisValue)) result.SetSInt32(int32_t(clip->GetCurrentFrame()) + 1);
}

void TotalFrames(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (Sprite* clip = ClipOf(vm, thisValue)) result.SetSInt32(int32_t(clip->GetFrameCount()));
}

void SetPlaying(VM& vm, const Value& thisValue, bool play) {
  // Only the play state changes; the playhead stays where it is.
  if (Sprite* clip = ClipOf(vm, thisValue)) clip->SetPlayState(play ? Sprite::State_Playing : Sprite::State_Stopped);
}
void Play(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) { SetPlaying(vm, thisValue, true); }
void Stop(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) { SetPlaying(vm, thisValue, false); }

// The scene holding the frame: its index, or -1 (also for a clip without scene records).
int32_t SceneIndexOf(const SceneInfo* scenes, uint32_t count, uint32_t frame) {
  for (uint32_t i = 0; i < count; ++i) {
    // The subtraction keeps Offset + FrameCount from overflowing. With scenes at 0 (10 frames) and
    // 10 (5 frames), frame 12 fails the first (12 >= 10) and matches the second (2 < 5), giving 1;
    // frame 15 gives -1.
    if (frame >= scenes[i].Offset && frame - scenes[i].Offset < scenes[i].FrameCount) return int32_t(i);
  }
  return -1;
}

// The timeline's label table matches without case, as older movies' scripts expect; script
// labels match exactly. A whole-number text found as no label passes.
bool NamesExactly(const TimelineDef& timeline, const ASString& label, int32_t frame) {
  int32_t asLabel = -1;
  if (!timeline.GetLabeledFrame(label.ToCStr(), &asLabel, false)) return true;
  ArrayBuf<String> labels;
  // Otherwise the label must appear, with exactly this case, among the labels of the frame found;
  // a frame without labels fails.
  if (!timeline.GetFrameLabels(uint32_t(frame), &labels)) return false;
  for (size_t i = 0; i < labels.GetSize(); ++i) {
    if (std::strcmp(labels[i].ToCStr(), label.ToCStr()) == 0) return true;
  }
  return false;
}

// A label (or a whole-number text) and the optional scene it must lie in. ArgumentError 2109
// for an unknown label or a target outside the scene, 2108 for an unknown scene; -1 then.
int64_t LabeledTarget(VM& vm, Sprite* clip, const ASString& label, const Value* scene) {
  const TimelineDef timeline = clip->GetTimeline();
  int32_t labeled = -1;
  // The lookup with the last argument true resolves the label or number. A failed lookup, a
  // negative frame, or a label that matches only in another case raises ArgumentError 2109.
  if (!timeline.GetLabeledFrame(label.ToCStr(), &labeled, true) || labeled < 0 || !NamesExactly(timeline, label, labeled)) {
    vm.ThrowArgumentError(VM::Error(vm, 2109));
    return -1;
  }
  uint32_t count = 0;
  const SceneInfo* scenes = timeline.GetScenes(&count);
  int32_t within = -1;
  // Without a scene argument, the label must lie in the scene of the current frame. A clip without
  // scenes gives -1 here and skips the scene check.
  if (!scene || scene->IsNullOrUndefined()) {
    within = SceneIndexOf(scenes, count, clip->GetCurrentFrame());
  } else {
    ASString name = vm.MakeString("");
    // A scene argument that does not convert to text gives -1 with no error of its own.
    if (!scene->ToString(name)) return -1;
    // The first scene whose name matches exactly is taken.
    for (uint32_t i = 0; i < count && within < 0; ++i) {
      if (std::strcmp(scenes[i].Name.ToCStr(), name.ToCStr()) == 0) within = int32_t(i);
    }
    if (within < 0) {
      vm.ThrowArgumentError(VM::Error(vm, 2108));
      return -1;
    }
  }
  // A label outside the chosen scene is rejected: a label on frame 12, with scene 0 covering
  // frames 0 to 9, throws 2109.
  if (within >= 0 && SceneIndexOf(scenes, count, uint32_t(labeled)) != within) {
    vm.ThrowArgumentError(VM::Error(vm, 2109));
    return -1;
  }
  return labeled;
}

// Moves the playhead and marks a real move, so the new frame's scripts run.
void MoveTo(Sprite* clip, int64_t frame) {
  const uint32_t before = clip->GetCurrentFrame();
  clip->GotoFrame(frame);
  if (ContainerScriptPart* part = ContainerPartOf(clip)) {
    // Only a move to a different frame is marked; going to the current frame marks nothing.
    if (clip->GetCurrentFrame() != before) part->MarkFrameAdvanced();
  }
}

// gotoAndPlay and gotoAndStop: a 1-based frame number, or a label and the scene it lies in.
template <bool Play>
void GotoFrame(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  Sprite* clip = ClipOf(vm, thisValue);
  MovieRoot* root = DisplayObjectInstance::RootOf(vm);
  // With no clip, no movie root or no argument, nothing happens.
  if (!clip || !root || argc == 0) return;
  int64_t frame = -1;
  if (argv[0].IsString()) {
    // A string is always taken as a label (or whole-number text), with the optional second
    // argument as its scene.
    frame = LabeledTarget(vm, clip, argv[0].AsString(), argc > 1 ? &argv[1] : nullptr);
    if (frame < 0) return;
  } else {
    double n = 0;
    if (!argv[0].ToNumber(n)) return;
    // A number is 1-based and truncated toward zero, so 3.7 gives index 2; NaN or an infinity
    // gives frame 0.
    frame = std::isfinite(n) ? int64_t(n) - 1 : 0;
  }
  // The clip holds an extra reference until the end, across the frame phase and action levels
  // below, which run scripts.
  clip->AddRef();
  // Scripts queued for the clip's frame no longer apply.
  if (frame != int64_t(clip->GetCurrentFrame())) root->ClearActionLevelFor(3, clip);
  // The play state is set before the move and before the frame phase runs.
  clip->SetPlayState(Play ? Sprite::State_Playing : Sprite::State_Stopped);
  MoveTo(clip, frame);
  root->RunFramePhase();
  // The new frame's script (and what the frame phase queued before it) has run when the call
  // returns, as for a host's go-to.
  root->RunActionLevel(0);
  root->RunActionLevel(1);
  root->RunActionLevel(3);
  clip->Release();
}

// The label of the current frame (exact) or of the nearest labelled frame before it.
template <bool Exact>
void CurrentLabel(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  result.SetNull();
  Sprite* clip = ClipOf(vm, thisValue);
  if (!clip) return;
  String label;
  uint32_t labelFrame = 0;
  // GetFrameLabel reports the label of the current frame or an earlier one, with the frame it sits
  // on; if there is no label, the result stays null.
  if (!clip->GetTimeline().GetFrameLabel(clip->GetCurrentFrame(), &label, &labelFrame)) return;
  // Current frame 7 with a label on frame 4: currentLabel reads that label, while
  // currentFrameLabel reads null.
  if (Exact && labelFrame != clip->GetCurrentFrame()) return;
  result = Value(vm.MakeString(label.ToCStr()));
}

void FramesLoaded(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  Sprite* clip = ClipOf(vm, thisValue);
  // An object that is not a sprite reads 1.
  result.SetSInt32(clip ? int32_t(clip->GetLoadingFrame()) : 1);
}

// One frame on or back, stopped; at either end the clip stays where it is.
template <int Step>
void StepFrame(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  Sprite* clip = ClipOf(vm, thisValue);
  if (!clip) return;
  const int64_t frame = int64_t(clip->GetCurrentFrame());
  // The clip moves forward only while the current index is below GetLoadingFrame(), and back only
  // above frame 0. It is stopped even when it does not move.
  const bool moves = Step > 0 ? frame < int64_t(clip->GetLoadingFrame()) : frame > 0;
  if (moves) MoveTo(clip, frame + Step);
  clip->SetPlayState(Sprite::State_Stopped);
}

// To the first frame of the next or previous scene, playing; only a main timeline has scenes,
// and a next scene whose frames are not loaded yet is not entered.
template <int Step>
void StepScene(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  Sprite* clip = ClipOf(vm, thisValue);
  if (!clip) return;
  uint32_t count = 0;
  const SceneInfo* scenes = clip->GetTimeline().GetScenes(&count);
  const int32_t current = SceneIndexOf(scenes, count, clip->GetCurrentFrame());
  // A frame in no scene, or a clip without scenes, does nothing.
  if (current < 0) return;
  const int64_t target = int64_t(current) + Step;
  // There is no wrap-around: nextScene in the last scene and prevScene in the first do nothing.
  if (target < 0 || target >= int64_t(count)) return;
  // With the loading frame at 30, a next scene starting at frame 30 or later is not entered.
  if (Step > 0 && scenes[target].Offset >= clip->GetLoadingFrame()) return;
  MoveTo(clip, scenes[target].Offset);
  clip->SetPlayState(Sprite::State_Playing);
}

// The scene holding the current frame, or the clip's whole timeline when it has no scenes.
void CurrentScene(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  Sprite* clip = ClipOf(vm, thisValue);
  if (!clip) return;
  uint32_t count = 0;
  const SceneInfo* scenes = clip->GetTimeline().GetScenes(&count);
  MakeScene(vm, result, clip, SceneIndexOf(scenes, count, clip->GetCurrentFrame()));
}

// A main timeline's scenes in order (none when it has no records); any other clip is one scene.
void Scenes(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  Sprite* clip = ClipOf(vm, thisValue);
  if (!clip) return;
  GcPtr<Object> made;
  vm.MakeArray(made);
  // If the array could not be made, the result stays unset.
  auto* array = made ? dynamic_cast<ArrayInstance*>(made.Get()) : nullptr;
  if (!array) return;
  const TimelineDef timeline = clip->GetTimeline();
  uint32_t count = 0;
  timeline.GetScenes(&count);
  const bool whole = !timeline.IsMainTimeline();
  // A main timeline with 3 scenes appends indices 0, 1 and 2; any other clip runs the loop once
  // with -1, the whole-timeline scene.
  for (int32_t i = whole ? -1 : 0; i < (whole ? 0 : int32_t(count)); ++i) {
    Value scene;
    // A scene that cannot be made ends the call with the result still unset, and the partly filled
    // array is dropped.
    if (!MakeScene(vm, scene, clip, i)) return;
    if (!array->Append(scene)) {
      vm.RaiseMemoryError();
      return;
    }
  }
  result = Value(made.Get());
}

void CurrentLabels(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  Sprite* clip = ClipOf(vm, thisValue);
  if (!clip) return;
  uint32_t count = 0;
  const SceneInfo* scenes = clip->GetTimeline().GetScenes(&count);
  // The labels of the current frame's scene, or -1 for a frame in no scene.
  MakeSceneLabels(vm, result, clip, SceneIndexOf(scenes, count, clip->GetCurrentFrame()));
}

const ClassTypeRecord* const kSceneResult[1] = {&kSceneType};
const ClassTypeRecord* const kArrayResult[1] = {&kArrayType};

// The result type, then the frame and the scene.
const ClassTypeRecord* const kFrameArg[3] = {nullptr, nullptr, nullptr};

// addFrameScript takes any number of arguments. enabled and trackAsMenu reuse the interactive-flag
// templates, as SimpleButton's entries do.
const MethodThunkEntry kMovieClipMethods[] = {
    {&AddFrameScript, kUntypedArgs, "addFrameScript", nullptr, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
    {&CurrentFrame, kIndexResult, "currentFrame", nullptr, kGetter, nullptr},
    {&TotalFrames, kIndexResult, "totalFrames", nullptr, kGetter, nullptr},
    {&Play, kUntypedArgs, "play", nullptr, PackMethod(0, 0, 0), nullptr},
    {&Stop, kUntypedArgs, "stop", nullptr, PackMethod(0, 0, 0), nullptr},
    {&GotoFrame<true>, kFrameArg, "gotoAndPlay", nullptr, PackMethod(0, 1, 2), nullptr},
    {&GotoFrame<false>, kFrameArg, "gotoAndStop", nullptr, PackMethod(0, 1, 2), nullptr},
    {&CurrentLabel<true>, kTextResult, "currentFrameLabel", nullptr, kGetter, nullptr},
    {&CurrentLabel<false>, kTextResult, "currentLabel", nullptr, kGetter, nullptr},
    {&FramesLoaded, kIndexResult, "framesLoaded", nullptr, kGetter, nullptr},
    {&CurrentScene, kSceneResult, "currentScene", nullptr, kGetter, nullptr},
    {&Scenes, kArrayResult, "scenes", nullptr, kGetter, nullptr},
    {&CurrentLabels, kArrayResult, "currentLabels", nullptr, kGetter, nullptr},
    {&GetInteractiveBit<InteractiveObject::IFlag_Enabled>, kFlagResult, "enabled", nullptr, kGetter, nullptr},
    {&SetInteractiveBit<InteractiveObject::IFlag_Enabled>, kFlagArg, "enabled", nullptr, kSetter, nullptr},
    {&GetInteractiveBit<InteractiveObject::IFlag_TrackAsMenu>, kFlagResult, "trackAsMenu", nullptr, kGetter, nullptr},
    {&SetInteractiveBit<InteractiveObject::IFlag_TrackAsMenu>, kFlagArg, "trackAsMenu", nullptr, kSetter, nullptr},
    {&StepFrame<1>, kUntypedArgs, "nextFrame", nullptr, PackMethod(0, 0, 0), nullptr},
    {&StepFrame<-1>, kUntypedArgs, "prevFrame", nullptr, PackMethod(0, 0, 0), nullptr},
    {&StepScene<1>, kUntypedArgs, "nextScene", nullptr, PackMethod(0, 0, 0), nullptr},
    {&StepScene<-1>, kUntypedArgs, "prevScene", nullptr, PackMethod(0, 0, 0), nullptr},
};

// ---- SimpleButton ----

template <int State>
void GetButtonState(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  auto* self = NativeThis<SimpleButtonInstance>(vm, thisValue);
  // A missing state, or a this that is not a SimpleButton instance, reads null.
  Object* state = self ? self->GetStateInstance(State) : nullptr;
  if (state) {
    result = Value(state);
  } else {
    result.SetNull();
  }
}
template <int State>
void SetButtonState(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  auto* self = NativeThis<SimpleButtonInstance>(vm, thisValue);
  // The argument is passed on as AsDisplayObjectInstance gives it; without an argument, nothing
  // changes.
  if (self && argc) self->SetState(State, AsDisplayObjectInstance(argv[0]));
}

void GetButtonSound(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  LogSpriteStub(vm, "The method SimpleButton::soundTransformGet() is not implemented\n");
  result.SetNull();
}
void SetButtonSound(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  LogSpriteStub(vm, "The method SimpleButton::soundTransformSet() is not implemented\n");
}

const ClassTypeRecord* const kStateResult[1] = {&kDisplayObjectType};
const ClassTypeRecord* const kStateArg[2] = {nullptr, &kDisplayObjectType};
using Button = SimpleButtonInstance;

// SimpleButton shares GetUseHandCursor and the interactive-flag templates with Sprite and
// MovieClip.
const MethodThunkEntry kSimpleButtonMethods[] = {
    {&GetButtonState<Button::State_Down>, kStateResult, "downState", nullptr, kGetter, nullptr},
    {&GetInteractiveBit<InteractiveObject::IFlag_Enabled>, kFlagResult, "enabled", nullptr, kGetter, nullptr},
    {&GetButtonState<Button::State_HitTest>, kStateResult, "hitTestState", nullptr, kGetter, nullptr},
    {&GetButtonState<Button::State_Over>, kStateResult, "overState", nullptr, kGetter, nullptr},
    {&GetButtonSound, kUntypedMember, "soundTransform", nullptr, kGetter, nullptr},
    {&GetInteractiveBit<InteractiveObject::IFlag_TrackAsMenu>, kFlagResult, "trackAsMenu", nullptr, kGetter, nullptr},
    {&GetButtonState<Button::State_Up>, kStateResult, "upState", nullptr, kGetter, nullptr},
    {&GetUseHandCursor, kFlagResult, "useHandCursor", nullptr, kGetter, nullptr},
    {&SetButtonState<Button::State_Down>, kStateArg, "downState", nullptr, kSetter, nullptr},
    {&SetInteractiveBit<InteractiveObject::IFlag_Enabled>, kFlagArg, "enabled", nullptr, kSetter, nullptr},
    {&SetButtonState<Button::State_HitTest>, kStateArg, "hitTestState", nullptr, kSetter, nullptr},
    {&SetButtonState<Button::State_Over>, kStateArg, "overState", nullptr, kSetter, nullptr},
    {&SetButtonSound, kUntypedMember, "soundTransform", nullptr, kSetter, nullptr},
    {&SetInteractiveBit<InteractiveObject::IFlag_TrackAsMenu>, kFlagArg, "trackAsMenu", nullptr, kSetter, nullptr},
    {&SetButtonState<Button::State_Up>, kStateArg, "upState", nullptr, kSetter, nullptr},
    {&SetUseHandCursor, kFlagArg, "useHandCursor", nullptr, kSetter, nullptr},
};

// The array's length as the uint16_t the class records take for their method count, fixed at
// compile time.
template <size_t N>
constexpr uint16_t Count(const MethodThunkEntry (&)[N]) {
  return uint16_t(N);
}

// Every record here carries Flag_Present.
constexpr uint32_t kPlain = ClassTypeRecord::Flag_Present;
// MovieClip takes dynamic properties: timeline scripts store their variables on it.
constexpr uint32_t kDynamic = kPlain | ClassTypeRecord::Flag_Dynamic;

}  // namespace
// Each record gives its flags, instance size, method count, class name, package and base.
// MovieClip extends Sprite, which extends DisplayObjectContainer; Shape extends DisplayObject;
// SimpleButton extends InteractiveObject.
const ClassTypeRecord kIBitmapDrawableType = {kPlain | ClassTypeRecord::Flag_Interface, 64, 0, 0, 0, 0, "IBitmapDrawable", kPackage,
                                              &kObjectType, kNoInterfaces};
const ClassTypeRecord kSpriteType = {kPlain, uint16_t(sizeof(SpriteInstance)), 0, 0, Count(kSpriteMethods), 0, "Sprite",
                                     kPackage, &kDisplayObjectContainerType, kNoInterfaces};
const ClassTypeRecord kMovieClipType = {kDynamic, uint16_t(sizeof(MovieClipInstance)), 0, 0, Count(kMovieClipMethods), 0,
                                        "MovieClip", kPackage, &kSpriteType, kNoInterfaces};
const ClassTypeRecord kShapeType = {kPlain, uint16_t(sizeof(ShapeInstance)), 0, 0, Count(kShapeMethods), 0, "Shape", kPackage,
                                    &kDisplayObjectType, kNoInterfaces};
const ClassTypeRecord kSimpleButtonType = {kPlain, uint16_t(sizeof(SimpleButtonInstance)), 0, 0, Count(kSimpleButtonMethods), 0, "SimpleButton", kPackage,
                                           &kInteractiveObjectType, kNoInterfaces};

namespace {

// Declared first because each record below passes itself as a template argument to its own
// factory.
extern const ClassInfoRecord kIBitmapDrawableClassInfo;
extern const ClassInfoRecord kSpriteClassInfo;
extern const ClassInfoRecord kMovieClipClassInfo;
extern const ClassInfoRecord kShapeClassInfo;
extern const ClassInfoRecord kSimpleButtonClassInfo;

const ClassInfoRecord kIBitmapDrawableClassInfo = {&kIBitmapDrawableType, &CanonicalFactory<kIBitmapDrawableClassInfo>, nullptr,
                                                   nullptr, nullptr, nullptr};
// The factory takes the instance class, the display traits kind and the record itself.
const ClassInfoRecord kSpriteClassInfo = {&kSpriteType, &DisplayFactory<SpriteInstance, Traits::Type_Sprite, kSpriteClassInfo>,
                                          nullptr, nullptr, kSpriteMethods, nullptr};
const ClassInfoRecord kMovieClipClassInfo = {&kMovieClipType,
                                             &DisplayFactory<MovieClipInstance, Traits::Type_MovieClip, kMovieClipClassInfo>,
                                             nullptr, nullptr, kMovieClipMethods, nullptr};
// Shape has no display traits kind of its own: its instances are told apart by their class.
const ClassInfoRecord kShapeClassInfo = {&kShapeType, &DisplayFactory<ShapeInstance, 0, kShapeClassInfo>, nullptr, nullptr,
                                         kShapeMethods, nullptr};
const ClassInfoRecord kSimpleButtonClassInfo = {
    &kSimpleButtonType, &DisplayFactory<SimpleButtonInstance, Traits::Type_SimpleButton, kSimpleButtonClassInfo>, nullptr,
    nullptr, kSimpleButtonMethods, nullptr};

}  // namespace

// The flash.display class records, from this file and the other display files; kDisplayClassCount
// follows the list's length.
const ClassInfoRecord* const kDisplayClassList[] = {
    &kIBitmapDrawableClassInfo, &kDisplayObjectClassInfo, &kInteractiveObjectClassInfo, &kContainerClassInfo,
    &kSpriteClassInfo,          &kMovieClipClassInfo,     &kShapeClassInfo,
    &kSimpleButtonClassInfo,    &kLoaderClassInfo,        &kLoaderInfoClassInfo,        &kSceneClassInfo,
    &kFrameLabelClassInfo,      &kActionScriptVersionClassInfo, &kSWFVersionClassInfo, &kMorphShapeClassInfo,
    &kAVM1MovieClassInfo};
const size_t kDisplayClassCount = std::size(kDisplayClassList);

}  // namespace Calyxa::Orl::AS3
