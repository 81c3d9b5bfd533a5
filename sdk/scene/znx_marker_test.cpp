/*
 * Checks ZnxMarker: a new marker's defaults, which type properties exist after each type change,
 * the type guards on value access, Reset keeping properties, and Copy taking the type. Present
 * sums up the five type properties as a string of '1' and '0', so an expectation reads, for
 * example, "01111" for an IK effector.
 */
#include "sdk/scene/znx_marker.h"

#include <gtest/gtest.h>

#include <string>

#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_string_list.h"
#include "sdk/scene/znx_node.h"

namespace {

class MarkerTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }

  // Which of the five type properties exist, in the order occlusion, the four IK ones.
  static std::string Present(const ZnxMarker* marker) {
    std::string present;
    for (const ZnxProperty& p :
         {marker->GetOcclusionProperty(), marker->GetIKReachTranslationProperty(),
          marker->GetIKReachRotationProperty(), marker->GetIKPullProperty(),
          marker->GetIKPullHipsProperty()}) {
      present += p.IsValid() ? '1' : '0';
    }
    return present;
  }

  ZnxManager* mManager = nullptr;
};

TEST_F(MarkerTest, NewMarkerIsStandard) {
  ZnxMarker* marker = ZnxMarker::Create(mManager, "marker");
  EXPECT_EQ(marker->GetType(), ZnxMarker::eStandard);
  EXPECT_STREQ(marker->GetKindName(), "Marker");
  ASSERT_EQ(marker->GetKindFlags().GetCount(), 1);
  EXPECT_STREQ(marker->GetKindFlags().GetStringAt(0), "Marker");
  EXPECT_EQ(marker->GetAttributeType(), ZnxNodeAttribute::eMarker);
  EXPECT_EQ(Present(marker), "00000");
  EXPECT_EQ(marker->Look.Get<int32_t>(), ZnxMarker::eCube);
  EXPECT_EQ(marker->Look.GetEnumCount(), 10);
  EXPECT_TRUE(marker->DrawLink.Get<bool>());
  EXPECT_DOUBLE_EQ(marker->Size.Get<double>(), 100.0);
  EXPECT_FALSE(marker->ShowLabel.Get<bool>());
}

TEST_F(MarkerTest, TypeDecidesNameAndProperties) {
  struct Case {
    ZnxMarker::EType mType;
    const char* mName;
    const char* mPresent;
  };
  // Each step starts from the previous type: standard to IK creates four properties, IK to optical
  // swaps them for one, optical to FK removes it, FK to IK creates four again, and IK to standard
  // removes them.
  const Case cases[] = {
      {ZnxMarker::eEffectorIK, "IKEffector", "01111"},
      {ZnxMarker::eOptical, "OpticalMarker", "10000"},
      {ZnxMarker::eEffectorFK, "FKEffector", "00000"},
      {ZnxMarker::eEffectorIK, "IKEffector", "01111"},
      {ZnxMarker::eStandard, "Marker", "00000"},
      {static_cast<ZnxMarker::EType>(7), "Marker", "00000"},
  };
  ZnxMarker* marker = ZnxMarker::Create(mManager, "marker");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    marker->SetType(c.mType);
    EXPECT_EQ(marker->GetType(), c.mType);
    EXPECT_STREQ(marker->GetKindName(), c.mName);
    EXPECT_EQ(Present(marker), c.mPresent);
    EXPECT_EQ(marker->GetKindFlags().GetCount(), 1);
  }
  marker->SetType(ZnxMarker::eEffectorIK);
  ZnxProperty pull = marker->GetIKPullProperty();
  // A freshly created type property starts at 0 and is animatable.
  EXPECT_DOUBLE_EQ(pull.Get<double>(), 0.0);
  EXPECT_TRUE(pull.HasFlag(ZnxPropertyFlags::eAnimatable));
  EXPECT_STREQ(marker->GetIKReachTranslationProperty().GetDataType().GetName(),
               "IK Reach Translation");
  EXPECT_STREQ(pull.GetDataType().GetName(), "Number");
}

TEST_F(MarkerTest, SettingTheSameTypeRecreatesNothing) {
  ZnxMarker* marker = ZnxMarker::Create(mManager, "marker");
  marker->SetType(ZnxMarker::eOptical);
  // The occlusion property is removed without the marker's knowledge; setting the same type again
  // does not bring it back.
  ASSERT_TRUE(marker->GetOcclusionProperty().Destroy());
  marker->SetType(ZnxMarker::eOptical);
  EXPECT_FALSE(marker->GetOcclusionProperty().IsValid());
  EXPECT_DOUBLE_EQ(marker->GetOcclusion(), 0.0);
  marker->SetOcclusion(0.5);  // no property: nothing to write, no crash
  EXPECT_DOUBLE_EQ(marker->GetOcclusion(), 0.0);
}

TEST_F(MarkerTest, ValueAccessIsGuardedByType) {
  ZnxMarker* marker = ZnxMarker::Create(mManager, "marker");
  marker->SetType(ZnxMarker::eOptical);
  marker->SetOcclusion(0.25);
  EXPECT_DOUBLE_EQ(marker->GetOcclusion(), 0.25);
  // An IK setter on an optical marker writes nothing and creates no property.
  marker->SetIKPull(3.0);
  EXPECT_DOUBLE_EQ(marker->GetIKPull(), 0.0);
  EXPECT_FALSE(marker->GetIKPullProperty().IsValid());

  marker->SetType(ZnxMarker::eEffectorIK);
  marker->SetIKReachTranslation(1.0);
  marker->SetIKReachRotation(2.0);
  marker->SetIKPull(3.0);
  marker->SetIKPullHips(4.0);
  EXPECT_DOUBLE_EQ(marker->GetIKReachTranslation(), 1.0);
  EXPECT_DOUBLE_EQ(marker->GetIKReachRotation(), 2.0);
  EXPECT_DOUBLE_EQ(marker->GetIKPull(), 3.0);
  EXPECT_DOUBLE_EQ(marker->GetIKPullHips(), 4.0);
  // Switching away from optical removed the occlusion property, and the type guard gives 0.0 in
  // any case.
  EXPECT_DOUBLE_EQ(marker->GetOcclusion(), 0.0);
}

TEST_F(MarkerTest, ResetKeepsFormerTypeProperties) {
  ZnxMarker* marker = ZnxMarker::Create(mManager, "marker");
  marker->SetType(ZnxMarker::eEffectorIK);
  marker->Size.Set(5.0);
  marker->SetColor(ZnxColor(0.0, 1.0, 0.0, 0.5));
  // Alpha 0.5 reads back as 1.0 because only the three colour channels are stored.
  EXPECT_EQ(marker->GetColor(), ZnxColor(0.0, 1.0, 0.0, 1.0));
  marker->Reset();
  EXPECT_EQ(marker->GetType(), ZnxMarker::eStandard);
  EXPECT_DOUBLE_EQ(marker->Size.Get<double>(), 100.0);
  EXPECT_EQ(marker->GetColor(), ZnxColor(1.0, 0.0, 0.0, 1.0));
  // Reset sets the type to standard without going through SetType, so the four IK properties
  // remain.
  EXPECT_EQ(Present(marker), "01111");
}

TEST_F(MarkerTest, CopyTakesTheTypeAndItsProperties) {
  ZnxMarker* source = ZnxMarker::Create(mManager, "source");
  source->SetType(ZnxMarker::eEffectorIK);
  source->SetIKPull(0.75);
  ZnxMarker* copy = ZnxMarker::Create(mManager, "copy");
  copy->SetType(ZnxMarker::eOptical);
  // SetType removes the copy's optical property; the IK properties arrive with the copied values.
  copy->Copy(*source);
  EXPECT_EQ(copy->GetType(), ZnxMarker::eEffectorIK);
  EXPECT_DOUBLE_EQ(copy->GetIKPull(), 0.75);
  EXPECT_EQ(Present(copy), "01111");
  // An object of another class changes nothing.
  ZnxNode* node = ZnxNode::Create(mManager, "node");
  copy->Copy(*node);
  EXPECT_EQ(copy->GetType(), ZnxMarker::eEffectorIK);
  node->SetNodeAttribute(copy);
  // After SetNodeAttribute the node finds the marker through GetMarker.
  EXPECT_EQ(node->GetMarker(), copy);
}

}  // namespace
