#pragma once
// Fetches a whole resource named by an http:// or https:// URL into memory with one blocking
// transfer through libcurl. Certificates are verified against the system's bundle, HTTP error
// statuses are failures, and the transfer has time-outs and a size cap, so a server cannot hang
// the movie's thread or fill memory.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/kit_string.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {

enum HttpRequestKind { HttpRequest_Get = 1, HttpRequest_Post = 2, HttpRequest_Put = 3 };

struct HttpRequestLimits {
  long ConnectTimeoutSeconds = 30;
  // The transfer fails when fewer than LowSpeedBytes arrive per second for LowSpeedSeconds.
  long LowSpeedBytes = 1;
  long LowSpeedSeconds = 60;
  long TotalTimeoutSeconds = 600;
  size_t MaxBodyBytes = size_t(256) << 20;
};

// Appends the response body to `output`; true when the transfer completed with a status below
// 400. On failure `output` holds what it held before. `data`/`dataSize` are the body of a POST or
// PUT (ignored when null or not above 0); `extraHeaders` are complete header lines sent after the
// "Content-Type" line made from `contentType` (none when null or empty).
bool HttpRequest(ArrayBuf<uint8_t>* output, const String& url, int kind = HttpRequest_Get, const void* data = nullptr,
                 int32_t dataSize = 0, const ArrayBuf<String>* extraHeaders = nullptr, const char* contentType = nullptr,
                 const HttpRequestLimits& limits = HttpRequestLimits());

}  // namespace Calyxa
