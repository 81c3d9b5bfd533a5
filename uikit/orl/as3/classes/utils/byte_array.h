#pragma once
// flash.utils.ByteArray: the class the VM makes at its construction (builtin kind 8), from which
// VM::MakeByteArray makes empty byte arrays. So far its bytes, its script-visible length and its
// position: enough for the natives of other classes that hand bytes through it.

#include "uikit/kernel/array_buf.h"
#include "uikit/orl/as3/classes/toplevel/byte_view.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class ByteArrayInstance : public ObjectInstance, public ByteView {
 public:
  // Empty, position 0.
  explicit ByteArrayInstance(InstanceTraits* traits) : ObjectInstance(traits) {}

  uint32_t GetLength() const { return length_; }
  uint32_t GetPosition() const { return position_; }
  void SetPosition(uint32_t position) { position_ = position; }
  // The held bytes: at least the length of them.
  uint8_t* GetData() { return bytes_.GetData(); }
  const uint8_t* GetData() const { return bytes_.GetData(); }
  size_t GetHeldSize() const { return bytes_.GetSize(); }
  // The length setter: the held bytes grow to the length when they are fewer, the new ones 0
  // (they never shrink); the position drops to the length when it lay beyond. False, with nothing
  // changed, when memory is short.
  bool SetLength(uint32_t length);

  const uint8_t* GetViewData() const override { return GetData(); }
  uint32_t GetViewLength() const override { return length_; }

 private:
  uint32_t position_ = 0;
  uint32_t length_ = 0;
  ArrayBuf<uint8_t, ContainerHeap::Owner> bytes_;
};

// The byte array behind a value, or null.
ByteArrayInstance* AsByteArray(const Value& v);

extern const ClassTypeRecord kByteArrayType;
extern const ClassInfoRecord kByteArrayClassInfo;

}  // namespace Calyxa::Orl::AS3
