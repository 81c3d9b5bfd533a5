// The settings files that stand in for the registry: where they live, typed reads, writes
// through a temporary file, and reading that never writes.
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/scoped_environment.h"

namespace {

using vistrel::platform::SettingsKey;
using vistrel::platform::SettingType;
using vistrel::platform::SettingValue;

// A fresh folder under the temporary folder, removed with its content afterwards.
class SettingsTestFolder {
 public:
  SettingsTestFolder() {
    char pattern[] = "/tmp/vistrel_settings_XXXXXX";
    const char* made = mkdtemp(pattern);
    mPath = made ? made : "";
  }
  ~SettingsTestFolder() {
    if (mPath.empty()) return;
    nftw(mPath.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
         FTW_DEPTH | FTW_PHYS);
  }
  const std::string& Path() const { return mPath; }

 private:
  std::string mPath;
};

constexpr const char* kSettingsTestKey = "SOFTWARE\\Quarnell\\Vistrel\\Settings";

std::string SettingsTestRead(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SettingsStoreTest, KeysMapToFilesUnderTheConfigurationFolder) {
  SettingsTestFolder folder;
  ScopedEnvironment config("XDG_CONFIG_HOME", folder.Path().c_str());
  std::string file;
  ASSERT_TRUE(SettingsKey::FileForKey(kSettingsTestKey, file));
  EXPECT_EQ(file, folder.Path() + "/Quarnell/Vistrel/settings");
  for (const char* bad : {"SOFTWARE\\..\\x", "SOFTWARE\\\\x", "a/b", "", "SOFTWARE"}) {
    EXPECT_FALSE(SettingsKey::FileForKey(bad, file)) << bad;
  }
  {
    ScopedEnvironment relative("XDG_CONFIG_HOME", "relative/config");
    ScopedEnvironment home("HOME", folder.Path().c_str());
    ASSERT_TRUE(SettingsKey::FileForKey(kSettingsTestKey, file));
    EXPECT_EQ(file, folder.Path() + "/.config/Quarnell/Vistrel/settings");
  }
}

TEST(SettingsStoreTest, TypedValuesRoundTripAndWrongTypesReadZero) {
  SettingsTestFolder folder;
  ScopedEnvironment config("XDG_CONFIG_HOME", folder.Path().c_str());
  SettingsKey key;
  EXPECT_FALSE(key.Open(kSettingsTestKey));  // no file yet
  ASSERT_TRUE(SettingsKey::WriteDword(kSettingsTestKey, "ShadingMode", 2));
  ASSERT_TRUE(SettingsKey::WriteDouble(kSettingsTestKey, "InterfaceScale", 1.5));
  ASSERT_TRUE(SettingsKey::WriteDword(kSettingsTestKey, "ShadingMode", 1));  // replaces, not appends
  std::string file = folder.Path() + "/Quarnell/Vistrel/settings";
  EXPECT_EQ(SettingsTestRead(file), "ShadingMode=dword:1\nInterfaceScale=qword:0x3ff8000000000000\n");
  // Lines of other kinds, written by hand: kept on rewrite, read as the wrong type.
  {
    std::ofstream out(file, std::ios::app);
    out << "DisplayMode=sz:two\n# a note\nLoopEnable=dword:4294967296\nTessellationFactor=dword:16\n";
  }
  ASSERT_TRUE(key.Open(kSettingsTestKey));
  EXPECT_EQ(key.ReadDword("ShadingMode"), 1u);
  EXPECT_DOUBLE_EQ(key.ReadDouble("InterfaceScale"), 1.5);
  SettingValue value;
  ASSERT_TRUE(key.Query("DisplayMode", &value));
  EXPECT_EQ(value.type, SettingType::kOther);
  EXPECT_EQ(key.ReadDword("DisplayMode"), 0u);          // a string
  EXPECT_EQ(key.ReadDword("LoopEnable"), 0u);           // wider than 32 bits
  EXPECT_EQ(key.ReadDouble("TessellationFactor"), 0.0);  // a dword where a double belongs
  EXPECT_EQ(key.ReadDouble("ShadingMode"), 0.0);
  EXPECT_FALSE(key.Query("ShowGrid", &value));  // missing: the caller keeps its default
  ASSERT_TRUE(SettingsKey::WriteDword(kSettingsTestKey, "ShowGrid", 0));
  std::string rewritten = SettingsTestRead(file);
  EXPECT_NE(rewritten.find("# a note\n"), std::string::npos);
  EXPECT_NE(rewritten.find("DisplayMode=sz:two\n"), std::string::npos);
  // Names that would break the line format are refused.
  EXPECT_FALSE(SettingsKey::WriteDword(kSettingsTestKey, "A=B", 1));
  EXPECT_FALSE(SettingsKey::WriteDword(kSettingsTestKey, "A\nB", 1));
}

TEST(SettingsStoreTest, ReadingNeverWritesAndWritesLeaveNoTemporaryFiles) {
  SettingsTestFolder folder;
  ScopedEnvironment config("XDG_CONFIG_HOME", folder.Path().c_str());
  SettingsKey key;
  EXPECT_FALSE(key.Open(kSettingsTestKey));
  struct stat info;
  EXPECT_NE(stat((folder.Path() + "/Quarnell").c_str(), &info), 0) << "opening created folders";
  ASSERT_TRUE(SettingsKey::WriteDword(kSettingsTestKey, "LoopEnable", 1));
  std::string file = folder.Path() + "/Quarnell/Vistrel/settings";
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  struct timespec before = info.st_mtim;
  ASSERT_TRUE(key.Open(kSettingsTestKey));
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_nsec, before.tv_nsec);
  EXPECT_EQ(info.st_mtim.tv_sec, before.tv_sec);
  // Only the settings file remains in its folder.
  int entries = 0;
  if (FILE* list = popen(("ls -A '" + folder.Path() + "/Quarnell/Vistrel'").c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, list)) ++entries;
    pclose(list);
  }
  EXPECT_EQ(entries, 1);
  // A folder where the file should be is left alone.
  ASSERT_EQ(remove(file.c_str()), 0);
  ASSERT_EQ(mkdir(file.c_str(), 0700), 0);
  EXPECT_FALSE(SettingsKey::WriteDword(kSettingsTestKey, "LoopEnable", 0));
  EXPECT_FALSE(key.Open(kSettingsTestKey));
}

}  // namespace

// A FIFO in the settings file's place is no settings file: the read refuses it at once instead
// of waiting for a writer that never comes.
TEST(SettingsStoreTest, AFifoIsRefusedWithoutBlocking) {
  SettingsTestFolder folder;
  ScopedEnvironment config("XDG_CONFIG_HOME", folder.Path().c_str());
  std::string file;
  ASSERT_TRUE(SettingsKey::FileForKey(kSettingsTestKey, file));
  ASSERT_EQ(mkdir((folder.Path() + "/Quarnell").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((folder.Path() + "/Quarnell/Vistrel").c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  SettingsKey key;
  EXPECT_FALSE(key.Open(kSettingsTestKey));
}
