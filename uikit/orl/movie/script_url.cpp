#include "uikit/orl/movie/script_url.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace Calyxa::Orl {

namespace {

std::mutex& ScriptUrlHostLock() {
  static std::mutex lock;
  return lock;
}

std::vector<std::string>& ScriptUrlHosts() {
  static std::vector<std::string> hosts;
  return hosts;
}

std::string ScriptUrlLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return text;
}

bool ScriptUrlIsSeparator(char c) { return c == '/' || c == '\\'; }

// The scheme in lower case ("http"), or empty when the text has none; a one-letter scheme is a
// drive letter, which counts as a scheme here so that "C:..." is refused.
std::string ScriptUrlScheme(const std::string& url) {
  const size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  for (size_t i = 0; i < colon; ++i) {
    const char c = url[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return {};
  }
  return ScriptUrlLower(url.substr(0, colon));
}

// The host of "scheme://host[:port]/...", in lower case; empty when there is none.
std::string ScriptUrlHost(const std::string& url) {
  const size_t start = url.find("://");
  if (start == std::string::npos) return {};
  std::string authority = url.substr(start + 3);
  const size_t end = authority.find_first_of("/\\?#");
  if (end != std::string::npos) authority.resize(end);
  // user:password@ never names the host.
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    return close == std::string::npos ? std::string() : ScriptUrlLower(authority.substr(0, close + 1));
  }
  const size_t colon = authority.find(':');
  if (colon != std::string::npos) authority.resize(colon);
  return ScriptUrlLower(authority);
}

// Folds "." and ".." of a relative path, "/" and "\" both separating; false when a ".." climbs
// above the start or a component is empty at the front (an absolute path).
bool ScriptUrlFold(const std::string& path, std::string* out) {
  std::vector<std::string> kept;
  size_t begin = 0;
  const size_t size = path.size();
  for (size_t i = 0; i <= size; ++i) {
    if (i < size && !ScriptUrlIsSeparator(path[i])) continue;
    const std::string part = path.substr(begin, i - begin);
    begin = i + 1;
    if (part == "..") {
      if (kept.empty()) return false;
      kept.pop_back();
    } else if (part.empty()) {
      // "a//b" is "a/b"; a leading separator was refused before.
      if (i == size && !kept.empty()) kept.push_back("");
    } else if (part != ".") {
      kept.push_back(part);
    }
  }
  out->clear();
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i) out->push_back('/');
    out->append(kept[i]);
  }
  return !out->empty();
}

}  // namespace

void ScriptUrl::AllowHost(const char* host) {
  if (!host || !*host) return;
  std::lock_guard<std::mutex> hold(ScriptUrlHostLock());
  ScriptUrlHosts().push_back(ScriptUrlLower(host));
}

void ScriptUrl::ClearAllowedHosts() {
  std::lock_guard<std::mutex> hold(ScriptUrlHostLock());
  ScriptUrlHosts().clear();
}

bool ScriptUrl::IsHostAllowed(const char* host) {
  if (!host || !*host) return false;
  const std::string name = ScriptUrlLower(host);
  std::lock_guard<std::mutex> hold(ScriptUrlHostLock());
  for (const std::string& allowed : ScriptUrlHosts()) {
    if (allowed == name) return true;
  }
  return false;
}

ScriptUrl::Kind ScriptUrl::Resolve(const char* base, const char* url, String* out) {
  *out = String();
  if (!url || !*url) return Refused;
  const std::string request = url;
  const std::string folder = base ? base : "";
  const std::string scheme = ScriptUrlScheme(request);
  if (!scheme.empty()) {
    if (scheme != "http" && scheme != "https") return Refused;
    const std::string host = ScriptUrlHost(request);
    if (host.empty()) return Refused;
    // The movie's own server is where the host application loaded it from.
    const std::string baseScheme = ScriptUrlScheme(folder);
    const bool ownHost = (baseScheme == "http" || baseScheme == "https") && ScriptUrlHost(folder) == host;
    if (!ownHost && !IsHostAllowed(host.c_str())) return Refused;
    *out = String(url);
    return Remote;
  }
  if (ScriptUrlIsSeparator(request[0])) return Refused;
  // What stays after a "?" or "#" is no part of a file's name.
  std::string path = request;
  const size_t query = path.find_first_of("?#");
  if (query != std::string::npos) path.resize(query);
  std::string folded;
  if (!ScriptUrlFold(path, &folded)) return Refused;
  std::string joined = folder;
  if (!joined.empty() && !ScriptUrlIsSeparator(joined.back())) joined.push_back('/');
  const std::string baseScheme = ScriptUrlScheme(joined);
  if (baseScheme == "http" || baseScheme == "https") {
    joined += folded;
    if (query != std::string::npos) joined += request.substr(query);
    *out = String(joined.c_str(), joined.size());
    return Remote;
  }
  if (!baseScheme.empty() && baseScheme.size() > 1) return Refused;  // a movie from elsewhere
  joined += folded;
  *out = String(joined.c_str(), joined.size());
  return LocalFile;
}

String ScriptUrl::OrlAlternativeUrl(const char* url) {
  const size_t size = url ? std::strlen(url) : 0;
  if (size <= 4) return String();
  const char* tail = url + size - 4;
  if (String::CompareNoCase(tail, ".swf") != 0) return String();
  String alternative(url, size - 4);
  alternative.AppendText(".orl", 4);
  return alternative;
}

}  // namespace Calyxa::Orl
