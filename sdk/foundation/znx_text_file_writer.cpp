/*
 * Collects text in one heap buffer of kBufferSize bytes and passes it to the stdio file in
 * whole-buffer writes when the buffer fills, and at Close. Int, Fixed and General format into
 * stack arrays with std::to_chars and then go through Text like any other text. Calls made before
 * Open or after Close write nothing. A short write or a failed fclose sets mFailed, which only
 * Open clears, and text still in the buffer reaches the file only through Close.
 */
#include "sdk/foundation/znx_text_file_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file_utils.h"

ZnxTextFileWriter::~ZnxTextFileWriter() {
  if (mFile) std::fclose(mFile);
  ZnxFree(mBuffer);
}

// The buffer is allocated once and kept when the writer is reopened; a failed allocation or a null
// path leaves the writer closed.
bool ZnxTextFileWriter::Open(const char* path) {
  if (mFile) Close();
  mFailed = false;
  mUsed = 0;
  if (!mBuffer) mBuffer = static_cast<char*>(ZnxMalloc(kBufferSize));
  mFile = mBuffer && path ? ZnxFileUtils::OpenStdio(path, "wb") : nullptr;
  return mFile != nullptr;
}

void ZnxTextFileWriter::Flush() {
  // mUsed is reset even after a failed write, so that text is dropped while the failure stays
  // recorded.
  if (mFile && mUsed > 0 && std::fwrite(mBuffer, 1, mUsed, mFile) != mUsed) mFailed = true;
  mUsed = 0;
}

bool ZnxTextFileWriter::Close() {
  if (!mFile) return false;
  Flush();
  if (std::fclose(mFile) != 0) mFailed = true;
  mFile = nullptr;
  return !mFailed;
}

ZnxTextFileWriter& ZnxTextFileWriter::Text(std::string_view text) {
  if (!mFile) return *this;
  while (!text.empty()) {
    // The buffer is flushed only once it is full, so each write is whole: 200000 bytes sent into
    // an empty buffer go out as three writes of 65536 bytes, leaving 3392 bytes for Close.
    if (mUsed == kBufferSize) Flush();
    const size_t take = std::min(text.size(), kBufferSize - mUsed);
    std::memcpy(mBuffer + mUsed, text.data(), take);
    mUsed += take;
    text.remove_prefix(take);
  }
  return *this;
}

ZnxTextFileWriter& ZnxTextFileWriter::Char(char c) {
  if (!mFile) return *this;
  if (mUsed == kBufferSize) Flush();
  mBuffer[mUsed++] = c;
  return *this;
}

namespace {

// printf's spellings of the values to_chars spells otherwise.
bool NonFinite(double value, char* out, size_t& length) {
  if (std::isfinite(value)) return false;
  // A NaN with its sign bit set is written as -nan.
  const char* text = std::isnan(value) ? (std::signbit(value) ? "-nan" : "nan") : (value < 0 ? "-inf" : "inf");
  length = std::strlen(text);
  std::memcpy(out, text, length);
  return true;
}

}  // namespace

ZnxTextFileWriter& ZnxTextFileWriter::Fixed(double value, int precision) {
  char text[400];
  size_t length = 0;
  if (!NonFinite(value, text, length)) {
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
    // A text longer than the buffer (a large precision) takes the shortest form instead.
    if (result.ec != std::errc()) return General(value, 17);
    length = size_t(result.ptr - text);
  }
  return Text(std::string_view(text, length));
}

ZnxTextFileWriter& ZnxTextFileWriter::General(double value, int precision) {
  char text[64];
  size_t length = 0;
  if (!NonFinite(value, text, length)) {
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, std::clamp(precision, 0, 40));
    length = size_t(result.ptr - text);
  }
  return Text(std::string_view(text, length));
}

ZnxTextFileWriter& ZnxTextFileWriter::Int(int64_t value) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return Text(std::string_view(text, size_t(result.ptr - text)));
}
