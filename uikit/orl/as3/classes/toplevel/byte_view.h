#pragma once
// Read access to the raw bytes a script object holds, for the classes of this layer that take a
// ByteArray argument (Domain.loadBytes) but sit below the class that stores the bytes.

#include "uikit/orl/as3/vm/object.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class ByteView {
 public:
  // The first of GetViewLength() bytes; they stay valid until the holder changes its length.
  virtual const uint8_t* GetViewData() const = 0;
  virtual uint32_t GetViewLength() const = 0;

 protected:
  ByteView() = default;
  ByteView(const ByteView&) = default;
  ByteView& operator=(const ByteView&) = default;
  ~ByteView() = default;
};

// The bytes behind a script object, or null when it holds none.
inline const ByteView* AsByteView(const Object* object) { return dynamic_cast<const ByteView*>(object); }

}  // namespace Calyxa::Orl::AS3
