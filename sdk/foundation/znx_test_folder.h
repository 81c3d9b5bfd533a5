#pragma once
// Test helper: a fresh folder below the system temporary folder, removed with its content at
// the end of the test. Written with plain POSIX calls so that it does not depend on the code
// under test.

#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

class ZnxTestFolder {
 public:
  ZnxTestFolder() {
    char templ[] = "/tmp/znx_test_XXXXXX";
    const char* made = mkdtemp(templ);
    EXPECT_NE(made, nullptr);
    // Resolve links in the temporary folder itself so that paths compare with getcwd's.
    char* real = made ? realpath(made, nullptr) : nullptr;
    mPath = real ? real : "";
    std::free(real);
  }
  ~ZnxTestFolder() {
    if (!mPath.empty() && nftw(mPath.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) != 0)
      ADD_FAILURE() << "could not remove " << mPath;
  }
  ZnxTestFolder(const ZnxTestFolder&) = delete;
  ZnxTestFolder& operator=(const ZnxTestFolder&) = delete;

  const char* Path() const { return mPath.c_str(); }
  std::string Sub(const std::string& relative) const { return mPath + "/" + relative; }

  // Writes a file (creating its folders) and returns its path.
  std::string WriteFile(const std::string& relative, const std::string& bytes) const {
    std::string path = Sub(relative);
    for (size_t i = mPath.size() + 1; i < path.size(); ++i)
      if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0777);
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr) << path;
    if (f) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return path;
  }

  std::string ReadFile(const std::string& path) const {
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
    return bytes;
  }

 private:
  static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    return std::remove(path);
  }
  std::string mPath;
};
