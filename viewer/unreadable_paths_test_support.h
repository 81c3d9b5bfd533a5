#pragma once
// Paths that name no file the user can read, for the formats the viewer opens, each with the
// reason the file system gives: what the viewer shows for them instead of a reader's message.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "sdk/foundation/znx_test_folder.h"

// One extension of each reader kind: native, archive, point cache and text model.
inline constexpr const char* kUnreadableTestExtensions[] = {"znx", "zip", "pc2", "obj"};

// Under `sub` of the folder, for each extension: a missing file, a directory, and a file of mode
// 000 where the test does not run as root (root reads it).
inline std::vector<std::pair<std::string, std::string>> PathsNamingNoReadableFile(const ZnxTestFolder& folder,
                                                                                   const std::string& sub) {
  std::vector<std::pair<std::string, std::string>> paths;
  for (const char* extension : kUnreadableTestExtensions) {
    paths.push_back({folder.Sub(sub + "/missing.") + extension, "No such file or directory"});
    const std::string directory = folder.Sub(sub + "/folder.") + extension;
    std::filesystem::create_directories(directory);
    paths.push_back({directory, "Is a directory"});
    if (geteuid() != 0) {
      const std::string locked = folder.WriteFile(sub + "/locked." + extension, "data");
      EXPECT_EQ(chmod(locked.c_str(), 0), 0);
      paths.push_back({locked, "Permission denied"});
    }
  }
  return paths;
}
