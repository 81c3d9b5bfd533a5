#pragma once
// The natives the event classes share: the receiver check, getters and setters of plain fields,
// toString through formatToString with a fixed list of names, the class records of an event
// class and its factory. Included by the event classes' own files only.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/events/event_instance.h"
#include "uikit/orl/as3/classes/events/movie_event_classes.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/constants_class.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace Calyxa::Orl::AS3::EventThunks {

inline constexpr uint32_t kGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
inline constexpr uint32_t kSetter = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);
inline constexpr uint32_t kNoArgs = PackMethod(MethodThunkEntry::Code_Method, 0, 0);

inline const ClassTypeRecord* const kNumberType1[2] = {&kNumberType, &kNumberType};
inline const ClassTypeRecord* const kBooleanType1[2] = {&kBooleanType, &kBooleanType};
inline const ClassTypeRecord* const kIntType1[2] = {&kIntType, &kIntType};
inline const ClassTypeRecord* const kUIntType1[2] = {&kUIntType, &kUIntType};
inline const ClassTypeRecord* const kStringType1[2] = {&kStringType, &kStringType};
inline const ClassTypeRecord* const kObjectType1[2] = {&kObjectType, &kObjectType};
inline const ClassTypeRecord* const kEventResult[1] = {&kEventType};

// The receiver as T: TypeError 1034 for any other.
template <typename T>
T* This(VM& vm, const Value& thisValue) {
  EventInstance* event = AsEvent(thisValue);
  auto* self = event ? dynamic_cast<T*>(event) : nullptr;
  if (!self) vm.ThrowTypeError(VM::Error(vm, 1034));
  return self;
}

// A field read and written unchanged (the setter's argument arrives converted to the declared
// type).
template <typename T, double T::*F>
void NumberGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  if (T* e = This<T>(vm, self)) result.SetNumber(e->*F);
}
template <typename T, double T::*F>
void NumberSet(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value* argv) {
  if (T* e = This<T>(vm, self)) e->*F = argv[0].AsNumber();
}
template <typename T, uint8_t T::*F>
void FlagGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  if (T* e = This<T>(vm, self)) result.SetBool(e->*F != 0);
}
template <typename T, uint8_t T::*F>
void FlagSet(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value* argv) {
  if (T* e = This<T>(vm, self)) e->*F = argv[0].ToBoolean() ? 1 : 0;
}
template <typename T, int32_t T::*F>
void IntGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  if (T* e = This<T>(vm, self)) result.SetSInt32(e->*F);
}
template <typename T, int32_t T::*F>
void IntSet(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value* argv) {
  int32_t v = 0;
  T* e = This<T>(vm, self);
  if (e && argv[0].ToInt32(v)) e->*F = v;
}
template <typename T, uint32_t T::*F>
void UIntGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  if (T* e = This<T>(vm, self)) result.SetUInt32(e->*F);
}
template <typename T, uint32_t T::*F>
void UIntSet(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value* argv) {
  uint32_t v = 0;
  T* e = This<T>(vm, self);
  if (e && argv[0].ToUInt32(v)) e->*F = v;
}
template <typename T, ASString T::*F>
void StringGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  if (T* e = This<T>(vm, self)) result.AssignString(e->*F);
}
template <typename T, ASString T::*F>
void StringSet(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value* argv) {
  T* e = This<T>(vm, self);
  ASString text = vm.GetBuiltin(BuiltinStrings::Str_Empty);
  if (e && argv[0].ToString(text)) e->*F = text;
}
template <typename T, GcPtr<Object> T::*F>
void ObjectGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  if (T* e = This<T>(vm, self)) result.AssignObject((e->*F).Get());
}
template <typename T, GcPtr<Object> T::*F>
void ObjectSet(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value* argv) {
  T* e = This<T>(vm, self);
  if (e) (e->*F).SetPtr(argv[0].IsObject() ? argv[0].GetObject() : nullptr);
}

// An unsigned 64-bit count read as a Number, and written from a Number truncated into a count
// (NumberToCount, movie_event_classes.h).
template <typename T, uint64_t T::*F>
void CountGet(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  if (T* e = This<T>(vm, self)) result.SetNumber(double(e->*F));
}
template <typename T, uint64_t T::*F>
void CountSet(const MethodThunkEntry&, VM& vm, const Value& self, Value&, unsigned, Value* argv) {
  if (T* e = This<T>(vm, self)) e->*F = NumberToCount(argv[0].AsNumber());
}

// The instance's Clone as the clone method.
void CloneThunk(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*);

// formatToString of the receiver with the class name and the property names; the text, or the
// exception pending.
void PrintWith(VM& vm, const Value& self, Value& result, const char* className, std::initializer_list<const char*> names);

// Whether a value is an instance of flash.display.InteractiveObject.
bool IsInteractiveObject(const Value& v);

// Writes "The method <text> is not implemented\n" to the VM's output as a warning.
void LogNotImplemented(VM& vm, const char* text);

// The type record of an event class of flash.events.
constexpr ClassTypeRecord EventTypeRecord(const char* name, const ClassTypeRecord* parent, size_t instanceSize,
                                          size_t constants, size_t methods) {
  return ClassTypeRecord{ClassTypeRecord::Flag_Present,
                         uint16_t(instanceSize),
                         0,
                         uint16_t(constants),
                         uint16_t(methods),
                         0,
                         name,
                         kEventsPackage,
                         parent,
                         kNoInterfaces};
}

// The traits factory of an event class: class traits, instance traits that make `Instance`, and
// the class object `ClassObject` (the type-name constants).
template <typename Instance, typename ClassObject, const ClassInfoRecord& Info>
GcPtr<ClassTraits>& Factory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<Instance>, ClassObject>(out, vm, Info, 0);
}

}  // namespace Calyxa::Orl::AS3::EventThunks
