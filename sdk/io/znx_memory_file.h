#pragma once
// A ZnxFile over a caller's memory block. The block stays the caller's, but it must come from
// ZnxMalloc: writing past the end grows it with ZnxRealloc, so read it back with
// GetMemoryBlock after writing.

#include <cstdint>

#include "sdk/foundation/znx_file.h"

class ZnxMemoryFile : public ZnxFile {
 public:
  ZnxMemoryFile();
  ~ZnxMemoryFile() override;

  // False for a null block. Opens in mode 4 at position 0.
  bool OpenOnMemory(void* block, int64_t size);

  bool OpenStream(ZnxStream* stream, void* data) override;
  bool Open(const char* path, int32_t mode, bool binary) override;
  // Forgets the block without freeing it.
  bool Close() override;
  // The position is kept within the size; a position before the start, compared unsigned,
  // also ends at the size.
  void Seek(int64_t offset, int32_t origin) override;
  int64_t Tell() override;
  uint64_t Read(void* buffer, uint64_t size) override;
  // Stops after a line feed (stored) or, with `stopAtSpace`, before a blank, which is left
  // unread. Null when closed or when nothing is left.
  char* ReadString(char* buffer, int32_t size, bool stopAtSpace) override;
  // Grows the block to exactly position + size when needed; 0 when it cannot grow.
  uint64_t Write(const void* buffer, uint64_t size) override;
  bool Printf(const char* format, ...) override __attribute__((format(printf, 2, 3)));
  bool Truncate(int64_t size) override;
  bool Eof() override;
  int64_t GetSize() override;
  void GetMemoryBlock(void** block) override;

 private:
  uint8_t* mBlock = nullptr;
  uint64_t mSize = 0;
  uint64_t mPosition = 0;
};
