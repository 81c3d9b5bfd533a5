// The host's work on the script objects its values hold: members and calls by name (public
// names; a container also answers for its named children), arrays and byte arrays.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/runtime/class_services.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/object_interface.h"
#include "uikit/orl/as3/runtime/vm_app_domain.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/host_value.h"
#include "uikit/orl/script_part.h"

#include <cstring>
#include <string>

namespace Calyxa::Orl::AS3 {

namespace {

// A null name becomes the empty string, so MakeString never gets null.
Multiname PublicName(VM& vm, const char* name) { return Multiname(vm.GetPublicNamespace(), Value(vm.MakeString(name ? name : ""))); }

// The display object of a container's script object (never a class's), or null.
DisplayObjContainer* ContainerOf(Object* object) {
  Traits* traits = object->GetTraits();
  const uint32_t code = traits->GetTypeCode();
  // Class objects and type codes outside the inclusive range DisplayObjectContainer to Loader give
  // null; the display object must then still carry Flag_Container before the downcast.
  if (traits->IsClassTraits() || code < Traits::Type_DisplayObjectContainer || code > Traits::Type_Loader) return nullptr;
  DisplayObject* display = GetClassServices().GetDisplayObject(object);
  return display && (display->GetFlags() & DisplayObject::Flag_Container) ? static_cast<DisplayObjContainer*>(display) : nullptr;
}

// The script object of a container's child of that name, or null.
Object* NamedChild(VM& vm, Object* object, const char* name) {
  DisplayObjContainer* container = ContainerOf(object);
  if (!container || !name) return nullptr;
  DisplayObject* child = container->GetDisplayList().GetDisplayObjectByName(vm.MakeString(name), true);
  ScriptPart* part = child ? child->GetScriptPart() : nullptr;
  // A named child with no script part, or whose part has no script object, counts as not found.
  return part ? part->GetAS3Object() : nullptr;
}

ArrayInstance* ArrayOf(Object* object) {
  // A null object gives null, so callers pass ObjectOf's result straight in; class objects are
  // refused even when their code is Type_Array.
  if (!object || object->GetTraits()->IsClassTraits() || object->GetTraits()->GetTypeCode() != Traits::Type_Array) return nullptr;
  return dynamic_cast<ArrayInstance*>(object);
}

}  // namespace

Object* ObjectInterface::ObjectOf(const HostValue& value) const {
  // A value bound by another interface, or one without the managed flag, yields null.
  if (value.Interface != this || !(value.TypeWord & HostValue::Flag_Managed)) return nullptr;
  const uint32_t type = value.GetType();
  // Only the kinds from Type_Object to Type_Closure, inclusive, hold a script object.
  if (type < HostValue::Type_Object || type > HostValue::Type_Closure) return nullptr;
  return static_cast<Object*>(GetObject(value));
}

bool ObjectInterface::DropException() {
  VM* vm = root_ ? root_->GetVM() : nullptr;
  // True tells the caller that the script raised an exception; it has been written to the VM
  // output and cleared.
  if (!vm || !vm->IsExceptionPending()) return false;
  vm->OutputAndIgnoreException();
  return true;
}

void ObjectInterface::BindValue(HostValue* out, Object* object) {
  if (!out) return;
  // A null object binds a null value, not a cleared one.
  out->Clear();
  if (!object) {
    out->SetNull();
    return;
  }
  Traits* traits = object->GetTraits();
  const uint32_t code = traits->GetTypeCode();
  uint32_t kind = HostValue::Type_Object;
  // Instances with codes from DisplayObject to Loader bind as display objects and plain arrays as
  // arrays; every class object binds as a plain object. For example, a Loader instance becomes
  // Type_DisplayObject, but the Array class itself becomes Type_Object.
  if (!traits->IsClassTraits() && code >= Traits::Type_DisplayObject && code <= Traits::Type_Loader) {
    kind = HostValue::Type_DisplayObject;
  } else if (!traits->IsClassTraits() && code == Traits::Type_Array) {
    kind = HostValue::Type_Array;
  }
  SetObject(*out, kind, object);
}

bool ObjectInterface::HasMember(const HostValue& value, const char* name) {
  Object* object = ObjectOf(value);
  VM* vm = root_ ? root_->GetVM() : nullptr;
  if (!object || !vm || !name) return false;
  const bool has = object->HasProperty(PublicName(*vm, name), false);
  // An exception from the lookup is cleared without being reported, unlike in GetMember.
  if (vm->IsExceptionPending()) vm->ClearException();
  // The named child is checked even when the property exists, so either one makes the answer true.
  return has || NamedChild(*vm, object, name) != nullptr;
}

bool ObjectInterface::GetMember(const HostValue& value, const char* name, HostValue* out) {
  Object* object = ObjectOf(value);
  VM* vm = root_ ? root_->GetVM() : nullptr;
  // Clearing comes before the checks, so on every false return a given out is left empty.
  if (out) out->Clear();
  if (!object || !vm || !name || !out) return false;
  Value member;
  if (object->GetProperty(PublicName(*vm, name), member)) {
    root_->FromValue(member, *out);
    return true;
  }
  // A pending exception is reported and ends the lookup; only a read that fails quietly falls back
  // to the named child.
  if (DropException()) return false;
  if (Object* child = NamedChild(*vm, object, name)) {
    BindValue(out, child);
    return true;
  }
  return false;
}

bool ObjectInterface::SetMember(const HostValue& value, const char* name, const HostValue& member) {
  Object* object = ObjectOf(value);
  VM* vm = root_ ? root_->GetVM() : nullptr;
  if (!object || !vm || !name) return false;
  // The check comes before the conversion, so a refused write converts nothing.
  if (NamedChild(*vm, object, name)) {
    // The timeline owns the name: a value stored over it would hide the child from scripts.
    const std::string text = std::string("Property '") + name + "' already exists as a DisplayObject. SetMember aborted.";
    root_->GetOutput().Output(VMOutput::Kind_Error, text.c_str());
    return false;
  }
  Value converted;
  root_->ToValue(member, converted);
  const bool ok = object->SetProperty(PublicName(*vm, name), converted);
  // DropException runs first, so a pending exception is reported even when SetProperty returned
  // true; in that case the answer is still false.
  return !DropException() && ok;
}

bool ObjectInterface::Invoke(const HostValue& value, HostValue* out, const char* name, const HostValue* args,
                             unsigned count) {
  Object* object = ObjectOf(value);
  VM* vm = root_ ? root_->GetVM() : nullptr;
  if (out) out->Clear();
  // Arguments may be null only when count is zero.
  if (!object || !vm || !name || (count && !args)) return false;
  Value function;
  if (!object->GetProperty(PublicName(*vm, name), function)) {
    // The missing-method message is written only when the failed read raised nothing; otherwise
    // the exception itself is reported.
    if (!DropException()) {
      const std::string text = std::string("Invoke: no method '") + name + "'";
      root_->GetOutput().Output(VMOutput::Kind_Error, text.c_str());
    }
    return false;
  }
  ArrayBuf<Value> values;
  if (!values.Resize(count)) return false;
  // Each host argument is converted in order into the VM's value array.
  for (unsigned i = 0; i < count; ++i) root_->ToValue(args[i], values[i]);
  Value self;
  // The object itself becomes the receiver of the call.
  self.AssignObject(object);
  Value result;
  // With no arguments a null pointer is passed, since values[0] would not exist.
  vm->ExecuteValue(function, self, result, count, count ? &values[0] : nullptr);
  if (DropException()) return false;
  // out is optional; without it the call still runs and only the result is dropped.
  if (out) root_->FromValue(result, *out);
  return true;
}

bool ObjectInterface::InvokeClosure(const HostValue& closure, HostValue* out, const HostValue* args, unsigned count) {
  VM* vm = root_ ? root_->GetVM() : nullptr;
  if (out) out->Clear();
  // The value must be this interface's own and typed Type_Closure; it is then converted back into
  // the function value it holds.
  if (!vm || !ObjectOf(closure) || closure.GetType() != HostValue::Type_Closure || (count && !args)) return false;
  Value function;
  root_->ToValue(closure, function);
  ArrayBuf<Value> values;
  if (!values.Resize(count)) return false;
  for (unsigned i = 0; i < count; ++i) root_->ToValue(args[i], values[i]);
  Value result;
  vm->ExecuteValue(function, Value(), result, count, count ? &values[0] : nullptr);
  if (DropException()) return false;
  if (out) root_->FromValue(result, *out);
  return true;
}

bool ObjectInterface::DeleteMember(const HostValue& value, const char* name) {
  Object* object = ObjectOf(value);
  VM* vm = root_ ? root_->GetVM() : nullptr;
  if (!object || !vm || !name) return false;
  const bool deleted = object->DeleteProperty(PublicName(*vm, name));
  // A pending exception makes the answer false even if the delete itself succeeded.
  return !DropException() && deleted;
}

uint32_t ObjectInterface::GetArraySize(const HostValue& value) {
  ArrayInstance* array = ArrayOf(ObjectOf(value));
  // Non-arrays report 0, the same as an empty array.
  return array ? array->GetLength() : 0;
}

bool ObjectInterface::SetArraySize(const HostValue& value, uint32_t size) {
  ArrayInstance* array = ArrayOf(ObjectOf(value));
  return array && array->GetStorage().Resize(size);
}

bool ObjectInterface::GetElement(const HostValue& value, uint32_t index, HostValue* out) {
  ArrayInstance* array = ArrayOf(ObjectOf(value));
  if (!out) return false;
  out->Clear();
  // An index at or past the end fails with out cleared; for example, with length 3, index 3 fails.
  if (!array || index >= array->GetLength()) return false;
  root_->FromValue(array->At(index), *out);
  return true;
}

bool ObjectInterface::SetElement(const HostValue& value, uint32_t index, const HostValue& element) {
  ArrayInstance* array = ArrayOf(ObjectOf(value));
  if (!array) return false;
  Value converted;
  root_->ToValue(element, converted);
  // No length check happens here; the storage's Set decides what an index at or past the end does.
  return array->GetStorage().Set(index, converted);
}

bool ObjectInterface::PushBack(const HostValue& value, const HostValue& element) {
  ArrayInstance* array = ArrayOf(ObjectOf(value));
  if (!array) return false;
  Value converted;
  root_->ToValue(element, converted);
  return array->Append(converted);
}

bool ObjectInterface::PopBack(const HostValue& value, HostValue* out) {
  ArrayInstance* array = ArrayOf(ObjectOf(value));
  if (out) out->Clear();
  if (!array || array->GetLength() == 0) return false;
  const uint32_t last = array->GetLength() - 1;
  // The last element is read before the resize drops it; for example, with length 4, element 3 is
  // copied out and the length becomes 3.
  if (out) root_->FromValue(array->At(last), *out);
  return array->GetStorage().Resize(last);
}

bool ObjectInterface::RemoveElements(const HostValue& value, uint32_t index, int64_t count) {
  ArrayInstance* array = ArrayOf(ObjectOf(value));
  if (!array || index >= array->GetLength()) return false;
  const uint64_t rest = uint64_t(array->GetLength()) - index;
  // A negative count, or one larger than what remains, means up to the end; for example, with
  // length 10 and index 7, a count of 5 or -1 both cut 3 elements.
  const uint64_t n = count < 0 || uint64_t(count) > rest ? rest : uint64_t(count);
  return array->GetStorage().CutRange(index, n, nullptr);
}

bool ObjectInterface::IsInstanceOf(const HostValue& value, const char* className) {
  Object* object = ObjectOf(value);
  VM* vm = root_ ? root_->GetVM() : nullptr;
  if (!object || !vm || !className) return false;
  Value self;
  self.AssignObject(object);
  // The class name is resolved in the VM's front domain; an exception from the lookup is cleared
  // without being reported.
  const bool is = vm->IsOfTypeName(self, vm->MakeString(className), vm->GetFrontDomain());
  if (vm->IsExceptionPending()) vm->ClearException();
  return is;
}

bool ObjectInterface::IsByteArray(const HostValue& value) {
  uint32_t length = 0, position = 0;
  Object* object = ObjectOf(value);
  // A non-null byte pointer marks the object as a byte array; the length and position filled in
  // are not used.
  return object && GetClassServices().ByteArrayBytes(object, &length, &position) != nullptr;
}

uint32_t ObjectInterface::GetByteArraySize(const HostValue& value) {
  uint32_t length = 0, position = 0;
  Object* object = ObjectOf(value);
  // Objects that are not byte arrays report 0.
  return object && GetClassServices().ByteArrayBytes(object, &length, &position) ? length : 0;
}

bool ObjectInterface::SetByteArraySize(const HostValue& value, uint32_t size) {
  Object* object = ObjectOf(value);
  return object && GetClassServices().SetByteArrayLength(object, size);
}

bool ObjectInterface::ReadFromByteArray(const HostValue& value, void* destination, size_t length) {
  uint32_t size = 0, position = 0;
  Object* object = ObjectOf(value);
  const uint8_t* bytes = object ? GetClassServices().ByteArrayBytes(object, &size, &position) : nullptr;
  // A null destination is accepted only for a zero length.
  if (!bytes || (length && !destination)) return false;
  // A read past the end is the class's end-of-file error: nothing is copied.
  // (A script may have set the position past the end.)
  if (position > size || length > size_t(size - position)) return false;
  if (length) std::memcpy(destination, bytes + position, length);
  // The position moves past the bytes read; a zero-length read leaves it where it was.
  GetClassServices().SetByteArrayPosition(object, position + uint32_t(length));
  return true;
}

uint8_t* ObjectInterface::GetByteArrayData(const HostValue& value) {
  uint32_t length = 0, position = 0;
  Object* object = ObjectOf(value);
  // The pointer is to the start of the data, not to the current position.
  return object ? GetClassServices().ByteArrayBytes(object, &length, &position) : nullptr;
}

}  // namespace Calyxa::Orl::AS3
