// flash.events.TouchEvent, GestureEvent, PressAndTapGestureEvent, TransformGestureEvent and the
// constants of GesturePhase.

#include "uikit/orl/as3/classes/events/touch_event_classes.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/classes/events/event_member_thunks.h"
#include "uikit/orl/as3/classes/events/movie_event_classes.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/display/display_object.h"

#include <cstring>
#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace {

// The display object of the event's target, or null when the target is none.
DisplayObject* TargetObject(const EventInstance& e) {
  // Only a target whose kind is a display kind may be cast to DisplayObjectInstance, so any other
  // object, or no target at all, yields null; every derivation then falls back to zeros.
  Object* target = e.GetTarget();
  if (!target || !DisplayObjectInstance::IsDisplayKind(DisplayObjectInstance::KindOf(target))) return nullptr;
  return static_cast<DisplayObjectInstance*>(target)->GetDisplayObject();
}

// The inverse of the target's world matrix (of its parent's with `parent`: the identity when it
// has none); false when the target is no display object.
bool InverseWorld(const EventInstance& e, bool parent, Render::Matrix2x4* out) {
  // Without a display object there is no matrix to invert, and the caller zeroes its local values
  // instead.
  DisplayObject* object = TargetObject(e);
  if (!object) return false;
  // Starting from the identity means a target with no parent, asked for its parent's matrix,
  // inverts the identity, so stage twips pass through unchanged.
  Render::Matrix2x4 world;
  world.SetIdentity();
  if (!parent) {
    object->GetWorldMatrix(&world);
  } else if (DisplayObject* p = object->GetParent()) {
    p->GetWorldMatrix(&world);
  }
  // The result maps stage twips into the target's (or parent's) space, because the world matrix
  // maps the other way.
  out->SetInverse(world);
  return true;
}

// A stage point through the inverse matrix, in single precision.
void Map(const Render::Matrix2x4& m, double x, double y, double* ox, double* oy) {
  // Only the first two rows are used, with column 3 as the translation. Example: a target 50
  // pixels right has world translation 1000 twips, so the inverse turns stage x 1200 into 200
  // twips, which the getters report as 10 pixels.
  const float fx = float(x), fy = float(y);
  *ox = double(m.M[0][0] * fx + m.M[0][1] * fy + m.M[0][3]);
  *oy = double(m.M[1][0] * fx + m.M[1][1] * fy + m.M[1][3]);
}

// Any value is accepted; no argument is rejected as a non-boolean.
bool Flag(const Value& v) { return v.ToBoolean(); }

// Script values are pixels and fields are twips, so 9.0 becomes 180. When the value does not
// convert to a number, the field keeps its previous value.
double Twips(const Value& v, double fallback) {
  double n = 0;
  return v.ToNumber(n) ? n * 20 : fallback;
}

// The five modifier keys from the arguments first..first+4 (0-based) that are present.
template <typename T>
void ReadKeys(T& e, unsigned argc, const Value* argv, unsigned first) {
  // The order ctrl, alt, shift, command, control is the constructors' argument order. A key whose
  // argument is absent keeps its current value, 0 for a new event.
  uint8_t* keys[5] = {&e.ctrlKey, &e.altKey, &e.shiftKey, &e.commandKey, &e.controlKey};
  for (unsigned i = 0; i < 5; ++i) {
    if (argc > first + i) *keys[i] = Flag(argv[first + i]) ? 1 : 0;
  }
}

// Shared by every Clone so the five modifier flags are copied the same way in each class.
template <typename T>
void CopyKeys(const T& from, T& to) {
  to.altKey = from.altKey, to.ctrlKey = from.ctrlKey, to.shiftKey = from.shiftKey;
  to.commandKey = from.commandKey, to.controlKey = from.controlKey;
}

// Index i is phase value i + 1, and phase 0 stands for null, so SetPhase and PhaseGet must agree
// on this order; reordering it changes what stored phase numbers mean.
const char* const kPhaseNames[] = {"all", "begin", "end", "update"};

}  // namespace

// ---- TouchEvent ----

void TouchEventInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  // The base's children are visited first, then relatedObject, so the collector sees the object
  // this event holds on to.
  EventInstance::VisitChildren(collector, visit);
  relatedObject.Visit(collector, visit);
}

void TouchEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  EventInstance::AS3Constructor(argc, argv);
  // With no arguments the base has already run and every field keeps its default.
  if (argc == 0) return;
  int32_t id = 0;
  // touchPointID changes only when argument 3 converts to an int32; otherwise it stays 0.
  if (argc >= 4 && argv[3].ToInt32(id)) touchPointID = id;
  if (argc >= 5) isPrimaryTouchPoint = Flag(argv[4]) ? 1 : 0;
  // Arguments 5 to 8 fill these four fields in order. Any one of them present sets localDone, so
  // Derive will not run later even for fields left at 0; given only localX = 9, localX becomes 180
  // twips and localY stays 0.
  double* places[4] = {&localX, &localY, &sizeX, &sizeY};
  for (unsigned i = 0; i < 4; ++i) {
    if (argc >= 6 + i) {
      *places[i] = Twips(argv[5 + i], *places[i]);
      localDone = 1;
    }
  }
  double n = 0;
  // A non-numeric pressure leaves the default 1.0.
  if (argc >= 10 && argv[9].ToNumber(n)) pressure = n;
  if (argc >= 11) {
    // Clearing first means an argument that is not an interactive object leaves relatedObject null
    // rather than keeping an older value.
    relatedObject.Reset();
    if (EventThunks::IsInteractiveObject(argv[10])) relatedObject.SetPtr(argv[10].GetObject());
  }
  ReadKeys(*this, argc, argv, 11);
}

ClassTraits* TouchEventInstance::GetEventClass() const { return GetVM().GetClassTraitsForType(kTouchEventType); }

bool TouchEventInstance::Clone(GcPtr<EventInstance>& out) {
  // CloneThen receives a lambda that fills the subclass fields of the new copy.
  return CloneThen<TouchEventInstance, EventInstance>(*this, out, [this](TouchEventInstance& copy) {
    CopyKeys(*this, copy);
    copy.pressure = pressure;
    // The copy points to the same related object as the original.
    copy.relatedObject.SetPtr(relatedObject.Get());
    copy.localX = localX, copy.localY = localY, copy.stageX = stageX, copy.stageY = stageY;
    copy.sizeX = sizeX, copy.sizeY = sizeY;
    copy.touchPointID = touchPointID;
    copy.isPrimaryTouchPoint = isPrimaryTouchPoint;
    // localDone is copied, so a clone keeps the original's derived or script-set locals and does
    // not derive them again from its own target.
    copy.localDone = localDone;
  });
}

void TouchEventInstance::Derive() {
  // Derivation runs once. Later target or stage changes do not alter the locals, and neither does
  // a value a script or the constructor wrote.
  if (localDone) return;
  Render::Matrix2x4 inverse;
  if (InverseWorld(*this, false, &inverse)) {
    Map(inverse, stageX, stageY, &localX, &localY);
    // The size goes through the same mapping as a point, translation included. With the target 50
    // pixels right, a sizeX of 55 pixels (1100 twips) maps to 100 twips and reads as 5.
    Map(inverse, sizeX, sizeY, &sizeX, &sizeY);
  } else {
    // Sizes are zeroed too, even if they were set directly, because no local space exists without
    // a display-object target.
    localX = localY = sizeX = sizeY = 0;
  }
  // The flag is set even on the zero path, so a target assigned afterwards does not trigger a new
  // derivation.
  localDone = 1;
}

// ---- GestureEvent ----

void GestureEventInstance::SetPhase(const Value& value) {
  // Resetting first makes every non-matching case end at 0, which PhaseGet reports as null.
  phase = 0;
  if (!value.IsString() || value.IsNullString()) return;
  const char* text = value.GetStringNode()->text;
  for (int32_t i = 0; i < 4; ++i) {
    // The match is exact and case-sensitive. The names are distinct, so at most one iteration
    // assigns.
    if (std::strcmp(text, kPhaseNames[i]) == 0) phase = i + 1;
  }
}

void GestureEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  EventInstance::AS3Constructor(argc, argv);
  if (argc == 0) return;
  // Argument 3 is the phase.
  if (argc >= 4) {
    ASString text = GetVM().GetBuiltin(0);
    // An explicit null, as object or as string, clears the phase to 0.
    if (argv[3].IsNullObject() || argv[3].IsNullString()) {
      SetPhase(Value::GetNull());
    } else if (argv[3].ToString(text)) {
      SetPhase(Value(text));
    }
  }
  // Each local position given marks localDone, so DeriveLocal will not replace it.
  if (argc >= 5) localX = Twips(argv[4], localX), localDone = 1;
  if (argc >= 6) localY = Twips(argv[5], localY), localDone = 1;
  ReadKeys(*this, argc, argv, 6);
}

ClassTraits* GestureEventInstance::GetEventClass() const { return GetVM().GetClassTraitsForType(kGestureEventType); }

// Used by the three gesture Clone methods so the shared gesture fields, localDone included, are
// copied in one place.
void GestureEventInstance::CopyGestureFields(GestureEventInstance& copy) const {
  CopyKeys(*this, copy);
  copy.localX = localX, copy.localY = localY, copy.stageX = stageX, copy.stageY = stageY;
  copy.phase = phase;
  copy.localDone = localDone;
}

bool GestureEventInstance::Clone(GcPtr<EventInstance>& out) {
  return CloneThen<GestureEventInstance, EventInstance>(*this, out,
                                                        [this](GestureEventInstance& copy) { CopyGestureFields(copy); });
}

void GestureEventInstance::DeriveLocal() {
  // This works like TouchEventInstance::Derive without the sizes: it runs once, and yields zeros
  // when the target is not a display object.
  if (localDone) return;
  Render::Matrix2x4 inverse;
  if (InverseWorld(*this, false, &inverse)) {
    Map(inverse, stageX, stageY, &localX, &localY);
  } else {
    localX = localY = 0;
  }
  localDone = 1;
}

// ---- PressAndTapGestureEvent ----

void PressAndTapGestureEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  // The gesture part without its keys (arguments 7 and 8 are the tap's position here).
  GestureEventInstance::AS3Constructor(argc < 6 ? argc : 6, argv);
  // The gesture constructor above saw at most six arguments, so arguments 6 and 7 were not read as
  // modifier keys.
  if (argc == 0) return;
  double n = 0;
  // DeriveTap runs before the store, so it marks tapLocalDone first and can never later overwrite
  // the given value. A tap position given on only one axis leaves the other axis at its derived
  // value or at 0.
  if (argc >= 7 && argv[6].ToNumber(n)) DeriveTap(), tapLocalX = n * 20;
  if (argc >= 8 && argv[7].ToNumber(n)) DeriveTap(), tapLocalY = n * 20;
  // Here the modifier keys start at argument 8, two later than in a plain gesture.
  ReadKeys(*this, argc, argv, 8);
}

ClassTraits* PressAndTapGestureEventInstance::GetEventClass() const {
  return GetVM().GetClassTraitsForType(kPressAndTapGestureEventType);
}

bool PressAndTapGestureEventInstance::Clone(GcPtr<EventInstance>& out) {
  return CloneThen<PressAndTapGestureEventInstance, EventInstance>(*this, out, [this](PressAndTapGestureEventInstance& copy) {
    CopyGestureFields(copy);
    // tapStageValid is copied along with the flags, so a clone derives the tap the same way the
    // original would.
    copy.tapLocalX = tapLocalX, copy.tapLocalY = tapLocalY, copy.tapStageX = tapStageX, copy.tapStageY = tapStageY;
    copy.tapLocalDone = tapLocalDone;
    copy.tapStageValid = tapStageValid;
  });
}

void PressAndTapGestureEventInstance::DeriveTap() {
  if (tapLocalDone) return;
  Render::Matrix2x4 inverse;
  // An unknown tap stage position yields zeros, not a mapping of 0,0. Example: with the target 50
  // pixels right, tapStageX 1600 twips becomes 600 and reads 30, and tapStageY 20 twips reads 1.
  if (tapStageValid && InverseWorld(*this, false, &inverse)) {
    Map(inverse, tapStageX, tapStageY, &tapLocalX, &tapLocalY);
  } else {
    tapLocalX = tapLocalY = 0;
  }
  tapLocalDone = 1;
}

// ---- TransformGestureEvent ----

void TransformGestureEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  GestureEventInstance::AS3Constructor(argc, argv);
  if (argc == 0) return;
  double n = 0;
  // Scale and rotation are stored as given, without the twips conversion that positions and
  // offsets get.
  double* plain[3] = {&scaleX, &scaleY, &rotation};
  for (unsigned i = 0; i < 3; ++i) {
    if (argc >= 7 + i && argv[6 + i].ToNumber(n)) *plain[i] = n;
  }
  // Offsets arrive in pixels and are kept as stage-space twips.
  if (argc >= 10) stageOffsetX = Twips(argv[9], stageOffsetX);
  if (argc >= 11) stageOffsetY = Twips(argv[10], stageOffsetY);
  // A constructed event reads back the offsets it was given (0 when none were).
  if (argc >= 5) {
    // Setting offsetDone stops DeriveOffsets from replacing these with values mapped through the
    // parent's matrix. For example, an offset of 10 pixels is stored as 200 twips and read back as
    // 10.
    offsetX = stageOffsetX, offsetY = stageOffsetY;
    offsetDone = 1;
  }
  // Arguments 11 to 15 are this class's modifier keys.
  ReadKeys(*this, argc, argv, 11);
}

ClassTraits* TransformGestureEventInstance::GetEventClass() const {
  return GetVM().GetClassTraitsForType(kTransformGestureEventType);
}

bool TransformGestureEventInstance::Clone(GcPtr<EventInstance>& out) {
  return CloneThen<TransformGestureEventInstance, EventInstance>(*this, out, [this](TransformGestureEventInstance& copy) {
    CopyGestureFields(copy);
    copy.stageOffsetX = stageOffsetX, copy.stageOffsetY = stageOffsetY;
    copy.scaleX = scaleX, copy.scaleY = scaleY, copy.rotation = rotation;
    // offsetX and offsetY are not copied, and the done flag is cleared, so the copy derives its
    // offsets from its own target's parent even when the original's were given or set by a script.
    copy.offsetDone = 0;
  });
}

void TransformGestureEventInstance::DeriveOffsets() {
  if (offsetDone) return;
  Render::Matrix2x4 inverse;
  // The offsets use the parent's space, not the target's own.
  if (InverseWorld(*this, true, &inverse)) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Map(inverse, stageX, stageY, &x0, &y0);
    Map(inverse, stageX + stageOffsetX, stageY + stageOffsetY, &x1, &y1);
    // Mapping both ends of the offset and subtracting cancels the translation, leaving scale and
    // rotation. Example: under a parent scaled by two, a stage offset of 200 twips maps to 100
    // twips and reads 5 pixels.
    offsetX = x1 - x0, offsetY = y1 - y0;
  } else {
    offsetX = offsetY = 0;
  }
  offsetDone = 1;
}

namespace {

using namespace EventThunks;

using TE = TouchEventInstance;
using GE = GestureEventInstance;
using PE = PressAndTapGestureEventInstance;
using XE = TransformGestureEventInstance;

// A twips field read in pixels after `Derive` ran, and written in twips after it ran (so that a
// later derivation never overwrites a script's value).
template <typename T, typename Owner, void (Owner::*Derive)(), double Owner::*F>
void DerivedGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  // T is the class the receiver must be and Owner is the class declaring the field, so one
  // template serves both a class's own members and the ones it inherits. When the receiver is not
  // a T, nothing is set.
  T* e = This<T>(vm, self);
  if (!e) return;
  (e->*Derive)();
  // Multiplying by 0.05 turns twips into pixels.
  result.SetNumber(e->*F * 0.05);
}
template <typename T, typename Owner, void (Owner::*Derive)(), double Owner::*F>
void DerivedSet(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value* argv) {
  T* e = This<T>(vm, self);
  if (!e) return;
  (e->*Derive)();
  // Pixels become twips, so setting localX to 3 stores 60.
  e->*F = argv[0].AsNumber() * 20;
}
template <typename T, typename Owner, double Owner::*F>
void StageGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  // Stage positions are read-only to scripts; only native code writes them.
  if (T* e = This<T>(vm, self)) result.SetNumber(e->*F * 0.05);
}
template <typename T, typename Owner, uint8_t Owner::*F>
void KeyGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  // Any non-zero byte reads as true.
  if (T* e = This<T>(vm, self)) result.SetBool(e->*F != 0);
}
template <typename T, typename Owner, uint8_t Owner::*F>
void KeySet(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value* argv) {
  if (T* e = This<T>(vm, self)) e->*F = argv[0].ToBoolean() ? 1 : 0;
}

// The getter always reports false.
void InaccessibleGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  if (This<TE>(vm, self)) result.SetBool(false);
}
// The call only checks the receiver's type and discards the value.
void InaccessibleSet(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value*) { This<TE>(vm, self); }

void RelatedGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  TE* e = This<TE>(vm, self);
  if (!e) return;
  // An empty pointer reads as null.
  if (e->relatedObject) {
    result.AssignObject(e->relatedObject.Get());
  } else {
    result.SetNull();
  }
}
void RelatedSet(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value* argv) {
  TE* e = This<TE>(vm, self);
  // Unlike the constructor, this setter accepts any object, not only interactive ones. A
  // non-object clears the field.
  if (e) e->relatedObject.SetPtr(argv[0].IsObject() ? argv[0].GetObject() : nullptr);
}

void TouchUpdateAfterEvent(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value*) {
  // Nothing is updated; the call only logs that the method is not implemented.
  if (This<TE>(vm, self)) LogNotImplemented(vm, "instance::TouchEvent::updateAfterEvent()");
}
void GestureUpdateAfterEvent(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value*) {
  if (This<GE>(vm, self)) LogNotImplemented(vm, "instance::GestureEvent::updateAfterEvent()");
}

void PhaseGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  GE* e = This<GE>(vm, self);
  if (!e) return;
  // Values outside 1 to 4, including the 0 that SetPhase stores for unknown text, read as null.
  if (e->phase >= 1 && e->phase <= 4) {
    result.AssignString(vm.MakeConstString(kPhaseNames[e->phase - 1]));
  } else {
    result.SetNull();
  }
}
void PhaseSet(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value* argv) {
  // The setter runs the same matching as the constructor, so an unknown string clears the phase to
  // null.
  if (GE* e = This<GE>(vm, self)) e->SetPhase(argv[0]);
}

void TouchToString(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  PrintWith(vm, self, result, "TouchEvent",
            {"type", "bubbles", "cancelable", "eventPhase", "touchPointID", "isPrimaryTouchPoint", "localX", "localY", "stageX",
             "stageY", "sizeX", "sizeY", "relatedObject", "ctrlKey", "altKey", "shiftKey", "commandKey", "controlKey"});
}
void GestureToString(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  PrintWith(vm, self, result, "GestureEvent",
            {"type", "bubbles", "cancelable", "phase", "localX", "localY", "stageX", "stageY", "ctrlKey", "altKey", "shiftKey",
             "commandKey", "controlKey"});
}
void PressAndTapToString(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  // This list names tapLocalX and tapLocalY where the other gesture lists name stageX and stageY.
  PrintWith(vm, self, result, "PressAndTapGestureEvent",
            {"type", "bubbles", "cancelable", "phase", "localX", "localY", "tapLocalX", "tapLocalY", "ctrlKey", "altKey",
             "shiftKey", "commandKey", "controlKey"});
}
void TransformGestureToString(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  PrintWith(vm, self, result, "TransformGestureEvent",
            {"type", "bubbles", "cancelable", "phase", "localX", "localY", "stageX", "stageY", "scaleX", "scaleY", "rotation",
             "offsetX", "offsetY", "ctrlKey", "altKey", "shiftKey", "commandKey", "controlKey"});
}

// This is the type list for relatedObject's getter and setter.
const ClassTypeRecord* const kObjectResult[2] = {&kObjectType, &kObjectType};
// This is the type list for the updateAfterEvent entries.
const ClassTypeRecord* const kVoidResult[1] = {nullptr};

// Expands to ten entries, a getter and a setter for each modifier key. The Owner parameter names
// the class that declares the flags.
#define VISTREL_KEYS(T, Owner)                                                                                   \
  {&KeyGet<T, Owner, &Owner::altKey>, kBooleanType1, "altKey", nullptr, kGetter, nullptr},                      \
      {&KeySet<T, Owner, &Owner::altKey>, kBooleanType1, "altKey", nullptr, kSetter, nullptr},                  \
      {&KeyGet<T, Owner, &Owner::commandKey>, kBooleanType1, "commandKey", nullptr, kGetter, nullptr},          \
      {&KeySet<T, Owner, &Owner::commandKey>, kBooleanType1, "commandKey", nullptr, kSetter, nullptr},          \
      {&KeyGet<T, Owner, &Owner::controlKey>, kBooleanType1, "controlKey", nullptr, kGetter, nullptr},          \
      {&KeySet<T, Owner, &Owner::controlKey>, kBooleanType1, "controlKey", nullptr, kSetter, nullptr},          \
      {&KeyGet<T, Owner, &Owner::ctrlKey>, kBooleanType1, "ctrlKey", nullptr, kGetter, nullptr},                \
      {&KeySet<T, Owner, &Owner::ctrlKey>, kBooleanType1, "ctrlKey", nullptr, kSetter, nullptr},                \
      {&KeyGet<T, Owner, &Owner::shiftKey>, kBooleanType1, "shiftKey", nullptr, kGetter, nullptr},              \
      {&KeySet<T, Owner, &Owner::shiftKey>, kBooleanType1, "shiftKey", nullptr, kSetter, nullptr}
// Pairs a getter and a setter that share one derive function and field, so either access triggers
// the same once-only derivation.
#define VISTREL_DERIVED(T, Owner, Derive, name, field)                                                           \
  {&DerivedGet<T, Owner, &Owner::Derive, &Owner::field>, kNumberType1, name, nullptr, kGetter, nullptr},        \
      {&DerivedSet<T, Owner, &Owner::Derive, &Owner::field>, kNumberType1, name, nullptr, kSetter, nullptr}

// stageX and stageY have getters only, and clone goes through the shared CloneThunk, which reaches
// the class's own Clone.
const MethodThunkEntry kTouchEventMethods[] = {
    VISTREL_KEYS(TE, TE),
    {&KeyGet<TE, TE, &TE::isPrimaryTouchPoint>, kBooleanType1, "isPrimaryTouchPoint", nullptr, kGetter, nullptr},
    {&KeySet<TE, TE, &TE::isPrimaryTouchPoint>, kBooleanType1, "isPrimaryTouchPoint", nullptr, kSetter, nullptr},
    {&InaccessibleGet, kBooleanType1, "isRelatedObjectInaccessible", nullptr, kGetter, nullptr},
    {&InaccessibleSet, kBooleanType1, "isRelatedObjectInaccessible", nullptr, kSetter, nullptr},
    VISTREL_DERIVED(TE, TE, Derive, "localX", localX),
    VISTREL_DERIVED(TE, TE, Derive, "localY", localY),
    VISTREL_DERIVED(TE, TE, Derive, "sizeX", sizeX),
    VISTREL_DERIVED(TE, TE, Derive, "sizeY", sizeY),
    {&NumberGet<TE, &TE::pressure>, kNumberType1, "pressure", nullptr, kGetter, nullptr},
    {&NumberSet<TE, &TE::pressure>, kNumberType1, "pressure", nullptr, kSetter, nullptr},
    {&RelatedGet, kObjectResult, "relatedObject", nullptr, kGetter, nullptr},
    {&RelatedSet, kObjectResult, "relatedObject", nullptr, kSetter, nullptr},
    {&StageGet<TE, TE, &TE::stageX>, kNumberType1, "stageX", nullptr, kGetter, nullptr},
    {&StageGet<TE, TE, &TE::stageY>, kNumberType1, "stageY", nullptr, kGetter, nullptr},
    {&IntGet<TE, &TE::touchPointID>, kIntType1, "touchPointID", nullptr, kGetter, nullptr},
    {&IntSet<TE, &TE::touchPointID>, kIntType1, "touchPointID", nullptr, kSetter, nullptr},
    {&CloneThunk, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&TouchToString, kStringType1, "toString", nullptr, kNoArgs, nullptr},
    {&TouchUpdateAfterEvent, kVoidResult, "updateAfterEvent", nullptr, kNoArgs, nullptr},
};

const MethodThunkEntry kGestureEventMethods[] = {
    VISTREL_KEYS(GE, GE),
    VISTREL_DERIVED(GE, GE, DeriveLocal, "localX", localX),
    VISTREL_DERIVED(GE, GE, DeriveLocal, "localY", localY),
    {&PhaseGet, kStringType1, "phase", nullptr, kGetter, nullptr},
    {&PhaseSet, kStringType1, "phase", nullptr, kSetter, nullptr},
    {&StageGet<GE, GE, &GE::stageX>, kNumberType1, "stageX", nullptr, kGetter, nullptr},
    {&StageGet<GE, GE, &GE::stageY>, kNumberType1, "stageY", nullptr, kGetter, nullptr},
    {&CloneThunk, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&GestureToString, kStringType1, "toString", nullptr, kNoArgs, nullptr},
    {&GestureUpdateAfterEvent, kVoidResult, "updateAfterEvent", nullptr, kNoArgs, nullptr},
};

// Only the members this class adds are listed; phase, localX and the keys are those of its parent,
// GestureEvent.
const MethodThunkEntry kPressAndTapMethods[] = {
    VISTREL_DERIVED(PE, PE, DeriveTap, "tapLocalX", tapLocalX),
    VISTREL_DERIVED(PE, PE, DeriveTap, "tapLocalY", tapLocalY),
    {&StageGet<PE, PE, &PE::tapStageX>, kNumberType1, "tapStageX", nullptr, kGetter, nullptr},
    {&StageGet<PE, PE, &PE::tapStageY>, kNumberType1, "tapStageY", nullptr, kGetter, nullptr},
    {&CloneThunk, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&PressAndTapToString, kStringType1, "toString", nullptr, kNoArgs, nullptr},
};

// The stage-space offsets have no accessors here; scripts see only the parent-space offsetX and
// offsetY.
const MethodThunkEntry kTransformGestureMethods[] = {
    VISTREL_DERIVED(XE, XE, DeriveOffsets, "offsetX", offsetX),
    VISTREL_DERIVED(XE, XE, DeriveOffsets, "offsetY", offsetY),
    {&NumberGet<XE, &XE::rotation>, kNumberType1, "rotation", nullptr, kGetter, nullptr},
    {&NumberSet<XE, &XE::rotation>, kNumberType1, "rotation", nullptr, kSetter, nullptr},
    {&NumberGet<XE, &XE::scaleX>, kNumberType1, "scaleX", nullptr, kGetter, nullptr},
    {&NumberSet<XE, &XE::scaleX>, kNumberType1, "scaleX", nullptr, kSetter, nullptr},
    {&NumberGet<XE, &XE::scaleY>, kNumberType1, "scaleY", nullptr, kGetter, nullptr},
    {&NumberSet<XE, &XE::scaleY>, kNumberType1, "scaleY", nullptr, kSetter, nullptr},
    {&CloneThunk, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&TransformGestureToString, kStringType1, "toString", nullptr, kNoArgs, nullptr},
};
#undef VISTREL_KEYS
#undef VISTREL_DERIVED

// Each entry pairs a constant's name with the string value it holds.
constexpr StringConstant kTouchEventConstants[] = {
    {"TOUCH_BEGIN", "touchBegin"},         {"TOUCH_END", "touchEnd"},           {"TOUCH_MOVE", "touchMove"},
    {"TOUCH_OUT", "touchOut"},             {"TOUCH_OVER", "touchOver"},         {"TOUCH_ROLL_OUT", "touchRollOut"},
    {"TOUCH_ROLL_OVER", "touchRollOver"},  {"TOUCH_TAP", "touchTap"}};
constexpr StringConstant kGestureEventConstants[] = {{"GESTURE_TWO_FINGER_TAP", "gestureTwoFingerTap"}};
constexpr StringConstant kTransformGestureEventConstants[] = {
    {"GESTURE_PAN", "gesturePan"}, {"GESTURE_ROTATE", "gestureRotate"}, {"GESTURE_SWIPE", "gestureSwipe"}, {"GESTURE_ZOOM", "gestureZoom"}};
constexpr StringConstant kPressAndTapGestureEventConstants[] = {{"GESTURE_PRESS_AND_TAP", "gesturePressAndTap"}};
constexpr StringConstant kGesturePhaseConstants[] = {{"ALL", "all"}, {"BEGIN", "begin"}, {"END", "end"}, {"UPDATE", "update"}};

// For each Name this defines NameClass and kNameMembers, which VISTREL_TOUCH_CLASS and the
// GesturePhase records refer to by those exact names, so the constants must be declared first.
#define VISTREL_TOUCH_CONSTANTS(Name)                                                  \
  using Name##Class = ConstantsClass<k##Name##Constants, std::size(k##Name##Constants)>; \
  constexpr Name##Class::Members k##Name##Members;
VISTREL_TOUCH_CONSTANTS(TouchEvent)
VISTREL_TOUCH_CONSTANTS(GestureEvent)
VISTREL_TOUCH_CONSTANTS(TransformGestureEvent)
VISTREL_TOUCH_CONSTANTS(PressAndTapGestureEvent)
VISTREL_TOUCH_CONSTANTS(GesturePhase)
#undef VISTREL_TOUCH_CONSTANTS

GcPtr<ClassTraits>& GesturePhaseFactory(GcPtr<ClassTraits>& out, VM& vm);

}  // namespace

// The type record takes the parent type, instance size, constant count and method count. The class
// info ties the type to a factory that builds Instance objects, and to the constant members and
// method table.
#define VISTREL_TOUCH_CLASS(Name, Parent, Instance, Methods)                                                                \
  const ClassTypeRecord k##Name##Type = EventThunks::EventTypeRecord(#Name, &Parent, sizeof(Instance),                      \
                                                                     std::size(k##Name##Constants), std::size(Methods));    \
  const ClassInfoRecord k##Name##ClassInfo = {&k##Name##Type, &EventThunks::Factory<Instance, Name##Class, k##Name##ClassInfo>, \
                                              nullptr,        k##Name##Members.entries,                                     \
                                              Methods,        nullptr};

// TransformGestureEvent and PressAndTapGestureEvent name GestureEvent's type as their parent,
// while the other two name Event's.
VISTREL_TOUCH_CLASS(TouchEvent, kEventType, TouchEventInstance, kTouchEventMethods)
VISTREL_TOUCH_CLASS(GestureEvent, kEventType, GestureEventInstance, kGestureEventMethods)
VISTREL_TOUCH_CLASS(TransformGestureEvent, kGestureEventType, TransformGestureEventInstance, kTransformGestureMethods)
VISTREL_TOUCH_CLASS(PressAndTapGestureEvent, kGestureEventType, PressAndTapGestureEventInstance, kPressAndTapMethods)
#undef VISTREL_TOUCH_CLASS

const ClassTypeRecord kGesturePhaseType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final,
                                           64,
                                           0,
                                           uint16_t(std::size(kGesturePhaseConstants)),
                                           0,
                                           0,
                                           "GesturePhase",
                                           kEventsPackage,
                                           &kObjectType,
                                           kNoInterfaces};
// GesturePhase carries constants only, with no method table. Its factory was declared ahead
// because this record and the factory refer to each other.
const ClassInfoRecord kGesturePhaseClassInfo = {&kGesturePhaseType, &GesturePhaseFactory, nullptr, kGesturePhaseMembers.entries,
                                                nullptr, nullptr};

namespace {
GcPtr<ClassTraits>& GesturePhaseFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // GesturePhase is built from plain Object class and instance traits, since it has no event
  // instance.
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, GesturePhaseClass>(out, vm, kGesturePhaseClassInfo, 0);
}
}  // namespace

// These five records are the ones this file defines.
const ClassInfoRecord* const kTouchEventClassList[] = {&kTouchEventClassInfo, &kGestureEventClassInfo,
                                                       &kTransformGestureEventClassInfo, &kPressAndTapGestureEventClassInfo,
                                                       &kGesturePhaseClassInfo};
// Taking the count from the array keeps it right when an entry is added or removed.
const size_t kTouchEventClassCount = std::size(kTouchEventClassList);

}  // namespace Calyxa::Orl::AS3
