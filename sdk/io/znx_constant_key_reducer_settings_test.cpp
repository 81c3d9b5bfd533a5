/*
 * Builds an IO settings tree that holds only the export rotation precision. It checks that an
 * export load picks that value up while the other three channels take their defaults. It then
 * checks that an import load, whose branch is absent, falls back to the defaults and sets
 * keep-one-key.
 */
#include <gtest/gtest.h>

#include "sdk/animation/filters/znx_constant_key_reducer.h"
#include "sdk/io/znx_constant_key_reducer_settings.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"

namespace {

TEST(ConstantKeyReducerSettings, ReadsTheImportOrExportPrecisions) {
  ZnxManager* manager = ZnxManager::Create();
  // The class is registered only while its id is not yet valid, so a second run in the same
  // process does not register it twice.
  if (!ZnxIOSettings::ClassId.IsValid()) {
    manager->RegisterClass("ZnxIOSettings", ZnxObject::ClassId, &ZnxIOSettings::Allocate, nullptr,
                           nullptr, &ZnxIOSettings::ClassId);
  }
  ZnxIOSettings* settings = ZnxIOSettings::Create(manager, "IOSRoot");
  ASSERT_NE(settings, nullptr);
  const ZnxDataType text = ZnxWqStringDT;
  const ZnxDataType number = ZnxNumberDT;
  ZnxProperty group = settings->AddTopGroup("Export", text, "");
  // Each group nests under the one before, giving
  // Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed, the prefix the loader reads
  // under.
  for (const char* name : {"IncludeGrp", "Animation", "CurveFilter", "CurveFilterApplyCstKeyRed"}) {
    group = settings->AddPropertyGroup(group, name, text, "");
  }
  double rotation = 0.5;
  // The name joins the last segment of the loader's base with its RPrec suffix.
  settings->AddProperty(group, "CurveFilterCstKeyRedRPrec", number, "", &rotation);

  ZnxAnimCurveFilterConstantKeyReducer reducer;
  ZnxLoadConstantKeyReducerSettings(reducer, true, *settings);
  EXPECT_DOUBLE_EQ(reducer.GetRotationPrecision(), 0.5);
  EXPECT_DOUBLE_EQ(reducer.GetTranslationPrecision(), 9e-05);
  EXPECT_DOUBLE_EQ(reducer.GetScalingPrecision(), 0.004);
  EXPECT_DOUBLE_EQ(reducer.GetOtherPrecision(), 0.009);
  // Exporting never touches the flag, so it stays false.
  EXPECT_FALSE(reducer.GetKeepOneKey());
  // Importing reads the "Import" branch (absent here: the defaults) and keeps one key.
  ZnxLoadConstantKeyReducerSettings(reducer, false, *settings);
  // The 0.5 loaded before is replaced by the default, so a second load overwrites rather than
  // keeps earlier values.
  EXPECT_DOUBLE_EQ(reducer.GetRotationPrecision(), 0.009);
  EXPECT_TRUE(reducer.GetKeepOneKey());
  manager->Destroy();
}

}  // namespace
