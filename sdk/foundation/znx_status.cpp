/*
 * Holds the default message table, indexed by code, and fills a status either from that table or
 * from a printf-style format written into a fixed stack buffer.
 */
#include "sdk/foundation/znx_status.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr const char* kDefaultMessages[] = {
    "",
    "Unknown error",
    "Insufficient memory",
    "Invalid parameter",
    "Index out of range",
    "Invalid password",
    "Unsupported file version",
    "Invalid file",
    "Malformed scene",
};

// Room for 4096 characters and the terminator; longer messages are cut.
constexpr size_t kMessageBufferSize = 4097;

}  // namespace

const char* ZnxStatus::GetDefaultMessage(int32_t code) {
  // Code 0 falls below UnknownError, so Success gets the empty text from this check and the
  // table's first entry is never read here.
  if (code < UnknownError || code > MalformedScene) return "";
  return kDefaultMessages[code];
}

void ZnxStatus::Clear() {
  mCode = Success;
  mMessage.Clear();
}

void ZnxStatus::SetCode(int32_t code) {
  Clear();
  if (code < UnknownError || code > MalformedScene) return;
  mCode = code;
  mMessage = kDefaultMessages[code];
}

void ZnxStatus::SetCodeFormatted(int32_t code, const char* format, ...) {
  if (!format || !*format) {
    SetCode(code);
    return;
  }
  char buffer[kMessageBufferSize];
  va_list arguments;
  va_start(arguments, format);
  // vsnprintf truncates to 4096 characters and terminates the text, so only a negative result
  // needs the fallback.
  const int written = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  if (written < 0) buffer[0] = '\0';  // a conversion the C library refuses leaves no text
  mCode = code;
  mMessage = buffer;
}
