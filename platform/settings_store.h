#pragma once
// The current user's settings, in place of the registry: one file per key under the user's
// configuration folder ("SOFTWARE\Quarnell\Vistrel\Settings" is
// $XDG_CONFIG_HOME/Quarnell/Vistrel/settings), one typed value a line:
//   Name=dword:N        a 32-bit value
//   Name=qword:0x...    a 64-bit value (doubles by their bits)
// Other lines are kept as they are when the file is rewritten. Reading never writes; every
// write rewrites the whole file through a temporary file and a rename, so a reader sees the
// old file or the new one, never half of one.
#include <cstdint>
#include <map>
#include <string>

namespace vistrel::platform {

enum class SettingType : int32_t { kDword, kQword, kOther };

struct SettingValue {
  SettingType type = SettingType::kOther;
  uint32_t size = 0;  // 4 for a dword, 8 for a qword; a dword line above 32 bits has size 8
  uint64_t bits = 0;
};

// Files above this size are not settings files and are not read.
constexpr uint64_t kMaxSettingsFileBytes = 1 << 20;

class SettingsKey {
 public:
  // The file a registry key path names; false without a configuration folder or for a path
  // with empty, "." or ".." parts.
  static bool FileForKey(const char* keyPath, std::string& file);

  // Reads the key's file; false when it does not exist or cannot be read.
  bool Open(const char* keyPath);
  // False when the value does not exist.
  bool Query(const char* name, SettingValue* value) const;
  // A 32-bit value: 0 when the stored value has another type or size.
  uint32_t ReadDword(const char* name) const;
  // A double stored by its bits: 0.0 when the stored value has another type or size.
  double ReadDouble(const char* name) const;

  // Create the key's folders when needed and set one value. Names are plain words (no '=',
  // line breaks or leading blanks).
  static bool WriteDword(const char* keyPath, const char* name, uint32_t value);
  static bool WriteDouble(const char* keyPath, const char* name, double value);

 private:
  static bool WriteLine(const char* keyPath, const char* name, const std::string& value);
  std::map<std::string, SettingValue> mValues;
};

}  // namespace vistrel::platform
