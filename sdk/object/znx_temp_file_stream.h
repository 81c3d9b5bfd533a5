#pragma once
// A stream over one private temporary file: created on the first Open in the SDK's temporary
// folder (exclusively, readable and writable by the user alone) and deleted by Discard.

#include <cstdint>
#include <cstdio>

#include "sdk/foundation/znx_stream.h"
#include "sdk/foundation/znx_string.h"

class ZnxTempFileStream : public ZnxUserStream {
 public:
  ZnxTempFileStream() = default;
  // Releases the path only: the owner discards the file first.
  ~ZnxTempFileStream() override = default;
  ZnxTempFileStream(const ZnxTempFileStream&) = delete;
  ZnxTempFileStream& operator=(const ZnxTempFileStream&) = delete;

  // 1 open, else 2 after a Discard, else 0.
  int32_t GetState() override;
  // Creates a fresh file named "tolp…" in the temporary folder; true at once when open.
  bool Open(void* data) override;
  bool Close() override;
  // Closes and deletes the file.
  bool Discard() override;
  int32_t Write(const void* buffer, int32_t size) override;
  int32_t Read(void* buffer, int32_t size) override;
  int32_t PreferredReaderId() override { return -1; }
  int32_t PreferredWriterId() override { return -1; }
  // Origins 0, 1, 2 are the start, the current position and the end; others do nothing.
  void Seek(const int64_t* offset, const int32_t* origin) override;
  int64_t GetPosition() override;
  void SetPosition(int64_t position) override;
  int32_t GetError() override { return 0; }
  void ClearError() override {}

  bool Flush();
  // The file's size in bytes; 0 when not open.
  int64_t GetSize();
  const char* GetPath() const { return mPath.CStr(); }

 private:
  std::FILE* mFile = nullptr;
  bool mOpen = false;
  bool mEmptied = false;
  ZnxString mPath;
};
