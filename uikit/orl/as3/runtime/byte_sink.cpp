/*
 * Appends received bytes under the sink's limit and flags overflow on any refused write.
 */
#include "uikit/orl/as3/runtime/byte_sink.h"

#include <cstring>

namespace Calyxa::Orl::AS3 {

int64_t ByteSink::Write(const uint8_t* bytes, size_t length) {
  const size_t at = bytes_.GetSize();
  // Comparing with limit_ - at avoids overflowing at + length: limit 10, size 8, length 3 gives 3
  // > 2, refused.
  if (length > limit_ - at || (length > 0 && !bytes) || !bytes_.Resize(at + length)) {
    overflowed_ = true;
    return -1;
  }
  if (length > 0) std::memcpy(bytes_.GetData() + at, bytes, length);
  return int64_t(length);
}

}  // namespace Calyxa::Orl::AS3
