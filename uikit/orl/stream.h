#pragma once
// The movie-data stream the loader reads SWF data from: a small buffer over a File, with the
// log its errors go to.

#include <cstdint>

namespace Calyxa {

class File;
class Log;

namespace Orl {

class Stream {
 public:
  static constexpr uint32_t kBufferSize = 512;

  // Keeps references to the file and the log; either may be null.
  Stream(File* file, Log* log);
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  File* GetFile() const { return file_; }
  Log* GetLog() const { return log_; }

  // File position of the next byte the stream gives.
  int32_t Tell() const { return filePos_ - int32_t(dataSize_) + int32_t(pos_); }
  // 0 past the end.
  uint8_t ReadU8();
  // Copies from the buffer, then reads the rest from the file; bytes the file did not deliver
  // are zeros in `buffer`. Returns the bytes delivered.
  int32_t ReadToBuffer(uint8_t* buffer, int32_t count);
  // Within the buffered range only the buffer position moves; otherwise the file seeks, and a
  // failing seek leaves the stream as it was.
  void SetPosition(int32_t position);

 private:
  bool FillBuffer();

  File* file_;
  Log* log_;
  uint32_t pos_ = 0;
  uint32_t dataSize_ = 0;
  int32_t filePos_ = 0;  // the file's position: the end of the buffered bytes
  uint8_t buffer_[kBufferSize];
};

}  // namespace Orl
}  // namespace Calyxa
