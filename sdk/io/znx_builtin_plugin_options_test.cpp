/*
 * Checks the option trees that the built-in reader and writer fill callbacks add to an IO settings
 * object: each option's type, default value, flag bits, enum values and labels, and which paths
 * exist at all. The fixture makes a fresh manager and settings root for every test and destroys
 * the manager afterwards. RunAll calls a fixed list of fill callbacks once each with no plugin
 * entry. Tests then look options up by "|"-separated paths and read them through typed getters,
 * with fallbacks chosen so that a missing option cannot pass. Further tests cover running fills
 * again, null settings and the adapter the registry uses.
 */
#include "sdk/io/znx_builtin_plugin_options.h"

#include <gtest/gtest.h>

#include "sdk/foundation/znx_time.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"

namespace {

// Bits tested against GetFlags(): a set kHidden bit counts as not visible and a set kNotSaved bit
// as not saved; kDisabled must stay clear on every option in the table below.
constexpr uint32_t kHidden = 0x400000;
constexpr uint32_t kNotSaved = 0x40;
constexpr uint32_t kDisabled = 0x8000;

using FillOptions = bool (*)(ZnxIOSettings*, const ZnxPluginEntry*);

class BuiltInOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mSettings = ZnxIOSettings::Create(mManager, "IOSRoot");
    // An assertion failing in SetUp stops the test before its body, so the bodies can use
    // mSettings without checking it.
    ASSERT_NE(mSettings, nullptr);
  }
  // Only the manager is destroyed here; the settings object is not destroyed on its own.
  void TearDown() override { mManager->Destroy(); }

  void RunAll() {
    // Readers come first, then writers; neither the motion base reader nor the yzr writer is in
    // the list, yet the tests expect the motion base options to exist after this runs.
    const FillOptions fills[] = {
        FillNativeFormatReaderIOSettings, FillDxfReaderIOSettings, FillObjReaderIOSettings,
        FillYzrReaderIOSettings, FillColladaReaderIOSettings, FillAlembicReaderIOSettings,
        FillBvhReaderIOSettings, FillHtrReaderIOSettings, FillTrcReaderIOSettings,
        FillAsfReaderIOSettings, FillAmcReaderIOSettings, FillC3dReaderIOSettings,
        FillAoaReaderIOSettings, FillMcdReaderIOSettings, FillZipReaderIOSettings,
        FillNativeFormatWriterIOSettings, FillDxfWriterIOSettings, FillObjWriterIOSettings,
        FillColladaWriterIOSettings, FillBvhWriterIOSettings, FillHtrWriterIOSettings,
        FillTrcWriterIOSettings, FillAsfWriterIOSettings, FillAmcWriterIOSettings,
        FillC3dWriterIOSettings, FillAoaWriterIOSettings, FillMcdWriterIOSettings,
    };
    // Each callback's result is ignored here; tests that care about the return value call the
    // callbacks directly.
    for (FillOptions fill : fills) fill(mSettings, nullptr);
  }
  // On a path that does not exist GetOption gives an invalid property, which Has reports as false.
  uint32_t Flags(const char* path) const { return mSettings->GetOption(path).GetFlags(); }
  bool Has(const char* path) const { return mSettings->GetOption(path).IsValid(); }

  ZnxManager* mManager = nullptr;
  ZnxIOSettings* mSettings = nullptr;
};

TEST_F(BuiltInOptions, EveryOptionHasItsDefaultTypeAndSwitches) {
  RunAll();
  struct Case {
    const char* mPath;
    int32_t mType;
    double mDefault;  // bools as 0/1, enums as their index
    bool mVisible;
    bool mSaved;
  };
  // The type codes are read back through the switch below: 9 as a bool, 10 and 17 as ints and 12
  // as a double.
  const Case cases[] = {
      {"Import|AdvOptGrp|FileFormat|Znx|Model", 9, 1, false, false},
      {"Import|AdvOptGrp|FileFormat|Znx|Merge_Layer_and_Timewarp", 9, 0, false, false},
      {"Import|AdvOptGrp|FileFormat|Znx|Media_Count", 10, 0, false, false},
      {"Import|AdvOptGrp|FileFormat|Znx|RelaxedZnxCheck", 9, 0, false, false},
      {"Export|AdvOptGrp|Znx|AsciiZnx", 17, 0, true, true},
      {"Export|AdvOptGrp|Znx|ExportFileVersion", 17, 0, true, true},
      {"Export|AdvOptGrp|Znx|VersionsUIAlias", 17, 0, false, false},
      {"Export|AdvOptGrp|Znx|COLLAPSE EXTERNALS", 9, 1, false, false},
      {"Export|AdvOptGrp|Znx|Compress_Level", 10, 1, false, false},
      {"Export|AdvOptGrp|Znx|Compress_Minsize", 10, 1024, false, false},
      {"Export|AdvOptGrp|Znx|EMBEDDED", 9, 0, false, false},
      {"Import|AdvOptGrp|Dxf|WeldVertices", 9, 1, true, true},
      {"Import|AdvOptGrp|Dxf|ObjectDerivation", 17, 0, true, true},
      {"Export|AdvOptGrp|Dxf|Deformation", 9, 1, true, true},
      {"Import|AdvOptGrp|FileFormat|Obj|ReferenceNode", 9, 1, true, true},
      {"Export|AdvOptGrp|FileFormat|Obj|Triangulate", 9, 1, true, true},
      {"Export|AdvOptGrp|Collada|FrameRate", 12, 30.0, true, true},
      {"Import|AdvOptGrp|FileFormat|Vep_yzr|Smoothgroup", 9, 1, true, true},
      {"Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 10, 0, true, true},
      {"Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 12, 0.0, true, true},
      {"Export|AdvOptGrp|FileFormat|Motion_Base|MotionC3DRealFormat", 9, 0, true, true},
      {"Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionLimits", 9, 1, true, true},
      {"Export|AdvOptGrp|FileFormat|Acclaim_AMC|MotionWriteDefaultAsBaseTR", 9, 0, true, true},
      {"Import|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionBaseRInPrerotation", 9, 1, true,
       true},
      {"Export|AdvOptGrp|FileFormat|Biovision_BVH|MotionTranslation", 9, 1, true, true},
  };
  for (const Case& c : cases) {
    const ZnxProperty option = mSettings->GetOption(c.mPath);
    ASSERT_TRUE(option.IsValid()) << c.mPath;
    EXPECT_EQ(option.GetType(), c.mType) << c.mPath;
    switch (c.mType) {
      // The fallback is the opposite of the expected bool (default 1 gives fallback false), so the
      // check passes only if the stored value was actually read.
      case 9: EXPECT_EQ(mSettings->GetBoolProp(c.mPath, c.mDefault == 0), c.mDefault != 0) << c.mPath; break;
      case 10:
      // -7 is not a default anywhere in the table, so a fallback can never match by accident; for
      // example Compress_Minsize must read back as 1024.
      case 17: EXPECT_EQ(mSettings->GetIntProp(c.mPath, -7), static_cast<int32_t>(c.mDefault)) << c.mPath; break;
      // Compared exactly: Collada FrameRate must be 30.0, while the import MotionFrameRate must be
      // 0.0.
      case 12: EXPECT_EQ(mSettings->GetDoubleProp(c.mPath, -7.0), c.mDefault) << c.mPath; break;
    }
    // Visible and saved are derived from clear bits, so an option with both bits clear is expected
    // to be visible and saved.
    EXPECT_EQ((option.GetFlags() & kHidden) == 0, c.mVisible) << c.mPath;
    EXPECT_EQ((option.GetFlags() & kNotSaved) == 0, c.mSaved) << c.mPath;
    EXPECT_EQ(option.GetFlags() & kDisabled, 0u) << c.mPath;
  }
  EXPECT_STREQ(mSettings->GetOption("Export|AdvOptGrp|Znx").GetLabel().CStr(), "ZNX File Format");
  EXPECT_STREQ(mSettings->GetOption("Import|AdvOptGrp|FileFormat|Vep_yzr").GetLabel().CStr(), "yzr Vep");
  // The fallback 5 differs from the expected 0, so a missing MotionStart fails the check.
  EXPECT_EQ(mSettings->GetTimeProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionStart",
                                   ZnxTime(5)),
            ZnxTime(0));
  // The export frame rate defaults to the global time mode's rate, unlike the import one, which
  // the table expects to be 0.0.
  EXPECT_DOUBLE_EQ(
      mSettings->GetDoubleProp("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", -1),
      ZnxTime::GetFrameRate(ZnxTime::GetGlobalTimeMode()));
}

TEST_F(BuiltInOptions, TheNativeVersionEnumsAreParallelAndNewestFirst) {
  // RunAll runs twice so that the enum counts below show that filling the same tree again appends
  // no duplicate values.
  RunAll();
  RunAll();
  const ZnxProperty versions = mSettings->GetOption("Export|AdvOptGrp|Znx|ExportFileVersion");
  const ZnxProperty labels = mSettings->GetOption("Export|AdvOptGrp|Znx|VersionsUIAlias");
  const ZnxProperty descriptions =
      mSettings->GetOption("Export|AdvOptGrp|Znx|VersionsCompDescriptions");
  // The three enums are parallel: index i of versions, labels and descriptions refer to the same
  // file version, with index 0 the newest and index 7 the oldest.
  ASSERT_EQ(versions.GetEnumCount(), 8) << "running the callbacks again adds no value";
  ASSERT_EQ(labels.GetEnumCount(), 8);
  ASSERT_EQ(descriptions.GetEnumCount(), 8);
  EXPECT_STREQ(versions.GetEnumValue(0), "ZNX201600");
  EXPECT_STREQ(versions.GetEnumValue(7), "ZNX200611");
  EXPECT_STREQ(labels.GetEnumValue(0), "ZNX 2016/2017");
  EXPECT_STREQ(labels.GetEnumValue(7), "ZNX 2006");
  EXPECT_STREQ(descriptions.GetEnumValue(5),
               "Compatible with Quarnell 2010 applications/ZNX plug-ins and Tinquarro 2009");
  // AsciiZnx has two values and its default index is 0 (from the table above); index 1 is "ASCII".
  const ZnxProperty types = mSettings->GetOption("Export|AdvOptGrp|Znx|AsciiZnx");
  ASSERT_EQ(types.GetEnumCount(), 2);
  EXPECT_STREQ(types.GetEnumValue(1), "ASCII");
  EXPECT_EQ(mSettings->GetOption("Import|AdvOptGrp|Dxf|ObjectDerivation").GetEnumCount(), 3);
}

TEST_F(BuiltInOptions, GuardedNativeFillKeepsChangesWhileOthersReset) {
  RunAll();
  // Each option is moved away from its default before the fills run again.
  ASSERT_TRUE(mSettings->SetBoolProp("Import|AdvOptGrp|FileFormat|Znx|Model", false));
  ASSERT_TRUE(mSettings->SetIntProp("Export|AdvOptGrp|Znx|Compress_Level", 9));
  ASSERT_TRUE(mSettings->SetBoolProp("Import|AdvOptGrp|FileFormat|Obj|ReferenceNode", false));
  ASSERT_TRUE(
      mSettings->SetDoubleProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 24));

  // With settings present, every fill reports true.
  EXPECT_TRUE(FillNativeFormatReaderIOSettings(mSettings, nullptr));
  EXPECT_TRUE(FillNativeFormatWriterIOSettings(mSettings, nullptr));
  EXPECT_TRUE(FillMotionBaseReaderIOSettings(mSettings, nullptr));
  EXPECT_TRUE(FillObjReaderIOSettings(mSettings, nullptr));

  // These three values survive the refill; the fallbacks differ from the stored values, so a
  // missing option would also fail.
  EXPECT_FALSE(mSettings->GetBoolProp("Import|AdvOptGrp|FileFormat|Znx|Model", true));
  EXPECT_EQ(mSettings->GetIntProp("Export|AdvOptGrp|Znx|Compress_Level", 0), 9);
  EXPECT_EQ(mSettings->GetDoubleProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionFrameRate", 0),
            24.0);
  // Unlike the native and motion base values, the OBJ reader's ReferenceNode goes back to its
  // default true.
  EXPECT_TRUE(mSettings->GetBoolProp("Import|AdvOptGrp|FileFormat|Obj|ReferenceNode", false))
      << "the OBJ fill writes its defaults again";
}

TEST_F(BuiltInOptions, HiddenGroupsAndUnsavedMotionGroups) {
  RunAll();
  // The DXF and Collada groups carry kHidden while the options inside them are checked to have it
  // clear, so the flag does not pass down from group to child.
  for (const char* group : {"Import|AdvOptGrp|Dxf", "Export|AdvOptGrp|Dxf", "Export|AdvOptGrp|Collada"}) {
    EXPECT_NE(Flags(group) & kHidden, 0u) << group;
  }
  for (const char* option : {"Import|AdvOptGrp|Dxf|ReferenceNode", "Export|AdvOptGrp|Dxf|Triangulate",
                             "Export|AdvOptGrp|Collada|SingleMatrix"}) {
    EXPECT_EQ(Flags(option) & kHidden, 0u) << option;
  }
  // These motion format groups are not saved but stay visible.
  for (const char* group : {"Import|AdvOptGrp|FileFormat|Biovision_BVH",
                            "Import|AdvOptGrp|FileFormat|MotionAnalysis_TRC",
                            "Export|AdvOptGrp|FileFormat|Acclaim_ASF"}) {
    EXPECT_NE(Flags(group) & kNotSaved, 0u) << group;
    EXPECT_EQ(Flags(group) & kHidden, 0u) << group;
  }
  // Neither the Motion_Base group nor an option inside the ASF import group carries the not-saved
  // bit.
  EXPECT_EQ(Flags("Import|AdvOptGrp|FileFormat|Motion_Base") & kNotSaved, 0u);
  EXPECT_EQ(Flags("Import|AdvOptGrp|FileFormat|Acclaim_ASF|MotionDummyNodes") & kNotSaved, 0u);
  EXPECT_FALSE(Has("Export|AdvOptGrp|FileFormat|MotionAnalysis_HTR|MotionCreateReferenceNode"))
      << "HTR exports have no options of their own";
  EXPECT_FALSE(Has("Import|AdvOptGrp|FileFormat|C3d")) << "C3D has only the motion base";
}

// Without a tree there is no parent: no callback adds anything, and the native and motion
// guards do not mistake a missing tree for their group.
TEST_F(BuiltInOptions, WithoutAParentNothingIsAdded) {
  // Each of these must return false when given null settings.
  const FillOptions fills[] = {FillNativeFormatReaderIOSettings, FillNativeFormatWriterIOSettings,
                        FillDxfReaderIOSettings,          FillObjReaderIOSettings,
                        FillColladaWriterIOSettings,      FillMotionBaseReaderIOSettings,
                        FillBvhReaderIOSettings,          FillAmcWriterIOSettings,
                        FillC3dWriterIOSettings,          FillYzrWriterIOSettings};
  for (FillOptions fill : fills) EXPECT_FALSE(fill(nullptr, nullptr));
  // The DXF import group is the one that hangs outside "FileFormat".
  EXPECT_TRUE(FillDxfReaderIOSettings(mSettings, nullptr));
  // The DXF options are found under the import root directly, not under FileFormat.
  EXPECT_TRUE(Has("Import|AdvOptGrp|Dxf|WeldVertices"));
  EXPECT_FALSE(Has("Import|AdvOptGrp|FileFormat|Dxf"));
}

TEST_F(BuiltInOptions, UnregisteredWritersOnlyReportTheirParents) {
  // These writers are not in RunAll's list; each still returns true on fresh settings.
  EXPECT_TRUE(FillAlembicWriterIOSettings(mSettings, nullptr));
  EXPECT_TRUE(FillZipWriterIOSettings(mSettings, nullptr));
  EXPECT_TRUE(FillYzrWriterIOSettings(mSettings, nullptr));
  // The yzr writer adds TexuvbyPoly with this label.
  EXPECT_STREQ(mSettings->GetOption("Export|AdvOptGrp|FileFormat|Vep_yzr|TexuvbyPoly").GetLabel().CStr(), "Texture UV by Polygon");
  // Null settings make the fill return false.
  EXPECT_FALSE(FillZipWriterIOSettings(nullptr, nullptr));
}

// The registry takes the callbacks through the adapter, result ignored.
TEST_F(BuiltInOptions, TheRegistryRunsTheCallbacksThroughTheAdapter) {
  // ZnxFillIgnoringResult turns a bool callback into the registry's ZnxPluginFillProc shape.
  ZnxPluginFillProc proc = &ZnxFillIgnoringResult<FillObjWriterIOSettings>;
  // On fresh settings the option may not exist yet; then SetBoolProp fails and the !Has side
  // holds. Either way, reading true afterwards with fallback false shows that proc created the
  // option or reset it.
  ASSERT_TRUE(mSettings->SetBoolProp("Export|AdvOptGrp|FileFormat|Obj|Triangulate", false) ||
              !Has("Export|AdvOptGrp|FileFormat|Obj|Triangulate"));
  proc(mSettings, nullptr);
  EXPECT_TRUE(mSettings->GetBoolProp("Export|AdvOptGrp|FileFormat|Obj|Triangulate", false));
}

}  // namespace
