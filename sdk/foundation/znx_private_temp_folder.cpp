#include "sdk/foundation/znx_private_temp_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "sdk/foundation/znx_path_utils.h"

namespace {

// Made folders by the temporary folder they sit in. Removed at exit by the process that made
// them only: a forked child that exits must not take its parent's files.
struct PrivateFolders {
  std::mutex mutex;
  std::map<std::string, std::string> byBase;
  pid_t owner = getpid();

  ~PrivateFolders() {
    if (getpid() != owner) return;
    for (const auto& [base, folder] : byBase) {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  }
};

PrivateFolders& Folders() {
  static PrivateFolders folders;
  return folders;
}

}  // namespace

ZnxString ZnxPrivateTempFolder() { return ZnxPrivateTempFolderIn(ZnxPathUtils::GetTempFolder().CStr()); }

ZnxString ZnxPrivateTempFolderIn(const char* folder) {
  if (!folder || !*folder) return ZnxString();
  std::string base = folder;
  if (base.back() != '/') base += '/';
  PrivateFolders& folders = Folders();
  std::lock_guard<std::mutex> lock(folders.mutex);
  auto found = folders.byBase.find(base);
  // Asked again after something removed it: made afresh rather than recreated by name, which
  // another user could have taken meanwhile.
  if (found != folders.byBase.end() && access(found->second.c_str(), F_OK) == 0) {
    return ZnxString((found->second + "/").c_str());
  }
  std::string pattern = base + "znx-private-XXXXXX";
  if (!mkdtemp(pattern.data())) return ZnxString();
  folders.byBase[base] = pattern;
  return ZnxString((pattern + "/").c_str());
}
