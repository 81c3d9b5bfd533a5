#include "uikit/kernel/http_request.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace Calyxa {

namespace {

struct HttpWriteTarget {
  ArrayBuf<uint8_t>* output;
  size_t limit;  // the output's size may not pass this
};

struct HttpReadSource {
  const uint8_t* data;
  size_t remaining;
};

size_t HttpWriteCallback(char* bytes, size_t size, size_t count, void* user) {
  auto* target = static_cast<HttpWriteTarget*>(user);
  const size_t n = size * count;
  if (n == 0) return 0;
  const size_t at = target->output->GetSize();
  // A short count makes libcurl end the transfer with an error.
  if (n > target->limit - at || !target->output->Resize(at + n)) return 0;
  std::memcpy(target->output->GetData() + at, bytes, n);
  return n;
}

size_t HttpReadCallback(char* buffer, size_t size, size_t count, void* user) {
  auto* source = static_cast<HttpReadSource*>(user);
  const size_t want = size * count;
  const size_t n = want < source->remaining ? want : source->remaining;
  std::memcpy(buffer, source->data, n);
  source->data += n;
  source->remaining -= n;
  return n;
}

// libcurl's global set-up is not thread-safe; it runs once, before the first transfer.
bool HttpGlobalInit() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ok;
}

}  // namespace

bool HttpRequest(ArrayBuf<uint8_t>* output, const String& url, int kind, const void* data, int32_t dataSize,
                 const ArrayBuf<String>* extraHeaders, const char* contentType, const HttpRequestLimits& limits) {
  if (!output || !HttpGlobalInit()) return false;
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  const size_t before = output->GetSize();
  HttpWriteTarget target{output, before + (limits.MaxBodyBytes < SIZE_MAX - before ? limits.MaxBodyBytes : SIZE_MAX - before)};
  HttpReadSource source{static_cast<const uint8_t*>(data), data && dataSize > 0 ? size_t(dataSize) : 0};
  const bool hasBody = source.remaining > 0;

  curl_easy_setopt(curl, CURLOPT_URL, url.ToCStr());
  // Only the web: a movie's URL must not reach local files or other protocols, not even
  // through a redirect.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, HttpWriteCallback);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &target);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Calyxa-agent/1.0");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.ConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.LowSpeedBytes);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.LowSpeedSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits.TotalTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.MaxBodyBytes));
  if (kind == HttpRequest_Post) {
    if (hasBody) {
      // The body is bytes, not text: its size is given, so zeros inside it are sent too.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(source.remaining));
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, data);
    } else {
      curl_easy_setopt(curl, CURLOPT_POST, 1L);
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, 0L);
    }
  } else if (kind == HttpRequest_Put) {
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READDATA, &source);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, HttpReadCallback);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(source.remaining));
  }

  curl_slist* headers = nullptr;
  bool headersOk = true;
  auto addHeader = [&](const char* line) {
    // A line break would end the header and let the rest of the text pose as headers or a
    // body of its own: such a request is refused, not sent.
    if (std::strpbrk(line, "\r\n")) {
      headersOk = false;
      return;
    }
    curl_slist* grown = curl_slist_append(headers, line);
    if (!grown) headersOk = false;
    else headers = grown;
  };
  if (contentType && *contentType) {
    String line("Content-Type: ");
    line.AppendText(contentType);
    addHeader(line.ToCStr());
  }
  if (extraHeaders) {
    for (size_t i = 0; i < extraHeaders->GetSize(); ++i) addHeader((*extraHeaders)[i].ToCStr());
  }
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  const bool ok = headersOk && curl_easy_perform(curl) == CURLE_OK;
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);
  if (!ok) output->Resize(before);
  return ok;
}

}  // namespace Calyxa
