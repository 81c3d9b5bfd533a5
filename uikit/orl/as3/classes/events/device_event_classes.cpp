// flash.events.AccelerometerEvent, GeolocationEvent, StageOrientationEvent with the constants of
// StageOrientation, and AppLifecycleEvent.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/events/event_member_thunks.h"
#include "uikit/orl/as3/classes/events/movie_event_classes.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"

#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace {

// Converts arguments first..last (1-based, those present) with ToNumber, the last one first,
// into values[index[i]]; a conversion that throws leaves its value and goes on.
void NumbersFromLast(unsigned argc, const Value* argv, unsigned first, const unsigned* slots, unsigned count, double* values) {
  // i runs from count-1 down to 0, so the highest argument converts first. For the accelerometer,
  // i=3 sends argument 7 to slot 2, and i=0 sends argument 4 to slot 3. Arguments past argc are
  // skipped, and their slots keep their earlier values.
  for (unsigned i = count; i-- > 0;) {
    const unsigned arg = first + i;  // 1-based
    double n = 0;
    // n is stored only when ToNumber reports success. A failed conversion leaves the slot as it
    // was and moves on to the next argument.
    if (argc >= arg && argv[arg - 1].ToNumber(n)) values[slots[i]] = n;
  }
}

// A value kept as given when null, else converted to a String in place.
void KeepAsString(VM& vm, const Value& given, Value& out) {
  // A null object or null string is stored as null, and ToString is never called on it.
  if (given.IsNullObject() || given.IsNullString()) {
    out.SetNull();
    return;
  }
  // text starts as the empty builtin string. out is assigned only when ToString succeeds;
  // otherwise it keeps its earlier value.
  ASString text = vm.GetBuiltin(BuiltinStrings::Str_Empty);
  if (given.ToString(text)) out.AssignString(text);
}

}  // namespace

// The four samples are converted before EventInstance's constructor sees the arguments, so their
// conversions happen first, last argument first.
void AccelerometerEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  // timestamp, accelerationX, accelerationY, accelerationZ as arguments 4 to 7.
  static const unsigned kSlots[4] = {3, 0, 1, 2};
  NumbersFromLast(argc, argv, 4, kSlots, 4, Values);
  EventInstance::AS3Constructor(argc, argv);
}

void GeolocationEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  // timestamp, heading, speed, verticalAccuracy, horizontalAccuracy, altitude, longitude,
  // latitude as arguments 4 to 11.
  static const unsigned kSlots[8] = {7, 6, 5, 4, 3, 2, 1, 0};
  NumbersFromLast(argc, argv, 4, kSlots, 8, Values);
  EventInstance::AS3Constructor(argc, argv);
}

StageOrientationEventInstance::~StageOrientationEventInstance() {
  Before.SetUndefined();
  After.SetUndefined();
}

// Reports Before and After to the collector after the base event's own children, since both may
// hold strings.
void StageOrientationEventInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  EventInstance::VisitChildren(collector, visit);
  Value::VisitChild(collector, Before, visit);
  Value::VisitChild(collector, After, visit);
}

// Here the base constructor runs first, unlike in the sample events. Arguments 4 and 5 are stored
// only when passed; otherwise Before and After keep their values.
void StageOrientationEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  EventInstance::AS3Constructor(argc, argv);
  if (argc >= 4) KeepAsString(GetVM(), argv[3], Before);
  if (argc >= 5) KeepAsString(GetVM(), argv[4], After);
}

// kStageOrientationEventType is the type record that VISTREL_DEVICE_CLASS defines further down.
ClassTraits* StageOrientationEventInstance::GetEventClass() const {
  return GetVM().GetClassTraitsForType(kStageOrientationEventType);
}

// The lambda receives the copy CloneThen made and assigns Before and After to it.
bool StageOrientationEventInstance::Clone(GcPtr<EventInstance>& out) {
  return CloneThen<StageOrientationEventInstance, EventInstance>(*this, out, [this](StageOrientationEventInstance& copy) {
    copy.Before.Assign(Before);
    copy.After.Assign(After);
  });
}

AppLifecycleEventInstance::~AppLifecycleEventInstance() { Status.SetUndefined(); }

void AppLifecycleEventInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  EventInstance::VisitChildren(collector, visit);
  Value::VisitChild(collector, Status, visit);
}

// Only argument 4 is read. It becomes status, kept as null or converted to a String.
void AppLifecycleEventInstance::AS3Constructor(unsigned argc, const Value* argv) {
  EventInstance::AS3Constructor(argc, argv);
  if (argc >= 4) KeepAsString(GetVM(), argv[3], Status);
}

ClassTraits* AppLifecycleEventInstance::GetEventClass() const { return GetVM().GetClassTraitsForType(kAppLifecycleEventType); }

bool AppLifecycleEventInstance::Clone(GcPtr<EventInstance>& out) {
  return CloneThen<AppLifecycleEventInstance, EventInstance>(*this, out, [this](AppLifecycleEventInstance& copy) {
    copy.Status.Assign(Status);
  });
}

namespace {

using namespace EventThunks;

// Each instantiation is bound to one Values index. The thunk does nothing when This<T> yields no
// event, so result is left untouched.
template <typename T, unsigned I>
void SampleGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  if (auto* e = This<T>(vm, self)) result.SetNumber(e->Values[I]);
}
template <typename T, unsigned I>
void SampleSet(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value* argv) {
  // argv[0] is the assigned value, converted with AsNumber into the same index the getter reads.
  if (auto* e = This<T>(vm, self)) e->Values[I] = argv[0].AsNumber();
}

// clone: a new event of the receiver's own class made with (type, bubbles, cancelable), with the
// targets, the phase and the samples copied.
template <typename T>
void SampleClone(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  T* e = This<T>(vm, self);
  if (!e) return;
  // The copy is constructed from only type, bubbles and cancelable, so every other field is copied
  // by hand afterward.
  Value args[3] = {Value(ASString(e->GetType())), Value(e->Bubbles()), Value(e->IsCancelable())};
  GcPtr<Object> made;
  // The class comes from the receiver's instance traits, so a subclass instance clones into its
  // own subclass.
  Class* ownClass = static_cast<InstanceTraits*>(e->GetTraits())->GetClass();
  // If there is no class or construction fails, result stays unset.
  if (!ownClass || !vm.ConstructInstance(made, *ownClass, 3, args)) return;
  // The dynamic_cast returns early when the constructed object is not a T, so Values is only
  // written on a real T.
  auto* copy = dynamic_cast<T*>(made.Get());
  if (!copy) return;
  copy->SetTarget(e->GetTarget());
  copy->SetCurrentTarget(e->GetCurrentTarget());
  copy->SetEventPhase(e->GetEventPhase());
  if (e->IsDefaultPrevented()) copy->PreventDefault();
  if (e->IsImmediatePropagationStopped()) copy->StopImmediatePropagation();
  if (e->IsPropagationStopped()) copy->StopPropagation();
  // All of Values is copied, overwriting whatever the three-argument constructor left in the
  // samples.
  for (size_t i = 0; i < std::size(e->Values); ++i) copy->Values[i] = e->Values[i];
  result.AssignObject(copy);
}

void AccelerometerToString(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  PrintWith(vm, self, result, "AccelerometerEvent",
            {"type", "bubbles", "cancelable", "timestamp", "accelerationX", "accelerationY", "accelerationZ"});
}
void GeolocationToString(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  PrintWith(vm, self, result, "GeolocationEvent",
            {"type", "bubbles", "cancelable", "latitude", "longitude", "altitude", "horizontalAccuracy", "verticalAccuracy",
             "speed", "heading", "timestamp"});
}

using AccelE = AccelerometerEventInstance;
using GeoE = GeolocationEventInstance;
// Each use expands to two entries, a getter and a setter for the same name and index, making a
// read-write Number property.
#define VISTREL_SAMPLE(T, name, i) \
  {&SampleGet<T, i>, kNumberType1, name, nullptr, kGetter, nullptr}, {&SampleSet<T, i>, kNumberType1, name, nullptr, kSetter, nullptr}

// Indices 0 to 3 here must match the slots the constructor fills through kSlots.
const MethodThunkEntry kAccelerometerEventMethods[] = {
    VISTREL_SAMPLE(AccelE, "accelerationX", 0),
    VISTREL_SAMPLE(AccelE, "accelerationY", 1),
    VISTREL_SAMPLE(AccelE, "accelerationZ", 2),
    VISTREL_SAMPLE(AccelE, "timestamp", 3),
    {&SampleClone<AccelE>, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&AccelerometerToString, kStringType1, "toString", nullptr, kNoArgs, nullptr},
};
// Indices 0 to 7 run latitude to timestamp, the reverse of the constructor's argument order.
const MethodThunkEntry kGeolocationEventMethods[] = {
    VISTREL_SAMPLE(GeoE, "latitude", 0),
    VISTREL_SAMPLE(GeoE, "longitude", 1),
    VISTREL_SAMPLE(GeoE, "altitude", 2),
    VISTREL_SAMPLE(GeoE, "horizontalAccuracy", 3),
    VISTREL_SAMPLE(GeoE, "verticalAccuracy", 4),
    VISTREL_SAMPLE(GeoE, "speed", 5),
    VISTREL_SAMPLE(GeoE, "heading", 6),
    VISTREL_SAMPLE(GeoE, "timestamp", 7),
    {&SampleClone<GeoE>, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&GeolocationToString, kStringType1, "toString", nullptr, kNoArgs, nullptr},
};
#undef VISTREL_SAMPLE

// A stored String, or null.
template <Value StageOrientationEventInstance::*F>
void OrientationGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  // One function serves both After and Before through the member pointer. Any stored value that is
  // not a String, such as undefined or null, reads as null.
  auto* e = This<StageOrientationEventInstance>(vm, self);
  if (!e) return;
  if ((e->*F).IsString()) {
    result.Assign(e->*F);
  } else {
    result.SetNull();
  }
}
void OrientationToString(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  PrintWith(vm, self, result, "StageOrientationEvent", {"type", "bubbles", "cancelable", "beforeOrientation", "afterOrientation"});
}
// clone goes through CloneThunk rather than SampleClone, since these events store Values, not
// samples.
const MethodThunkEntry kStageOrientationEventMethods[] = {
    {&OrientationGet<&StageOrientationEventInstance::After>, kStringType1, "afterOrientation", nullptr, kGetter, nullptr},
    {&OrientationGet<&StageOrientationEventInstance::Before>, kStringType1, "beforeOrientation", nullptr, kGetter, nullptr},
    {&CloneThunk, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&OrientationToString, kStringType1, "toString", nullptr, kNoArgs, nullptr},
};

// status: the stored value when it is an Object, else null (a script-made event keeps a String).
void LifecycleStatusGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  auto* e = This<AppLifecycleEventInstance>(vm, self);
  if (!e) return;
  // A String stored by KeepAsString fails IsObject, so a script-made event's status reads as null.
  if (e->Status.IsObject()) {
    result.Assign(e->Status);
  } else {
    result.SetNull();
  }
}
void LifecycleToString(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  PrintWith(vm, self, result, "AppLifecycleEvent", {"type", "bubbles", "cancelable", "status"});
}
const MethodThunkEntry kAppLifecycleEventMethods[] = {
    {&LifecycleStatusGet, kObjectType1, "status", nullptr, kGetter, nullptr},
    {&CloneThunk, kEventResult, "clone", nullptr, kNoArgs, nullptr},
    {&LifecycleToString, kStringType1, "toString", nullptr, kNoArgs, nullptr},
};

constexpr StringConstant kAccelerometerEventConstants[] = {{"UPDATE", "update"}};
constexpr StringConstant kGeolocationEventConstants[] = {{"UPDATE", "update"}};
constexpr StringConstant kStageOrientationEventConstants[] = {{"ORIENTATION_CHANGE", "orientationChange"},
                                                              {"ORIENTATION_CHANGING", "orientationChanging"}};
constexpr StringConstant kStageOrientationConstants[] = {{"DEFAULT", "default"},
                                                         {"ROTATED_LEFT", "rotatedLeft"},
                                                         {"ROTATED_RIGHT", "rotatedRight"},
                                                         {"UNKNOWN", "unknown"},
                                                         {"UPSIDE_DOWN", "upsideDown"}};
constexpr StringConstant kAppLifecycleEventConstants[] = {{"ONPAUSE", "onPause"}, {"ONRESUME", "onResume"}};

// Defines a ConstantsClass type over one constant table, plus a constexpr Members object. The
// class info records below point at that object's entries.
#define VISTREL_DEVICE_CONSTANTS(Name)                                                  \
  using Name##Class = ConstantsClass<k##Name##Constants, std::size(k##Name##Constants)>; \
  constexpr Name##Class::Members k##Name##Members;
VISTREL_DEVICE_CONSTANTS(AccelerometerEvent)
VISTREL_DEVICE_CONSTANTS(GeolocationEvent)
VISTREL_DEVICE_CONSTANTS(StageOrientationEvent)
VISTREL_DEVICE_CONSTANTS(StageOrientation)
VISTREL_DEVICE_CONSTANTS(AppLifecycleEvent)
#undef VISTREL_DEVICE_CONSTANTS

GcPtr<ClassTraits>& StageOrientationFactory(GcPtr<ClassTraits>& out, VM& vm);

}  // namespace

// Each event gets a type record based on kEventType, sized to its instance and counting its
// constants and methods. Its class info ties Factory to the instance type, the constants class and
// the class info itself.
#define VISTREL_DEVICE_CLASS(Name, Instance, Methods)                                                                       \
  const ClassTypeRecord k##Name##Type = EventThunks::EventTypeRecord(#Name, &kEventType, sizeof(Instance),                  \
                                                                     std::size(k##Name##Constants), std::size(Methods));    \
  const ClassInfoRecord k##Name##ClassInfo = {&k##Name##Type, &EventThunks::Factory<Instance, Name##Class, k##Name##ClassInfo>, \
                                              nullptr,        k##Name##Members.entries,                                     \
                                              Methods,        nullptr};

VISTREL_DEVICE_CLASS(AccelerometerEvent, AccelerometerEventInstance, kAccelerometerEventMethods)
VISTREL_DEVICE_CLASS(GeolocationEvent, GeolocationEventInstance, kGeolocationEventMethods)
VISTREL_DEVICE_CLASS(StageOrientationEvent, StageOrientationEventInstance, kStageOrientationEventMethods)
VISTREL_DEVICE_CLASS(AppLifecycleEvent, AppLifecycleEventInstance, kAppLifecycleEventMethods)
#undef VISTREL_DEVICE_CLASS

const ClassTypeRecord kStageOrientationType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final,
                                               64,
                                               0,
                                               uint16_t(std::size(kStageOrientationConstants)),
                                               0,
                                               0,
                                               "StageOrientation",
                                               kEventsPackage,
                                               &kObjectType,
                                               kNoInterfaces};
const ClassInfoRecord kStageOrientationClassInfo = {&kStageOrientationType, &StageOrientationFactory, nullptr,
                                                    kStageOrientationMembers.entries, nullptr, nullptr};

namespace {
// This is defined after kStageOrientationClassInfo, which it refers to. The forward declaration
// above lets the class info name it first.
GcPtr<ClassTraits>& StageOrientationFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, StageOrientationClass>(out, vm, kStageOrientationClassInfo, 0);
}
}  // namespace

// Five classes are listed. The count comes from std::size, so adding an entry updates it.
const ClassInfoRecord* const kDeviceEventClassList[] = {&kAccelerometerEventClassInfo, &kGeolocationEventClassInfo,
                                                        &kStageOrientationEventClassInfo, &kStageOrientationClassInfo,
                                                        &kAppLifecycleEventClassInfo};
const size_t kDeviceEventClassCount = std::size(kDeviceEventClassList);

}  // namespace Calyxa::Orl::AS3
