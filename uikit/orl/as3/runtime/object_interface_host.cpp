// The host interface's visits, byte-array writes, texts, strings and user data: each hands the
// script object the value holds to the host operation of the movie root.

#include "uikit/orl/as3/runtime/host_object_operations.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/runtime/object_interface.h"
#include "uikit/orl/host_value.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

// Returns false when the value holds no script object of this interface, the visitor is null or no
// movie root is set; otherwise the movie root's visit runs and the answer is true, whatever the
// visit found.
bool ObjectInterface::VisitMembers(const HostValue& object, HostMemberVisitor* visitor) {
  Object* target = ObjectOf(object);
  if (!target || !visitor || !root_) return false;
  AS3::VisitMembers(*root_, target, *visitor);
  return true;
}

// The start and count go to the movie root's visit unchanged; only the same null checks as
// VisitMembers can make this false.
bool ObjectInterface::VisitElements(const HostValue& array, HostElementVisitor* visitor, uint32_t start, int64_t count) {
  Object* target = ObjectOf(array);
  if (!target || !visitor || !root_) return false;
  AS3::VisitElements(*root_, target, *visitor, start, count);
  return true;
}

bool ObjectInterface::WriteToByteArray(const HostValue& object, const void* source, size_t length) {
  Object* target = ObjectOf(object);
  // The movie root's write takes a 32-bit length, so a longer buffer is refused here before the
  // cast below could cut it down.
  if (!target || !root_ || length > UINT32_MAX) return false;
  return AS3::WriteToByteArray(*root_, target, static_cast<const uint8_t*>(source), uint32_t(length));
}

bool ObjectInterface::SetTextW(const HostValue& object, const char16_t* text, bool html) {
  Object* target = ObjectOf(object);
  // With no object or no root the display-text call never runs; otherwise its own result is the
  // answer.
  return target && root_ && SetDisplayTextW(*root_, target, text, html);
}

bool ObjectInterface::SetText(const HostValue& object, const char* text, bool html) {
  Object* target = ObjectOf(object);
  return target && root_ && SetDisplayText(*root_, target, text, html);
}

// The value is not narrowed through ObjectOf, so any value, not only a managed object of this
// interface, goes to the text append.
bool ObjectInterface::ToString(const HostValue& value, StringBuffer* out) {
  return out && root_ && AppendObjectText(*root_, *out, value);
}

bool ObjectInterface::SetUserData(const HostValue& object, ObjectUserDataHandler* userData, bool isDisplayObject) {
  Object* target = ObjectOf(object);
  return target && root_ && AS3::SetUserData(*root_, target, userData, isDisplayObject);
}

}  // namespace Calyxa::Orl::AS3
