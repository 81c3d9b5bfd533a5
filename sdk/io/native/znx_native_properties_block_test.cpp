/*
 * Tests ZnxNativeReaderA on version 6100 files. SixLayoutTest writes the top block through a
 * lambda, then opens a reader on it, and Stream exposes that reader's field stream. The property
 * tests call the static ReadPropertiesBlock on a node or object, using RewindBlock to read the
 * same block again. The legacy tests run ReadLegacyLightSettings, ReadLegacyTimeSettings and
 * ReadLegacyRendererSettings on a scene and check the resulting global settings.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sdk/foundation/znx_blob.h"
#include "sdk/foundation/znx_color.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/io/native/znx_native_reader_a.h"
#include "sdk/io/native/znx_native_test_files.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_global_light_settings.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_null.h"
#include "sdk/scene/znx_scene.h"

namespace {

// A 6.x file whose top block the body fills, opened by a 6.x reader.
class SixLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override {
    // The reader is deleted before the manager it was created with is destroyed.
    ZnxDelete(mReader);
    mManager->Destroy();
  }
  void Open(const std::function<void(ZnxFieldStream&)>& body) {
    const std::string path = mFolder.Sub("six.znx");
    ZnxNativeTestFile form;
    form.mVersion = 6100;
    ASSERT_TRUE(WriteNativeTestFile(path, form, body));
    mReader = ZnxNew<ZnxNativeReaderA>(mManager, nullptr, 0, &mStatus);
    ASSERT_TRUE(mReader->FileOpen(path.c_str(), 0u)) << mStatus.GetErrorString();
  }
  ZnxFieldStream& Stream() { return *mReader->GetStream(); }

  ZnxTestFolder mFolder;
  ZnxStatus mStatus;
  ZnxManager* mManager = nullptr;
  ZnxNativeReaderA* mReader = nullptr;
};

// Writes the three strings of a "Properties60" entry, which has no data type name. The caller adds
// the values and closes the field.
void Property(ZnxFieldStream& w, const char* name, const char* type, const char* flags) {
  w.BeginField("Property");
  w.WriteString(name);
  w.WriteString(type);
  w.WriteString(flags);
}

TEST_F(SixLayoutTest, Properties60Entries) {
  Open([](ZnxFieldStream& w) {
    w.BeginField("Properties60");
    w.BeginBlock();
    Property(w, "Shown", "bool", ""), w.WriteBool(true), w.EndField();
    Property(w, "Count", "double", ""), w.WriteInt(12), w.EndField();
    Property(w, "Group|Child", "double", "A"), w.WriteDouble(0.5), w.EndField();
    Property(w, "Pick", "enum", "U"), w.WriteInt(1), w.WriteString("One~Two~Three"), w.EndField();
    // U makes -1.0 and 8.0 the limits that follow the value 2.0.
    Property(w, "Range", "double", "U"), w.WriteDouble(2.0), w.WriteDouble(-1.0), w.WriteDouble(8.0), w.EndField();
    // An N entry, which is skipped on the first read and goes to the node attribute on the second.
    Property(w, "Reach", "double", "N"), w.WriteDouble(7.0), w.EndField();
    // 10 bytes are declared but only 4 arrive, so the blob is zero-filled up to the declared 10.
    Property(w, "Bytes", "Blob", "");
    w.WriteInt(10);
    w.BeginBlock();
    w.BeginField("BinaryData");
    w.WriteRaw("wxyz", 4);
    w.EndField();
    w.EndBlock();
    w.EndField();
    w.EndBlock();
    w.EndField();
  });
  ZnxNode* node = ZnxNode::Create(mManager, "node");
  ZnxNull* attribute = ZnxNull::Create(mManager, "attribute");
  node->SetNodeAttribute(attribute);
  ZnxProperty shown = ZnxProperty::Create(node, ZnxBoolDT, "Shown");
  // The flag is set before the read, and the entry's empty letters are expected to clear it.
  shown.SetFlag(0x2, true);
  ZnxProperty::Create(node, ZnxIntegerDT, "Count");
  ZnxProperty::Create(node, ZnxCompoundDT, "Group");

  // With readAll false, the "Reach" entry is expected on neither the node nor its attribute.
  ASSERT_TRUE(ZnxNativeReaderA::ReadPropertiesBlock(mReader, node, &Stream(), false));
  EXPECT_TRUE(shown.Get<bool>());
  EXPECT_FALSE(shown.HasFlag(0x2)) << "no letters clear the flag";
  EXPECT_EQ(node->FindPropertyByPath("Count").Get<int32_t>(), 12);
  const ZnxProperty child = node->FindPropertyByPath("Group|Child");
  ASSERT_TRUE(child.IsValid());
  EXPECT_TRUE(child.HasFlag(0x2 | 0x8));
  const ZnxProperty pick = node->FindPropertyByPath("Pick");
  ASSERT_EQ(pick.GetEnumCount(), 3);
  EXPECT_STREQ(pick.GetEnumValue(1), "Two");
  EXPECT_EQ(pick.Get<int32_t>(), 1);
  EXPECT_DOUBLE_EQ(node->FindPropertyByPath("Range").GetMaxLimit(), 8.0);
  EXPECT_FALSE(node->FindPropertyByPath("Reach").IsValid());
  EXPECT_FALSE(attribute->FindPropertyByPath("Reach").IsValid()) << "N entries wait for read-all";
  const ZnxBlob blob = node->FindPropertyByPath("Bytes").Get<ZnxBlob>();
  ASSERT_EQ(blob.GetSize(), 10);
  EXPECT_EQ(std::string(static_cast<const char*>(blob.GetData()), 10), std::string("wxyz") + std::string(6, '\0'));

  // Rewinding lets the same block be read again, now with readAll true, so "Reach" lands on the
  // attribute.
  Stream().RewindBlock();
  ASSERT_TRUE(ZnxNativeReaderA::ReadPropertiesBlock(mReader, node, &Stream(), true));
  EXPECT_DOUBLE_EQ(attribute->FindPropertyByPath("Reach").Get<double>(), 7.0);
}

// "NotAType" is unknown, so the type comes from "double".
TEST_F(SixLayoutTest, Properties70EntriesFallBackToTheTypeName) {
  Open([](ZnxFieldStream& w) {
    w.BeginField("Properties70");
    w.BeginBlock();
    w.BeginField("Property");
    w.WriteString("Weight");
    w.WriteString("double");
    w.WriteString("NotAType");
    w.WriteString("");
    w.WriteDouble(1.25);
    w.EndField();
    w.EndBlock();
    w.EndField();
  });
  ZnxObject* object = ZnxObject::Create(mManager, "object");
  ASSERT_TRUE(ZnxNativeReaderA::ReadPropertiesBlock(mReader, object, &Stream(), false));
  EXPECT_DOUBLE_EQ(object->FindPropertyByPath("Weight").Get<double>(), 1.25);
  // After the read, the rewound stream can still find "Properties70", so the read left the stream
  // positioned where the field can be reopened.
  Stream().RewindBlock();
  EXPECT_TRUE(Stream().OpenField("Properties70"));
  Stream().CloseField();
}

TEST_F(SixLayoutTest, NoBlockAnswersFalse) {
  // Neither properties field is present, so the call answers false rather than treating the block
  // as empty.
  Open([](ZnxFieldStream& w) { w.WriteIntField("Other", 1); });
  ZnxObject* object = ZnxObject::Create(mManager, "object");
  EXPECT_FALSE(ZnxNativeReaderA::ReadPropertiesBlock(mReader, object, &Stream(), true));
}

// Wraps the fields that inside writes in a named field holding a block.
void Block(ZnxFieldStream& w, const char* name, const std::function<void()>& inside) {
  w.BeginField(name);
  w.BeginBlock();
  inside();
  w.EndBlock();
  w.EndField();
}

TEST_F(SixLayoutTest, LegacyLightSettings) {
  Open([](ZnxFieldStream& w) {
    // An empty ambient block is expected to leave the ambient color at zero, including its alpha.
    Block(w, "AmbientRenderSettings", [] {});
    Block(w, "FogOptions", [&] {
      // The field name is spelled "FlogEnable", and the reader is expected to take it as the fog
      // switch.
      w.WriteBoolField("FlogEnable", true);
      w.WriteDoubleField("FogStart", 50.0);
      // The end (10) lies below the start (50), and both are expected to read back as 50.
      w.WriteDoubleField("FogEnd", 10.0);
      const double color[4] = {0.25, 0.5, 0.75, 0.1};
      // The stored alpha is 0.1, but the fog color is expected to read back with alpha 1.0.
      w.WriteDoublesField("FogColor", color, 4);
    });
    Block(w, "ShadowPlanes", [&] {
      // Count says 2 while only one "Plane" field follows, and the test expects one plane.
      w.WriteIntField("Count", 2);
      w.BeginField("Plane");
      const double origin[3] = {1, 2, 3};
      const double normal[3] = {0, 0, 1};
      w.WriteDoubles(origin, 3);
      w.WriteDoubles(normal, 3);
      w.WriteBool(false);
      w.EndField();
      w.WriteBoolField("UseShadow", true);
      // 500 is stored, and 300 is expected back.
      w.WriteDoubleField("ShadowIntensity", 500.0);
    });
  });
  ZnxScene* scene = ZnxScene::Create(mManager, "scene");
  mReader->ReadLegacyLightSettings(scene);
  ZnxGlobalLightSettings* light = scene->GetGlobalLightSettings();
  const ZnxColor ambient = light->GetAmbientColor();
  EXPECT_DOUBLE_EQ(ambient[0], 0.0);
  EXPECT_DOUBLE_EQ(ambient[3], 0.0);
  EXPECT_TRUE(light->GetFogEnable());
  EXPECT_DOUBLE_EQ(light->GetFogStart(), 50.0);
  EXPECT_DOUBLE_EQ(light->GetFogEnd(), 50.0);
  EXPECT_DOUBLE_EQ(light->GetFogColor()[2], 0.75);
  EXPECT_DOUBLE_EQ(light->GetFogColor()[3], 1.0);
  ASSERT_EQ(light->GetShadowPlaneCount(), 1);
  EXPECT_FALSE(light->GetShadowPlane(0).mEnable);
  EXPECT_DOUBLE_EQ(light->GetShadowPlane(0).mOrigin[2], 3.0);
  EXPECT_TRUE(light->GetShadowEnable());
  EXPECT_DOUBLE_EQ(light->GetShadowIntensity(), 300.0);
}

TEST_F(SixLayoutTest, FogStartBeyondTheResetEnd) {
  Open([](ZnxFieldStream& w) { Block(w, "FogOptions", [&] { w.WriteDoubleField("FogStart", 2000.0); }); });
  ZnxScene* scene = ZnxScene::Create(mManager, "scene");
  mReader->ReadLegacyLightSettings(scene);
  // The end field is absent (0), which the setter raises to the start.
  EXPECT_DOUBLE_EQ(scene->GetGlobalLightSettings()->GetFogStart(), 1000.0);
  EXPECT_DOUBLE_EQ(scene->GetGlobalLightSettings()->GetFogEnd(), 1000.0);
}

TEST_F(SixLayoutTest, LegacyTimeAndRendererSettings) {
  Open([](ZnxFieldStream& w) {
    Block(w, "Settings", [&] {
      w.WriteStringField("FrameRate", "0.0");
      w.WriteIntField("TimeMode", 3);
      w.WriteInt64Field("TimeLineStartTime", 0);
      w.WriteInt64Field("TimeLineStopTime", 2 * 46186158000LL);
      w.BeginField("TimeMarker");
      w.WriteString("Marker::Start");
      w.BeginBlock();
      w.WriteTimeField("Time", ZnxTime(46186158000LL));
      w.WriteIntField("Loop", 1);
      w.EndBlock();
      w.EndField();
      w.BeginField("TimeMarker");
      w.WriteString("Marker::NoBlock");
      w.EndField();
    });
    Block(w, "RendererSetting", [&] {
      // The text before "::" is expected to be dropped, and the result is expected in both the
      // global settings and the camera settings. The marker name "Marker::Start" is treated the
      // same way.
      w.WriteStringField("DefaultCamera", "Model::Producer Front");
      w.WriteIntField("DefaultViewingMode", 2);
    });
  });
  ZnxScene* scene = ZnxScene::Create(mManager, "scene");
  mReader->ReadLegacyTimeSettings(scene);
  mReader->ReadLegacyRendererSettings(scene);
  ZnxGlobalSettings* settings = scene->GetGlobalSettings();
  EXPECT_EQ(settings->GetTimeMode(), ZnxTime::GetTimeModeFromStoredCode(3));
  EXPECT_EQ(settings->GetTimelineDefaultTimeSpan().GetStop().Get(), 2 * 46186158000LL);
  ASSERT_EQ(settings->GetTimeMarkerCount(), 1) << "a marker without a block is not added";
  EXPECT_STREQ(settings->GetTimeMarker(0).mName.CStr(), "Start");
  EXPECT_TRUE(settings->GetTimeMarker(0).mLoop);
  EXPECT_STREQ(settings->GetDefaultCamera().CStr(), "Producer Front");
  EXPECT_STREQ(scene->GetGlobalCameraSettings()->GetDefaultCamera(), "Producer Front");
  EXPECT_EQ(scene->GetGlobalCameraSettings()->GetDefaultViewingMode(), 2);
}

}  // namespace
