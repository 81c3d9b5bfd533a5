#include "uikit/orl/as3/classes/orl/text_field_ex.h"

#include "uikit/kernel/log.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/runtime/image_substitution.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/text/text_field.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

void SetImageSubstitutions(TextField* field, VM& vm, const Value& value) {
  if (!field) return;
  if (value.IsUndefined() || (value.IsObject() && !value.GetObject())) {
    field->ResetImageSubstitutions();
    return;
  }
  if (ArrayInstance* array = AsArray(value)) {
    const SparseArray& elements = array->GetStorage();
    const uint64_t length = elements.GetLength();
    for (uint64_t i = 0; i < length && i <= uint64_t(INT32_MAX); ++i) {
      const Value& element = elements.At(i);
      if (element.IsObject() && element.GetObject()) ProceedImageSubstitution(field, vm, int32_t(i), element);
    }
    return;
  }
  if (value.IsObject()) {
    ProceedImageSubstitution(field, vm, 0, value);
    return;
  }
  String name;
  if (!(field->GetFlags2() & DisplayObject::Flag2_NoInstanceName)) {
    if (DisplayNameHandle* handle = field->GetNameHandle()) name = handle->Name.ToCStr();
  }
  Log::LogMessageById(field->GetLog(), LogMessageId{LogMessageId::ScriptWarning},
                      "%s.setImageSubstitutions() failed: parameter should be either 'null', object or array", name.ToCStr());
}

}  // namespace Calyxa::Orl::AS3
