/*
 * Carries out a host's operations on one script object inside the movie root's VM. VisitMembers
 * runs three walks in order: dynamic properties, then public readable slots when the visitor asks
 * for them, then a container's children. Each walk turns a VM Value into a HostValue through
 * root.FromValue and clears it after each visit. Element visits, ByteArray writes and text setting
 * first check the object's type code or class and do nothing, or return false, for any other
 * object. Where a getter, setter or toString raises, the exception is printed and dropped, and
 * that member is skipped or false is returned.
 */
#include "uikit/orl/as3/runtime/host_object_operations.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/kernel/utf8.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/runtime/class_services.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/dyn_attr_hash.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/traits.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/script_part.h"
#include "uikit/orl/text/text_field.h"

#include <cstring>
#include <vector>

namespace Calyxa::Orl::AS3 {

namespace {

// The display object behind a display-object instance (type codes 24 to 35, not a class), or null.
DisplayObject* HostDisplayObjectOf(Object* object) {
  if (!object) return nullptr;
  const Traits* traits = object->GetTraits();
  const uint32_t code = traits->GetTypeCode();
  // Class objects, and instances whose type code lies outside Type_DisplayObject to Type_Loader,
  // yield null before class services are asked.
  if (traits->IsClassTraits() || code < Traits::Type_DisplayObject || code > Traits::Type_Loader) return nullptr;
  return GetClassServices().GetDisplayObject(object);
}

bool IsPublicSlot(const SlotInfo& slot) {
  const Namespace* ns = slot.GetNamespace();
  // A slot with no namespace counts as not public.
  return ns && ns->GetKind() == NS_Public;
}

void VisitDynamicMembers(MovieRoot& root, Object* object, HostMemberVisitor& visitor) {
  // One HostValue is reused; Clear after each visit lets go of what FromValue put in it.
  HostValue value;
  // Entries keep their index while the table grows, so the walk survives a visitor that adds
  // properties; the table is asked for again after each visit.
  for (int64_t entry = -1;;) {
    const DynAttrHash* attrs = object->GetDynamicAttrs();
    // NextUsed(-1) gives the first used entry, and a negative result ends the walk. The table
    // pointer is fetched again each round because a visit may create or regrow it.
    if (!attrs || (entry = attrs->NextUsed(entry)) < 0) break;
    const ASString name(attrs->KeyAt(entry).name);
    root.FromValue(attrs->ValueAt(entry), value);
    visitor.Visit(name.ToCStr(), value);
    value.Clear();
  }
}

void VisitFixedMembers(MovieRoot& root, Object* object, HostMemberVisitor& visitor) {
  VM& vm = *root.GetVM();
  GcPtr<Traits> traits(object->GetTraits());
  HostValue value;
  // The slot count is read again each round. `traits` holds the traits so that a visitor cannot
  // free them during the walk.
  for (uint64_t i = 0; i < traits->GetSlotCount(); ++i) {
    SlotInfo* slot = traits->GetSlotInfo(i);
    if (!slot || !slot->GetName() || !IsPublicSlot(*slot)) continue;
    const SlotInfo::BindingKind kind = slot->GetKind();
    // Methods, setter-only members and getter-setter pairs are left out. For the test's Gadget,
    // pub, konst and onlyGet are reported; doIt, onlySet and both are not.
    if (kind == SlotInfo::Bind_None || kind == SlotInfo::Bind_Method || kind == SlotInfo::Bind_Setter ||
        kind == SlotInfo::Bind_GetterSetter) {
      continue;
    }
    const ASString name(slot->GetName());
    Value read;
    // The read may run a getter. Either a failed read or a pending exception skips the member.
    if (!slot->GetValueOnObject(vm, read, object) || vm.IsExceptionPending()) {
      // A getter that raised gives no member.
      if (vm.IsExceptionPending()) vm.OutputAndIgnoreException();
      continue;
    }
    root.FromValue(read, value);
    visitor.Visit(name.ToCStr(), value);
    value.Clear();
  }
}

void VisitChildObjects(MovieRoot& root, Object* object, HostMemberVisitor& visitor) {
  const uint32_t code = object->GetTraits()->GetTypeCode();
  // Only the container range, Type_DisplayObjectContainer to Type_Loader, can hold children; class
  // objects never do.
  if (object->GetTraits()->IsClassTraits() || code < Traits::Type_DisplayObjectContainer || code > Traits::Type_Loader) {
    return;
  }
  DisplayObject* display = GetClassServices().GetDisplayObject(object);
  if (!display || !(display->GetFlags() & DisplayObject::Flag_Container)) return;
  // The children are taken first: a visitor that changes the display list changes no walk.
  auto* container = static_cast<DisplayObjContainer*>(display);
  std::vector<DisplayObject*> children;
  for (size_t i = 0; i < container->GetChildCount(); ++i) {
    DisplayObject* child = container->GetChildAt(i);
    // Each child gets a reference, so a visitor that removes it cannot free it before its turn.
    // Every child is released at the end, visited or not.
    child->AddRef();
    children.push_back(child);
  }
  HostValue value;
  for (DisplayObject* child : children) {
    ScriptPart* part = child->GetScriptPart();
    Object* childObject = part ? part->GetAS3Object() : nullptr;
    if (childObject) {
      // The name starts as the empty string, which stays if GetName writes none.
      ASString name(root.GetStringManager()->GetEmptyNode());
      child->GetName(&name);
      root.FromValue(Value(childObject), value);
      visitor.Visit(name.ToCStr(), value);
      value.Clear();
    }
    child->Release();
  }
}

}  // namespace

void VisitMembers(MovieRoot& root, Object* object, HostMemberVisitor& visitor) {
  if (!object || !root.GetVM()) return;
  // `held` keeps the object alive through all three walks, even if a visitor drops every other
  // reference to it.
  GcPtr<Object> held(object);
  VisitDynamicMembers(root, object, visitor);
  if (visitor.WantsFixedMembers()) VisitFixedMembers(root, object, visitor);
  VisitChildObjects(root, object, visitor);
}

void VisitElements(MovieRoot& root, Object* array, HostElementVisitor& visitor, uint32_t first, int64_t count) {
  if (!array || array->GetTraits()->IsClassTraits() || array->GetTraits()->GetTypeCode() != Traits::Type_Array) return;
  GcPtr<Object> held(array);
  auto* instance = static_cast<ArrayInstance*>(array);
  const uint64_t length = instance->GetLength();
  // Returning here also keeps length - first below from wrapping.
  if (first >= length) return;
  // Comparing count with length - first avoids overflowing first + count. With length 5: first 2
  // and count -1 give end 5 (indices 2, 3, 4); first 0 and count 10 give 5; first 1 and count 2
  // give 3.
  const uint64_t end = count < 0 || uint64_t(count) > length - first ? length : first + uint64_t(count);
  HostValue value;
  // The length is read again, so an array shortened by the visitor ends the walk early.
  for (uint64_t i = first; i < end && i < instance->GetLength(); ++i) {
    root.FromValue(instance->At(uint32_t(i)), value);
    visitor.Visit(uint32_t(i), value);
    value.Clear();
  }
}

bool WriteToByteArray(MovieRoot& root, Object* object, const uint8_t* bytes, uint32_t length) {
  VM* vm = root.GetVM();
  // A length of 0 with null bytes is accepted and writes nothing.
  if (!vm || !object || (length > 0 && !bytes)) return false;
  ClassTraits* byteArrayClass = vm->GetByteArrayClass();
  // IsOfType also accepts subclasses; the ByteArray class object itself is refused.
  if (!byteArrayClass || object->GetTraits()->IsClassTraits() || !vm->IsOfType(Value(object), byteArrayClass)) {
    return false;
  }
  const ClassServices& services = GetClassServices();
  uint32_t size = 0, position = 0;
  if (!services.ByteArrayBytes(object, &size, &position)) return false;
  // The array grows only when needed. A write of 2 bytes into 5 keeps the length at 5.
  if (length > size && !services.SetByteArrayLength(object, length)) return false;
  // The data pointer is read only after any resize, so it reflects the grown buffer.
  uint8_t* data = services.ByteArrayBytes(object, &size, &position);
  if (!data || size < length) return false;
  if (length > 0) std::memcpy(data, bytes, length);
  // The position goes to 0 after every write, whatever it was before.
  services.SetByteArrayPosition(object, 0);
  return true;
}

bool SetDisplayText(MovieRoot& root, Object* target, const char* text, bool html) {
  VM* vm = root.GetVM();
  DisplayObject* display = HostDisplayObjectOf(target);
  if (!vm || !display) return false;
  if (!text) text = "";
  // A text field is set directly, with its HTML flag set before the text.
  if (display->GetType() == DisplayObject::Type_TextField) {
    auto* field = static_cast<TextField*>(display);
    field->SetHtml(html);
    field->SetText(text, html);
    return true;
  }
  // `held` keeps the target alive while SetProperty may run a script setter.
  GcPtr<Object> held(target);
  const bool set = target->SetProperty(Multiname(vm->GetPublicNamespace(), Value(vm->MakeString(html ? "htmlText" : "text"))),
                                       Value(vm->MakeString(text)));
  if (vm->IsExceptionPending()) {
    vm->OutputAndIgnoreException();
    return false;
  }
  // `set` is returned only when the setter raised nothing.
  return set;
}

bool SetDisplayTextW(MovieRoot& root, Object* target, const char16_t* text, bool html) {
  static const char16_t kEmpty[] = {0};
  if (!text) text = kEmpty;
  // The vector is one byte longer than the UTF-8 length and starts zeroed, so the text handed on
  // ends with a 0.
  const ptrdiff_t bytes = UTF8::GetWideEncodedLength(text);
  std::vector<char> utf8(size_t(bytes) + 1);
  UTF8::EncodeWide(utf8.data(), bytes, text);
  return SetDisplayText(root, target, utf8.data(), html);
}

bool AppendObjectText(MovieRoot& root, StringBuffer& out, const HostValue& value) {
  VM* vm = root.GetVM();
  if (!vm) return false;
  Value converted;
  root.ToValue(value, converted);
  // An object's text comes from its toString; a plain Object gives "[object Object]".
  const ASString text = vm->ValueToString(converted);
  if (vm->IsExceptionPending()) {
    vm->OutputAndIgnoreException();
    return false;
  }
  return out.AppendText(text.ToCStr(), ptrdiff_t(text.GetSize()));
}

bool SetUserData(MovieRoot& root, Object* target, ObjectUserDataHandler* userData, bool isDisplayObject) {
  if (!target) return false;
  // The movie impl is passed as the user data's owner.
  return target->SetUserData(root.GetMovieImpl(), userData, isDisplayObject);
}

}  // namespace Calyxa::Orl::AS3
