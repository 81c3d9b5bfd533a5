/*
 * Tests the default option tree that ZnxIOSettings::Create builds and the plugin options added to
 * it. The fixture tests each create a fresh manager and a settings object rooted at "IOSRoot",
 * read options by pipe-separated paths, and destroy the manager in TearDown. They check sample
 * default values, the limits of the constant-key-reducer precisions, the child order under each
 * branch, flag masks and which options an XML save leaves out. The plugin test registers its own
 * reader and writer callbacks before creating settings, and those callbacks record their calls in
 * a shared global vector.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/znx_io_plugin_registry.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"

namespace {

// Holds the names of the fill callbacks in the order settings creation calls them; the plugin test
// clears it after registering and before creating, so only calls made by Create are compared.
std::vector<std::string> gFillOrder;

// Info callback shared by both registrations: it answers only the extensions question, with a
// null-terminated list of one extension, and returns nullptr for any other question; the second
// argument is ignored.
void* ReaderInfo(int32_t question, int32_t) {
  static const char* const kExtensions[] = {"tst", nullptr};
  return question == eZnxPluginExtensions ? const_cast<char**>(kExtensions) : nullptr;
}

// Reader fill callback: it records its call and checks that, by the time it runs, both the import
// and the export branch already hold their FileFormat group.
void FillReader(ZnxIOSettings* settings, const ZnxPluginEntry*) {
  gFillOrder.push_back("reader");
  // Readers find the file-format group in place when they are asked.
  EXPECT_TRUE(settings->GetOption("Import|AdvOptGrp|FileFormat").IsValid());
  EXPECT_TRUE(settings->GetOption("Export|AdvOptGrp|FileFormat").IsValid());
}

// Writer fill callback; it only records its call, so the test can see where it falls relative to
// the reader's.
void FillWriter(ZnxIOSettings*, const ZnxPluginEntry*) { gFillOrder.push_back("writer"); }

class OptionTree : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mSettings = ZnxIOSettings::Create(mManager, "IOSRoot");
    ASSERT_NE(mSettings, nullptr);
  }
  void TearDown() override { mManager->Destroy(); }

  // Walks first child, then next siblings, so the names come back in tree order; an option with no
  // children gives an empty vector.
  std::vector<std::string> Children(const char* path) const {
    std::vector<std::string> names;
    for (ZnxProperty child = mSettings->GetOption(path).GetChild(); child.IsValid();
         child = child.GetNextSibling()) {
      names.push_back(child.GetName());
    }
    return names;
  }
  // A missing option is reported without stopping the test, tagged with its path.
  bool Flag(const char* path, uint32_t bit) const {
    ZnxProperty option = mSettings->GetOption(path);
    EXPECT_TRUE(option.IsValid()) << path;
    return option.HasFlag(bit);
  }

  ZnxManager* mManager = nullptr;
  ZnxIOSettings* mSettings = nullptr;
};

}  // namespace

TEST_F(OptionTree, DefaultValues) {
  // The fallback -5 differs from the expected 0, so a missing option fails here instead of passing
  // by accident; the later checks pick their fallbacks the same way.
  EXPECT_EQ(mSettings->GetEnumProp("Import|AdvOptGrp|UnitsGrp|UnitsSelector", -5), 0);
  EXPECT_STREQ(
      mSettings->GetEnumAsString("Import|AdvOptGrp|UnitsGrp|UnitsSelector", "").CStr(),
      "Millimeters");
  EXPECT_TRUE(mSettings->GetBoolProp("Import|AdvOptGrp|AxisConvGrp|AxisConversion", false));
  EXPECT_EQ(mSettings->GetEnumProp("Import|IncludeGrp|Animation|ExtraGrp|Take", 0), -1);
  EXPECT_EQ(mSettings->GetIntProp(
                "Export|IncludeGrp|Animation|BakeComplexAnimation|BakeFrameEnd", 0),
            200);
  EXPECT_EQ(mSettings->GetEnumProp("Import|IncludeGrp|MergeMode", 0), 1);
  EXPECT_EQ(mSettings->GetIntProp("Import|PlugInGrp|PlugInUIWidth", 0), 500);
  EXPECT_EQ(mSettings->GetDoubleProp(
                "Import|IncludeGrp|Animation|SamplingPanel|CurveFilterSamplingRate", 0),
            30.0);
  EXPECT_STREQ(mSettings->GetStringProp("Import|FirstTimeRunNotice|FirstTimeRunNotice", "")
                   .CStr(),
               "*** Welcome! ***");
  EXPECT_STREQ(mSettings->GetStringProp("Export|ZNXExtentionsSDK|ZNXExtentionsSDKWarning", "")
                   .CStr(),
               "Add your custom properties here.");
  EXPECT_STREQ(mSettings->GetStringProp("Import|IncludeGrp|MergeModeDescription", "").CStr(),
               "---");
  // The export units selector holds no enumeration items, while the import one has its unit names.
  EXPECT_EQ(mSettings->GetOption("Export|AdvOptGrp|UnitsGrp|UnitsSelector").GetEnumCount(), 0);
  EXPECT_EQ(mSettings->GetOption("Import|PlugInGrp|UILIndex").GetEnumCount(), 6);
  EXPECT_EQ(mSettings->GetOption("Import|PresetsGrp|Presets").GetDataType(), ZnxPresetsDT);
}

// Each precision must hold its exact default and both limits, 0 and 1; doubles are compared
// exactly, so the stored defaults must match these literals bit for bit.
TEST_F(OptionTree, ConstantKeyReducerPrecisionsHaveLimits) {
  const char* const base = "Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|";
  const struct {
    const char* name;
    double value;
  } cases[] = {{"CurveFilterCstKeyRedTPrec", 0.00009},
               {"CurveFilterCstKeyRedRPrec", 0.009},
               {"CurveFilterCstKeyRedSPrec", 0.004},
               {"CurveFilterCstKeyRedOPrec", 0.009}};
  for (const auto& c : cases) {
    ZnxProperty option = mSettings->GetOption((std::string(base) + c.name).c_str());
    ASSERT_TRUE(option.IsValid()) << c.name;
    EXPECT_EQ(option.Get<double>(), c.value);
    ASSERT_TRUE(option.HasMinLimit() && option.HasMaxLimit()) << c.name;
    EXPECT_EQ(option.GetMinLimit(), 0.0);
    EXPECT_EQ(option.GetMaxLimit(), 1.0);
  }
}

// Both branches share the same seven top groups, but their inner groups differ: export's PlugInGrp
// puts PresetSelected after PluginProductFamily and adds UseTmpFilePeripheral, and its IncludeGrp
// has no merge options.
TEST_F(OptionTree, ChildrenInCreationOrder) {
  const std::vector<std::string> top = {"FirstTimeRunNotice", "PlugInGrp",  "PresetsGrp",
                                        "StatisticsGrp",      "IncludeGrp", "AdvOptGrp",
                                        "ZNXExtentionsSDK"};
  EXPECT_EQ(Children("IOSRoot"), (std::vector<std::string>{"Import", "Export"}));
  EXPECT_EQ(Children("Import"), top);
  EXPECT_EQ(Children("Export"), top);
  // The DXF reader's registration adds its own group behind the shared ones.
  EXPECT_EQ(Children("Import|AdvOptGrp"),
            (std::vector<std::string>{"UnitsGrp", "AxisConvGrp", "UI", "Cache", "FileFormat", "Dxf"}));
  EXPECT_EQ(Children("Import|PlugInGrp"),
            (std::vector<std::string>{"PlugInUIWidth", "PlugInUIHeight", "PlugInUIXpos",
                                      "PlugInUIYpos", "PresetSelected", "UILIndex",
                                      "PluginProductFamily"}));
  EXPECT_EQ(Children("Export|PlugInGrp"),
            (std::vector<std::string>{"PlugInUIWidth", "PlugInUIHeight", "PlugInUIXpos",
                                      "PlugInUIYpos", "UILIndex", "PluginProductFamily",
                                      "PresetSelected", "UseTmpFilePeripheral"}));
  EXPECT_EQ(Children("Import|IncludeGrp"),
            (std::vector<std::string>{"MergeMode", "MergeModeDescription", "OneClickMerge",
                                      "OneClickMergeTexture", "Geometry", "Animation",
                                      "CameraGrp", "LightGrp", "EmbedTexture"}));
  EXPECT_EQ(Children("Export|IncludeGrp"),
            (std::vector<std::string>{"Geometry", "Animation", "CameraGrp", "LightGrp",
                                      "EmbedTextureGrp", "BindPose", "PivotToNulls"}));
  EXPECT_EQ(Children("Export|IncludeGrp|Animation"),
            (std::vector<std::string>{"ExtraGrp", "BakeComplexAnimation", "Deformation",
                                      "CurveFilter"}));
  // The export axis-conversion group is created with no children, unlike the import one, which
  // carries its own flags.
  EXPECT_EQ(Children("Export|AdvOptGrp|AxisConvGrp"), std::vector<std::string>{});
}

// Each case pairs a path with a bit mask; the masks are compared as given, without naming the
// bits.
TEST_F(OptionTree, FlagsOfTheBranches) {
  const struct {
    const char* path;
    uint32_t bit;
    bool set;
  } cases[] = {
      {"Import", 0x80000 | 0x10000, true},
      {"Import|FirstTimeRunNotice", 0x40, true},
      {"Export|FirstTimeRunNotice", 0x40000, true},
      {"Import|PlugInGrp", 0x400000, true},
      {"Import|PlugInGrp|PluginProductFamily", 0x400000, false},
      {"Import|PresetsGrp", 0x100000, true},
      {"Import|StatisticsGrp", 0x400000, false},
      {"Export|StatisticsGrp", 0x400000, true},
      {"Import|IncludeGrp|Animation", 0x20000, true},
      {"Import|IncludeGrp|Animation|CurveFilter", 0x400000, true},
      {"Export|IncludeGrp|Animation|CurveFilter", 0x400000, false},
      {"Import|IncludeGrp|OneClickMerge", 0x40 | 0x400000, true},
      {"Import|AdvOptGrp|AxisConvGrp", 0x40, true},
      {"Export|AdvOptGrp|AxisConvGrp", 0x40 | 0x400000, false},
      {"Import|AdvOptGrp|UnitsGrp|UnitsSelector", 0x8000, true},
      {"Import|AdvOptGrp|UnitsGrp|DynamicScaleConversion", 0x200000, true},
      {"Export|AdvOptGrp|FileFormat", 0x40 | 0x400000, true},
      {"Export|AdvOptGrp|UI|ShowWarningsManager", 0x40 | 0x400000 | 0x8000, false},
  };
  for (const auto& c : cases) {
    ZnxProperty option = mSettings->GetOption(c.path);
    ASSERT_TRUE(option.IsValid()) << c.path;
    // Set: every bit of the mask; clear: none of them.
    EXPECT_EQ(option.GetFlags() & c.bit, c.set ? c.bit : 0u) << c.path;
  }
}

// Saves the whole default tree into a temporary folder and scans the text for element tags.
TEST_F(OptionTree, SavingLeavesOutWhatIsNotSaved) {
  ZnxTestFolder folder;
  const std::string path = folder.Sub("options.xml");
  ASSERT_TRUE(mSettings->WriteXMLFile(path.c_str()));
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string xml = text.str();
  // An element of that name, whatever follows the name.
  auto has = [&xml](const std::string& name) {
    for (const char* end : {" ", ">", "/"}) {
      if (xml.find("<" + name + end) != std::string::npos) return true;
    }
    return false;
  };
  for (const char* kept : {"UnitsSelector", "AxisConvGrp", "PlugInUIWidth", "CurveFilter",
                           "DynamicScaleConversion"}) {
    EXPECT_TRUE(has(kept)) << kept;
  }
  for (const char* left : {"FirstTimeRunNotice", "MergeModeDescription", "OneClickMerge",
                           "ScaleConversion", "AutoAxis", "CacheSize", "FileFormat",
                           "UseTmpFilePeripheral", "ShowUIMode"}) {
    EXPECT_FALSE(has(left)) << left;
  }
}

// The Password option gets the 0x40 bit from AddProperty itself, with no flag argument passed,
// once it sits under a format group.
TEST_F(OptionTree, PasswordsAreNeverSaved) {
  ZnxProperty format = mSettings->GetOption("Import|AdvOptGrp|FileFormat");
  ZnxProperty native = mSettings->AddPropertyGroup(format, "Znx", ZnxWqStringDT, "Znx");
  ZnxString secret("hunter2");
  ZnxProperty password =
      mSettings->AddProperty(native, "Password", ZnxWqStringDT, "Password", &secret);
  EXPECT_TRUE(password.HasFlag(0x40));
}

// Not a fixture test: it builds its own manager so its registrations reach only this settings
// object. The writer is registered before the reader, yet the reader is expected to fill first, so
// the fill order follows the kind of plugin, not the order of registration.
TEST(OptionTreePlugins, ReadersThenWritersAddTheirOptions) {
  ZnxManager* manager = ZnxManager::Create();
  int32_t first = -1, count = 0;
  manager->GetIOPluginRegistry()->RegisterWriter(nullptr, &ReaderInfo, &first, &count,
                                                 &FillWriter);
  manager->GetIOPluginRegistry()->RegisterReader(nullptr, &ReaderInfo, &first, &count,
                                                 &FillReader);
  ASSERT_EQ(count, 1);
  // Cleared after registering, so only the fill calls made during Create are compared.
  gFillOrder.clear();
  ZnxIOSettings* settings = ZnxIOSettings::Create(manager, "IOSRoot");
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(gFillOrder, (std::vector<std::string>{"reader", "writer"}));
  manager->Destroy();
}
