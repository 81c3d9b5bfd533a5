#pragma once
// Test helper: a fresh folder under the test temp folder, removed with the files made in it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace Calyxa::Testing {

class TestFolder {
 public:
  explicit TestFolder(const char* prefix) {
    std::string pattern = testing::TempDir() + prefix + "_XXXXXX";
    if (mkdtemp(pattern.data())) folder_ = pattern;
    EXPECT_FALSE(folder_.empty()) << "no temporary folder";
  }
  ~TestFolder() {
    for (const std::string& path : made_) std::remove(path.c_str());
    rmdir(folder_.c_str());
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::string& Path() const { return folder_; }
  // The path of a file in the folder, removed with it.
  std::string PathOf(const char* name) {
    made_.push_back(folder_ + "/" + name);
    return made_.back();
  }

 private:
  std::string folder_;
  std::vector<std::string> made_;
};

}  // namespace Calyxa::Testing
