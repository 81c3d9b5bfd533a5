#pragma once
// The toolkit tests' fixture: a private folder for the files they write, and a database loaded
// from chunk bytes. Every test starts and ends with the toolkit's state clean.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "sdk/formats/yzr/toolkit/yzr_database.h"
#include "sdk/formats/yzr/toolkit/yzr_errors.h"
#include "sdk/formats/yzr/toolkit/yzr_test_writer.h"

class YzrToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    YzrClearErrors();
    char pattern[] = "/tmp/yzr-toolkit-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mFolder = pattern;
  }

  void TearDown() override {
    YzrReleaseDatabase(&mDatabase);
    YzrClearErrors();
    YzrCloseAllFiles();
    std::filesystem::remove_all(mFolder);
  }

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = mFolder + "/" + name;
    EXPECT_TRUE(yzr_test::WriteFile(path, bytes));
    return path;
  }

  // Opens the bytes as a file and loads them; the database stays bound to the open file.
  YzrDatabase* Load(const std::string& bytes, const std::string& name = "scene.yzr") {
    YzrReleaseDatabase(&mDatabase);
    YzrFile* file = YzrOpenFile(Write(name, bytes).c_str(), "rb");
    if (!file) return nullptr;
    YzrInitDatabase(&mDatabase);
    YzrLoadDatabase(file, mDatabase);
    return mDatabase;
  }

  std::string mFolder;
  YzrDatabase* mDatabase = nullptr;
};
