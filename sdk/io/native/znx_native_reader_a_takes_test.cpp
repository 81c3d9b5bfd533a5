#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/curve_channel_test_support.h"
#include "sdk/animation/filters/znx_filter_settings.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_sorted_set.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/native/curve_channel_storage.h"
#include "sdk/io/native/znx_native_reader_a.h"
#include "sdk/io/native/znx_native_test_files.h"
#include "sdk/io/native/znx_native_test_records_six.h"
#include "sdk/io/native/writer/znx_native_writer_a.h"
#include "sdk/io/znx_builtin_plugin_options.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/io/znx_io_settings_defaults.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

ZnxTime Takes6Seconds(double seconds) {
  ZnxTime time;
  time.SetSecondDouble(seconds);
  return time;
}

// A channel with one key per (seconds, value) pair.
CurveChannelNode* Takes6Channel(const char* name, std::initializer_list<std::pair<double, float>> keys) {
  CurveChannelNode* node = CurveChannelNode::Create(name, nullptr);
  node->SetCurve(CreateCurveCore(), true);
  for (const auto& key : keys) node->GetCurve()->KeyAppendFast(Takes6Seconds(key.first), key.second);
  return node;
}

// "Transform" with "T": X keyed at 1 s and 2 s (values 1 and 3); with layers, layers 1 and 2
// key X at 1 s with 10 and 20.
void Takes6Transform(ZnxFieldStream& w, bool layers) {
  OwnedChannelTree transform(CurveChannelNode::Create("Transform", nullptr));
  CurveChannelNode* t = CurveChannelNode::Create("T", nullptr);
  t->Add(Takes6Channel("X", {{1.0, 1.0f}, {2.0, 3.0f}}));
  t->Add(Takes6Channel("Y", {}));
  t->Add(Takes6Channel("Z", {}));
  if (layers) {
    t->SetLayersEnabled(true);
    for (int32_t id : {1, 2}) {
      CurveChannelNode* layer = t->GetLayerCreate(id, true);
      ASSERT_NE(layer, nullptr);
      ASSERT_NE(layer->Get(0)->GetCurve(), nullptr);
      layer->Get(0)->GetCurve()->KeyAppendFast(Takes6Seconds(1.0), 10.0f * static_cast<float>(id));
    }
  }
  transform->Add(t);
  CurveChannelStorage::Store(*transform, &w, false, false, false, "Channel", false, 4005);
}

// A take block's content: the cube's transform, a "T" channel outside "Transform" (the
// cube's own property "T"), and an object nobody declared.
void Takes6Contents(ZnxFieldStream& w, bool layers) {
  w.BeginField("Model");
  w.WriteString("Model::Cube");
  w.BeginBlock();
  Takes6Transform(w, layers);
  OwnedChannelTree bare(Takes6Channel("T", {{0.5, 7.0f}, {1.5, 8.0f}}));
  CurveChannelStorage::Store(*bare, &w, false, false, false, "Channel", false, 4005);
  w.EndBlock();
  w.EndField();
  w.BeginField("Model");
  w.WriteString("Model::Ghost");
  w.BeginBlock();
  Takes6Transform(w, false);
  w.EndBlock();
  w.EndField();
}

// A cube with a property "T" of its own, and one take "Walk"; fileName, when given, is the
// take's "FileName".
void Takes6Scene(ZnxFieldStream& w, bool layers, const char* fileName) {
  Read6Definitions(w, {"Model"});
  w.BeginField("Objects");
  w.BeginBlock();
  Read6Declare(w, "Model", "Cube", "Null", [&] {
    w.BeginField("Properties60");
    w.BeginBlock();
    w.BeginField("Property");
    w.WriteString("T");
    w.WriteString("double");
    w.WriteString("A+U");
    w.WriteDouble(0.0);
    w.EndField();
    w.EndBlock();
    w.EndField();
  });
  w.EndBlock();
  w.EndField();
  Read6Connections(w, {{"OO", "Model::Cube", "Model::Scene"}});
  w.BeginField("Takes");
  w.BeginBlock();
  w.WriteStringField("Current", "Walk");
  w.BeginField("Take");
  w.WriteString("Walk");
  w.BeginBlock();
  if (fileName) w.WriteStringField("FileName", fileName);
  w.WriteTimeSpanField("LocalTime", Takes6Seconds(1.0), Takes6Seconds(2.0));
  Takes6Contents(w, layers);
  w.EndBlock();
  w.EndField();
  w.EndBlock();
  w.EndField();
}

class NativeRead6TakesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mSettings = ZnxIOSettings::Create(mManager, "IOSRoot");
    ZnxFillIOSettingsDefaults(mSettings, true);
    FillNativeFormatReaderIOSettings(mSettings, nullptr);
    mScene = ZnxScene::Create(mManager, "scene");
  }
  void TearDown() override { mManager->Destroy(); }

  std::string Write(const std::string& path, const std::function<void(ZnxFieldStream&)>& body) {
    ZnxNativeTestFile form;
    form.mVersion = 6100;
    EXPECT_TRUE(WriteNativeTestFile(path, form, body));
    return path;
  }

  // Opens, gathers the take list, lets the test change it, and reads into the scene.
  bool Read(const std::string& path, const std::function<void(ZnxTakeInfo*)>& adjust = nullptr) {
    ZnxStatus status;
    ZnxNativeReaderA reader(mManager, nullptr, 0, &status);
    reader.SetIOSettings(mSettings);
    if (!reader.FileOpen(path.c_str(), 0u) || !reader.GetReadOptions(true)) return false;
    if (reader.GetTakeInfoList()->GetCount() != 1) return false;
    if (adjust) adjust(reader.GetTakeInfoList()->GetAt(0));
    const bool read = reader.Read(mScene);
    EXPECT_TRUE(read) << status.GetErrorString();
    return read;
  }

  ZnxAnimStack* Stack() const { return mScene->GetSourceObject<ZnxAnimStack>(0); }

  // The key times (in seconds) of the first curve on channel X of the cube's translation.
  std::vector<double> TranslationKeys(int32_t layer = 0) {
    std::vector<double> times;
    ZnxNode* cube = mScene->FindNodeByName("Cube");
    ZnxAnimLayer* animLayer = Stack() ? Stack()->GetLayer(layer) : nullptr;
    ZnxAnimCurveNode* node = cube && animLayer ? cube->LclTranslation.GetCurveNodeInLayer(animLayer) : nullptr;
    ZnxAnimCurve* curve = node ? node->GetCurve(0) : nullptr;
    for (int32_t i = 0; curve && i < curve->KeyGetCount(); ++i) times.push_back(curve->KeyGetTime(i).GetSecondDouble());
    return times;
  }

  ZnxTestFolder mFolder;
  ZnxManager* mManager = nullptr;
  ZnxIOSettings* mSettings = nullptr;
  ZnxScene* mScene = nullptr;
};

}  // namespace

TEST_F(NativeRead6TakesTest, ATakeBecomesAStackWithLayersAndCurves) {
  const std::string path = Write(mFolder.Sub("walk.znx"), [](ZnxFieldStream& w) { Takes6Scene(w, true, nullptr); });
  ASSERT_TRUE(Read(path));
  ZnxAnimStack* stack = Stack();
  ASSERT_NE(stack, nullptr);
  EXPECT_STREQ(stack->GetName(), "Walk");
  EXPECT_EQ(stack->GetLocalTimeSpan().GetStop(), Takes6Seconds(2.0));
  ASSERT_EQ(stack->GetLayerCount(), 3);
  EXPECT_STREQ(stack->GetLayer(0)->GetName(), "Layer0");
  EXPECT_STREQ(stack->GetLayer(1)->GetName(), "Layer1");
  EXPECT_STREQ(stack->GetLayer(2)->GetName(), "Layer2");
  EXPECT_EQ(TranslationKeys(), (std::vector<double>{1.0, 2.0}));
  ZnxNode* cube = mScene->FindNodeByName("Cube");
  ZnxAnimCurve* x = cube->LclTranslation.GetCurveNodeInLayer(stack->GetLayer(0))->GetCurve(0);
  EXPECT_FLOAT_EQ(x->KeyGetValue(1), 3.0f);
  ZnxAnimCurveNode* second = cube->LclTranslation.GetCurveNodeInLayer(stack->GetLayer(2));
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second->GetCurve(0), nullptr);
  EXPECT_FLOAT_EQ(second->GetCurve(0)->KeyGetValue(0), 20.0f);
  // Outside "Transform", "T" is the cube's own property of that name.
  const ZnxProperty own = cube->FindProperty("T", true);
  ASSERT_TRUE(own.IsValid());
  ZnxAnimCurveNode* ownNode = const_cast<ZnxProperty&>(own).GetCurveNodeInLayer(stack->GetLayer(0));
  ASSERT_NE(ownNode, nullptr);
  ASSERT_NE(ownNode->GetCurve(0), nullptr);
  EXPECT_EQ(ownNode->GetCurve(0)->KeyGetCount(), 2);
  EXPECT_EQ(mScene->GetTakeInfoCount(), 1);
  EXPECT_STREQ(mScene->ActiveAnimStackName.Get<ZnxString>().CStr(), "Walk");
}

TEST_F(NativeRead6TakesTest, TimeOffsetsShiftOrMoveTheEarliestKey) {
  const std::string path = Write(mFolder.Sub("offset.znx"), [](ZnxFieldStream& w) { Takes6Scene(w, false, nullptr); });
  const struct {
    int32_t mType;
    double mOffset;
    std::vector<double> mKeys;
  } cases[] = {
      {1, 2.0, {3.0, 4.0}},  // a shift
      // The earliest key of the cube is that of its own "T" (0.5 s): it moves to the offset.
      {0, 0.0, {0.5, 1.5}},
      {0, 5.0, {5.5, 6.5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mType * 100 + c.mOffset);
    ASSERT_TRUE(Read(path, [&c](ZnxTakeInfo* take) {
      take->mValue32 = c.mType;
      take->mValue64 = Takes6Seconds(c.mOffset).Get();
    }));
    EXPECT_EQ(TranslationKeys(), c.mKeys);
    // The span moves with the keys (it starts at 1 s in the file), also in the stored take.
    const ZnxTime start = Takes6Seconds(c.mKeys[0]);
    EXPECT_EQ(Stack()->GetLocalTimeSpan().GetStart(), start);
    ASSERT_NE(mScene->GetTakeInfo("Walk"), nullptr);
    EXPECT_EQ(mScene->GetTakeInfo("Walk")->mLocalTimeSpan.GetStart(), start);
  }
}

TEST_F(NativeRead6TakesTest, ATakeFileIsOnlyLookedForBesideTheScene) {
  // A take file outside the scene's folder holds other keys; the path climbing to it keeps only
  // its file name, which names nothing beside the scene: the take's own block is read.
  const std::string elsewhere = mFolder.Sub("elsewhere");
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
  Write(elsewhere + "/walk.tak", [](ZnxFieldStream& w) {
    w.BeginField("Model");
    w.WriteString("Model::Cube");
    w.BeginBlock();
    OwnedChannelTree transform(CurveChannelNode::Create("Transform", nullptr));
    CurveChannelNode* t = CurveChannelNode::Create("T", nullptr);
    t->Add(Takes6Channel("X", {{9.0, 1.0f}}));
    transform->Add(t);
    CurveChannelStorage::Store(*transform, &w, false, false, false, "Channel", false, 4005);
    w.EndBlock();
    w.EndField();
  });
  const std::string scenes = mFolder.Sub("scenes");
  ASSERT_EQ(::mkdir(scenes.c_str(), 0700), 0);
  const std::string path =
      Write(scenes + "/scene.znx", [](ZnxFieldStream& w) { Takes6Scene(w, false, "../elsewhere/walk.tak"); });
  ASSERT_TRUE(Read(path));
  EXPECT_EQ(TranslationKeys(), (std::vector<double>{1.0, 2.0}));
}

TEST_F(NativeRead6TakesTest, ATakeWithoutKeysIsNotMovedByItsOffset) {
  // No earliest key: moving it to the offset has no meaning, and nothing moves.
  const std::string path = Write(mFolder.Sub("still.znx"), [](ZnxFieldStream& w) {
    Read6Definitions(w, {"Model"});
    w.BeginField("Objects");
    w.BeginBlock();
    Read6Declare(w, "Model", "Cube", "Null");
    w.EndBlock();
    w.EndField();
    w.BeginField("Takes");
    w.BeginBlock();
    w.BeginField("Take");
    w.WriteString("Still");
    w.BeginBlock();
    w.WriteTimeSpanField("LocalTime", Takes6Seconds(1.0), Takes6Seconds(2.0));
    w.EndBlock();
    w.EndField();
    w.EndBlock();
    w.EndField();
  });
  ASSERT_TRUE(Read(path, [](ZnxTakeInfo* take) {
    take->mValue32 = 0;
    take->mValue64 = Takes6Seconds(3.0).Get();
  }));
  ASSERT_NE(Stack(), nullptr);
  EXPECT_EQ(Stack()->GetLocalTimeSpan().GetStart(), Takes6Seconds(1.0));
  EXPECT_EQ(Stack()->GetLocalTimeSpan().GetStop(), Takes6Seconds(2.0));
}

namespace {

// The scene of Takes6Scene, whose take "Walk" holds time warp 7 (keys at 0 s and 2 s, values
// 0 and 4) that the cube's translation refers to.
void Takes6WarpedScene(ZnxFieldStream& w) {
  Read6Definitions(w, {"Model"});
  w.BeginField("Objects");
  w.BeginBlock();
  Read6Declare(w, "Model", "Cube", "Null", [] {});
  w.EndBlock();
  w.EndField();
  Read6Connections(w, {{"OO", "Model::Cube", "Model::Scene"}});
  w.BeginField("Takes");
  w.BeginBlock();
  w.WriteStringField("Current", "Walk");
  w.BeginField("Take");
  w.WriteString("Walk");
  w.BeginBlock();
  w.WriteTimeSpanField("LocalTime", Takes6Seconds(0.0), Takes6Seconds(2.0));
  // The test's own reference keeps the time warp past the trees that name it.
  CurveChannelNode* warp = Takes6Channel("Slow", {{0.0, 0.0f}, {2.0, 4.0f}});
  warp->AcquireReference();
  w.BeginField("TimeWarps");
  w.BeginBlock();
  w.WriteIntField("Version", 100);
  w.BeginField("TW");
  w.WriteInt(7);
  w.BeginBlock();
  CurveChannelStorage::Store(*warp, &w, false, false, false, "Channel", false, 4005);
  w.EndBlock();
  w.EndField();
  w.EndBlock();
  w.EndField();
  // The translation names the time warp by its id.
  ZnxSortedSet registry(20);
  registry.Add(7, reinterpret_cast<uint64_t>(warp));
  SetTimeWarpRegistry(&registry);
  w.BeginField("Model");
  w.WriteString("Model::Cube");
  w.BeginBlock();
  CurveChannelNode* transform = CurveChannelNode::Create("Transform", nullptr);
  CurveChannelNode* t = CurveChannelNode::Create("T", nullptr);
  t->Add(Takes6Channel("X", {{1.0, 1.0f}, {2.0, 3.0f}}));
  t->Add(Takes6Channel("Y", {}));
  t->Add(Takes6Channel("Z", {}));
  t->SetTimeWarp(warp);
  transform->Add(t);
  CurveChannelStorage::Store(*transform, &w, false, false, false, "Channel", false, 4005);
  SetTimeWarpRegistry(nullptr);
  w.EndBlock();
  w.EndField();
  w.EndBlock();
  w.EndField();
  w.EndBlock();
  w.EndField();
  CurveChannelNode::Destroy(transform);
  CurveChannelNode::ReleaseReference(warp);
}

}  // namespace

// Read from a file written by hand, written again by the 6.x writer and read back: the take
// keeps time warp 7 as a curve of the scene's record, and the cube's translation is driven by it.
TEST_F(NativeRead6TakesTest, ATakesTimeWarpsRoundTrip) {
  std::string path = Write(mFolder.Sub("warped.znx"), Takes6WarpedScene);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "hand-written" : "written again");
    ASSERT_TRUE(Read(path));
    ZnxSortedSet* record = mScene->GetTakeTimeWarpSet("Walk");
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->GetCount(), 1);
    uint64_t id = 0;
    auto* warp = reinterpret_cast<ZnxAnimCurve*>(record->GetFromIndex(0, &id));
    EXPECT_EQ(id, 7u);
    ASSERT_NE(warp, nullptr);
    ASSERT_EQ(warp->KeyGetCount(), 2);
    EXPECT_EQ(warp->KeyGetTime(1), Takes6Seconds(2.0));
    EXPECT_FLOAT_EQ(warp->KeyGetValue(1), 4.0f);
    EXPECT_EQ(TranslationKeys(), (std::vector<double>{1.0, 2.0}));
    ZnxNode* cube = mScene->FindNodeByName("Cube");
    ZnxAnimCurveNode* translation = cube->LclTranslation.GetCurveNodeInLayer(Stack()->GetLayer(0));
    ASSERT_NE(translation, nullptr);
    EXPECT_TRUE(translation->GetRootProperty().IsConnectedSource(warp));
    if (pass == 1) break;

    path = mFolder.Sub("written.znx");
    ZnxStatus status;
    ZnxNativeWriterA writer(mManager, nullptr, 0, &status);
    ZnxIOSettings* settings = ZnxIOSettings::Create(mManager, "IOSRoot");
    FillNativeFormatWriterIOSettings(settings, nullptr);
    writer.SetIOSettings(settings);
    ASSERT_TRUE(writer.FileCreate(path.c_str())) << status.GetErrorString();
    ASSERT_TRUE(writer.Write(mScene)) << status.GetErrorString();
    ASSERT_TRUE(writer.FileClose());
    ZnxScene::DestroyScene(mScene);
    mScene = ZnxScene::Create(mManager, "again");
  }
}
