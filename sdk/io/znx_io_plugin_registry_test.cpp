/*
 * Tests the plug-in registry through in-process callbacks and a shared test library built beside
 * the test binaries. Info announces three formats with a shorter description list, one native flag
 * and one version list, while OtherInfo announces a single extension that differs from one of them
 * only in letter case. The create callbacks record their last arguments in globals, so each check
 * of those globals must follow its create call directly. Fill appends each extension it sees,
 * which shows the order the registry runs fill callbacks in. The library tests copy the test
 * library into a scratch folder and change permissions and the working folder to check which paths
 * load.
 */
#include "sdk/io/znx_io_plugin_registry.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "sdk/foundation/znx_test_folder.h"

namespace {

// An in-process plug-in with three formats; the second is native.
const char* gExtensions[] = {"znx", "abc", "Tar.Zip", nullptr};
// One item shorter than gExtensions, so the third format ("Tar.Zip") registers with no
// description.
const char* gDescriptions[] = {"Native (*.znx)", "ABC (*.abc)", nullptr};
// Indexed by sub-index; only the second format is native. Registered after OtherInfo's one format,
// that sub-index becomes id 2.
uint8_t gNativeFlags[] = {0, 1, 0};
// Only sub-index 1 has versions; the other formats answer null and their writer entries keep no
// list.
const char* gVersions1[] = {"V1", "V2", nullptr};

void* Info(int32_t question, int32_t subIndex) {
  switch (question) {
    case eZnxPluginExtensions: return gExtensions;
    case eZnxPluginDescriptions: return gDescriptions;
    case eZnxPluginVersions: return subIndex == 1 ? gVersions1 : nullptr;
    // The bound keeps the pointer inside the three flags; any other sub-index answers null, which
    // counts as not native.
    case eZnxPluginIsNative: return subIndex < 3 ? &gNativeFlags[subIndex] : nullptr;
    default: return nullptr;
  }
}

// "ABC" equals Info's "abc" when letter case is ignored, which the first-entry-wins lookup and the
// replace test rely on.
const char* gOtherExtensions[] = {"ABC", nullptr};
void* OtherInfo(int32_t question, int32_t) {
  return question == eZnxPluginExtensions ? gOtherExtensions : nullptr;
}

// Records the create calls' arguments; the "plug-in" returned is a marker pointer.
int32_t gLastSubIndex = -9, gLastId = -9;
// Hands back a non-null marker so a test can tell the registry returned the callback's result
// unchanged.
ZnxFormatReader* CreateReader(ZnxManager*, ZnxImporter*, int32_t subIndex, int32_t id) {
  gLastSubIndex = subIndex;
  gLastId = id;
  static int marker;
  return reinterpret_cast<ZnxFormatReader*>(&marker);
}
// Returns null, so writer tests can check only the recorded sub-index and id, not a plug-in.
ZnxFormatWriter* CreateWriter(ZnxManager*, ZnxExporter*, int32_t subIndex, int32_t id) {
  gLastSubIndex = subIndex;
  gLastId = id;
  return nullptr;
}

std::string gFilled;
// Runs only for entries registered with it, so gFilled lists exactly those entries, in call order.
void Fill(ZnxIOSettings*, const ZnxPluginEntry* entry) {
  gFilled += entry->mExtension;
  gFilled += ";";
}

// OtherInfo goes first and takes id 0; Info's three formats follow as ids 1 to 3, built-in because
// the flag is on while they register.
TEST(ZnxIOPluginRegistry, RegistersEveryFormatWithItsInformation) {
  ZnxIOPluginRegistry registry(false);
  EXPECT_EQ(registry.GetNativeReaderId(), -1);
  int32_t first = 7, count = 7;
  registry.RegisterReader(CreateReader, OtherInfo, &first, &count);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(count, 1);
  registry.SetRegisteringBuiltIns(true);
  registry.RegisterReader(CreateReader, Info, &first, &count, Fill);
  registry.SetRegisteringBuiltIns(false);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(registry.GetReaderCount(), 4);
  EXPECT_STREQ(registry.GetReaderExtension(2), "abc");
  EXPECT_STREQ(registry.GetReaderDescription(2), "ABC (*.abc)");
  EXPECT_EQ(registry.GetReaderDescription(3), nullptr) << "the description list was shorter";
  // OtherInfo answers nothing for descriptions, so entry 0 has none.
  EXPECT_EQ(registry.GetReaderDescription(0), nullptr);
  EXPECT_EQ(registry.GetReaderExtension(4), nullptr);
  EXPECT_EQ(registry.GetReaderExtension(-1), nullptr);
  for (int32_t id = -1; id <= 4; ++id) {
    EXPECT_EQ(registry.IsNativeReader(id), id == 2) << id;
    EXPECT_EQ(registry.IsBuiltInReader(id), id >= 1 && id <= 3) << id;
  }

  // The first entry of an extension wins lookups; letter case is ignored.
  EXPECT_EQ(registry.FindReaderByExtension("ABC"), 0);
  EXPECT_EQ(registry.FindReaderByExtension("ZNX"), registry.FindReaderByExtension("znx"));
  EXPECT_EQ(registry.FindReaderByExtension("none"), -1);
  EXPECT_EQ(registry.FindReaderByExtension(nullptr), -1);
  // Description lookup also ignores letter case.
  EXPECT_EQ(registry.FindReaderByDescription("abc (*.ABC)"), 2);

  gFilled.clear();
  registry.FillReaderIOSettings(nullptr);
  // Entry 0 was registered without a fill callback, so only Info's three extensions appear.
  EXPECT_EQ(gFilled, "znx;abc;Tar.Zip;") << "in id order, skipping entries without a callback";
}

// Info fills ids 0 to 2; OtherInfo's "ABC" then matches "abc" at id 1 and takes it over, so the
// count stays 3.
TEST(ZnxIOPluginRegistry, ReplaceTakesOverTheIdOfTheSameExtension) {
  ZnxIOPluginRegistry registry(false);
  int32_t first, count;
  registry.RegisterReader(CreateReader, Info, &first, &count);
  registry.RegisterReader(CreateReader, OtherInfo, &first, &count, nullptr, true);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(registry.GetReaderCount(), 3);
  EXPECT_STREQ(registry.GetReaderExtension(1), "ABC");
  EXPECT_FALSE(registry.IsNativeReader(1));
  // The replaced entry's first id is the reader count when its registration began.
  ASSERT_NE(registry.CreateReaderForId(nullptr, nullptr, 1), nullptr);
  EXPECT_EQ(gLastId, 1);
  // The sub-index handed to the create callback is the id minus the entry's first id: 1 - 3 = -2.
  EXPECT_EQ(gLastSubIndex, 1 - 3);
}

// OtherInfo takes id 0, so Info's third format (sub-index 2) is id 3.
TEST(ZnxIOPluginRegistry, CreatesByIdWithTheSubIndex) {
  ZnxIOPluginRegistry registry(false);
  int32_t first, count;
  registry.RegisterReader(CreateReader, OtherInfo, &first, &count);
  registry.RegisterReader(CreateReader, Info, &first, &count);
  ASSERT_NE(registry.CreateReaderForId(nullptr, nullptr, 3), nullptr);
  EXPECT_EQ(gLastSubIndex, 2);
  EXPECT_EQ(gLastId, 3);
  EXPECT_EQ(registry.CreateReaderForId(nullptr, nullptr, -1), nullptr);
  EXPECT_EQ(registry.CreateReaderForId(nullptr, nullptr, registry.GetReaderCount()), nullptr);
  // A null create callback still registers entries; only creation yields null for them.
  registry.RegisterReader(nullptr, Info, &first, &count);
  EXPECT_EQ(registry.CreateReaderForId(nullptr, nullptr, first), nullptr) << "no create callback";
  // Without an info callback nothing can be listed, so nothing registers.
  registry.RegisterReader(CreateReader, nullptr, &first, &count);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(count, 0);
}

// Writers share the sub-index rules of readers; versions come from question eZnxPluginVersions per
// sub-index.
TEST(ZnxIOPluginRegistry, WritersKeepTheirVersionLists) {
  ZnxIOPluginRegistry registry(false);
  int32_t first, count;
  registry.RegisterWriter(CreateWriter, Info, &first, &count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(registry.GetWriterVersions(0), nullptr);
  const char* const* versions = registry.GetWriterVersions(1);
  ASSERT_NE(versions, nullptr);
  EXPECT_STREQ(versions[0], "V1");
  EXPECT_STREQ(versions[1], "V2");
  EXPECT_EQ(versions[2], nullptr);
  EXPECT_NE(versions, gVersions1) << "a copy";
  EXPECT_TRUE(registry.IsNativeWriter(1));
  EXPECT_EQ(registry.FindWriterByExtension("Znx"), 0);
  // One plug-in starting at id 0, so id 2 reaches the callback as sub-index 2.
  EXPECT_EQ(registry.CreateWriterForId(nullptr, nullptr, 2), nullptr);
  EXPECT_EQ(gLastSubIndex, 2);
}

// A capture-less lambda is needed for a function pointer, so the list reaches it through a static.
TEST(ZnxIOPluginRegistry, FindsByTheTextAfterTheLastDot) {
  ZnxIOPluginRegistry registry(false);
  int32_t first, count;
  const char* zipOnly[] = {"zip", nullptr};
  static const char* const* sList;
  sList = zipOnly;
  registry.RegisterReader(CreateReader, Info, &first, &count);
  registry.RegisterReader(
      CreateReader,
      [](int32_t question, int32_t) -> void* {
        return question == eZnxPluginExtensions ? const_cast<const char**>(sList) : nullptr;
      },
      &first, &count);
  struct Case {
    const char* name;
    bool found;
    int32_t id;
  } cases[] = {{"scene.ZNX", true, 0},      {"archive.tar.zip", true, 3}, {"noextension", false, -2},
               {"folder.v2/file", false, -1}, {"file.", false, -1},       {nullptr, false, -2}};
  for (const auto& c : cases) {
    int32_t id = -2;
    EXPECT_EQ(registry.FindReaderForFileName(c.name, &id), c.found) << (c.name ? c.name : "null");
    EXPECT_EQ(id, c.id) << (c.name ? c.name : "null");
  }
}

// VISTREL_BINARY_DIR comes from the build and names the folder holding the built test library.
std::string TestPluginPath() { return std::string(VISTREL_BINARY_DIR) + "/znx_test_plugin.so"; }

// RTLD_NOLOAD returns a handle only for a library already loaded; dlclose drops the reference that
// handle added, so the check itself keeps nothing loaded.
bool IsLoaded(const std::string& path) {
  void* loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (loaded) dlclose(loaded);
  return loaded != nullptr;
}

// Puts the working folder back when a test changed it.
class WorkingFolderGuard {
 public:
  // getcwd with a null buffer allocates the text, which the destructor frees with free.
  WorkingFolderGuard() : mFolder(getcwd(nullptr, 0)) {}
  ~WorkingFolderGuard() {
    if (mFolder) {
      EXPECT_EQ(chdir(mFolder), 0);
    }
    free(mFolder);
  }
  WorkingFolderGuard(const WorkingFolderGuard&) = delete;
  WorkingFolderGuard& operator=(const WorkingFolderGuard&) = delete;

 private:
  char* mFolder;
};

// Copies in binary mode; success needs both streams still good after the copy.
bool CopyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  return in.good() && out.good();
}

TEST(ZnxIOPluginRegistry, LibrariesRegisterFromTheirPathWithCopiedTexts) {
  const std::string path = TestPluginPath();
  // Precondition for the final check: the library must not be loaded by anything else in the
  // process.
  ASSERT_FALSE(IsLoaded(path)) << "a registry that is gone released its libraries";
  {
    ZnxIOPluginRegistry registry(false);
    int32_t first = 5, count = 5;
    registry.RegisterReaderLibrary(path.c_str(), &first, &count);
    ASSERT_EQ(first, 0) << path;
    EXPECT_EQ(count, 1);
    registry.RegisterWriterLibrary(path.c_str(), &first, &count);
    EXPECT_EQ(count, 1);
    ASSERT_NE(registry.GetWriterVersions(0), nullptr);
    EXPECT_STREQ(registry.GetWriterVersions(0)[1], "TPL200");
    EXPECT_FALSE(registry.IsBuiltInReader(0));

    // This handle adds a reference of its own; the dlclose below gives it back so only the
    // registry's reference is left.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << "the registry keeps the library loaded";
    // A fresh load: nothing is left of an earlier run's scribble or creations.
    EXPECT_EQ(reinterpret_cast<int (*)()>(dlsym(library, "TestPluginCreatedCount"))(), 0);
    // After the library's exported scribble function runs, the entry's extension must still read
    // "tpl".
    reinterpret_cast<void (*)()>(dlsym(library, "TestPluginScribble"))();
    EXPECT_STREQ(registry.GetReaderExtension(0), "tpl") << "the entry holds its own copy";
    // The test library's create function returns null but counts the call.
    EXPECT_EQ(registry.CreateReaderForId(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(reinterpret_cast<int (*)()>(dlsym(library, "TestPluginCreatedCount"))(), 1);
    dlclose(library);
  }
  EXPECT_FALSE(IsLoaded(path)) << "the registry released its libraries";
}

// Only an absolute path to a library that nobody else may swap is loaded: a relative name is
// refused whatever the working folder holds, and so is a library, or a folder of libraries,
// that others may write.
TEST(ZnxIOPluginRegistry, LibrariesLoadOnlyFromTrustedAbsolutePaths) {
  ZnxTestFolder folder;
  const std::string copy = folder.Sub("znx_test_plugin.so");
  ASSERT_TRUE(CopyFile(TestPluginPath(), copy));
  const std::string shared = folder.Sub("shared");
  // mkdir's mode is reduced by the umask, so chmod afterwards sets the exact world-writable bits.
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  ASSERT_TRUE(CopyFile(TestPluginPath(), shared + "/znx_test_plugin.so"));
  ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
  const std::string writable = folder.Sub("writable.so");
  ASSERT_TRUE(CopyFile(TestPluginPath(), writable));
  ASSERT_EQ(chmod(writable.c_str(), 0666), 0);

  WorkingFolderGuard guard;
  // From this folder the relative names would reach a valid copy, so their refusal shows that
  // being relative alone rejects them.
  ASSERT_EQ(chdir(folder.Path()), 0);
  ZnxIOPluginRegistry registry(false);
  const std::string sharedLibrary = shared + "/znx_test_plugin.so";
  // Empty, null, missing, three relative forms, a library inside a folder anyone may write, and a
  // library anyone may write.
  const char* refused[] = {"",
                           nullptr,
                           "/nonexistent/plugin.so",
                           "znx_test_plugin.so",
                           "./znx_test_plugin.so",
                           "shared/../znx_test_plugin.so",
                           sharedLibrary.c_str(),
                           writable.c_str()};
  for (const char* path : refused) {
    int32_t first = 5, count = 5;
    registry.RegisterReaderLibrary(path, &first, &count);
    EXPECT_EQ(first, -1) << (path ? path : "null");
    EXPECT_EQ(count, 0) << (path ? path : "null");
    registry.RegisterWriterLibrary(path, &first, &count);
    EXPECT_EQ(count, 0) << (path ? path : "null");
  }
  EXPECT_EQ(registry.GetReaderCount(), 0);
  EXPECT_EQ(registry.GetWriterCount(), 0);

  int32_t first = 5, count = 5;
  // The same library by its absolute path in the scratch folder, with the permissions the copy
  // gave it, registers.
  registry.RegisterReaderLibrary(copy.c_str(), &first, &count);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(count, 1);
}

}  // namespace
