/*
 * Keeps every managed host value this interface hands out on a doubly linked list threaded through
 * the values themselves: Reserved[0] holds the previous value, Reserved[1] the next, and head_ the
 * newest. The Set methods fill a value and push it onto the list through Link. Each takes a
 * reference on a string node or object, or allocates a UTF-16 buffer from the heap. ReleaseValue
 * unlinks a value and gives that reference back, and CopyValue builds its copy through the same
 * Set methods. DetachAll releases from the head until the list is empty, which is how the
 * destructor takes every reference back.
 */
#include "uikit/orl/as3/runtime/object_interface.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/as3/vm/gc_object.h"

#include <cstring>

namespace Calyxa::Orl::AS3 {

namespace {

// The closure's owner carries bit 1 for a method closure.
constexpr uintptr_t kMethodClosureBit = 0x2;

}  // namespace

// New values go in front, and the old head's previous link now names this value. A value given
// back later is unlinked through its own two links, with no search.
void ObjectInterface::Link(HostValue& value, uint32_t type) {
  value.Clear();
  value.TypeWord = type | HostValue::Flag_Managed;
  value.Interface = this;
  value.Reserved[0] = 0;
  value.Reserved[1] = reinterpret_cast<int64_t>(head_);
  if (head_) head_->Reserved[0] = reinterpret_cast<int64_t>(&value);
  head_ = &value;
  ++count_;
}

void ObjectInterface::SetString(HostValue& value, ASStringNode* node) {
  Link(value, HostValue::Type_String);
  node->AddRef();
  value.Payload.Text = node->text;
  value.Extra = reinterpret_cast<uint64_t>(node);
}

// The buffer holds length+1 units, so 3 characters take 8 bytes, with a closing zero that
// CopyValue counts up to. A failed allocation returns before Link, so the value is never put on
// the list.
bool ObjectInterface::SetWideString(HostValue& value, const char16_t* text, size_t length) {
  value.Clear();
  auto* buffer = static_cast<char16_t*>(heap_->Alloc((length + 1) * sizeof(char16_t)));
  if (!buffer) return false;
  std::memcpy(buffer, text, length * sizeof(char16_t));
  buffer[length] = 0;
  Link(value, HostValue::Type_WideString);
  value.Payload.WideText = buffer;
  value.Extra = reinterpret_cast<uint64_t>(buffer);
  return true;
}

// For a closure, the top bit of extra marks a method closure. That mark moves into bit 1 of the
// stored object pointer and is cut from Extra, so Extra keeps only the low 63 bits.
void ObjectInterface::SetObject(HostValue& value, uint32_t type, GcObject* object, uint64_t extra) {
  Link(value, type);
  object->AddRef();
  const bool methodClosure = type == HostValue::Type_Closure && (extra >> 63);
  value.Payload.Object = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(object) | (methodClosure ? kMethodClosureBit : 0));
  value.Extra = extra & ~(uint64_t(1) << 63);
}

// Masks the method-closure bit off again; for values stored without the mark the pointer comes
// back unchanged.
GcObject* ObjectInterface::GetObject(const HostValue& value) {
  return reinterpret_cast<GcObject*>(reinterpret_cast<uintptr_t>(value.Payload.Object) & ~kMethodClosureBit);
}

// Values that are not managed, or that belong to another interface, are ignored. Otherwise the
// neighbours are joined, or head_ moves on, and the type chooses what to give back: the node's
// count, the heap buffer or the object's count.
void ObjectInterface::ReleaseValue(HostValue* value) {
  if (!value || !(value->TypeWord & HostValue::Flag_Managed) || value->Interface != this) return;
  HostValue* prev = Prev(*value);
  HostValue* next = Next(*value);
  if (prev) prev->Reserved[1] = reinterpret_cast<int64_t>(next);
  else head_ = next;
  if (next) next->Reserved[0] = reinterpret_cast<int64_t>(prev);
  --count_;
  switch (value->GetType()) {
    case HostValue::Type_String:
      reinterpret_cast<ASStringNode*>(value->Extra)->Release();
      break;
    case HostValue::Type_WideString:
      heap_->Free(reinterpret_cast<void*>(value->Extra));
      break;
    default:
      if (GcObject* object = GetObject(*value)) object->Release();
      break;
  }
  // The links are set to -1 and the type and owner reset, so the value no longer names a neighbour
  // or this interface.
  value->Reserved[0] = value->Reserved[1] = -1;
  value->TypeWord = HostValue::Type_Undefined;
  value->Interface = nullptr;
  value->Extra = 0;
}

bool ObjectInterface::CopyValue(HostValue* copy, const HostValue& source) {
  if (!copy || !(source.TypeWord & HostValue::Flag_Managed) || source.Interface != this) return false;
  copy->Clear();
  switch (source.GetType()) {
    case HostValue::Type_String:
      SetString(*copy, reinterpret_cast<ASStringNode*>(source.Extra));
      return true;
    case HostValue::Type_WideString: {
      size_t length = 0;
      while (source.Payload.WideText[length]) ++length;
      return SetWideString(*copy, source.Payload.WideText, length);
    }
    default: {
      // The mark is read back from bit 1 and returned to the top bit of the extra word, the form
      // SetObject expects, so a method closure copies as a method closure.
      const uint64_t methodClosure = (reinterpret_cast<uintptr_t>(source.Payload.Object) & kMethodClosureBit) ? 1 : 0;
      GcObject* object = GetObject(source);
      if (!object) return false;
      SetObject(*copy, source.GetType(), object, source.Extra | (methodClosure << 63));
      return true;
    }
  }
}

// Each ReleaseValue removes the current head, so head_ advances until it is null.
void ObjectInterface::DetachAll() {
  while (head_) ReleaseValue(head_);
}

}  // namespace Calyxa::Orl::AS3
