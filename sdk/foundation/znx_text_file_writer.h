#pragma once
// A text file written through one buffer, numbers formatted in the "C" conventions without the
// C library's locale (printf's "%.*f", "%.*g" and "%d" forms). Every failed write is kept:
// Close answers false when any part of the text did not reach the file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

class ZnxTextFileWriter {
 public:
  ZnxTextFileWriter() = default;
  ~ZnxTextFileWriter();
  ZnxTextFileWriter(const ZnxTextFileWriter&) = delete;
  ZnxTextFileWriter& operator=(const ZnxTextFileWriter&) = delete;

  // Truncates or creates the file; false when it cannot be opened.
  bool Open(const char* path);
  // Writes what is buffered and closes; false when anything failed since Open.
  bool Close();
  bool IsOpen() const { return mFile != nullptr; }
  bool Failed() const { return mFailed; }

  ZnxTextFileWriter& Text(std::string_view text);
  ZnxTextFileWriter& Char(char c);
  // printf's "%.*f" ("%lf" is precision 6).
  ZnxTextFileWriter& Fixed(double value, int precision = 6);
  // printf's "%.*g".
  ZnxTextFileWriter& General(double value, int precision);
  ZnxTextFileWriter& Int(int64_t value);

 private:
  void Flush();

  static constexpr size_t kBufferSize = 1 << 16;
  FILE* mFile = nullptr;
  char* mBuffer = nullptr;
  size_t mUsed = 0;
  bool mFailed = false;
};
