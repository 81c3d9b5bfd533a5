/*
 * Maps a registry-style key path onto a file under the configuration folder, and reads or rewrites
 * that file as Name=value lines. Open reads the file once into an in-memory map, and Query and the
 * typed reads then answer from that map without touching the disk. Each write is static: it reads
 * the current file, replaces the first line with the name or appends one, drops later duplicates,
 * and swaps the result in through a temporary file and a rename.
 */
#include "platform/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/user_environment.h"

namespace vistrel::platform {

namespace {

// The key's parts, split at backslashes; the leading "SOFTWARE" names the registry hive's
// software branch, which the configuration folder already is.
bool SettingsKeyParts(const char* keyPath, std::vector<std::string>& parts) {
  parts.clear();
  if (!keyPath) return false;
  std::string text(keyPath);
  size_t start = 0;
  // The `<=` lets a trailing backslash give one more, empty part, which is refused: "a\\" gives
  // "a" and then "", and fails; an empty path fails the same way.
  while (start <= text.size()) {
    size_t end = text.find('\\', start);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos) return false;
    parts.push_back(part);
    start = end + 1;
  }
  // Only the first part is dropped, so "SOFTWARE" on its own leaves no parts and fails.
  if (!parts.empty() && (parts[0] == "SOFTWARE" || parts[0] == "Software")) parts.erase(parts.begin());
  return !parts.empty();
}

bool SettingsReadFile(const std::string& file, std::string& content) {
  content.clear();
  // Without blocking until the descriptor is known to be a regular file: a FIFO in the
  // settings file's place would otherwise hold the open until someone writes to it.
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info;
  // The size fstat reports is checked here, and the read loop checks again because the file can
  // grow in between. Clearing O_NONBLOCK afterwards lets the reads that follow block normally.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || uint64_t(info.st_size) > kMaxSettingsFileBytes ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    return false;
  }
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    content.append(buffer, size_t(n));
    if (content.size() > kMaxSettingsFileBytes) break;
  }
  close(fd);
  return content.size() <= kMaxSettingsFileBytes;
}

bool SettingsParseValue(const std::string& text, SettingValue& value) {
  value = SettingValue();
  auto parse = [&](const char* prefix, int base, uint64_t& out) {
    size_t length = std::strlen(prefix);
    if (text.compare(0, length, prefix) != 0) return false;
    const char* first = text.data() + length;
    const char* last = text.data() + text.size();
    auto [end, error] = std::from_chars(first, last, out, base);
    // The whole rest must be digits, so "dword:" with nothing after it, a sign, or trailing text
    // falls through to kOther.
    return error == std::errc() && end == last && first != last;
  };
  uint64_t number = 0;
  if (parse("dword:", 10, number)) {
    value.type = SettingType::kDword;
    // A decimal value above 32 bits is kept but marked size 8, so ReadDword, which needs size 4,
    // returns 0 for it: dword:4294967296 reads as 0.
    value.size = number > 0xFFFFFFFFull ? 8 : 4;
    value.bits = number;
    return true;
  }
  if (parse("qword:0x", 16, number)) {
    value.type = SettingType::kQword;
    value.size = 8;
    value.bits = number;
    return true;
  }
  value.type = SettingType::kOther;
  value.size = static_cast<uint32_t>(text.size());
  return true;
}

// Lines of the file; each "Name=value" line gives the name (empty for other lines).
void SettingsSplitLines(const std::string& content, std::vector<std::string>& lines) {
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    // A trailing carriage return is dropped so that CRLF files parse the same way; a final newline
    // gives no empty last line, since the loop stops at the end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
}

std::string SettingsLineName(const std::string& line) {
  size_t equals = line.find('=');
  return equals == std::string::npos ? std::string() : line.substr(0, equals);
}

bool SettingsMakeFolders(const std::string& file) {
  // The search starts at index 1 to skip the leading slash and stops before the last part, so only
  // the folders above the file are made: for "/c/Q/settings" it makes "/c" and then "/c/Q".
  for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
    std::string folder = file.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool SettingsValidName(const char* name) {
  if (!name || !*name || *name == ' ' || *name == '\t' || *name == '#') return false;
  for (const char* p = name; *p; ++p) {
    if (*p == '=' || *p == '\n' || *p == '\r') return false;
  }
  return true;
}

}  // namespace

bool SettingsKey::FileForKey(const char* keyPath, std::string& file) {
  file.clear();
  std::vector<std::string> parts;
  std::string folder;
  if (!SettingsKeyParts(keyPath, parts) || !ConfigFolder(folder)) return false;
  file = folder;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string part = parts[i];
    // The key itself is the file: "Settings" becomes "settings".
    if (i + 1 == parts.size()) {
      for (char& c : part) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (file != "/") file += '/';
    file += part;
  }
  return true;
}

bool SettingsKey::Open(const char* keyPath) {
  mValues.clear();
  std::string file, content;
  if (!FileForKey(keyPath, file) || !SettingsReadFile(file, content)) return false;
  std::vector<std::string> lines;
  SettingsSplitLines(content, lines);
  for (const std::string& line : lines) {
    std::string name = SettingsLineName(line);
    if (name.empty()) continue;
    SettingValue value;
    // The value is everything after the first '='. The parse result is ignored because every path
    // through SettingsParseValue returns true, falling back to kOther.
    SettingsParseValue(line.substr(name.size() + 1), value);
    // A name written twice: the last line wins, as a rewrite would leave it.
    mValues[name] = value;
  }
  return true;
}

bool SettingsKey::Query(const char* name, SettingValue* value) const {
  auto it = name ? mValues.find(name) : mValues.end();
  if (it == mValues.end()) return false;
  if (value) *value = it->second;
  return true;
}

uint32_t SettingsKey::ReadDword(const char* name) const {
  SettingValue value;
  if (!Query(name, &value) || value.type != SettingType::kDword || value.size != 4) return 0;
  return static_cast<uint32_t>(value.bits);
}

double SettingsKey::ReadDouble(const char* name) const {
  SettingValue value;
  if (!Query(name, &value) || value.type != SettingType::kQword || value.size != 8) return 0.0;
  double result;
  // The 64 stored bits are the double's own bit pattern, as WriteDouble wrote it: 1.5 is stored as
  // 0x3ff8000000000000.
  std::memcpy(&result, &value.bits, sizeof result);
  return result;
}

bool SettingsKey::WriteDword(const char* keyPath, const char* name, uint32_t value) {
  return WriteLine(keyPath, name, "dword:" + std::to_string(value));
}

bool SettingsKey::WriteDouble(const char* keyPath, const char* name, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  char text[32];
  // Sixteen zero-padded hex digits give every value the same width: 24 characters plus the
  // terminator fit the 32-byte buffer.
  std::snprintf(text, sizeof text, "qword:0x%016llx", static_cast<unsigned long long>(bits));
  return WriteLine(keyPath, name, text);
}

bool SettingsKey::WriteLine(const char* keyPath, const char* name, const std::string& value) {
  std::string file;
  if (!SettingsValidName(name) || !FileForKey(keyPath, file) || !SettingsMakeFolders(file)) return false;
  std::string content;
  std::vector<std::string> lines;
  // A file that cannot be read as settings (too large, not a regular file) is not replaced.
  struct stat info;
  // lstat does not follow links, so a symbolic link in the file's place is refused like any other
  // non-regular file. When lstat fails, as for a missing file, the write starts from no lines.
  if (lstat(file.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode) || !SettingsReadFile(file, content)) return false;
    SettingsSplitLines(content, lines);
  }
  std::string out;
  bool written = false;
  for (const std::string& line : lines) {
    if (SettingsLineName(line) == name) {
      // Later lines with the same name are dropped, so the file keeps one line for each written
      // name.
      if (written) continue;
      out += std::string(name) + "=" + value + "\n";
      written = true;
    } else {
      out += line + "\n";
    }
  }
  if (!written) out += std::string(name) + "=" + value + "\n";

  // The temporary file sits beside the target, so the rename stays within one file system and
  // replaces the file in one step.
  std::string temporary = file + ".XXXXXX";
  std::vector<char> pattern(temporary.begin(), temporary.end());
  pattern.push_back('\0');
  int fd = mkstemp(pattern.data());
  if (fd < 0) return false;
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = write(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  // fsync before the rename makes the new content reach the disk before it takes the file's name.
  // A short write or a failed sync or close removes the temporary file and leaves the old file in
  // place.
  bool ok = done == out.size() && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (!ok || rename(pattern.data(), file.c_str()) != 0) {
    unlink(pattern.data());
    return false;
  }
  return true;
}

}  // namespace vistrel::platform
