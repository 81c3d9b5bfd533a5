// flash.display.Stage's natives and records, and the four constant classes whose names its
// string members use. Child-list, mouseChildren and dispatcher members not listed here are the
// parent classes' own natives, reached through Stage's class chain.

#include "uikit/orl/as3/classes/display/stage_class.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/display/display_classes.h"
#include "uikit/orl/as3/classes/display/display_natives.h"
#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/geom/geom_classes.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/constants_class.h"
#include "uikit/orl/as3/classes/toplevel/native_this.h"
#include "uikit/orl/as3/runtime/as3_display_objects.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/display/interactive_object.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_def_impl.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace Calyxa::Orl::AS3 {

namespace StageText {

// Only the first two characters count and the two letters of a corner may come in either order:
// "TL" and "LT" give 5, "TR" and "RT" give 6, "LB" and "BL" give 7, "RB" and "BR" give 8. A single
// letter, or one followed by a letter that does not make a corner, gives the side alone (T 1, B 2,
// L 3, R 4). "TLX" gives 5, and an empty string or any other first character, lowercase included,
// gives 0.
int32_t AlignmentOf(std::string_view text) {
  const char first = text.empty() ? '\0' : text[0];
  const char second = text.size() < 2 ? '\0' : text[1];
  switch (first) {
    case 'T': return second == 'L' ? 5 : second == 'R' ? 6 : 1;
    case 'L': return second == 'T' ? 5 : second == 'B' ? 7 : 3;
    case 'R': return second == 'T' ? 6 : second == 'B' ? 8 : 4;
    case 'B': return second == 'L' ? 7 : second == 'R' ? 8 : 2;
    default: return 0;
  }
}

// The inverse of AlignmentOf through a table indexed by the code; 0 and any out-of-range code give
// "". A corner reads back in the table's spelling, so setting "BL" stores 7 and reads back as
// "LB".
const char* AlignmentName(int32_t alignment) {
  static const char* const kNames[] = {"", "T", "B", "L", "R", "LT", "TR", "LB", "RB"};
  return alignment >= 1 && alignment <= 8 ? kNames[alignment] : "";
}

namespace {

// ASCII case folding only: the user's locale must not change which names match.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

// An empty string and any unknown name fall back to Scale_ShowAll; matching ignores ASCII case, so
// "NOSCALE" gives Scale_NoScale.
int32_t ScaleModeOf(std::string_view name) {
  if (SameIgnoringAsciiCase(name, "noScale")) return MovieImpl::Scale_NoScale;
  if (SameIgnoringAsciiCase(name, "exactFit")) return MovieImpl::Scale_ExactFit;
  if (SameIgnoringAsciiCase(name, "noBorder")) return MovieImpl::Scale_NoBorder;
  return MovieImpl::Scale_ShowAll;
}

// Any mode outside the three named ones, Scale_ShowAll included, reads as "showAll".
const char* ScaleModeName(int32_t mode) {
  switch (mode) {
    case MovieImpl::Scale_NoScale: return "noScale";
    case MovieImpl::Scale_ExactFit: return "exactFit";
    case MovieImpl::Scale_NoBorder: return "noBorder";
    default: return "showAll";
  }
}

// The span is truncated toward zero (0 to 99.9 gives 99, a span of -0.5 gives 0). NaN gives 0, and
// spans at or beyond ±2^31, infinities included, are clamped before the conversion because a float
// outside int32's range cannot be converted.
int32_t WholePixels(float from, float to) {
  const float span = to - from;
  if (std::isnan(span)) return 0;
  if (span >= 2147483648.0f) return INT32_MAX;
  if (span <= -2147483648.0f) return INT32_MIN;
  return int32_t(span);
}

// Orientations 0 to 3 name the four positions; anything else reads "unknown".
const char* DeviceOrientationName(int32_t orientation) {
  static const char* const kNames[] = {"default", "rotatedLeft", "rotatedRight", "upsideDown"};
  return orientation >= 0 && orientation < 4 ? kNames[orientation] : "unknown";
}

}  // namespace StageText

// Named apart from the other display files' helpers, which a unity build puts in one unit.
namespace StageNatives {
namespace {

constexpr char kPackage[] = "flash.display";
// The getter and setter packs shared with the other display files.
constexpr uint32_t kGetter = kDisplayGetter;
constexpr uint32_t kSetter = kDisplaySetter;
// Method packs giving the exact argument count each plain Stage method takes.
constexpr uint32_t kNoArgs = PackMethod(MethodThunkEntry::Code_Method, 0, 0);
constexpr uint32_t kOneArg = PackMethod(MethodThunkEntry::Code_Method, 1, 1);
constexpr uint32_t kTwoArgs = PackMethod(MethodThunkEntry::Code_Method, 2, 2);

// The receiver's stage, or null (with TypeError 1034 pending for a receiver that is no Stage);
// `self` tells a Stage a script made (no stage) from a failed receiver.
AS3Stage* StageOfThis(VM& vm, const Value& thisValue, StageInstance** self = nullptr) {
  // NativeThis is what raises the error for a bad receiver; a Stage instance whose display object
  // is not an AS3Stage gives a null stage without any error.
  auto* instance = NativeThis<StageInstance>(vm, thisValue);
  if (self) *self = instance;
  return instance ? dynamic_cast<AS3Stage*>(instance->GetDisplayObject()) : nullptr;
}

// Passes `self` through, so callers can still tell a script-made Stage (self set, no movie) from a
// failed receiver (self null).
MovieImpl* MovieOfThis(VM& vm, const Value& thisValue, StageInstance** self = nullptr) {
  AS3Stage* stage = StageOfThis(vm, thisValue, self);
  return stage ? stage->GetMovieImpl() : nullptr;
}

void SetText(VM& vm, Value& result, const char* text) { result = Value(vm.MakeConstString(text)); }

// A non-string argument, null and undefined included, gives an empty view, so the setters below
// treat it as an empty name: align becomes 0 and scaleMode becomes showAll.
std::string_view TextOf(const Value& value) {
  const ASStringNode* node = value.IsString() ? value.GetStringNode() : nullptr;
  return node ? std::string_view(node->text, node->size) : std::string_view();
}

// ---- the viewport ----

void AlignGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  StageInstance* self = nullptr;
  MovieImpl* movie = MovieOfThis(vm, thisValue, &self);
  // A failed receiver leaves the result untouched with the error pending; a Stage with no movie
  // reads "" through code 0.
  if (self) SetText(vm, result, StageText::AlignmentName(movie ? movie->GetViewAlignment() : 0));
}
void AlignSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  MovieImpl* movie = MovieOfThis(vm, thisValue);
  // A call with no argument, or on a Stage with no movie, changes nothing.
  if (movie && argc) movie->SetViewAlignment(StageText::AlignmentOf(TextOf(argv[0])));
}

void ScaleModeGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  StageInstance* self = nullptr;
  MovieImpl* movie = MovieOfThis(vm, thisValue, &self);
  // A Stage without a movie reads "showAll", the same default ScaleModeName gives.
  if (self) SetText(vm, result, StageText::ScaleModeName(movie ? movie->GetViewScaleMode() : MovieImpl::Scale_ShowAll));
}
void ScaleModeSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  MovieImpl* movie = MovieOfThis(vm, thisValue);
  if (movie && argc) movie->SetViewScaleMode(StageText::ScaleModeOf(TextOf(argv[0])));
}

// stageWidth and stageHeight are the visible frame rectangle's extents cut to whole ints; a Stage
// without a movie reads 0.
template <bool Width>
void StageSizeGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  StageInstance* self = nullptr;
  MovieImpl* movie = MovieOfThis(vm, thisValue, &self);
  if (!self) return;
  int32_t size = 0;
  if (movie) {
    const Render::RectF visible = movie->GetVisibleFrameRect();
    size = Width ? StageText::WholePixels(visible.x1, visible.x2) : StageText::WholePixels(visible.y1, visible.y2);
  }
  result.SetSInt32(size);
}

// The stage's content under its own matrix, in pixels.
template <bool Width>
void ContentSizeGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  StageInstance* self = nullptr;
  AS3Stage* stage = StageOfThis(vm, thisValue, &self);
  if (!self) return;
  double size = 0;
  if (stage) {
    Render::RectF bounds{};
    stage->GetBounds(&bounds, stage->GetMatrix());
    size = Width ? (double(bounds.x2) - bounds.x1) * 0.05 : (double(bounds.y2) - bounds.y1) * 0.05;
  }
  result.SetNumber(size);
}

// A Stage without a movie, or a movie without a definition, reads a frame rate of 0.
void FrameRateGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  StageInstance* self = nullptr;
  MovieImpl* movie = MovieOfThis(vm, thisValue, &self);
  if (!self) return;
  MovieDefImpl* def = movie ? movie->GetMovieDef() : nullptr;
  result.SetNumber(def ? double(def->GetFrameRate()) : 0.0);
}

// A receiver that is a Stage but has no stage object or movie root does nothing and raises
// nothing.
void InvalidateMethod(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned, Value*) {
  AS3Stage* stage = StageOfThis(vm, thisValue);
  if (MovieRoot* root = stage ? stage->GetMovieRoot() : nullptr) root->RequestRender();
}

// ---- focus ----

// Interactive objects, text fields and containers answer for the focus; buttons and plain
// display objects do not.
bool AnswersForFocus(const Object* instance) {
  // The range test counts every kind numbered at or above Type_DisplayObjectContainer, so it
  // depends on the order of the Traits kinds.
  const uint32_t kind = DisplayObjectInstance::KindOf(instance);
  return kind == Traits::Type_InteractiveObject || kind >= Traits::Type_DisplayObjectContainer;
}

// Reads controller 0's focus. InstanceOf does not create an instance, so a focused object with no
// script instance reads null, as do nothing focused and a kind that does not answer for the focus.
void FocusGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  StageInstance* self = nullptr;
  MovieImpl* movie = MovieOfThis(vm, thisValue, &self);
  if (!self) return;
  DisplayObject* focused = movie ? movie->GetFocusedObject(0) : nullptr;
  Object* instance = DisplayObjectInstance::InstanceOf(focused);
  if (instance && AnswersForFocus(instance)) {
    result = Value(instance);
  } else {
    result.SetNull();
  }
}
// A value that is not a display object instance becomes a null target. SetFocus runs only when the
// target differs from the current focus, so assigning the focused object again does nothing; the
// change is made for controller 0 with Focus_Host.
void FocusSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  MovieImpl* movie = MovieOfThis(vm, thisValue);
  if (!movie || !argc) return;
  DisplayObjectInstance* target = AsDisplayObjectInstance(argv[0]);
  DisplayObject* object = target ? target->GetDisplayObject() : nullptr;
  if (object != movie->GetFocusedObject(0)) movie->SetFocus(object, 0, MovieImpl::Focus_Host);
}

void FocusRectGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  StageInstance* self = nullptr;
  AS3Stage* stage = StageOfThis(vm, thisValue, &self);
  // An object that is its own top shows the rectangle until told otherwise.
  if (self) result.SetBool(stage ? stage->IsFocusRectOn() : true);
}
// FocusRect_Set records that a script chose and FocusRect_Value holds the choice. true sets both
// in one call; false needs two calls because each call turns its bits all on or all off.
void FocusRectSet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  AS3Stage* stage = StageOfThis(vm, thisValue);
  if (!stage || !argc) return;
  if (argv[0].ToBoolean()) {
    stage->SetInteractiveFlags(InteractiveObject::IFlag_FocusRectSet | InteractiveObject::IFlag_FocusRectValue, true);
  } else {
    stage->SetInteractiveFlags(InteractiveObject::IFlag_FocusRectValue, false);
    stage->SetInteractiveFlags(InteractiveObject::IFlag_FocusRectSet, true);
  }
}

// ---- orientation ----

void SupportsOrientationChangeGet(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value*) {
  result.SetBool(false);
}

// A Stage without a movie reads false.
void AutoOrientsGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  StageInstance* self = nullptr;
  MovieImpl* movie = MovieOfThis(vm, thisValue, &self);
  // The host's auto-orient option shares the movie's flag bit 0x4000.
  if (self) result.SetBool(movie && (movie->GetFlags() & MovieImpl::Flag_ScriptOption));
}

void DeviceOrientationGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // No device here reports its orientation: the movie's stays the default.
  if (NativeThis<StageInstance>(vm, thisValue)) SetText(vm, result, StageText::DeviceOrientationName(0));
}

// When no orientation has been set, the empty built-in string is returned rather than null.
void OrientationGet(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  StageInstance* self = nullptr;
  AS3Stage* stage = StageOfThis(vm, thisValue, &self);
  if (!self) return;
  ASStringNode* orientation = stage ? stage->GetOrientation() : nullptr;
  result = orientation ? Value(ASString(orientation)) : Value(vm.GetBuiltin(BuiltinStrings::Str_Empty));
}
// A missing or non-string argument is ignored without an error.
void SetOrientationMethod(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  AS3Stage* stage = StageOfThis(vm, thisValue);
  if (stage && argc && argv[0].IsString()) stage->SetOrientation(argv[0].GetStringNode());
}

// ---- listeners ----

// The dispatcher's work first; then a "mouseCursorChange" type (built-in strings are unique, so
// the test is by identity) moves the stage's count, whatever the listener table did.
void CountCursorListeners(VM& vm, const Value& thisValue, unsigned argc, const Value* argv, int32_t delta) {
  if (vm.IsExceptionPending() || !argc || !argv[0].IsString()) return;
  auto* instance = thisValue.IsObject() ? dynamic_cast<StageInstance*>(thisValue.GetObject()) : nullptr;
  auto* stage = instance ? dynamic_cast<AS3Stage*>(instance->GetDisplayObject()) : nullptr;
  if (stage && argv[0].GetStringNode() == vm.GetBuiltin(BuiltinStrings::Str_mouseCursorChange).GetNode()) {
    stage->ChangeMouseCursorListenerCount(delta);
  }
}
// The dispatcher runs first so that any error it raises stops the count from moving.
void StageAddEventListener(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc,
                           Value* argv) {
  AddEventListenerThunk(entry, vm, thisValue, result, argc, argv);
  CountCursorListeners(vm, thisValue, argc, argv, +1);
}
void StageRemoveEventListener(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc,
                              Value* argv) {
  RemoveEventListenerThunk(entry, vm, thisValue, result, argc, argv);
  CountCursorListeners(vm, thisValue, argc, argv, -1);
}

// ---- inert members ----

// Logs "The method <Name>() is not implemented" as a warning and leaves the type's initial result
// (0, false, "" or null, as Result says).
enum class Inert { Nothing, Zero, False, Empty, Null };
// Name is fixed at compile time, and a message longer than 95 characters is cut by snprintf. With
// no output attached nothing is logged, but the result is still set.
template <const char* Name, Inert Result>
void InertMember(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  if (VMOutput* output = vm.GetOutput()) {
    char text[96];
    std::snprintf(text, sizeof(text), "The method %s() is not implemented\n", Name);
    output->Output(VMOutput::Kind_Warning, text);
  }
  // Result is a template argument, so each instantiation takes one branch; Nothing leaves the
  // result as the caller passed it, which is what the setters use.
  switch (Result) {
    case Inert::Zero: result.SetSInt32(0); break;
    case Inert::False: result.SetBool(false); break;
    case Inert::Empty: result = Value(vm.GetBuiltin(BuiltinStrings::Str_Empty)); break;
    case Inert::Null: result.SetNull(); break;
    case Inert::Nothing: break;
  }
}

// These strings appear in the log as given; only the two color names carry the "instance::"
// prefix.
constexpr char kColorGet[] = "instance::Stage::colorGet";
constexpr char kColorSet[] = "instance::Stage::colorSet";
constexpr char kDisplayStateGet[] = "Stage::displayStateGet";
constexpr char kDisplayStateSet[] = "Stage::displayStateSet";
constexpr char kFrameRateSet[] = "Stage::frameRateSet";
constexpr char kFullScreenHeightGet[] = "Stage::fullScreenHeightGet";
constexpr char kFullScreenWidthGet[] = "Stage::fullScreenWidthGet";
constexpr char kSourceRectGet[] = "Stage::fullScreenSourceRectGet";
constexpr char kSourceRectSet[] = "Stage::fullScreenSourceRectSet";
constexpr char kHeightSet[] = "Stage::heightSet";
constexpr char kWidthSet[] = "Stage::widthSet";
constexpr char kQualityGet[] = "Stage::qualityGet";
constexpr char kQualitySet[] = "Stage::qualitySet";
constexpr char kContextMenuGet[] = "Stage::showDefaultContextMenuGet";
constexpr char kContextMenuSet[] = "Stage::showDefaultContextMenuSet";
constexpr char kStageHeightSet[] = "Stage::stageHeightSet";
constexpr char kStageWidthSet[] = "Stage::stageWidthSet";
constexpr char kTabChildrenGet[] = "Stage::tabChildrenGet";
constexpr char kTabChildrenSet[] = "Stage::tabChildrenSet";
constexpr char kTextSnapshotGet[] = "Stage::textSnapshotGet";
constexpr char kAssignFocus[] = "Stage::assignFocus";
constexpr char kIsFocusInaccessible[] = "Stage::isFocusInaccessible";

// Signature arrays: the first slot types the result and any further slots type the arguments in
// order, so setters and methods leave the first slot untyped.
const ClassTypeRecord* const kTextResult[1] = {&kStringType};
const ClassTypeRecord* const kTextArg[2] = {nullptr, &kStringType};
const ClassTypeRecord* const kFlagResult[1] = {&kBooleanType};
const ClassTypeRecord* const kFlagArg[2] = {nullptr, &kBooleanType};
const ClassTypeRecord* const kIntResult[1] = {&kIntType};
const ClassTypeRecord* const kIntArg[2] = {nullptr, &kIntType};
const ClassTypeRecord* const kUIntResult[1] = {&kUIntType};
const ClassTypeRecord* const kUIntArg[2] = {nullptr, &kUIntType};
const ClassTypeRecord* const kNumberResult[1] = {&kNumberType};
const ClassTypeRecord* const kNumberArg[2] = {nullptr, &kNumberType};
const ClassTypeRecord* const kFocusResult[1] = {&kInteractiveObjectType};
const ClassTypeRecord* const kFocusArg[2] = {nullptr, &kInteractiveObjectType};
const ClassTypeRecord* const kRectResult[1] = {&kRectangleType};
const ClassTypeRecord* const kRectArg[2] = {nullptr, &kRectangleType};
const ClassTypeRecord* const kAssignFocusArgs[3] = {nullptr, &kInteractiveObjectType, &kStringType};
const ClassTypeRecord* const kUntypedResult[1] = {nullptr};
// The dispatcher's signatures: useCapture = false, priority = 0, useWeakReference = false.
const ClassTypeRecord* const kAddArgs[6] = {nullptr, &kStringType, &kFunctionType, &kBooleanType, &kIntType, &kBooleanType};
// removeEventListener takes type, listener and useCapture, the last being optional.
const ClassTypeRecord* const kRemoveArgs[4] = {nullptr, &kStringType, &kFunctionType, &kBooleanType};
// Defaults for the trailing optional arguments, in argument order: addEventListener's last three
// and removeEventListener's last one.
const DefaultValueRef kAddDefaults[3] = {{DefaultValueRef::Kind_False, 0}, {DefaultValueRef::Kind_Int, 0}, {DefaultValueRef::Kind_False, 0}};
const DefaultValueRef kRemoveDefaults[1] = {{DefaultValueRef::Kind_False, 0}};

// The only class-level member of Stage; its count reaches kStageType's class-method field.
const MethodThunkEntry kStageClassMethods[] = {
    {&SupportsOrientationChangeGet, kFlagResult, "supportsOrientationChange", nullptr, kGetter, nullptr},
};

// Instance members. addEventListener is packed to take 2 to 5 arguments with three defaults, and
// removeEventListener 2 to 3 with one, matching kAddDefaults and kRemoveDefaults. Members not
// implemented go through InertMember.
const MethodThunkEntry kStageMethods[] = {
    {&AlignGet, kTextResult, "align", nullptr, kGetter, nullptr},
    {&AlignSet, kTextArg, "align", nullptr, kSetter, nullptr},
    {&InertMember<kColorGet, Inert::Zero>, kUIntResult, "color", nullptr, kGetter, nullptr},
    {&InertMember<kColorSet, Inert::Nothing>, kUIntArg, "color", nullptr, kSetter, nullptr},
    {&InertMember<kDisplayStateGet, Inert::Empty>, kTextResult, "displayState", nullptr, kGetter, nullptr},
    {&InertMember<kDisplayStateSet, Inert::Nothing>, kTextArg, "displayState", nullptr, kSetter, nullptr},
    {&FocusGet, kFocusResult, "focus", nullptr, kGetter, nullptr},
    {&FocusSet, kFocusArg, "focus", nullptr, kSetter, nullptr},
    {&FrameRateGet, kNumberResult, "frameRate", nullptr, kGetter, nullptr},
    {&InertMember<kFrameRateSet, Inert::Nothing>, kNumberArg, "frameRate", nullptr, kSetter, nullptr},
    {&InertMember<kSourceRectGet, Inert::Null>, kRectResult, "fullScreenSourceRect", nullptr, kGetter, nullptr},
    {&InertMember<kSourceRectSet, Inert::Nothing>, kRectArg, "fullScreenSourceRect", nullptr, kSetter, nullptr},
    {&ContentSizeGet<false>, kNumberResult, "height", nullptr, kGetter, nullptr},
    {&InertMember<kHeightSet, Inert::Nothing>, kNumberArg, "height", nullptr, kSetter, nullptr},
    {&InertMember<kQualityGet, Inert::Empty>, kTextResult, "quality", nullptr, kGetter, nullptr},
    {&InertMember<kQualitySet, Inert::Nothing>, kTextArg, "quality", nullptr, kSetter, nullptr},
    {&ScaleModeGet, kTextResult, "scaleMode", nullptr, kGetter, nullptr},
    {&ScaleModeSet, kTextArg, "scaleMode", nullptr, kSetter, nullptr},
    {&InertMember<kContextMenuGet, Inert::False>, kFlagResult, "showDefaultContextMenu", nullptr, kGetter, nullptr},
    {&InertMember<kContextMenuSet, Inert::Nothing>, kFlagArg, "showDefaultContextMenu", nullptr, kSetter, nullptr},
    {&FocusRectGet, kFlagResult, "stageFocusRect", nullptr, kGetter, nullptr},
    {&FocusRectSet, kFlagArg, "stageFocusRect", nullptr, kSetter, nullptr},
    {&StageSizeGet<false>, kIntResult, "stageHeight", nullptr, kGetter, nullptr},
    {&InertMember<kStageHeightSet, Inert::Nothing>, kIntArg, "stageHeight", nullptr, kSetter, nullptr},
    {&StageSizeGet<true>, kIntResult, "stageWidth", nullptr, kGetter, nullptr},
    {&InertMember<kStageWidthSet, Inert::Nothing>, kIntArg, "stageWidth", nullptr, kSetter, nullptr},
    {&InertMember<kTabChildrenGet, Inert::False>, kFlagResult, "tabChildren", nullptr, kGetter, nullptr},
    {&InertMember<kTabChildrenSet, Inert::Nothing>, kFlagArg, "tabChildren", nullptr, kSetter, nullptr},
    {&ContentSizeGet<true>, kNumberResult, "width", nullptr, kGetter, nullptr},
    {&InertMember<kWidthSet, Inert::Nothing>, kNumberArg, "width", nullptr, kSetter, nullptr},
    {&AutoOrientsGet, kFlagResult, "autoOrients", nullptr, kGetter, nullptr},
    {&DeviceOrientationGet, kTextResult, "deviceOrientation", nullptr, kGetter, nullptr},
    {&InertMember<kFullScreenHeightGet, Inert::Zero>, kUIntResult, "fullScreenHeight", nullptr, kGetter, nullptr},
    {&InertMember<kFullScreenWidthGet, Inert::Zero>, kUIntResult, "fullScreenWidth", nullptr, kGetter, nullptr},
    {&OrientationGet, kTextResult, "orientation", nullptr, kGetter, nullptr},
    {&InertMember<kTextSnapshotGet, Inert::Null>, kUntypedResult, "textSnapshot", nullptr, kGetter, nullptr},
    {&StageAddEventListener, kAddArgs, "addEventListener", nullptr,
     PackMethod(MethodThunkEntry::Code_Method, 2, 5, false, 3), kAddDefaults},
    {&InertMember<kAssignFocus, Inert::Nothing>, kAssignFocusArgs, "assignFocus", nullptr, kTwoArgs, nullptr},
    {&InvalidateMethod, kUntypedResult, "invalidate", nullptr, kNoArgs, nullptr},
    {&InertMember<kIsFocusInaccessible, Inert::False>, kFlagResult, "isFocusInaccessible", nullptr, kNoArgs, nullptr},
    {&StageRemoveEventListener, kRemoveArgs, "removeEventListener", nullptr,
     PackMethod(MethodThunkEntry::Code_Method, 2, 3, false, 1), kRemoveDefaults},
    {&SetOrientationMethod, kTextArg, "setOrientation", nullptr, kOneArg, nullptr},
};

// ---- constant classes ----

constexpr StringConstant kAlignConstants[] = {{"BOTTOM", "B"},      {"BOTTOM_LEFT", "BL"}, {"BOTTOM_RIGHT", "BR"},
                                              {"LEFT", "L"},        {"RIGHT", "R"},        {"TOP", "T"},
                                              {"TOP_LEFT", "TL"},   {"TOP_RIGHT", "TR"}};
// Scale-mode values that ScaleModeOf matches ignoring case and ScaleModeName gives back.
constexpr StringConstant kScaleModeConstants[] = {
    {"EXACT_FIT", "exactFit"}, {"NO_BORDER", "noBorder"}, {"NO_SCALE", "noScale"}, {"SHOW_ALL", "showAll"}};
// Quality and display state constants only name values; the matching Stage members are inert.
constexpr StringConstant kQualityConstants[] = {{"BEST", "best"}, {"HIGH", "high"}, {"LOW", "low"}, {"MEDIUM", "medium"}};
constexpr StringConstant kDisplayStateConstants[] = {
    {"FULL_SCREEN", "fullScreen"}, {"FULL_SCREEN_INTERACTIVE", "fullScreenInteractive"}, {"NORMAL", "normal"}};
using AlignClass = ConstantsClass<kAlignConstants, std::size(kAlignConstants)>;
using ScaleModeClass = ConstantsClass<kScaleModeConstants, std::size(kScaleModeConstants)>;
using QualityClass = ConstantsClass<kQualityConstants, std::size(kQualityConstants)>;
using DisplayStateClass = ConstantsClass<kDisplayStateConstants, std::size(kDisplayStateConstants)>;
// Members built at compile time from each constant table; their entries become the constant field
// of each info record.
constexpr AlignClass::Members kAlignMembers;
constexpr ScaleModeClass::Members kScaleModeMembers;
constexpr QualityClass::Members kQualityMembers;
constexpr DisplayStateClass::Members kDisplayStateMembers;

// The same role as the shader file's factory, with the class object given first; it is kept inside
// StageNatives' unnamed namespace.
template <typename ClassObject, const ClassInfoRecord& Info>
GcPtr<ClassTraits>& ConstantsFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, ClassObject>(out, vm, Info, 0);
}

// The four constant classes use kFinal, while Stage itself uses kPlain so it can be subclassed.
constexpr uint32_t kPlain = ClassTypeRecord::Flag_Present;
constexpr uint32_t kFinal = kPlain | ClassTypeRecord::Flag_Final;

}  // namespace
}  // namespace StageNatives

// The fields are flags, instance size, class-method count, constant count and instance-method
// count, then the name, the package and the parent DisplayObjectContainer, which supplies the
// child-list and dispatcher members.
const ClassTypeRecord kStageType = {StageNatives::kPlain, uint16_t(sizeof(StageInstance)),
                                    uint16_t(std::size(StageNatives::kStageClassMethods)), 0,
                                    uint16_t(std::size(StageNatives::kStageMethods)), 0, "Stage", StageNatives::kPackage,
                                    &kDisplayObjectContainerType, kNoInterfaces};

namespace StageNatives {
namespace {

// Each constant class is final, has Object as its parent and no methods, and takes its constant
// count from its table.
const ClassTypeRecord kStageAlignType = {kFinal, 64, 0, uint16_t(std::size(kAlignConstants)), 0, 0, "StageAlign", kPackage,
                                         &kObjectType, kNoInterfaces};
const ClassTypeRecord kStageScaleModeType = {kFinal, 64, 0, uint16_t(std::size(kScaleModeConstants)), 0, 0, "StageScaleMode",
                                             kPackage, &kObjectType, kNoInterfaces};
const ClassTypeRecord kStageQualityType = {kFinal, 64, 0, uint16_t(std::size(kQualityConstants)), 0, 0, "StageQuality",
                                           kPackage, &kObjectType, kNoInterfaces};
const ClassTypeRecord kStageDisplayStateType = {kFinal, 64, 0, uint16_t(std::size(kDisplayStateConstants)), 0, 0,
                                                "StageDisplayState", kPackage, &kObjectType, kNoInterfaces};

// Declared ahead of the definitions, each of which passes its own record to its factory as a
// template argument.
extern const ClassInfoRecord kStageClassInfo;
extern const ClassInfoRecord kStageAlignInfo;
extern const ClassInfoRecord kStageScaleModeInfo;
extern const ClassInfoRecord kStageQualityInfo;
extern const ClassInfoRecord kStageDisplayStateInfo;

// DisplayFactory builds Stage's traits as the Type_Stage display kind, with StageInstance as the
// instance.
const ClassInfoRecord kStageClassInfo = {&kStageType, &DisplayFactory<StageInstance, Traits::Type_Stage, kStageClassInfo>,
                                         kStageClassMethods, nullptr, kStageMethods, nullptr};
const ClassInfoRecord kStageAlignInfo = {&kStageAlignType, &ConstantsFactory<AlignClass, kStageAlignInfo>, nullptr,
                                         kAlignMembers.entries, nullptr, nullptr};
const ClassInfoRecord kStageScaleModeInfo = {&kStageScaleModeType, &ConstantsFactory<ScaleModeClass, kStageScaleModeInfo>,
                                             nullptr, kScaleModeMembers.entries, nullptr, nullptr};
const ClassInfoRecord kStageQualityInfo = {&kStageQualityType, &ConstantsFactory<QualityClass, kStageQualityInfo>, nullptr,
                                           kQualityMembers.entries, nullptr, nullptr};
const ClassInfoRecord kStageDisplayStateInfo = {&kStageDisplayStateType,
                                                &ConstantsFactory<DisplayStateClass, kStageDisplayStateInfo>, nullptr,
                                                kDisplayStateMembers.entries, nullptr, nullptr};

}  // namespace
}  // namespace StageNatives

// Stage and its four constant classes as one list for registration, with the count kept in step by
// std::size.
const ClassInfoRecord* const kStageClassList[] = {&StageNatives::kStageClassInfo, &StageNatives::kStageAlignInfo,
                                                  &StageNatives::kStageScaleModeInfo, &StageNatives::kStageQualityInfo,
                                                  &StageNatives::kStageDisplayStateInfo};
const size_t kStageClassCount = std::size(kStageClassList);

}  // namespace Calyxa::Orl::AS3
