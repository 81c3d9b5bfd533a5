/*
 * Tests the skeleton attribute, with a fresh manager created and destroyed around each test. Flags
 * turns the kind flags into one string with a ';' after each entry, so that a whole list is
 * compared in one check. NodeWith builds a node and attaches the attribute to it when one is
 * given, so that the parent links IsSkeletonRoot looks at can be set up.
 */
#include "sdk/scene/znx_skeleton.h"

#include <gtest/gtest.h>

#include <string>

#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_string_list.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_null.h"

namespace {

class SkeletonTest : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }

  // Example: a root gives "Null;Skeleton;Root;", while an unknown type gives "".
  static std::string Flags(const ZnxObject* object) {
    std::string text;
    const ZnxStringList flags = object->GetKindFlags();
    for (int32_t i = 0; i < flags.GetCount(); ++i) {
      text += flags.GetStringAt(i);
      text += ';';
    }
    return text;
  }

  // A null attribute yields a bare node.
  ZnxNode* NodeWith(ZnxNodeAttribute* attribute, const char* name) {
    ZnxNode* node = ZnxNode::Create(mManager, name);
    if (attribute) node->SetNodeAttribute(attribute);
    return node;
  }

  ZnxManager* mManager = nullptr;
};

TEST_F(SkeletonTest, NewSkeletonIsARoot) {
  ZnxSkeleton* skeleton = ZnxSkeleton::Create(mManager, "bone");
  EXPECT_EQ(skeleton->GetSkeletonType(), ZnxSkeleton::eRoot);
  EXPECT_STREQ(skeleton->GetKindName(), "Root");
  EXPECT_EQ(Flags(skeleton), "Null;Skeleton;Root;");
  EXPECT_EQ(skeleton->GetAttributeType(), ZnxNodeAttribute::eSkeleton);
  EXPECT_DOUBLE_EQ(skeleton->Size.Get<double>(), 100.0);
  EXPECT_DOUBLE_EQ(skeleton->LimbLength.Get<double>(), 1.0);
  EXPECT_TRUE(skeleton->LimbLength.HasFlag(ZnxPropertyFlags::eHidden));
  EXPECT_EQ(skeleton->GetLimbNodeColor(), ZnxSkeleton::GetLimbNodeColorDefaultValue());
  // A new skeleton is a root, so its colour is not savable.
  EXPECT_TRUE(skeleton->Color.HasFlag(ZnxPropertyFlags::eNotSavable));
  EXPECT_FALSE(skeleton->GetSkeletonTypeIsSet());
  EXPECT_FALSE(skeleton->GetLimbNodeColorIsSet());
}

TEST_F(SkeletonTest, TypeDecidesNameFlagsAndLimbNodeColour) {
  struct Case {
    ZnxSkeleton::EType mType;
    const char* mName;
    const char* mFlags;
    bool mTakesColor;
  };
  // The value 9 is outside the enumeration and checks the fallback: an empty name, no flags and no
  // colour.
  const Case cases[] = {
      {ZnxSkeleton::eLimbNode, "LimbNode", "Skeleton;", true},
      {ZnxSkeleton::eRoot, "Root", "Null;Skeleton;Root;", false},
      {ZnxSkeleton::eLimb, "Limb", "Skeleton;", true},
      {ZnxSkeleton::eEffector, "Root", "Null;Skeleton;Root;", false},
      {static_cast<ZnxSkeleton::EType>(9), "", "", false},
  };
  // One skeleton runs through every case, so each case starts from the state the previous one
  // left. A refused colour is compared with the colour read just before the attempt.
  ZnxSkeleton* skeleton = ZnxSkeleton::Create(mManager, "bone");
  for (const Case& c : cases) {
    // Labels any failure with the case's expected flags.
    SCOPED_TRACE(c.mFlags);
    EXPECT_TRUE(skeleton->SetSkeletonType(c.mType));
    EXPECT_TRUE(skeleton->GetSkeletonTypeIsSet());
    EXPECT_STREQ(skeleton->GetKindName(), c.mName);
    EXPECT_EQ(Flags(skeleton), c.mFlags);
    EXPECT_EQ(skeleton->Color.HasFlag(ZnxPropertyFlags::eNotSavable), !c.mTakesColor);
    const ZnxColor before = skeleton->GetLimbNodeColor();
    EXPECT_EQ(skeleton->SetLimbNodeColor(ZnxColor(0.1, 0.2, 0.3)), c.mTakesColor);
    EXPECT_EQ(skeleton->GetLimbNodeColor(),
              c.mTakesColor ? ZnxColor(0.1, 0.2, 0.3) : before);
  }
  // Set by the limb cases and never cleared by the later type changes, only by Reset.
  EXPECT_TRUE(skeleton->GetLimbNodeColorIsSet());
  skeleton->Reset();
  EXPECT_EQ(skeleton->GetSkeletonType(), ZnxSkeleton::eRoot);
  EXPECT_EQ(skeleton->GetLimbNodeColor(), ZnxSkeleton::GetLimbNodeColorDefaultValue());
  EXPECT_FALSE(skeleton->GetSkeletonTypeIsSet());
  EXPECT_FALSE(skeleton->GetLimbNodeColorIsSet());
}

TEST_F(SkeletonTest, RootDependsOnTheParentNode) {
  ZnxSkeleton* loose = ZnxSkeleton::Create(mManager, "loose");
  // A skeleton used by no node is never a root.
  EXPECT_FALSE(loose->IsSkeletonRoot());

  ZnxSkeleton* top = ZnxSkeleton::Create(mManager, "top");
  ZnxSkeleton* child = ZnxSkeleton::Create(mManager, "child");
  ZnxSkeleton* underNull = ZnxSkeleton::Create(mManager, "underNull");
  ZnxNode* topNode = NodeWith(top, "topNode");
  ZnxNode* childNode = NodeWith(child, "childNode");
  ZnxNode* nullNode = NodeWith(ZnxNull::Create(mManager, "null"), "nullNode");
  ZnxNode* underNullNode = NodeWith(underNull, "underNullNode");
  topNode->AddChild(childNode);
  nullNode->AddChild(underNullNode);
  EXPECT_TRUE(top->IsSkeletonRoot());
  EXPECT_FALSE(child->IsSkeletonRoot());
  // The parent node carries a null attribute rather than a skeleton, so this still counts as a
  // root.
  EXPECT_TRUE(underNull->IsSkeletonRoot());
  EXPECT_EQ(childNode->GetSkeleton(), child);
}

TEST_F(SkeletonTest, CopyTakesTypeValuesAndColourFlag) {
  ZnxSkeleton* source = ZnxSkeleton::Create(mManager, "source");
  source->SetSkeletonType(ZnxSkeleton::eLimb);
  // Kept by the copy because the source is a limb; any other type would leave the copy's default
  // length.
  source->LimbLength.Set(7.5);
  source->Size.Set(3.0);
  source->SetLimbNodeColor(ZnxColor(0.0, 0.5, 1.0));
  ZnxSkeleton* copy = ZnxSkeleton::Create(mManager, "copy");
  copy->Copy(*source);
  EXPECT_EQ(copy->GetSkeletonType(), ZnxSkeleton::eLimb);
  EXPECT_TRUE(copy->GetSkeletonTypeIsSet());
  EXPECT_TRUE(copy->GetLimbNodeColorIsSet());
  EXPECT_DOUBLE_EQ(copy->LimbLength.Get<double>(), 7.5);
  EXPECT_DOUBLE_EQ(copy->Size.Get<double>(), 3.0);
  EXPECT_EQ(copy->GetLimbNodeColor(), ZnxColor(0.0, 0.5, 1.0));
  // A limb carries a limb-node colour, so the copy's "Color" is savable.
  EXPECT_FALSE(copy->Color.HasFlag(ZnxPropertyFlags::eNotSavable));

  // A source whose colour was never set explicitly passes that on.
  ZnxSkeleton* node = ZnxSkeleton::Create(mManager, "limbNode");
  node->SetSkeletonType(ZnxSkeleton::eLimbNode);
  // The copy's colour flag was true from the first Copy; it now takes the source's false.
  copy->Copy(*node);
  EXPECT_EQ(copy->GetSkeletonType(), ZnxSkeleton::eLimbNode);
  EXPECT_FALSE(copy->GetLimbNodeColorIsSet());
}

}  // namespace
