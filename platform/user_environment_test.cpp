#include "platform/user_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Sets or unsets one environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : mName(name) {
    const char* old = std::getenv(name);
    mHad = old != nullptr;
    if (old) mOld = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (mHad) setenv(mName.c_str(), mOld.c_str(), 1);
    else unsetenv(mName.c_str());
  }

 private:
  std::string mName, mOld;
  bool mHad;
};

TEST(UserEnvironment, DocumentsFolder) {
  std::string path;
  {
    ScopedEnv docs("XDG_DOCUMENTS_DIR", "/data/docs");
    EXPECT_TRUE(vistrel::platform::DocumentsFolder(path));
    EXPECT_EQ(path, "/data/docs");
  }
  ScopedEnv relative("XDG_DOCUMENTS_DIR", "docs");
  ScopedEnv home("HOME", "/home/someone/");
  EXPECT_TRUE(vistrel::platform::DocumentsFolder(path));
  EXPECT_EQ(path, "/home/someone/Documents");
}

TEST(UserEnvironment, UserLanguage) {
  struct Case {
    const char* lang;
    const char* expect;
  } cases[] = {{"de_DE.UTF-8", "de_DE"}, {"FR", "fr"},        {"zh_cn.GB2312", "zh_CN"},
               {"C.UTF-8", ""},          {"POSIX", ""},       {"", ""},
               {nullptr, ""},            {"ja_JP@x", "ja_JP"}};
  for (const auto& c : cases) {
    ScopedEnv lang("LANG", c.lang);
    EXPECT_EQ(vistrel::platform::UserLanguage(), c.expect) << (c.lang ? c.lang : "(unset)");
  }
}

}  // namespace
