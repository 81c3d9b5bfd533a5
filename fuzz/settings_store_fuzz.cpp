// libFuzzer target: arbitrary bytes as the viewer's settings file, read through the settings
// store as the viewer reads it at start. The configuration folder is one of this process's own.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/type_check_cache.h"
#include "platform/settings_store.h"

namespace {

constexpr const char* kKey = "SOFTWARE\\Quarnell\\Vistrel\\Settings";

// The settings file's path below a private configuration folder, made once.
const std::string& SettingsFile() {
  static const std::string file = [] {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/settings-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) return std::string();
    setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    static const struct Remover {
      std::string folder;
      ~Remover() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
      }
    } remover{pattern};
    std::string path;
    if (!vistrel::platform::SettingsKey::FileForKey(kKey, path)) return std::string();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return path;
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  const std::string& file = SettingsFile();
  if (file.empty()) return 0;
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  vistrel::platform::SettingsKey key;
  if (!key.Open(kKey)) return 0;
  vistrel::platform::SettingValue value;
  for (const char* name : {"ShadingMode", "DisplayMode", "CameraSpeed", ""}) {
    key.Query(name, &value);
    key.ReadDword(name);
    key.ReadDouble(name);
  }
  return 0;
}
