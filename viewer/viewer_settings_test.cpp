// Settings persistence: every change is written, loading reads back through the setters
// without writing, and stored values of the wrong type, out of range or not finite are
// brought back to sound values.
#include "viewer/viewer_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/scoped_environment.h"
#include "platform/settings_store.h"
#include "sdk/foundation/znx_test_folder.h"
#include "viewer/viewer_test_support.h"

namespace {

// Members are built in declaration order: the folder, then XDG_CONFIG_HOME pointing at it, then
// the core. So the core is made with the variable already set.
class ViewerSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mCore.StartGraphics());
    // The saver sits on event 5, where LoadViewerSettings also leaves it, so every change a test
    // makes is written and counted in mSaves.
    mCore.AddEventHandler(kEventSaveSetting, Saver());
    // Counts screen refreshes; the load test expects one per stored value.
    mCore.AddEventHandler(kEventRefreshScreens, {&ViewerSettingsTest::CountRefresh, this});
  }
  ViewerEventHandler Saver() { return {&ViewerSettingsTest::Save, this}; }
  // context is the fixture, and argument points at the int32_t id of the changed setting. Each
  // call is counted, and the handler returns SaveViewerSetting's result.
  static bool Save(void* context, void* argument) {
    auto* self = static_cast<ViewerSettingsTest*>(context);
    ++self->mSaves;
    return SaveViewerSetting(self->mCore, *static_cast<int32_t*>(argument));
  }
  static bool CountRefresh(void* context, void*) {
    ++static_cast<ViewerSettingsTest*>(context)->mRefreshes;
    return true;
  }
  // The tests expect the store to keep its values in this file below mConfig's folder.
  std::string File() const { return std::string(mFolder.Path()) + "/Quarnell/Vistrel/settings"; }
  // When the file is absent, nothing is copied and the result is an empty string.
  std::string Stored() const {
    std::ifstream in(File());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Writes a Seed value through the store, then truncates the file and writes text into it, so
  // only the given lines remain.
  void Store(const std::string& text) {
    ASSERT_TRUE(vistrel::platform::SettingsKey::WriteDword("SOFTWARE\\Quarnell\\Vistrel\\Settings", "Seed", 0));
    std::ofstream out(File());
    out << text;
  }
  ViewOptions& Options() { return mCore.GetRenderer()->GetViewOptions(); }

  ZnxTestFolder mFolder;
  ScopedEnvironment mConfig{"XDG_CONFIG_HOME", mFolder.Path()};
  viewer_test::TestCore mCore;
  int mSaves = 0;
  int mRefreshes = 0;
};

TEST_F(ViewerSettingsTest, EachChangeIsWritten) {
  ViewerInputEvent f5;
  f5.kind = kInputKeyDown;
  f5.key.keyCode = 0x74;
  f5.key.modifiers = 0;
  // Each f5 press flips LightsEnable and saves once, so two presses give off, then on, and two
  // saves.
  mCore.HandleInput(f5);
  EXPECT_NE(Stored().find("LightsEnable=dword:0\n"), std::string::npos);
  mCore.HandleInput(f5);
  EXPECT_EQ(mSaves, 2);
  EXPECT_NE(Stored().find("LightsEnable=dword:1\n"), std::string::npos);
  mCore.SetTessellationFactor(8.0f);
  mCore.SetLoopEnabled(false);
  mCore.SetTimeProtocol(0);
  const std::string stored = Stored();
  // The float factor is stored as a qword line.
  EXPECT_NE(stored.find("TessellationFactor=qword:0x4020000000000000\n"), std::string::npos) << stored;
  EXPECT_NE(stored.find("LoopEnable=dword:0\n"), std::string::npos);
  EXPECT_NE(stored.find("TimeProtocol=dword:0\n"), std::string::npos);
  // One line per setting however often it changes.
  EXPECT_EQ(stored.find("LightsEnable"), stored.rfind("LightsEnable"));
  mCore.SetTimeProtocol(1);
}

TEST_F(ViewerSettingsTest, LoadingReadsBackWithoutWriting) {
  // Eight stored lines, so eight refreshes; the commented lines test the repair of wrong types,
  // out-of-range values, NaN and over-wide values.
  Store(
      "ShowAxis=dword:1\n"
      "ShadingMode=sz:full\n"            // wrong type: 0
      "DisplayMode=dword:7\n"            // out of range: the default
      "TessellationFactor=qword:0x7ff8000000000000\n"  // NaN: the default
      "TessellationMode=dword:1\n"
      "LoopEnable=dword:0\n"
      "CullingEnable=dword:4294967296\n"  // too wide: false
      "InterfaceScale=qword:0x3ff8000000000000\n");
  // ShowGrid is not stored, so it must stay true. The factor 3 must give way to the default 16
  // because the stored value is NaN.
  Options().ShowGrid = true;
  Options().TessellationFactor = 3.0f;
  struct stat before;
  ASSERT_EQ(stat(File().c_str(), &before), 0);
  ASSERT_TRUE(LoadViewerSettings(mCore, Saver()));
  EXPECT_EQ(mSaves, 0);
  EXPECT_EQ(mRefreshes, 8);  // one per stored value
  struct stat after;
  ASSERT_EQ(stat(File().c_str(), &after), 0);
  // Equal modification times show that the load did not rewrite the file.
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_TRUE(Options().ShowGrid);  // not stored: unchanged
  EXPECT_TRUE(Options().ShowAxis);
  EXPECT_EQ(Options().ShadingMode, 0);
  EXPECT_EQ(Options().DisplayMode, 1);
  EXPECT_EQ(Options().TessellationFactor, 16.0f);
  EXPECT_FALSE(Options().CullingEnable);
  EXPECT_FALSE(mCore.IsLoopEnabled());
  // The saver is back afterwards.
  mCore.SetShowGrid(false);
  EXPECT_EQ(mSaves, 1);
  EXPECT_NE(Stored().find("ShowGrid=dword:0\n"), std::string::npos);
}

TEST_F(ViewerSettingsTest, StoredValuesAreBroughtIntoRange) {
  struct Case {
    const char* line;
    float factor;
    int32_t protocol;
  } const cases[] = {
      {"TessellationFactor=qword:0x408f400000000000\n", 64.0f, 1},  // 1000 -> 64
      {"TessellationFactor=qword:0x0000000000000000\n", 1.0f, 1},   // 0 -> 1
      {"TessellationFactor=qword:0xfff0000000000000\n", 16.0f, 1},  // -inf -> default
      {"TimeProtocol=dword:9\n", 16.0f, 1},
      {"TimeProtocol=dword:2\n", 16.0f, 2},
  };
  for (const Case& c : cases) {
    // The factor is reset to 16 before each case, so a case that does not store a factor reads 16.
    Options().TessellationFactor = 16.0f;
    Store(c.line);
    ASSERT_TRUE(LoadViewerSettings(mCore, Saver()));
    EXPECT_EQ(Options().TessellationFactor, c.factor) << c.line;
    // TimeProtocol 9 is refused, so 1 stays; 2 is taken as stored.
    EXPECT_EQ(mCore.GetTimeProtocol(), c.protocol) << c.line;
  }
  mCore.SetTimeProtocol(1);
}

TEST_F(ViewerSettingsTest, NothingStoredChangesNothing) {
  Options().ShadingMode = 2;
  // The fresh folder holds no file, so loading returns false and ShadingMode stays 2.
  EXPECT_FALSE(LoadViewerSettings(mCore, Saver()));
  EXPECT_EQ(Options().ShadingMode, 2);
  struct stat info;
  // stat fails, so the load created no file.
  EXPECT_NE(stat(File().c_str(), &info), 0);
  // The handler stayed registered.
  mCore.SetShadingMode(1);
  // One setter call, one save: the handler stayed in place.
  EXPECT_EQ(mSaves, 1);
  EXPECT_TRUE(SaveViewerSetting(mCore, 99));  // outside the table: nothing written
}

}  // namespace
