#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace {

TEST(DynamicLibrary, LoadsOnlyFromThePathNamed) {
  // The C library is on the search path and loaded already, yet a bare name means the
  // working folder, where it is not.
  void* searched = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(searched, nullptr);
  dlclose(searched);
  ASSERT_NE(access("libc.so.6", F_OK), 0);
  EXPECT_EQ(vistrel::platform::OpenLibrary("libc.so.6"), nullptr);
  EXPECT_EQ(vistrel::platform::OpenLibrary(""), nullptr);
  EXPECT_EQ(vistrel::platform::OpenLibrary(nullptr), nullptr);
  EXPECT_EQ(vistrel::platform::LibrarySymbol(nullptr, "malloc"), nullptr);
  vistrel::platform::CloseLibrary(nullptr);
}

}  // namespace
