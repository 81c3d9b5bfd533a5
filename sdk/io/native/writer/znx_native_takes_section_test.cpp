/*
 * Tests the Takes section that the native writer emits. A fixture built on NativeWriterScene adds
 * animation stacks, each with an optional "<name> Base" layer, and keys the cube's X translation
 * at whole seconds. Each test exports with a version argument and a format text, reads the written
 * fields back, and finds Take blocks by their first value. The cases cover span choice and Current
 * in the ZNX201600 layout, the empty block and the Animation option, take records and Model blocks
 * in the ZNX201000 layout, and an export that fails on a stack with no layer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/io/native/writer/znx_native_write_context.h"
#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/scene/znx_global_settings.h"

namespace {

// One second in ZnxTime ticks; it scales the whole-second keys and the expected spans alike.
constexpr int64_t kTakesTestSecond = ZnxTime::kOneSecond;

class NativeTakesSection : public NativeWriterScene {
 protected:
  // Creates the stack in every case. With withLayer false it stops before making a layer and
  // returns nullptr, which leaves a stack with no layer for the failure test.
  ZnxAnimLayer* AddStack(const char* name, bool withLayer = true) {
    ZnxAnimStack* stack = ZnxAnimStack::Create(mScene, name);
    if (!withLayer) return nullptr;
    ZnxAnimLayer* layer = ZnxAnimLayer::Create(mScene, (std::string(name) + " Base").c_str());
    stack->AddMember(layer);
    return layer;
  }
  // Keys on the node's X translation at the given seconds.
  static void AnimateX(ZnxNode* node, ZnxAnimLayer* layer, std::vector<int64_t> seconds) {
    // ASSERT_NE in this void helper returns only from the helper, not from the calling test.
    ZnxAnimCurveNode* curveNode = node->LclTranslation.GetCurveNodeInLayer(layer, true);
    ASSERT_NE(curveNode, nullptr);
    ZnxAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), 0);
    ASSERT_NE(curve, nullptr);
    // Each second s becomes a key at s seconds with value s, so {1, 3} gives a key range of 1..3
    // seconds.
    for (int64_t s : seconds) curve->KeySetValue(curve->KeyAdd(ZnxTime(s * kTakesTestSecond)), float(s));
  }
  // Returns the first Take under Takes whose first value equals name, or nullptr when there is no
  // Takes block or no match.
  const WrittenField* Take(const WrittenField& file, const std::string& name) {
    const WrittenField* takes = file.Get("Takes");
    if (!takes) return nullptr;
    for (const WrittenField* take : takes->All("Take"))
      if (take->Value(0) == name) return take;
    return nullptr;
  }
  static std::string Span(const WrittenField* take, const char* field) {
    const WrittenField* span = take ? take->Get(field) : nullptr;
    return span ? span->Value(0) + ".." + span->Value(1) : "<none>";
  }
  // Builds the expected tick text; Seconds(1, 3) is kOneSecond and 3 * kOneSecond in decimal,
  // joined by "..".
  static std::string Seconds(int64_t a, int64_t b) {
    return std::to_string(a * kTakesTestSecond) + ".." + std::to_string(b * kTakesTestSecond);
  }
};

// Each blank or tab becomes one underscore, so two spaces give two underscores. ".tak" is
// appended, and an empty name gives just ".tak".
TEST(NativeTakeFileName, BlanksAndTabsBecomeUnderscores) {
  const struct {
    const char* name;
    const char* file;
  } cases[] = {{"Walk Cycle", "Walk_Cycle.tak"}, {"a\tb  c", "a_b__c.tak"}, {"Run", "Run.tak"}, {"", ".tak"}};
  for (const auto& c : cases)
    EXPECT_STREQ(ZnxNativeWriteContext::MakeTakeFileName(c.name).CStr(), c.file) << c.name;
}

// Sets up five stacks: Default (never a take), Walk Cycle keyed 1..3, Run keyed 2..7, Explicit
// keyed 0..9 with a local span of 5..6 and a description, and Idle with no keys. The global
// default span is 10..20 and Run is active.
TEST_F(NativeTakesSection, SevenLayoutSpansComeFromKeysStackOrGlobalDefault) {
  AddStack("Default");
  ZnxAnimLayer* walk = AddStack("Walk Cycle");
  AnimateX(mCube, walk, {1, 3});
  ZnxAnimLayer* run = AddStack("Run");
  AnimateX(mCube, run, {2, 7});
  ZnxAnimLayer* explicitLayer = AddStack("Explicit");
  AnimateX(mCube, explicitLayer, {0, 9});
  // Relies on stacks being listed in creation order: Default 0, Walk Cycle 1, Run 2, Explicit 3.
  ZnxAnimStack* explicitStack = mScene->GetSourceObject<ZnxAnimStack>(3);
  explicitStack->SetLocalTimeSpan(ZnxTimeSpan(ZnxTime(5 * kTakesTestSecond), ZnxTime(6 * kTakesTestSecond)));
  explicitStack->Description.Set(ZnxString("the hero"));
  AddStack("Idle");
  mScene->GetGlobalSettings()->SetTimelineDefaultTimeSpan(
      ZnxTimeSpan(ZnxTime(10 * kTakesTestSecond), ZnxTime(20 * kTakesTestSecond)));
  mScene->ActiveAnimStackName.Set(ZnxString("Run"));

  ASSERT_TRUE(Export("takes7.znx", 1, "ZNX201600")) << ExportStatus();
  const WrittenField file = ReadWrittenFile(mPath);
  const WrittenField* takes = file.Get("Takes");
  ASSERT_NE(takes, nullptr);
  EXPECT_EQ(takes->Get("Current")->Value(0), "Run");
  // Four takes: Walk Cycle, Run, Explicit and Idle.
  EXPECT_EQ(takes->All("Take").size(), 4u);  // "Default" is never a take
  EXPECT_EQ(Take(file, "Default"), nullptr);
  const WrittenField* walkTake = Take(file, "Walk Cycle");
  ASSERT_NE(walkTake, nullptr);
  EXPECT_EQ(walkTake->Get("FileName")->Value(0), "Walk_Cycle.tak");
  // Each take writes its own key range.
  EXPECT_EQ(Span(walkTake, "LocalTime"), Seconds(1, 3));
  // With no explicit span, the reference span also equals the key range.
  EXPECT_EQ(Span(walkTake, "ReferenceTime"), Seconds(1, 3));
  EXPECT_EQ(Span(Take(file, "Run"), "LocalTime"), Seconds(2, 7));
  // Walk Cycle has no description, so no Comments field is written.
  EXPECT_EQ(walkTake->Get("Comments"), nullptr);
  // An explicit local span wins over the keys; the reference span still follows them.
  const WrittenField* explicitTake = Take(file, "Explicit");
  EXPECT_EQ(Span(explicitTake, "LocalTime"), Seconds(5, 6));
  EXPECT_EQ(Span(explicitTake, "ReferenceTime"), Seconds(0, 9));
  EXPECT_EQ(explicitTake->Get("Comments")->Value(0), "the hero");
  // Neither curves nor spans: the global settings' default span.
  EXPECT_EQ(Span(Take(file, "Idle"), "LocalTime"), Seconds(10, 20));
}

// With only Default, the Takes block still appears with Current and no Take while Animation is on.
// It disappears entirely once Animation is off.
TEST_F(NativeTakesSection, SevenLayoutOnlyDefaultGivesAnEmptyTakesBlock) {
  AddStack("Default");
  SetOption("Animation", true);
  ASSERT_TRUE(Export("default7.znx", 1, "ZNX201600")) << ExportStatus();
  const WrittenField file = ReadWrittenFile(mPath);
  ASSERT_NE(file.Get("Takes"), nullptr);
  EXPECT_NE(file.Get("Takes")->Get("Current"), nullptr);
  EXPECT_TRUE(file.Get("Takes")->All("Take").empty());

  SetOption("Animation", false);
  ASSERT_TRUE(Export("noanimation7.znx", 1, "ZNX201600")) << ExportStatus();
  EXPECT_EQ(ReadWrittenFile(mPath).Get("Takes"), nullptr);
}

// Walk Cycle is keyed 2..4, Still is an unanimated node, Empty has neither keys nor a take record,
// Kept gets explicit spans and a description, and Hidden's record is marked unselected.
TEST_F(NativeTakesSection, SixLayoutRecordsSpansSelectionAndModelChannels) {
  ZnxAnimLayer* walk = AddStack("Walk Cycle");
  AnimateX(mCube, walk, {2, 4});
  ZnxNode* still = ZnxNode::Create(mScene, "Still");
  mScene->GetRootNode()->AddChild(still);
  AddStack("Empty");
  AddStack("Kept");
  ZnxTakeInfo kept;
  kept.mName = "Kept";
  kept.mDescription = "notes";
  kept.mLocalTimeSpan = ZnxTimeSpan(ZnxTime(3 * kTakesTestSecond), ZnxTime(8 * kTakesTestSecond));
  kept.mReferenceTimeSpan = ZnxTimeSpan(ZnxTime(1 * kTakesTestSecond), ZnxTime(9 * kTakesTestSecond));
  ASSERT_TRUE(mScene->SetTakeInfo(kept));
  AddStack("Hidden");
  ZnxTakeInfo hidden;
  hidden.mName = "Hidden";
  hidden.mSelected = false;
  ASSERT_TRUE(mScene->SetTakeInfo(hidden));

  ASSERT_TRUE(Export("takes6.znx", 4, "ZNX201000")) << ExportStatus();
  const WrittenField file = ReadWrittenFile(mPath);
  ASSERT_NE(file.Get("Takes"), nullptr);
  // Three takes: Walk Cycle, Empty and Kept; the unselected Hidden take is left out.
  EXPECT_EQ(file.Get("Takes")->All("Take").size(), 3u);
  EXPECT_EQ(Take(file, "Hidden"), nullptr);

  const WrittenField* walkTake = Take(file, "Walk Cycle");
  ASSERT_NE(walkTake, nullptr);
  EXPECT_EQ(walkTake->Get("FileName")->Value(0), "Walk_Cycle.tak");
  EXPECT_EQ(Span(walkTake, "LocalTime"), Seconds(2, 4));
  // Only the animated node gets a block, holding its transform channel.
  ASSERT_EQ(walkTake->All("Model").size(), 1u);
  const WrittenField* model = walkTake->Get("Model");
  // The Model block is named by the cube's name with its name-space prefix; Still gets no block.
  EXPECT_EQ(model->Value(0), std::string(mCube->GetNameWithNameSpacePrefix().CStr()));
  EXPECT_DOUBLE_EQ(std::stod(model->Get("Version")->Value(0)), 1.1);
  ASSERT_NE(model->Get("Channel"), nullptr);
  EXPECT_EQ(model->Get("Channel")->Value(0), "Transform");

  // (0, 0) spans and nothing animated: zero to one second; the scene keeps its records.
  EXPECT_EQ(Span(Take(file, "Empty"), "LocalTime"), Seconds(0, 1));
  EXPECT_EQ(Span(Take(file, "Empty"), "ReferenceTime"), Seconds(0, 1));
  EXPECT_TRUE(Take(file, "Empty")->All("Model").empty());
  // After export the scene still has no take records for stacks that never had one.
  EXPECT_EQ(mScene->GetTakeInfo("Empty"), nullptr);
  EXPECT_EQ(mScene->GetTakeInfo("Walk Cycle"), nullptr);

  // Explicit spans and the comment are kept.
  EXPECT_EQ(Span(Take(file, "Kept"), "LocalTime"), Seconds(3, 8));
  EXPECT_EQ(Span(Take(file, "Kept"), "ReferenceTime"), Seconds(1, 9));
  EXPECT_EQ(Take(file, "Kept")->Get("Comments")->Value(0), "notes");
}

// The stack named Broken has no layer. The export fails and its status names Broken. Writing stops
// there: Broken's block has no LocalTime, and Later is never written.
TEST_F(NativeTakesSection, SixLayoutTakeWithoutLayerClosesBlocksAndFails) {
  AddStack("First");
  AddStack("Broken", false);
  AddStack("Later");
  EXPECT_FALSE(Export("broken6.znx", 3, "ZNX201000"));
  EXPECT_NE(ExportStatus().find("Broken"), std::string::npos) << ExportStatus();
  // The file is well formed up to the failure: both blocks were closed.
  const WrittenField file = ReadWrittenFile(mPath);
  ASSERT_NE(file.Get("Takes"), nullptr);
  ASSERT_NE(Take(file, "First"), nullptr);
  ASSERT_NE(Take(file, "Broken"), nullptr);
  EXPECT_EQ(Take(file, "Broken")->Get("LocalTime"), nullptr);
  EXPECT_EQ(Take(file, "Later"), nullptr);
}

}  // namespace
