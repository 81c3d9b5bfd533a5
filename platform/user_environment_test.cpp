/*
 * Checks DocumentsFolder and UserLanguage against set environment values, each change undone by
 * ScopedEnvironment when it leaves scope.
 */
#include "platform/user_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/scoped_environment.h"

namespace {

TEST(UserEnvironment, DocumentsFolder) {
  std::string path;
  {
    ScopedEnvironment docs("XDG_DOCUMENTS_DIR", "/data/docs");
    EXPECT_TRUE(vistrel::platform::DocumentsFolder(path));
    EXPECT_EQ(path, "/data/docs");
  }
  // A relative $XDG_DOCUMENTS_DIR is ignored, and the trailing slash of $HOME is dropped before
  // "/Documents" is added.
  ScopedEnvironment relative("XDG_DOCUMENTS_DIR", "docs");
  ScopedEnvironment home("HOME", "/home/someone/");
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
    // A null value unsets $LANG, which covers the unset case.
    ScopedEnvironment lang("LANG", c.lang);
    EXPECT_EQ(vistrel::platform::UserLanguage(), c.expect) << (c.lang ? c.lang : "(unset)");
  }
}

}  // namespace
