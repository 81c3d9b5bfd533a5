/*
 * Script-side static functions that read and write per-object settings on display objects, where
 * the first argument names the object: batching, a renderer string and a renderer float, and, for
 * interactive objects, the hit-test-off and top-most flags. Each thunk resolves argv[0] to a
 * native object and then reads argv[1] as the new value. When that lookup gives null, setters do
 * nothing and getters return false, a default string or NaN. The tables at the bottom pair each
 * thunk with its script name and type list. The two class records attach those tables as
 * class-side methods of DisplayObjectEx and InteractiveObjectEx.
 */
#include "uikit/orl/as3/classes/orl/display_object_ex.h"

#include "uikit/orl/as3/classes/orl/movie_access.h"
#include "uikit/orl/as3/classes/orl/orl_thunks.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/interactive_object.h"
#include "uikit/orl/movie/movie_impl.h"

#include <cmath>
#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace DisplayObjectExNatives {

using namespace OrlThunks;

// ToBoolean means any truthy second argument turns batching off for the object, and a falsy one
// turns it back on.
void DisableBatching(const MethodThunkEntry&, VM&, const Value&, Value&, unsigned, Value* argv) {
  if (DisplayObject* object = DisplayObjectOf(argv[0])) object->DisableBatching(argv[1].ToBoolean());
}

void IsBatchingDisabled(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value* argv) {
  DisplayObject* object = DisplayObjectOf(argv[0]);
  // The short-circuit keeps a null object from being dereferenced and reports it as not disabled.
  result.SetBool(object && object->IsBatchingDisabled());
}

void SetRendererString(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value* argv) {
  DisplayObject* object = DisplayObjectOf(argv[0]);
  if (!object) return;
  // text starts as builtin string 0 and is used only when ToString fills it. If conversion fails,
  // the object's current string stays as it was.
  ASString text = vm.GetBuiltin(0);
  // null and undefined are checked before ToString, so they clear the setting with nullptr instead
  // of being converted to text and stored.
  if (argv[1].IsNullOrUndefined()) {
    object->SetRendererString(nullptr);
  } else if (argv[1].ToString(text)) {
    object->SetRendererString(text.ToCStr());
  }
}

void GetRendererString(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value* argv) {
  DisplayObject* object = DisplayObjectOf(argv[0]);
  // A missing object and an object with no string set both end up as builtin string 0, so script
  // cannot tell them apart.
  const char* text = object ? object->GetRendererString() : nullptr;
  result.AssignString(text ? vm.MakeString(text) : vm.GetBuiltin(0));
}

void SetRendererFloat(const MethodThunkEntry&, VM&, const Value&, Value&, unsigned, Value* argv) {
  DisplayObject* object = DisplayObjectOf(argv[0]);
  // A failed ToNumber leaves the stored float unchanged. The double is narrowed to float, so a
  // value can read back differently: 0.1 comes back from GetRendererFloat as 0.10000000149011612.
  double value = 0;
  if (object && argv[1].ToNumber(value)) object->SetRendererFloat(float(value));
}

void GetRendererFloat(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value* argv) {
  DisplayObject* object = DisplayObjectOf(argv[0]);
  // NaN rather than 0 is returned for a missing object, so it cannot be mistaken for a stored
  // zero.
  result.SetNumber(object ? double(object->GetRendererFloat()) : std::nan(""));
}

void SetHitTestDisable(const MethodThunkEntry&, VM&, const Value&, Value&, unsigned, Value* argv) {
  if (InteractiveObject* object = InteractiveObjectOf(argv[0])) {
    // A true argument sets IFlag_HitTestOff, so true means hit testing is turned off, not on.
    object->SetInteractiveFlags(InteractiveObject::IFlag_HitTestOff, argv[1].ToBoolean());
  }
}

void GetHitTestDisable(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value* argv) {
  InteractiveObject* object = InteractiveObjectOf(argv[0]);
  // Only the HitTestOff bit is tested; other interactive flags do not change the result.
  result.SetBool(object && (object->GetInteractiveFlags() & InteractiveObject::IFlag_HitTestOff) != 0);
}

// The flag follows the object onto the movie's top-most layer and off it again.
void SetTopmostLevel(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value* argv) {
  InteractiveObject* object = InteractiveObjectOf(argv[0]);
  MovieImpl* movie = MovieImplOf(vm);
  if (!object) return;
  const bool on = argv[1].ToBoolean();
  // The object's flag is set first, so GetTopmostLevel reports the new state even when there is no
  // movie whose top-most list could be updated.
  object->SetFlags(DisplayObject::Flag_Topmost, on);
  // With no movie, only the flag changes and no layer list is touched.
  if (!movie) return;
  if (on) {
    movie->AddTopmost(object);
  } else {
    movie->RemoveTopmost(object);
  }
}

void GetTopmostLevel(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value* argv) {
  InteractiveObject* object = InteractiveObjectOf(argv[0]);
  // Reads only the object's own flag, not the movie's top-most list.
  result.SetBool(object && (object->GetFlags() & DisplayObject::Flag_Topmost) != 0);
}

// Each type list reads as the result type first, then the argument types. Setters return nothing
// (nullptr) and take an object and a value; getters return the value's type and take only the
// object.
const ClassTypeRecord* const kObjectFlagArgs[3] = {nullptr, &kDisplayObjectType, &kBooleanType};
const ClassTypeRecord* const kObjectFlagResult[2] = {&kBooleanType, &kDisplayObjectType};
const ClassTypeRecord* const kObjectStringArgs[3] = {nullptr, &kDisplayObjectType, &kStringType};
const ClassTypeRecord* const kObjectStringResult[2] = {&kStringType, &kDisplayObjectType};
const ClassTypeRecord* const kObjectNumberArgs[3] = {nullptr, &kDisplayObjectType, &kNumberType};
const ClassTypeRecord* const kObjectNumberResult[2] = {&kNumberType, &kDisplayObjectType};
const ClassTypeRecord* const kInteractiveFlagArgs[3] = {nullptr, &kDisplayObjectType, &kBooleanType};
const ClassTypeRecord* const kInteractiveFlagResult[2] = {&kBooleanType, &kDisplayObjectType};

// Call(2, 2) marks the setters, which read the object and the value from argv. Call(1, 1) marks
// the getters, which read only argv[0].
const MethodThunkEntry kDisplayMethods[] = {
    {&DisableBatching, kObjectFlagArgs, "disableBatching", nullptr, Call(2, 2), nullptr},
    {&GetRendererFloat, kObjectNumberResult, "getRendererFloat", nullptr, Call(1, 1), nullptr},
    {&GetRendererString, kObjectStringResult, "getRendererString", nullptr, Call(1, 1), nullptr},
    {&IsBatchingDisabled, kObjectFlagResult, "isBatchingDisabled", nullptr, Call(1, 1), nullptr},
    {&SetRendererFloat, kObjectNumberArgs, "setRendererFloat", nullptr, Call(2, 2), nullptr},
    {&SetRendererString, kObjectStringArgs, "setRendererString", nullptr, Call(2, 2), nullptr},
};
const MethodThunkEntry kInteractiveMethods[] = {
    {&GetHitTestDisable, kInteractiveFlagResult, "getHitTestDisable", nullptr, Call(1, 1), nullptr},
    {&GetTopmostLevel, kInteractiveFlagResult, "getTopmostLevel", nullptr, Call(1, 1), nullptr},
    {&SetHitTestDisable, kInteractiveFlagArgs, "setHitTestDisable", nullptr, Call(2, 2), nullptr},
    {&SetTopmostLevel, kInteractiveFlagArgs, "setTopmostLevel", nullptr, Call(2, 2), nullptr},
};

constexpr uint32_t kPlain = ClassTypeRecord::Flag_Present;

}  // namespace DisplayObjectExNatives

// The method count sits in the third count slot. That slot pairs with the class-side method table
// in the ClassInfo record's third slot, which is why these functions are called on the class with
// the object passed as argv[0].
const ClassTypeRecord kDisplayObjectExType = {DisplayObjectExNatives::kPlain, 64,
                                              uint16_t(std::size(DisplayObjectExNatives::kDisplayMethods)), 0, 0, 0,
                                              "DisplayObjectEx", "calyxa.orl", &kObjectType, kNoInterfaces};
const ClassInfoRecord kDisplayObjectExClassInfo = {&kDisplayObjectExType, &CanonicalFactory<kDisplayObjectExClassInfo>,
                                                   DisplayObjectExNatives::kDisplayMethods, nullptr, nullptr, nullptr};
// InteractiveObjectEx names DisplayObjectEx as its parent record and carries only the four
// interactive-object functions in its own table.
const ClassTypeRecord kInteractiveObjectExType = {DisplayObjectExNatives::kPlain, 64,
                                                  uint16_t(std::size(DisplayObjectExNatives::kInteractiveMethods)), 0, 0, 0,
                                                  "InteractiveObjectEx", "calyxa.orl", &kDisplayObjectExType, kNoInterfaces};
const ClassInfoRecord kInteractiveObjectExClassInfo = {&kInteractiveObjectExType, &CanonicalFactory<kInteractiveObjectExClassInfo>,
                                                       DisplayObjectExNatives::kInteractiveMethods, nullptr, nullptr, nullptr};

}  // namespace Calyxa::Orl::AS3
