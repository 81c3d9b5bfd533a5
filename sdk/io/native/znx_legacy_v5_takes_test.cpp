// Takes of version-5 files: the current take, stacks of one layer with their keys, take files
// beside the scene (and only there), deselected takes and the import offset.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_test_support.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_sorted_set.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/native/curve_channel_storage.h"
#include "sdk/io/native/znx_legacy_v5_test_files.h"
#include "sdk/io/native/znx_native_scene_dump.h"
#include "sdk/io/native/znx_native_take_list.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

constexpr const char* kTakesCurrent = "Import|AdvOptGrp|FileFormat|Znx|Current_Take_Name";

// A "Model" field of a take: the model's "T" channel with X keys (seconds, value).
void WriteTakeModel(ZnxFieldStream& w, const char* model, std::initializer_list<std::pair<double, float>> keys) {
  CurveChannelNode* t = CurveChannelNode::Create("T", nullptr);
  for (const char* axis : {"X", "Y", "Z"}) {
    CurveChannelNode* child = CurveChannelNode::Create(axis, nullptr);
    child->SetCurve(CreateCurveCore(), true);
    if (axis[0] == 'X') {
      for (const auto& [seconds, value] : keys) {
        const CurveKeyRecord key = MakeKey(seconds, value, CurveKeyFlag::kLinear);
        child->GetCurve()->KeyAdd(key.time, key);
      }
    }
    t->Add(child);
  }
  w.BeginField("Model");
  w.WriteString(model);
  w.BeginBlock();
  CurveChannelStorage::Store(*t, &w, false, false, false, "Channel", false, 4005);
  w.EndBlock();
  w.EndField();
  CurveChannelNode::Destroy(t);
}

void WriteTakeTimes(ZnxFieldStream& w, double start, double stop) {
  w.WriteTimeSpanField("LocalTime", Sec(start), Sec(stop));
  w.WriteTimeSpanField("ReferenceTime", Sec(start), Sec(stop));
}

class LegacyV5TakesTest : public LegacyV5ReaderFixture {
 protected:
  // The scene: a model and five takes. "Walk" names a take file that is missing, "Jump" one
  // beside the scene, "Leap" one outside its folder; "Skip" is deselected by the test.
  std::string WriteScene() {
    std::filesystem::create_directories(mFolder.Sub("scene"));
    const std::string path = mFolder.Sub("scene/scene.znx");
    EXPECT_TRUE(WriteLegacyV5TestFile(path, {5700, true, nullptr}, [](ZnxFieldStream& w) {
      WriteLegacyV5Object(w, "Model", "Model::Walker", nullptr, [&] { w.WriteStringField("Type", "Null"); });
      w.BeginField("Takes");
      w.BeginBlock();
      w.WriteIntField("Version", 101);
      w.WriteStringField("Current", "Nowhere");
      WriteLegacyV5Object(w, "Take", "Walk", nullptr, [&] {
        w.WriteStringField("FileName", "walk_take.znx");
        WriteTakeTimes(w, 0, 2);
        WriteTakeModel(w, "Model::Walker", {{1, 1.0f}, {2, 2.0f}});
      });
      WriteLegacyV5Object(w, "Take", "Run", nullptr, [&] {
        WriteTakeTimes(w, 3, 4);
        WriteTakeModel(w, "Model::Walker", {{3, 5.0f}, {4, 6.0f}});
        WriteTakeModel(w, "Model::Nobody", {{3, 5.0f}});
      });
      WriteLegacyV5Object(w, "Take", "Jump", nullptr, [&] {
        w.WriteStringField("FileName", "jump_take.znx");
        WriteTakeModel(w, "Model::Walker", {{9, 9.0f}});
      });
      WriteLegacyV5Object(w, "Take", "Leap", nullptr, [&] {
        w.WriteStringField("FileName", "../leap_take.znx");
        WriteTakeModel(w, "Model::Walker", {{7, 7.0f}});
      });
      WriteLegacyV5Object(w, "Take", "Skip", nullptr, [&] { WriteTakeModel(w, "Model::Walker", {{1, 1.0f}}); });
      w.EndBlock();
      w.EndField();
    }));
    EXPECT_TRUE(WriteLegacyV5TestFile(mFolder.Sub("scene/jump_take.znx"), {5700, true, nullptr}, [](ZnxFieldStream& w) {
      w.WriteStringField("Comments", "from its file");
      WriteTakeTimes(w, 5, 6);
      WriteTakeModel(w, "Model::Walker", {{5, 3.0f}, {6, 4.0f}});
    }));
    // Beside the scene's folder, not in it: never opened.
    EXPECT_TRUE(WriteLegacyV5TestFile(mFolder.Sub("leap_take.znx"), {5700, true, nullptr}, [](ZnxFieldStream& w) {
      WriteTakeModel(w, "Model::Walker", {{8, 8.0f}});
    }));
    return path;
  }

  // The take's keys on the walker's X translation: "seconds:value" each.
  std::string Keys(const char* take) {
    ZnxAnimStack* stack = ZnxNativeFindTakeStack(mScene, ZnxString(take));
    if (!stack) return "no stack";
    if (stack->GetLayerCount() != 1) return "layers " + std::to_string(stack->GetLayerCount());
    ZnxNode* walker = mScene->GetRootNode()->FindChild("Walker");
    ZnxAnimCurveNode* node = walker ? walker->LclTranslation.GetCurveNodeInLayer(stack->GetLayer(0), false) : nullptr;
    ZnxAnimCurve* curve = node ? node->GetCurve(0) : nullptr;
    if (!curve) return "no curve";
    std::string text;
    for (int32_t k = 0; k < curve->KeyGetCount(); ++k) {
      text += (k ? " " : "") + DumpNumber(curve->KeyGetTime(k).GetSecondDouble()) + ":" +
              DumpNumber(curve->KeyGetValue(k));
    }
    return text;
  }

  ZnxTestFolder mFolder;
};

TEST_F(LegacyV5TakesTest, EachSelectedTakeIsAStackOfOneLayer) {
  const std::string path = WriteScene();
  std::unique_ptr<ZnxLegacyV5Reader> reader(NewReader());
  ASSERT_TRUE(reader->FileOpen(path.c_str()));
  ASSERT_TRUE(reader->GetReadOptions(true));
  // "Current" names no take: the first one is current.
  EXPECT_STREQ(mSettings->GetStringProp(kTakesCurrent, "").CStr(), "Walk");
  ZnxArray<ZnxTakeInfo*>& takes = *reader->GetTakeInfoList();
  ASSERT_EQ(takes.GetCount(), 5);
  takes[4]->mSelected = false;
  // "Run" asks for its earliest key at 0.
  takes[1]->mValue32 = 0;
  takes[1]->mValue64 = 0;
  ASSERT_TRUE(reader->Read(mScene)) << mStatus.GetErrorString();
  reader->FileClose();

  // A missing take file: the scene file's own block.
  EXPECT_EQ(Keys("Walk"), "1:1 2:2");
  // Moved by -3 s, and its span with it; an unknown model is skipped.
  EXPECT_EQ(Keys("Run"), "0:5 1:6");
  ZnxAnimStack* run = ZnxNativeFindTakeStack(mScene, ZnxString("Run"));
  EXPECT_DOUBLE_EQ(run->GetLocalTimeSpan().GetStart().GetSecondDouble(), 0.0);
  EXPECT_DOUBLE_EQ(run->GetLocalTimeSpan().GetStop().GetSecondDouble(), 1.0);
  // A take file beside the scene is read in place of the block.
  EXPECT_EQ(Keys("Jump"), "5:3 6:4");
  ASSERT_NE(mScene->GetTakeInfo("Jump"), nullptr);
  EXPECT_STREQ(mScene->GetTakeInfo("Jump")->mDescription.CStr(), "from its file");
  // One outside the scene's folder is refused: the block is read.
  EXPECT_EQ(Keys("Leap"), "7:7");
  EXPECT_EQ(Keys("Skip"), "no stack");
  EXPECT_EQ(mScene->GetTakeInfoCount(), 4);
  EXPECT_STREQ(mScene->ActiveAnimStackName.Get<ZnxString>().CStr(), "Walk");
}

TEST_F(LegacyV5TakesTest, WithoutAnimationNoTakeIsRead) {
  const std::string path = WriteScene();
  mSettings->SetBoolProp("Import|IncludeGrp|Animation", false);
  ASSERT_TRUE(ReadFile(path)) << mStatus.GetErrorString();
  EXPECT_EQ(mScene->GetTakeInfoCount(), 0);
  EXPECT_EQ(ZnxNativeFindTakeStack(mScene, ZnxString("Walk")), nullptr);
}

// A take "Walk" holding time warp 7 (keys at 0 s and 2 s).
void WriteWarpedTake(ZnxFieldStream& w) {
  WriteLegacyV5Object(w, "Model", "Model::Walker", nullptr, [&] { w.WriteStringField("Type", "Null"); });
  w.BeginField("Takes");
  w.BeginBlock();
  w.WriteIntField("Version", 101);
  WriteLegacyV5Object(w, "Take", "Walk", nullptr, [&] {
    WriteTakeTimes(w, 0, 2);
    CurveChannelNode* warp = CurveChannelNode::Create("Slow", nullptr);
    warp->SetCurve(CreateCurveCore(), true);
    for (const auto& [seconds, value] : {std::pair{0.0, 0.0f}, std::pair{2.0, 4.0f}}) {
      const CurveKeyRecord key = MakeKey(seconds, value, CurveKeyFlag::kLinear);
      warp->GetCurve()->KeyAdd(key.time, key);
    }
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
    CurveChannelNode::Destroy(warp);
    WriteTakeModel(w, "Model::Walker", {{1, 1.0f}});
  });
  w.EndBlock();
  w.EndField();
}

// A read into a scene that held another file keeps nothing of that file's takes: the time-warp
// curves kept under a take's name went with the cleared scene.
TEST_F(LegacyV5TakesTest, AReadLeavesNoTimeWarpsOfTheSceneItReplaces) {
  const std::string warped = mFolder.Sub("warped.znx");
  const std::string plain = mFolder.Sub("plain.znx");
  ASSERT_TRUE(WriteLegacyV5TestFile(warped, {5700, true, nullptr}, WriteWarpedTake));
  ASSERT_TRUE(WriteLegacyV5TestFile(plain, {5700, true, nullptr}, [](ZnxFieldStream& w) {
    WriteLegacyV5Object(w, "Model", "Model::Walker", nullptr, [&] { w.WriteStringField("Type", "Null"); });
  }));
  // The warp kept for "Walk", if it is one of the scene's curves.
  const auto sceneWarp = [&]() -> ZnxAnimCurve* {
    ZnxSortedSet* record = mScene->GetTakeTimeWarpSet("Walk");
    if (!record || record->GetCount() != 1) return nullptr;
    uint64_t id = 0;
    const auto* curve = reinterpret_cast<const ZnxAnimCurve*>(record->GetFromIndex(0, &id));
    for (int32_t i = 0; id == 7 && i < mScene->GetSourceObjectCount<ZnxAnimCurve>(); ++i) {
      if (mScene->GetSourceObject<ZnxAnimCurve>(i) == curve) return mScene->GetSourceObject<ZnxAnimCurve>(i);
    }
    return nullptr;
  };

  ASSERT_TRUE(ReadFile(warped)) << mStatus.GetErrorString();
  ASSERT_NE(sceneWarp(), nullptr);
  EXPECT_EQ(sceneWarp()->KeyGetCount(), 2);
  ASSERT_TRUE(ReadFile(plain)) << mStatus.GetErrorString();
  EXPECT_EQ(mScene->GetTakeTimeWarpSet("Walk"), nullptr);
  ASSERT_TRUE(ReadFile(warped)) << mStatus.GetErrorString();
  ASSERT_TRUE(ReadFile(warped)) << mStatus.GetErrorString();
  ASSERT_NE(sceneWarp(), nullptr);
  EXPECT_EQ(sceneWarp()->KeyGetCount(), 2);
}

}  // namespace
