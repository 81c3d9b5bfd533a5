// A node's local values are kept apart from its record and made only when first asked for, by
// evaluating the node again. Whatever the order of the questions, the answers are those of an
// evaluator that was asked for the local values first.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/animation/znx_transform_data.h"
#include "sdk/animation/znx_transform_test_support.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

namespace {

using transform_test::ExpectXYZ;
using transform_test::SetVector;

void LocalsExpectSameMatrix(const ZnxAffineMatrix& a, const ZnxAffineMatrix& b) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(a.Get(r, c), b.Get(r, c)) << r << "," << c;
  }
}

void LocalsExpectSameVector(const ZnxVector4& a, const ZnxVector4& b) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], b[i]) << i;
}

bool LocalsRotationDiffers(const ZnxAffineMatrix& a, const ZnxAffineMatrix& b) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      if (std::fabs(a.Get(r, c) - b.Get(r, c)) > 1e-6) return true;
    }
  }
  return false;
}

struct LocalsOfNode {
  ZnxVector4 mTranslation;
  ZnxVector4 mRotation;
  ZnxVector4 mScaling;
  ZnxAffineMatrix mTransform;
};

class EvaluatorLocalsTest : public transform_test::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    mEvaluator = mScene->GetAnimationEvaluator();
    // Evaluates the same nodes, but is asked for local values before anything else.
    mLocalsFirst = ZnxAnimEvalClassic::Create(mManager, "locals first");
  }

  // A parent with a non-uniform scaling and a child with pivots, offsets and pre- and
  // post-rotations, inheriting by the type.
  void BuildPair(int32_t inheritType) {
    mParent = NewNode("parent");
    mChild = NewNode("child", mParent);
    SetVector(mParent->LclTranslation, 3, -1, 2);
    SetVector(mParent->LclRotation, 15, 30, -20);
    SetVector(mParent->LclScaling, 2, 0.5, 3);
    mParent->SetRotationPivot(0, ZnxVector4(1, 2, 0, 0));
    mChild->SetRotationActive(true);
    mChild->SetRotationPivot(0, ZnxVector4(0, 1, 0, 0));
    mChild->SetScalingPivot(0, ZnxVector4(1, 0, -2, 0));
    mChild->SetRotationOffset(0, ZnxVector4(0.5, 0, 0, 0));
    mChild->SetPreRotation(0, ZnxVector4(0, 0, 45, 0));
    mChild->SetPostRotation(0, ZnxVector4(10, 0, 0, 0));
    mChild->SetTransformationInheritType(inheritType);
    SetVector(mChild->LclTranslation, 1, 2, 3);
    SetVector(mChild->LclRotation, 10, 20, 30);
    SetVector(mChild->LclScaling, 1.5, 1, 0.25);
  }

  LocalsOfNode Locals(ZnxAnimEvaluator* evaluator, ZnxNode* node, ZnxTime time,
                      bool applyTarget = false) {
    LocalsOfNode out;
    out.mTranslation = evaluator->GetNodeLocalTranslation(node, time, 0, applyTarget);
    out.mRotation = evaluator->GetNodeLocalRotation(node, time, 0, applyTarget);
    out.mScaling = evaluator->GetNodeLocalScaling(node, time, 0, applyTarget);
    out.mTransform = evaluator->GetNodeLocalTransform(node, time, 0, applyTarget);
    return out;
  }

  void ExpectSameLocals(const LocalsOfNode& a, const LocalsOfNode& b) {
    LocalsExpectSameVector(a.mTranslation, b.mTranslation);
    LocalsExpectSameVector(a.mRotation, b.mRotation);
    LocalsExpectSameVector(a.mScaling, b.mScaling);
    LocalsExpectSameMatrix(a.mTransform, b.mTransform);
  }

  ZnxAnimEvaluator* mEvaluator = nullptr;
  ZnxAnimEvaluator* mLocalsFirst = nullptr;
  ZnxNode* mParent = nullptr;
  ZnxNode* mChild = nullptr;
};

TEST_F(EvaluatorLocalsTest, LocalsAskedAfterGlobalsAreThoseAskedFirst) {
  const int32_t types[] = {ZnxTransformData::eInheritRrSs, ZnxTransformData::eInheritRSrs,
                           ZnxTransformData::eInheritRrs};
  for (int32_t type : types) {
    SCOPED_TRACE("inherit type " + std::to_string(type));
    Restart();
    BuildPair(type);
    const ZnxTime time(7);
    const LocalsOfNode childFirst = Locals(mLocalsFirst, mChild, time);
    const LocalsOfNode parentFirst = Locals(mLocalsFirst, mParent, time);
    const ZnxAffineMatrix childGlobal = mLocalsFirst->GetNodeGlobalTransform(mChild, time);
    const ZnxAffineMatrix parentGlobal = mLocalsFirst->GetNodeGlobalTransform(mParent, time);

    // Globals of both first, then the child's locals, then the parent's: the parent is
    // evaluated again below a child that stays up to date, and nothing it composed changes.
    LocalsExpectSameMatrix(mEvaluator->GetNodeGlobalTransform(mChild, time), childGlobal);
    LocalsExpectSameMatrix(mEvaluator->GetNodeGlobalTransform(mParent, time), parentGlobal);
    ExpectSameLocals(Locals(mEvaluator, mChild, time), childFirst);
    ExpectSameLocals(Locals(mEvaluator, mParent, time), parentFirst);
    LocalsExpectSameMatrix(mEvaluator->GetNodeGlobalTransform(mChild, time), childGlobal);
    LocalsExpectSameMatrix(mEvaluator->GetNodeGlobalTransform(mParent, time), parentGlobal);

    // What the values are, apart from how they were asked: the properties, and a local matrix
    // that carries the parent's global transform into the child's.
    ExpectXYZ(childFirst.mTranslation, 1, 2, 3);
    ExpectXYZ(childFirst.mRotation, 10, 20, 30);
    ExpectXYZ(childFirst.mScaling, 1.5, 1, 0.25);
    ExpectXYZ(parentFirst.mScaling, 2, 0.5, 3);
    const ZnxAffineMatrix composed = parentGlobal * childFirst.mTransform;
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(composed.Get(r, c), childGlobal.Get(r, c), 1e-9);
    }
  }
}

TEST_F(EvaluatorLocalsTest, LocalsAreEvaluatedAgainAsTheRecordWas) {
  // The child looks at a target, and was evaluated turned towards it: asked for its locals
  // without the target afterwards, it answers what that evaluation computed, and its global
  // transform keeps the turn.
  BuildPair(ZnxTransformData::eInheritRrSs);
  ZnxNode* target = NewNode("target");
  SetVector(target->LclTranslation, -4, 6, 1);
  ASSERT_TRUE(mChild->SetTarget(target));
  const ZnxTime time(3);
  const LocalsOfNode turned = Locals(mLocalsFirst, mChild, time, true);
  const ZnxAffineMatrix turnedGlobal = mLocalsFirst->GetNodeGlobalTransform(mChild, time, 0, true);
  // Asked again without the target, an evaluator answers from the record it has.
  ExpectSameLocals(Locals(mLocalsFirst, mChild, time, false), turned);

  const ZnxAffineMatrix global = mEvaluator->GetNodeGlobalTransform(mChild, time, 0, true);
  LocalsExpectSameMatrix(global, turnedGlobal);
  ExpectSameLocals(Locals(mEvaluator, mChild, time, false), turned);
  LocalsExpectSameMatrix(mEvaluator->GetNodeGlobalTransform(mChild, time, 0, false), turnedGlobal);
  // Forced without the target, the record and its locals are of the plain evaluation.
  const ZnxAffineMatrix straight = mEvaluator->GetNodeGlobalTransform(mChild, time, 0, false, true);
  const ZnxAffineMatrix straightFirst =
      mLocalsFirst->GetNodeGlobalTransform(mChild, time, 0, false, true);
  LocalsExpectSameMatrix(straight, straightFirst);
  ExpectSameLocals(Locals(mEvaluator, mChild, time), Locals(mLocalsFirst, mChild, time));
  EXPECT_TRUE(LocalsRotationDiffers(straight, turnedGlobal)) << "the target did not turn it";
}

TEST_F(EvaluatorLocalsTest, KeptLocalsFollowTimeInvalidationAndForce) {
  BuildPair(ZnxTransformData::eInheritRSrs);
  ZnxVector4& translation = mEvaluator->GetNodeLocalTranslation(mChild, ZnxTime(1));
  ZnxAffineMatrix& local = mEvaluator->GetNodeLocalTransform(mChild, ZnxTime(1));
  ExpectXYZ(translation, 1, 2, 3);

  // A write makes the record stale; the global evaluation alone fills the kept locals.
  SetVector(mChild->LclTranslation, 5, 6, 7);
  mEvaluator->GetNodeGlobalTransform(mChild, ZnxTime(1));
  ExpectXYZ(translation, 5, 6, 7);
  // (The other evaluator is no scene's: writes do not reach it, so it is asked each time for a
  // time it has not evaluated yet, or forced.)
  LocalsExpectSameMatrix(local, mLocalsFirst->GetNodeLocalTransform(mChild, ZnxTime(1)));

  // Another time: the records go stale and keep their blocks.
  SetVector(mParent->LclScaling, 1, 1, 1);
  mEvaluator->GetNodeGlobalTransform(mChild, ZnxTime(2));
  EXPECT_EQ(&mEvaluator->GetNodeLocalTranslation(mChild, ZnxTime(2)), &translation);
  LocalsExpectSameMatrix(local, mLocalsFirst->GetNodeLocalTransform(mChild, ZnxTime(2)));

  // A forced evaluation refills them: here turned towards a target.
  const ZnxAffineMatrix unturned = local;
  ZnxNode* target = NewNode("target");
  SetVector(target->LclTranslation, -4, 6, 1);
  ASSERT_TRUE(mChild->SetTarget(target));
  mEvaluator->GetNodeGlobalTransform(mChild, ZnxTime(2), 0, true, true);
  EXPECT_TRUE(LocalsRotationDiffers(local, unturned));
  LocalsExpectSameMatrix(local,
                         mLocalsFirst->GetNodeLocalTransform(mChild, ZnxTime(2), 0, true, true));
}

TEST_F(EvaluatorLocalsTest, LocalReferencesStayWhileOtherNodesAreEvaluated) {
  // More nodes than one chunk of local blocks holds, each asked for its locals after its
  // global transform: the first node's values stay where they were given out.
  ZnxNode* first = NewNode("first");
  SetVector(first->LclTranslation, 9, 8, 7);
  const ZnxTime time(5);
  mEvaluator->GetNodeGlobalTransform(first, time);
  const ZnxVector4& translation = mEvaluator->GetNodeLocalTranslation(first, time);
  const ZnxAffineMatrix& local = mEvaluator->GetNodeLocalTransform(first, time);
  const ZnxAffineMatrix kept = local;
  ZnxArray<ZnxNode*> others;
  for (int32_t i = 0; i < 600; ++i) {
    ZnxNode* node = NewNode("other", i % 2 ? others[i - 1] : nullptr);
    SetVector(node->LclTranslation, double(i), 0, 0);
    others.Add(node);
    mEvaluator->GetNodeGlobalTransform(node, time);
    ExpectXYZ(mEvaluator->GetNodeLocalTranslation(node, time), double(i), 0, 0);
  }
  EXPECT_EQ(&mEvaluator->GetNodeLocalTranslation(first, time), &translation);
  EXPECT_EQ(&mEvaluator->GetNodeLocalTransform(first, time), &local);
  ExpectXYZ(translation, 9, 8, 7);
  LocalsExpectSameMatrix(local, kept);
  for (int32_t i = 0; i < others.GetCount(); ++i) {
    ExpectXYZ(mEvaluator->GetNodeLocalTranslation(others[i], time), double(i), 0, 0);
  }
}

}  // namespace
