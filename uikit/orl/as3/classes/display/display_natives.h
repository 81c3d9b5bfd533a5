#pragma once
// What the natives of the display classes share: the receiver's display object, its container
// companion, and the packed words of plain getters and setters.

#include "uikit/orl/as3/classes/display/display_object_instance.h"
#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/native_this.h"
#include "uikit/orl/as3/runtime/script_companion.h"

namespace Calyxa::Orl::AS3 {

inline constexpr uint32_t kDisplayGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
inline constexpr uint32_t kDisplaySetter = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);

// The display object of the receiver: TypeError 1034 for a receiver of another class, and
// nothing (null) for an instance without one.
inline DisplayObject* DisplayObjectOfThis(VM& vm, const Value& thisValue) {
  auto* self = NativeThis<DisplayObjectInstance>(vm, thisValue);
  return self ? self->GetDisplayObject() : nullptr;
}

inline ContainerScriptPart* ContainerPartOf(DisplayObject* object) {
  ScriptCompanion* part = ScriptCompanion::Of(object);
  return part ? part->AsContainerPart() : nullptr;
}

// The object's script instance, made when it has none and its part can make one; null in the
// result otherwise.
inline void AssignDisplayInstance(Value& result, DisplayObject* object) {
  Object* instance = DisplayObjectInstance::EnsureInstanceOf(object);
  if (instance) {
    result = Value(instance);
  } else {
    result.SetNull();
  }
}

// The traits factory of a display class: its instances are T, its traits carry the display kind.
template <typename T, uint32_t TypeCode, const ClassInfoRecord& Info>
GcPtr<ClassTraits>& DisplayFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<EventDispatcherClassTraits, NativeInstanceTraits<T>>(out, vm, Info, TypeCode);
}

}  // namespace Calyxa::Orl::AS3
