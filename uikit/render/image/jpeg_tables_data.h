#pragma once
// A movie's JPEG tables: the body of its JPEGTables tag, a tables-only JPEG stream that the
// movie's later JPEG images are decoded after. Counted: the load task holds it, and every image
// decoded with it shares it.

#include "uikit/kernel/ref_count.h"

#include <cstdint>

namespace Calyxa::Orl {

class JPEGTablesData : public RefCountBase {
 public:
  // `length` bytes, not cleared, from the heap (the global heap when none); none when it fails.
  static JPEGTablesData* Create(uint32_t length, MemoryHeap* heap = nullptr);

  virtual bool IsValid() const { return true; }
  bool HasData() const { return IsValid() && Data && Length > 0; }

  uint32_t Length = 0;
  uint8_t* Data = nullptr;

 protected:
  JPEGTablesData() = default;
  ~JPEGTablesData() override;
};

}  // namespace Calyxa::Orl
