/*
 * Native handlers for calyxa.orl.FocusManager, the class-side focus controls for each controller.
 * Most handlers go through SwitchedMovie and answer null, false or 0 while the extensions switch
 * is off; setFocus, getFocus and numFocusGroups use the movie directly and work either way.
 * Controller arguments pass through ReadController, which bounds them by kFocusGroups. moveFocus
 * and findFocus both simulate a named key: they begin a FocusMoveRequest, run it from a start
 * object with RunKey and read back the candidate. moveFocus then applies the candidate to the
 * movie, while findFocus works on a scratch FocusGroup, only reports, and can wrap to a far edge.
 */
#include "uikit/orl/as3/classes/orl/focus_manager.h"

#include "uikit/kernel/log.h"
#include "uikit/orl/as3/classes/orl/movie_access.h"
#include "uikit/orl/as3/classes/orl/orl_thunks.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/display/interactive_object.h"
#include "uikit/orl/movie/focus_group.h"
#include "uikit/orl/movie/movie_impl.h"

#include <cstring>
#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace FocusManagerNatives {

using namespace OrlThunks;

// The movie when the extensions switch is on, else null.
MovieImpl* SwitchedMovie(VM& vm) { return ExtensionsEnabled(vm) ? MovieImplOf(vm) : nullptr; }

// Controllers past the sixteen the movie holds read as controller 0's group would not: they are
// refused (null, false or nothing) rather than indexing past the tables.
bool ReadController(const Value* argv, unsigned argc, unsigned index, uint32_t* out) {
  *out = 0;
  // A missing argument keeps controller 0. An argument that does not convert fails, as does any
  // value from kFocusGroups up, so callers return before reaching per-controller state.
  if (argc > index && !argv[index].ToUInt32(*out)) return false;
  return *out < MovieImpl::kFocusGroups;
}

void AlwaysEnableArrowKeysGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  MovieImpl* movie = SwitchedMovie(vm);
  // True only when the field holds exactly 1; the setter writes 1 or 0.
  result.SetBool(movie && movie->GetFlagField(MovieImpl::Flag_FieldArrowsWithoutRect) == 1);
}

void AlwaysEnableArrowKeysSet(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned argc, Value* argv) {
  if (MovieImpl* movie = SwitchedMovie(vm); movie && argc) {
    movie->SetFlagField(MovieImpl::Flag_FieldArrowsWithoutRect, argv[0].ToBoolean() ? 1 : 0);
  }
}

void DisableFocusKeysGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  MovieImpl* movie = SwitchedMovie(vm);
  result.SetBool(movie && movie->GetFlagField(MovieImpl::Flag_FieldKeysNoFocus) == 1);
}

void DisableFocusKeysSet(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned argc, Value* argv) {
  if (MovieImpl* movie = SwitchedMovie(vm); movie && argc) {
    movie->SetFlagField(MovieImpl::Flag_FieldKeysNoFocus, argv[0].ToBoolean() ? 1 : 0);
  }
}

// The simulated keys: their codes and whether shift is held.
struct SimulatedKey {
  const char* name;
  // The key code passed to the movie's navigation; tab and shifttab share it.
  uint32_t code;
  // When set, the key is sent with modifier bit 0x01.
  bool shift;
};
// FindKey matches these names exactly; shifttab is tab's code 9 with shift held.
constexpr SimulatedKey kKeys[] = {{"up", 38, false},   {"down", 40, false}, {"left", 37, false},
                                  {"right", 39, false}, {"tab", 9, false},   {"shifttab", 9, true}};

// A linear scan over the six names. An unknown name gives null, which moveFocus logs and findFocus
// ignores.
const SimulatedKey* FindKey(const char* name) {
  for (const SimulatedKey& key : kKeys) {
    if (std::strcmp(name, key.name) == 0) return &key;
  }
  return nullptr;
}

void ReturnObject(DisplayObject* object, Value& result) {
  if (Object* script = ScriptObjectOf(object)) {
    result.AssignObject(script);
  } else {
    result.SetNull();
  }
}

// The index of the object in the request's tab order, or -1.
int32_t IndexInOrder(const FocusMoveRequest& request, DisplayObject* object) {
  // No object or no group gives -1, as does an object absent from the group's TabOrder.
  if (!object || !request.Group) return -1;
  const ArrayBuf<DisplayObject*>& order = request.Group->TabOrder;
  for (size_t i = 0; i < order.GetSize(); ++i) {
    if (order[i] == object) return int32_t(i);
  }
  return -1;
}

// Runs the key on a begun request from `start`, as a script asks: arrows move without a shown
// rectangle. The chosen object is left as the request's candidate.
void RunKey(MovieImpl* movie, FocusMoveRequest* request, const SimulatedKey& key, uint32_t controller, DisplayObject* start) {
  // The current object and its index are set before navigating, so the key moves from start; an
  // index of -1 marks a start outside the tab order.
  request->SetCurrent(start);
  request->CurrentIndex = IndexInOrder(*request, start);
  request->NavigateAnyway = true;
  movie->NavigateByKey(key.code, key.shift ? 0x01 : 0, controller, request);
}

DisplayObject* Candidate(const FocusMoveRequest& request) {
  // Answers null when there is no group, or when the index is negative or past the end of
  // TabOrder; the index is checked before any element is read.
  if (!request.Group || request.CandidateIndex < 0 || size_t(request.CandidateIndex) >= request.Group->TabOrder.GetSize()) {
    return nullptr;
  }
  return request.Group->TabOrder[size_t(request.CandidateIndex)];
}

// (key, start = the focused object, includeFocusEnabled = false, controller = 0)
void MoveFocus(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  result.SetNull();
  MovieImpl* movie = SwitchedMovie(vm);
  ASString name = vm.GetBuiltin(0);
  uint32_t controller = 0;
  // argv[0] is read unchecked under moveFocus's one-argument minimum. A name that does not
  // convert, or a controller that fails ReadController, returns null.
  if (!movie || !argv[0].ToString(name) || !ReadController(argv, argc, 3, &controller)) return;
  const SimulatedKey* key = FindKey(name.ToCStr());
  // Only moveFocus warns about an unknown key name, through the movie's log.
  if (!key) {
    Log::LogMessageById(movie->GetLog(), LogMessageId{LogMessageId::Warning}, "moveFocus - invalid string id for key: '%s'",
                        name.ToCStr());
    return;
  }
  // A start argument that is not a display object falls back to the controller's focused object,
  // just as a missing one does.
  DisplayObject* start = argc > 1 ? DisplayObjectOf(argv[1]) : nullptr;
  if (!start) start = movie->GetFocusedObject(controller);
  const bool includeAll = argc > 2 && argv[2].ToBoolean();
  FocusMoveRequest request;
  // Unlike in findFocus, no scratch FocusGroup is passed here.
  movie->BeginTabNavigation(&request, key->code, controller, key->shift ? 0x01 : 0, includeAll, nullptr);
  RunKey(movie, &request, *key, controller, start);
  DisplayObject* chosen = Candidate(request);
  // With a candidate, the request is applied and the candidate is returned. Otherwise the focus is
  // not touched and start is returned, which may itself be null.
  if (chosen) {
    movie->ApplyTabNavigation(&request);
  } else {
    chosen = start;
  }
  ReturnObject(chosen, result);
}

// The edge of the object's stage bounds a wrapping arrow key compares: the far side of the stage
// from where the key goes.
bool WrapEdge(DisplayObject* object, uint32_t code, float* edge) {
  // The bounds are taken in world space through the object's own world matrix; an empty rectangle
  // disqualifies the object.
  Render::Matrix2x4 world;
  object->GetWorldMatrix(&world);
  Render::RectF bounds;
  object->GetBounds(&bounds, world);
  if (bounds.IsEmpty()) return false;
  // Edges that must be smallest are negated, so the caller always keeps the largest. For right,
  // left edges of 50 and 10 give -50 and -10, and -10 wins, which is the object farthest left.
  switch (code) {
    case 37:
      *edge = bounds.x2;  // left: the largest right edge
      return true;
    case 39:
      *edge = -bounds.x1;  // right: the smallest left edge
      return true;
    case 38:
      *edge = bounds.y2;  // up: the largest bottom edge
      return true;
    // Every other code lands here; findFocus reaches it only with down, because it returns for tab
    // earlier.
    default:
      *edge = -bounds.y1;  // down: the smallest top edge
      return true;
  }
}

// Whether a wrapping arrow may land on the object: its mask admits the controller's group and,
// unless every focusable object counts, it is a tab stop.
bool Qualifies(MovieImpl* movie, DisplayObject* object, uint32_t controller, bool includeAll) {
  // The flag test guards the static_cast below; a non-interactive object never qualifies.
  if (!(object->GetFlags() & DisplayObject::Flag_Interactive)) return false;
  auto* interactive = static_cast<InteractiveObject*>(object);
  if (!interactive->IsFocusAllowed(movie, controller)) return false;
  // A positive companion tab index counts as a tab stop even when tab is not enabled.
  return includeAll || interactive->IsTabEnabled() || interactive->QueryCompanionTabIndex() > 0;
}

// (key, container = the modal clip, loop = false, start = the focused object,
// includeFocusEnabled = false, controller = 0): where the key would take the focus; the focus stays.
void FindFocus(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  result.SetNull();
  MovieImpl* movie = SwitchedMovie(vm);
  ASString name = vm.GetBuiltin(0);
  uint32_t controller = 0;
  // The controller is the sixth argument here, at index 5.
  if (!movie || !argv[0].ToString(name) || !ReadController(argv, argc, 5, &controller)) return;
  const SimulatedKey* key = FindKey(name.ToCStr());
  // An unknown key name returns null without logging.
  if (!key) return;
  DisplayObject* start = argc > 3 ? DisplayObjectOf(argv[3]) : nullptr;
  if (!start) start = movie->GetFocusedObject(controller);
  DisplayObject* container = argc > 1 ? DisplayObjectOf(argv[1]) : nullptr;
  // The controller's modal clip is the default container; it may be null, which gives the scratch
  // group no scope.
  if (!container) container = movie->GetModalClip(controller);
  const bool loop = argc > 2 && argv[2].ToBoolean();
  const bool includeAll = argc > 4 && argv[4].ToBoolean();

  // The search works on a local FocusGroup scoped to the container and focused on start. The tab
  // order it builds is read afterwards from scratch.TabOrder, and ApplyTabNavigation is never
  // called.
  FocusGroup scratch;
  scratch.SetTabScope(container ? container->GetNameHandle() : nullptr);
  scratch.Focused.Set(start);
  FocusMoveRequest request;
  movie->BeginTabNavigation(&request, key->code, controller, key->shift ? 0x01 : 0, includeAll, &scratch);
  RunKey(movie, &request, *key, controller, start);
  DisplayObject* chosen = Candidate(request);
  // A candidate equal to start counts as no move and falls through to the wrap logic.
  if (chosen && chosen != start) return ReturnObject(chosen, result);
  const ArrayBuf<DisplayObject*>& order = scratch.TabOrder;
  // Without loop, or with an empty tab order, the answer stays null.
  if (!loop || order.GetSize() == 0) return;
  // Tab wraps to the first entry and shifttab to the last.
  if (key->code == 9) return ReturnObject(key->shift ? order[order.GetSize() - 1] : order[0], result);
  DisplayObject* best = nullptr;
  float bestEdge = 0;
  // Arrows keep the qualifying entry with the largest WrapEdge value; because the comparison is
  // strict, a tie keeps the earlier entry.
  for (size_t i = 0; i < order.GetSize(); ++i) {
    float edge = 0;
    if (!Qualifies(movie, order[i], controller, includeAll) || !WrapEdge(order[i], key->code, &edge)) continue;
    if (!best || edge > bestEdge) {
      best = order[i];
      bestEdge = edge;
    }
  }
  // If nothing qualifies, the first tab-order entry is returned anyway.
  ReturnObject(best ? best : order[0], result);
}

// (object or null, controller = 0)
void SetFocus(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned argc, Value* argv) {
  // Uses the movie directly, so setFocus works with the switch off.
  MovieImpl* movie = MovieImplOf(vm);
  uint32_t controller = 0;
  if (!movie || !ReadController(argv, argc, 1, &controller)) return;
  DisplayObject* object = DisplayObjectOf(argv[0]);
  // Refocusing the object that already has the focus returns early, so SetFocusFromScript runs
  // only on a change.
  if (object == movie->GetFocusedObject(controller)) return;
  movie->SetFocusFromScript(object, controller, MovieImpl::Focus_Host);
}

// Whether the script object is an instance of the library class of that type record.
bool IsInstanceOf(VM& vm, Object* object, const ClassTypeRecord& type) {
  // Finds the library class's instance traits and walks the object's traits up through GetParent;
  // a class with no traits, or a null object, gives false.
  ClassTraits* traits = vm.GetClassTraitsForType(type);
  InstanceTraits* instances = traits ? traits->GetInstanceTraits() : nullptr;
  for (Traits* t = object ? object->GetTraits() : nullptr; t && instances; t = t->GetParent()) {
    if (t == instances) return true;
  }
  return false;
}

// (controller = 0): the focused interactive object, but never a SimpleButton.
void GetFocus(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  result.SetNull();
  MovieImpl* movie = MovieImplOf(vm);
  uint32_t controller = 0;
  if (!movie || !ReadController(argv, argc, 0, &controller)) return;
  Object* script = ScriptObjectOf(movie->GetFocusedObject(controller));
  // The focused object must be an InteractiveObject instance, and a second check then filters out
  // SimpleButton instances.
  if (!script || !IsInstanceOf(vm, script, kInteractiveObjectType) || IsInstanceOf(vm, script, kSimpleButtonType)) return;
  result.AssignObject(script);
}

void NumFocusGroupsGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  MovieImpl* movie = MovieImplOf(vm);
  // Answers 1 without a movie; this getter does not depend on the switch.
  result.SetUInt32(movie ? movie->GetFocusGroupCount() : 1);
}

void SetFocusGroupMask(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value* argv) {
  InteractiveObject* object = SwitchedMovie(vm) ? InteractiveObjectOf(argv[0]) : nullptr;
  uint32_t mask = 0;
  // The mask is truncated to 16 bits, so 0x10003 becomes 0x0003.
  if (object && argv[1].ToUInt32(mask)) object->SetFocusGroupMask(uint16_t(mask));
}

void GetFocusGroupMask(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value* argv) {
  result.SetUInt32(0);
  if (InteractiveObject* object = SwitchedMovie(vm) ? InteractiveObjectOf(argv[0]) : nullptr) {
    result.SetUInt32(object->GetFocusGroupMask());
  }
}

void SetControllerFocusGroup(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value* argv) {
  // Answers false unless both arguments convert; otherwise the answer is whatever the movie's
  // SetControllerFocusGroup returns.
  result.SetBool(false);
  MovieImpl* movie = SwitchedMovie(vm);
  uint32_t controller = 0, group = 0;
  if (movie && argv[0].ToUInt32(controller) && argv[1].ToUInt32(group)) {
    result.SetBool(movie->SetControllerFocusGroup(controller, group));
  }
}

void GetControllerFocusGroup(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value* argv) {
  result.SetUInt32(0);
  MovieImpl* movie = SwitchedMovie(vm);
  uint32_t controller = 0;
  // A controller from kFocusGroups up reads 0.
  if (movie && argv[0].ToUInt32(controller) && controller < MovieImpl::kFocusGroups) {
    result.SetUInt32(movie->GetControllerFocusGroup(controller));
  }
}

void GetControllerMaskByFocusGroup(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value* argv) {
  result.SetUInt32(0);
  MovieImpl* movie = SwitchedMovie(vm);
  uint32_t group = 0;
  // Answers the movie's controller mask for the group, or 0 for an out-of-range group or with the
  // switch off.
  if (movie && argv[0].ToUInt32(group) && group < MovieImpl::kFocusGroups) {
    result.SetUInt32(movie->GetControllersOfGroup(group));
  }
}

// (controller = 0): the modal clip when it is a Sprite (a MovieClip is one too).
void GetModalClip(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  result.SetNull();
  MovieImpl* movie = SwitchedMovie(vm);
  uint32_t controller = 0;
  if (!movie || !ReadController(argv, argc, 0, &controller)) return;
  Object* script = ScriptObjectOf(movie->GetModalClip(controller));
  // A modal clip that is not a Sprite instance is reported as null even though it is set.
  if (script && IsInstanceOf(vm, script, kSpriteType)) result.AssignObject(script);
}

void SetModalClip(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned argc, Value* argv) {
  MovieImpl* movie = SwitchedMovie(vm);
  uint32_t controller = 0;
  // argv[0] goes to SetTabScope as converted; the controller is read from index 1.
  if (movie && ReadController(argv, argc, 1, &controller)) movie->SetTabScope(DisplayObjectOf(argv[0]), controller);
}

// Each type list starts with the result type (null for none), then the arguments; findFocus's
// seven entries cover its result and six arguments.
const ClassTypeRecord* const kMoveArgs[5] = {&kInteractiveObjectType, &kStringType, &kInteractiveObjectType, &kBooleanType,
                                              &kUIntType};
const ClassTypeRecord* const kFindArgs[7] = {&kInteractiveObjectType, &kStringType, &kDisplayObjectContainerType,
                                              &kBooleanType, &kInteractiveObjectType, &kBooleanType, &kUIntType};
const ClassTypeRecord* const kSetFocusArgs[3] = {nullptr, &kInteractiveObjectType, &kUIntType};
const ClassTypeRecord* const kGetFocusArgs[2] = {&kInteractiveObjectType, &kUIntType};
const ClassTypeRecord* const kSetMaskArgs[3] = {nullptr, &kInteractiveObjectType, &kUIntType};
const ClassTypeRecord* const kGetMaskArgs[2] = {&kUIntType, &kInteractiveObjectType};
const ClassTypeRecord* const kGroupArgs[3] = {&kBooleanType, &kUIntType, &kUIntType};
const ClassTypeRecord* const kGetModalArgs[2] = {&kSpriteType, &kUIntType};
const ClassTypeRecord* const kSetModalArgs[3] = {nullptr, &kSpriteType, &kUIntType};

// Each entry's Call range matches how far its handler reads argv: findFocus reads up to index 5
// and moveFocus up to index 3.
const MethodThunkEntry kMethods[] = {
    {&AlwaysEnableArrowKeysGet, kBoolean, "alwaysEnableArrowKeys", nullptr, kGet, nullptr},
    {&AlwaysEnableArrowKeysSet, kBoolean, "alwaysEnableArrowKeys", nullptr, kSet, nullptr},
    {&DisableFocusKeysGet, kBoolean, "disableFocusKeys", nullptr, kGet, nullptr},
    {&DisableFocusKeysSet, kBoolean, "disableFocusKeys", nullptr, kSet, nullptr},
    {&FindFocus, kFindArgs, "findFocus", nullptr, Call(1, 6), nullptr},
    {&GetControllerFocusGroup, kUInt, "getControllerFocusGroup", nullptr, Call(1, 1), nullptr},
    {&GetControllerMaskByFocusGroup, kUInt, "getControllerMaskByFocusGroup", nullptr, Call(1, 1), nullptr},
    {&GetFocus, kGetFocusArgs, "getFocus", nullptr, Call(0, 1), nullptr},
    {&GetFocusGroupMask, kGetMaskArgs, "getFocusGroupMask", nullptr, Call(1, 1), nullptr},
    {&GetModalClip, kGetModalArgs, "getModalClip", nullptr, Call(0, 1), nullptr},
    {&MoveFocus, kMoveArgs, "moveFocus", nullptr, Call(1, 4), nullptr},
    {&NumFocusGroupsGet, kUInt, "numFocusGroups", nullptr, kGet, nullptr},
    {&SetControllerFocusGroup, kGroupArgs, "setControllerFocusGroup", nullptr, Call(2, 2), nullptr},
    {&SetFocus, kSetFocusArgs, "setFocus", nullptr, Call(1, 2), nullptr},
    {&SetFocusGroupMask, kSetMaskArgs, "setFocusGroupMask", nullptr, Call(2, 2), nullptr},
    {&SetModalClip, kSetModalArgs, "setModalClip", nullptr, Call(1, 2), nullptr},
};

constexpr uint32_t kFinal = ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final;

}  // namespace FocusManagerNatives

const ClassTypeRecord kFocusManagerType = {FocusManagerNatives::kFinal, 64, uint16_t(std::size(FocusManagerNatives::kMethods)),
                                           0, 0, 0, "FocusManager", "calyxa.orl", &kObjectType, kNoInterfaces};
// There is no member table; the canonical factory builds the class from this record.
const ClassInfoRecord kFocusManagerClassInfo = {&kFocusManagerType, &CanonicalFactory<kFocusManagerClassInfo>,
                                                FocusManagerNatives::kMethods, nullptr, nullptr, nullptr};

}  // namespace Calyxa::Orl::AS3
