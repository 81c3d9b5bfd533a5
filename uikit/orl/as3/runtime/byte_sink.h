#pragma once
// Where a script socket's received bytes can collect: a counted, growable byte array written at
// its end, with a count that skips advance. A peer decides how much it sends, so the sink holds
// at most its limit: a write that would pass it stores nothing and reports the overflow, after
// which the owner closes the connection.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/ref_count.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa::Orl::AS3 {

class ByteSink : public RefCountBase {
 public:
  static constexpr size_t kDefaultLimit = size_t(64) << 20;

  explicit ByteSink(size_t limit = kDefaultLimit) : limit_(limit) {}

  // Appends the bytes; the length, or -1 with nothing stored when they would pass the limit or
  // memory ran out (the sink then counts as overflowed).
  int64_t Write(const uint8_t* bytes, size_t length);
  // Advances the skip count by n; n.
  int64_t Skip(int64_t n) {
    skipped_ += n;
    return n;
  }

  const uint8_t* GetData() const { return bytes_.GetData(); }
  size_t GetSize() const { return bytes_.GetSize(); }
  int64_t GetSkipped() const { return skipped_; }
  size_t GetLimit() const { return limit_; }
  bool HasOverflowed() const { return overflowed_; }

 protected:
  ~ByteSink() override = default;

 private:
  ArrayBuf<uint8_t> bytes_;
  int64_t skipped_ = 0;
  size_t limit_;
  bool overflowed_ = false;
};

}  // namespace Calyxa::Orl::AS3
