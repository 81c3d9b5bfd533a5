/*
 * Tests ZnxGlobalSettings against a fresh manager per test: property order, types and defaults,
 * axis and unit read-back, the time mode and protocol fallbacks, time markers kept as
 * child-property text, malformed marker texts, Copy, Clone and reading ticks under a comma locale.
 * The process-wide time mode and protocol are shared by all tests, so the fixture saves them
 * before each test and restores them after it.
 */
#include "sdk/scene/znx_global_settings.h"

#include <gtest/gtest.h>

#include "sdk/foundation/znx_comma_locale_test_support.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_manager.h"

namespace {

class GlobalSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    // Saved before any test changes them, because GetTimeMode and GetTimeProtocol depend on the
    // process-wide values.
    mSavedMode = ZnxTime::GetGlobalTimeMode();
    mSavedProtocol = ZnxTime::GetGlobalTimeProtocol();
    mSettings = ZnxGlobalSettings::Create(mManager, "GlobalSettings");
  }
  void TearDown() override {
    ZnxTime::SetGlobalTimeMode(mSavedMode);
    ZnxTime::SetGlobalTimeProtocol(mSavedProtocol);
    mManager->Destroy();
  }
  // Writes a property straight by name, bypassing the setters, to show that getters normalise
  // whatever the properties hold.
  void SetInt(const char* name, int32_t value) {
    mSettings->FindProperty(name).Set(&value, 10);
  }
  // Reads a marker child's raw text so tests can check the stored "name|ticks|loop" form.
  ZnxString ChildValue(const char* name) {
    ZnxString text;
    mSettings->TimeMarker.Find(name).Get(&text, 18);
    return text;
  }

  ZnxManager* mManager = nullptr;
  ZnxGlobalSettings* mSettings = nullptr;
  int32_t mSavedMode = 0;
  int32_t mSavedProtocol = 0;
};

TEST_F(GlobalSettingsTest, PropertiesInOrderWithDefaults) {
  struct Row {
    const char* mName;
    const char* mType;
    double mDefault;
  };
  // Rows follow creation order. The stop default of 46186158000 is kOneSecond in ticks, the same
  // number that appears in a marker's text.
  const Row rows[] = {
      {"UpAxis", "Integer", 1},       {"UpAxisSign", "Integer", 1},
      {"FrontAxis", "Integer", 2},    {"FrontAxisSign", "Integer", 1},
      {"CoordAxis", "Integer", 0},    {"CoordAxisSign", "Integer", 1},
      {"OriginalUpAxis", "Integer", -1}, {"OriginalUpAxisSign", "Integer", 1},
      {"UnitScaleFactor", "Number", 1}, {"OriginalUnitScaleFactor", "Number", 1},
      {"AmbientColor", "Color", 0},   {"DefaultCamera", "WqString", 0},
      {"TimeMode", "Enum", 0},        {"TimeProtocol", "Enum", 2},
      {"SnapOnFrameMode", "Enum", 0}, {"TimeSpanStart", "Time", 0},
      {"TimeSpanStop", "Time", 46186158000.0}, {"CustomFrameRate", "Number", -1},
      {"TimeMarker", "Compound", 0},  {"CurrentTimeMarker", "Integer", -1},
  };
  // A second instance is checked too, so the same properties and defaults hold for every instance,
  // not only the first.
  ZnxGlobalSettings* second = ZnxGlobalSettings::Create(mManager, "second");
  for (ZnxGlobalSettings* settings : {mSettings, second}) {
    ZnxProperty property = settings->GetFirstProperty();
    for (const Row& row : rows) {
      SCOPED_TRACE(row.mName);
      ASSERT_TRUE(property.IsValid());
      EXPECT_STREQ(property.GetName(), row.mName);
      EXPECT_STREQ(property.GetDataType().GetName(), row.mType);
      EXPECT_EQ(property.GetFlags(), ZnxPropertyFlags::eStatic);
      const int32_t code = property.GetType();
      if (code == 19) {
        ZnxTime time(-99);
        property.Get(&time, 19);
        EXPECT_EQ(static_cast<double>(time.Get()), row.mDefault);
      } else if (code == 10 || code == 12 || code == 17) {
        double value = -99;
        property.Get(&value, 12);
        EXPECT_EQ(value, row.mDefault);
      }
      property = settings->GetNextProperty(property);
      // Marker children come after the compound in the walk; there are none here.
    }
    // After the last row the walk must end: no extra properties and no marker children.
    EXPECT_FALSE(property.IsValid());
  }
  EXPECT_STREQ(mSettings->GetDefaultCamera().Buffer(), "Producer Perspective");
  EXPECT_EQ(mSettings->GetAmbientColor(), ZnxColor(0, 0, 0, 1));
  EXPECT_EQ(mSettings->GetAxisSystem(), ZnxAxisSystem());
  EXPECT_EQ(mSettings->GetSystemUnit().GetScaleFactor(), 1.0);
  EXPECT_EQ(mSettings->GetOriginalUpAxis(), -1);
  EXPECT_EQ(mSettings->GetTimelineDefaultTimeSpan(),
            ZnxTimeSpan(ZnxTime(0), ZnxTime(ZnxTime::kOneSecond)));
  EXPECT_EQ(mSettings->TimeMode.GetEnumCount(), 19);
  EXPECT_STREQ(mSettings->TimeMode.GetEnumValue(17), "Frames5994");
  EXPECT_STREQ(mSettings->TimeProtocol.GetEnumValue(2), "DefaultProtocol");
  EXPECT_STREQ(mSettings->SnapOnFrameMode.GetEnumValue(3), "SnapAndPlayOnFrame");
  EXPECT_STREQ(ZnxGlobalSettings::ClassId.GetFileType(false), "GlobalSettings");
}

TEST_F(GlobalSettingsTest, AxisSystemReadsBackFromTheProperties) {
  const ZnxAxisSystem zUp(3, -2, 0);
  mSettings->SetAxisSystem(zUp);
  EXPECT_EQ(mSettings->GetAxisSystem(), zUp);
  double front = 0;
  // The sign is read through a different type code than the one it was written with and still
  // gives -1.
  mSettings->FrontAxisSign.Get(&front, 12);
  EXPECT_EQ(front, -1);
  // The properties are authoritative, and values out of range are brought back into it.
  SetInt("UpAxis", 5);
  SetInt("UpAxisSign", 0);
  SetInt("FrontAxisSign", -7);
  const ZnxAxisSystem read = mSettings->GetAxisSystem();
  EXPECT_EQ(read.GetUpAxis(), 0);
  EXPECT_EQ(read.GetUpSign(), 1);
  EXPECT_EQ(read.GetFrontSign(), -1);

  mSettings->SetOriginalUpAxis(zUp);
  // Only the up axis and its sign of zUp are kept; GetOriginalUpAxis reports the axis as 2.
  EXPECT_EQ(mSettings->GetOriginalUpAxis(), 2);
  SetInt("OriginalUpAxis", 3);
  EXPECT_EQ(mSettings->GetOriginalUpAxis(), -1);

  mSettings->SetSystemUnit(ZnxSystemUnit(2.54, 3.0));
  EXPECT_EQ(mSettings->GetSystemUnit().GetScaleFactor(), 2.54);
  mSettings->SetOriginalSystemUnit(ZnxSystemUnit(100.0));
  EXPECT_EQ(mSettings->GetOriginalSystemUnit().GetScaleFactor(), 100.0);
  // Setting the original unit must leave the current unit's 2.54 untouched.
  EXPECT_EQ(mSettings->GetSystemUnit().GetScaleFactor(), 2.54);
}

TEST_F(GlobalSettingsTest, TimeModeProtocolAndRateFallBacks) {
  struct Case {
    int32_t mStored;
    int32_t mGlobal;
    double mRate;
    int32_t mMode;
    double mReadRate;
  };
  // Fields are stored mode, process-wide mode, stored rate, expected mode and expected rate; the
  // rate reads back only when the effective mode is 14.
  const Case cases[] = {
      {0, 0, 12.5, 6, -1},   // default everywhere: 30 frames, no custom rate
      {14, 0, 12.5, 14, 12.5},
      {0, 14, 12.5, 14, 12.5},  // "Default" follows the process-wide custom mode
      {11, 0, 12.5, 11, -1},
  };
  for (const Case& c : cases) {
    ZnxTime::SetGlobalTimeMode(c.mGlobal, c.mGlobal == 14 ? 12.5 : 0.0);
    mSettings->SetTimeMode(c.mStored);
    mSettings->SetCustomFrameRate(c.mRate);
    EXPECT_EQ(mSettings->GetTimeMode(), c.mMode) << c.mStored << "/" << c.mGlobal;
    EXPECT_EQ(mSettings->GetCustomFrameRate(), c.mReadRate) << c.mStored << "/" << c.mGlobal;
  }
  // Each row is stored protocol, process-wide protocol and expected result.
  const int32_t protocols[][3] = {{2, 2, 1}, {2, 0, 0}, {0, 2, 0}, {1, 0, 1}};
  for (const auto& p : protocols) {
    ZnxTime::SetGlobalTimeProtocol(p[1]);
    mSettings->SetTimeProtocol(p[0]);
    EXPECT_EQ(mSettings->GetTimeProtocol(), p[2]) << p[0] << "/" << p[1];
  }
  mSettings->SetSnapOnFrameMode(3);
  EXPECT_EQ(mSettings->GetSnapOnFrameMode(), 3);
  EXPECT_FALSE(mSettings->SetDefaultCamera(nullptr));
  EXPECT_STREQ(mSettings->GetDefaultCamera().Buffer(), "Producer Perspective");
  EXPECT_TRUE(mSettings->SetDefaultCamera("Camera1"));
  EXPECT_STREQ(mSettings->GetDefaultCamera().Buffer(), "Camera1");
  mSettings->SetAmbientColor(ZnxColor(0.2, 0.3, 0.4, 0.5));
  EXPECT_EQ(mSettings->GetAmbientColor(), ZnxColor(0.2, 0.3, 0.4, 1.0));
  // Written to the property directly, bypassing SetAmbientColor; components outside 0..1 read back
  // as 1 and 0.
  const ZnxVector3 bright(2, -1, 0.5);
  mSettings->AmbientColor.Set(&bright, 14);
  EXPECT_EQ(mSettings->GetAmbientColor(), ZnxColor(1, 0, 0.5, 1));
}

TEST_F(GlobalSettingsTest, TimeMarkersAsChildProperties) {
  ZnxStatus status;
  mSettings->AddTimeMarker({"Start", ZnxTime(0), false}, &status);
  EXPECT_EQ(status.GetCode(), 0);
  mSettings->AddTimeMarker({"Loop", ZnxTime(ZnxTime::kOneSecond), true});
  // The name holds a bar, to test that reading splits at the last two bars only.
  mSettings->AddTimeMarker({"a|b", ZnxTime(-5), true});
  EXPECT_EQ(mSettings->GetTimeMarkerCount(), 3);
  EXPECT_STREQ(ChildValue("0").Buffer(), "Start|0|0");
  EXPECT_STREQ(ChildValue("1").Buffer(), "Loop|46186158000|1");
  const ZnxTimeMarker loop = mSettings->GetTimeMarker(1, &status);
  EXPECT_EQ(status.GetCode(), 0);
  EXPECT_STREQ(loop.mName.Buffer(), "Loop");
  EXPECT_EQ(loop.mTime.Get(), ZnxTime::kOneSecond);
  EXPECT_TRUE(loop.mLoop);
  // Only the last two bars separate.
  const ZnxTimeMarker piped = mSettings->GetTimeMarker(2);
  EXPECT_STREQ(piped.mName.Buffer(), "a|b");
  EXPECT_EQ(piped.mTime.Get(), -5);

  // Setting index 5 with three markers is refused and creates no child, so the count stays 3.
  mSettings->SetTimeMarker(5, {"x", ZnxTime(1), false}, &status);
  EXPECT_EQ(status.GetCode(), ZnxStatus::IndexOutOfRange);
  EXPECT_EQ(mSettings->GetTimeMarkerCount(), 3);
  mSettings->SetTimeMarker(0, {"First", ZnxTime(7), true}, &status);
  EXPECT_EQ(status.GetCode(), 0);
  EXPECT_STREQ(ChildValue("0").Buffer(), "First|7|1");
  mSettings->GetTimeMarker(3, &status);
  EXPECT_EQ(status.GetCode(), ZnxStatus::IndexOutOfRange);

  EXPECT_TRUE(mSettings->SetCurrentTimeMarker(2));
  // 3 equals the count, so it is refused and the current marker stays 2.
  EXPECT_FALSE(mSettings->SetCurrentTimeMarker(3, &status));
  EXPECT_EQ(status.GetCode(), ZnxStatus::IndexOutOfRange);
  EXPECT_EQ(mSettings->GetCurrentTimeMarker(), 2);
  mSettings->RemoveAllTimeMarkers();
  EXPECT_EQ(mSettings->GetTimeMarkerCount(), 0);
  EXPECT_EQ(mSettings->GetCurrentTimeMarker(), -1);
  EXPECT_TRUE(mSettings->SetCurrentTimeMarker(-1));
  EXPECT_FALSE(mSettings->SetCurrentTimeMarker(0));
}

TEST_F(GlobalSettingsTest, MalformedMarkerTextsReadAsTheDefault) {
  // "a|b" has bars but only three characters, so like the texts without bars it is refused. The
  // overflowing and NaN ticks are read: infinite values map to the time limits and NaN to 0.
  const char* const texts[] = {"a|b", "abc", "", "nobar", "x|1e400|1", "x|-1e400|1", "x|nan|1"};
  const int32_t codes[] = {1, 1, 1, 1, 0, 0, 0};
  const int64_t times[] = {0, 0, 0, 0, ZnxTime::kInfinite, ZnxTime::kMinusInfinite, 0};
  for (size_t i = 0; i < sizeof(codes) / sizeof(codes[0]); ++i) {
    mSettings->RemoveAllTimeMarkers();
    // A marker is added only to create child "0", whose text is then overwritten with each sample.
    mSettings->AddTimeMarker({"placeholder", ZnxTime(9), true});
    const ZnxString text(texts[i]);
    mSettings->TimeMarker.Find("0").Set(&text, 18);
    ZnxStatus status;
    const ZnxTimeMarker marker = mSettings->GetTimeMarker(0, &status);
    EXPECT_EQ(status.GetCode(), codes[i]) << texts[i];
    EXPECT_EQ(marker.mTime.Get(), times[i]) << texts[i];
  }
}

TEST_F(GlobalSettingsTest, CopyCarriesMarkersAndResolvedModes) {
  mSettings->AddTimeMarker({"a", ZnxTime(1), false});
  mSettings->AddTimeMarker({"b", ZnxTime(2), true});
  mSettings->AddTimeMarker({"c", ZnxTime(3), false});
  mSettings->SetCurrentTimeMarker(2);
  mSettings->SetAxisSystem(ZnxAxisSystem(3, -2, 0));
  mSettings->SetCustomFrameRate(24.5);
  ZnxTime::SetGlobalTimeMode(0);

  ZnxGlobalSettings* copy = ZnxGlobalSettings::Create(mManager, "copy");
  // The stale marker is overwritten by the source's first marker, so the copy ends with exactly
  // three.
  copy->AddTimeMarker({"stale", ZnxTime(9), false});
  copy->Copy(*mSettings);
  EXPECT_EQ(copy->GetTimeMarkerCount(), 3);
  EXPECT_EQ(copy->GetCurrentTimeMarker(), 2);
  EXPECT_STREQ(copy->GetTimeMarker(1).mName.Buffer(), "b");
  EXPECT_EQ(copy->GetAxisSystem(), ZnxAxisSystem(3, -2, 0));
  int32_t storedMode = -1;
  copy->TimeMode.Get(&storedMode, 17);
  // Stored and process-wide modes are both 0, so the copy stores the resolved 6 and, since that is
  // not 14, a rate of -1.
  EXPECT_EQ(storedMode, 6);
  double storedRate = 0;
  copy->CustomFrameRate.Get(&storedRate, 12);
  EXPECT_EQ(storedRate, -1.0);
}

}  // namespace

namespace {

TEST_F(GlobalSettingsTest, ClonesKeepTheMarkers) {
  mSettings->AddTimeMarker({"a", ZnxTime(1), false});
  mSettings->AddTimeMarker({"b", ZnxTime(2), true});
  mSettings->SetCurrentTimeMarker(1);
  // Both clone types must carry the markers and the current marker.
  for (int32_t type : {0, 1}) {
    SCOPED_TRACE(type);
    ZnxGlobalSettings* clone = ZnxObjectCast<ZnxGlobalSettings>(mSettings->Clone(type));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetTimeMarkerCount(), 2);
    EXPECT_STREQ(clone->GetTimeMarker(1).mName.Buffer(), "b");
    EXPECT_EQ(clone->GetCurrentTimeMarker(), 1);
  }
}

TEST_F(GlobalSettingsTest, MarkerTimesReadInTheCFormUnderACommaLocale) {
  ZnxScopedCommaLocale comma;
  // Skipped when the platform has no comma locale, since the test would prove nothing.
  if (!comma.IsActive()) {
    GTEST_SKIP() << kZnxNoCommaLocale;
  }
  mSettings->AddTimeMarker({"Start", ZnxTime(0), false});
  // A marker text from a file may hold its ticks in any number form.
  mSettings->TimeMarker.Find("0").Set<ZnxString>(ZnxString("Start|2.5e3|1"));
  const ZnxTimeMarker marker = mSettings->GetTimeMarker(0);
  EXPECT_EQ(marker.mTime.Get(), 2500);
  EXPECT_TRUE(marker.mLoop);
}

}  // namespace
