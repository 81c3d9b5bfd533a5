// This program links the SDK alone, as a program that only reads scene files does: none of the
// window, GPU or image libraries may come along.

#include <link.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> LoadedLibraries() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        if (info->dlpi_name && *info->dlpi_name) static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
        return 0;
      },
      &names);
  return names;
}

TEST(SdkLinks, NoWindowStackComesAlong) {
  const std::vector<std::string> loaded = LoadedLibraries();
  ASSERT_FALSE(loaded.empty()) << "the C library at least is a shared library";
  for (const std::string& name : loaded) {
    for (const char* window : {"libSDL2", "libepoxy", "libGL", "libEGL", "libX11", "libstb"}) {
      EXPECT_EQ(name.find(window), std::string::npos) << name;
    }
  }
}

}  // namespace
