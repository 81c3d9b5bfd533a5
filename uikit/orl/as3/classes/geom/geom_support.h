#pragma once
// What the natives of the geometry classes share: their receivers, their object arguments (a
// null one is TypeError 1009, nothing changed), their text forms built from literal pieces and
// the machine's own number texts, and their tables' packed words.

#include "uikit/orl/as3/classes/geom/geom_classes.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"

#include <initializer_list>
#include <utility>

namespace Calyxa::Orl::AS3 {

// The instance a native runs on, or null with TypeError 1034 pending.
template <class T>
T* GeomThis(VM& vm, const Value& thisValue) {
  T* self = thisValue.IsObject() ? dynamic_cast<T*>(thisValue.GetObject()) : nullptr;
  if (!self) vm.ThrowTypeError(VM::Error(vm, 1034));
  return self;
}

// An object argument, or null with TypeError 1009 pending (1034 for another class).
template <class T>
T* GeomArg(VM& vm, const Value& argument) {
  if (!argument.IsObject() || !argument.GetObject()) {
    vm.ThrowTypeError(VM::Error(vm, 1009));
    return nullptr;
  }
  T* object = dynamic_cast<T*>(argument.GetObject());
  if (!object) vm.ThrowTypeError(VM::Error(vm, 1034));
  return object;
}

// A new object of a geometry class (the movie machine's cached one when there is one) through
// its constructor, with Number arguments (at most 16); false, with an exception pending, when it
// could not be made.
bool ConstructGeom(VM& vm, MovieVM::CachedClass slot, const ClassTypeRecord& type, Value& out, std::initializer_list<double> numbers);

// A Vector3D made as arithmetic makes its results: allocated without its constructor, w = 0.
bool AllocVector3D(VM& vm, Value& out, double x, double y, double z);

// "(" label value ", " label value ... ")": each label carries its own "=".
void GeomText(VM& vm, Value& result, std::initializer_list<std::pair<const char*, double>> fields);

// Converts the constructor's arguments in order into the fields; stops at the first failed
// conversion (its exception pending).
void ConvertNumbers(const Value* argv, unsigned argc, std::initializer_list<double*> fields);

constexpr uint32_t GeomGetter() { return PackMethod(MethodThunkEntry::Code_Getter, 0, 0); }
constexpr uint32_t GeomSetter() { return PackMethod(MethodThunkEntry::Code_Setter, 1, 1); }
constexpr uint32_t GeomMethod(unsigned minArgs, unsigned maxArgs, unsigned defaults = 0) {
  return PackMethod(MethodThunkEntry::Code_Method, minArgs, maxArgs, false, defaults);
}
constexpr uint32_t GeomNumberSlot(unsigned index) { return PackMember(kGeomFieldsOffset + index * 8, Storage_Number); }

}  // namespace Calyxa::Orl::AS3
