/*
 * Checks how a scene keeps its members of each kind (materials, textures, nodes, geometries,
 * videos, generic nodes and poses) through its count, index, add and remove methods, name lookup,
 * array filling and the curve-on-surface total. Each test gets a fresh manager and one scene from
 * the fixture. CheckKind runs the same add and remove sequence for any kind through
 * member-function pointers, so every kind gets identical checks. Objects created with the scene as
 * parent are members from the start, while objects created on the manager are not.
 */
#include <gtest/gtest.h>

#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_generic_node.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_video.h"
#include "sdk/shading/znx_pose.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"

namespace {

class SceneMembersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
  }
  // Only the manager is destroyed here, and the tests make no separate destroy calls for the scene
  // or for the objects they create.
  void TearDown() override { mManager->Destroy(); }

  // Add, count, index, remove for one kind: adding connects, removing disconnects, neither
  // creates nor destroys; an index with no member gives null.
  template <typename T, typename Derived = T>
  void CheckKind(int32_t (ZnxScene::*count)() const, T* (ZnxScene::*at)(int32_t) const,
                 bool (ZnxScene::*add)(T*), bool (ZnxScene::*remove)(T*)) {
    // Labels any failure with the kind's class name, since the same assertions run once for each
    // kind.
    SCOPED_TRACE(T::ClassId.GetName());
    const int32_t before = (mScene->*count)();
    Derived* first = Derived::Create(mManager, "first");
    // Because it is created on the scene rather than the manager, it is counted at once, which is
    // why the count is before + 1 before any add.
    Derived* second = Derived::Create(static_cast<ZnxObject*>(mScene), "second");  // a member already
    EXPECT_EQ((mScene->*count)(), before + 1);
    EXPECT_TRUE((mScene->*add)(first));
    EXPECT_FALSE((mScene->*add)(nullptr));
    ASSERT_EQ((mScene->*count)(), before + 2);
    // Positions follow the order in which objects became members: second joined at creation and
    // first at the add, so with before = 0, second sits at 0 and first at 1.
    EXPECT_EQ((mScene->*at)(before), second);
    EXPECT_EQ((mScene->*at)(before + 1), first);
    // One past the last index and a negative index both give null rather than failing.
    EXPECT_EQ((mScene->*at)(before + 2), nullptr);
    EXPECT_EQ((mScene->*at)(-1), nullptr);
    EXPECT_TRUE((mScene->*remove)(second));
    // Removing the same object a second time fails because it is no longer a member.
    EXPECT_FALSE((mScene->*remove)(second));
    EXPECT_EQ((mScene->*count)(), before + 1);
    // Removal closes the gap, so first moves down into the index that second held.
    EXPECT_EQ((mScene->*at)(before), first);
    EXPECT_STREQ(second->GetName(), "second");  // still alive
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
};

TEST_F(SceneMembersTest, EveryKindAddsAndRemovesWithoutCreatingOrDestroying) {
  CheckKind<ZnxSurfaceMaterial>(&ZnxScene::GetMaterialCount, &ZnxScene::GetMaterial, &ZnxScene::AddMaterial,
                                &ZnxScene::RemoveMaterial);
  CheckKind<ZnxTexture>(&ZnxScene::GetTextureCount, &ZnxScene::GetTexture, &ZnxScene::AddTexture,
                        &ZnxScene::RemoveTexture);
  CheckKind<ZnxNode>(&ZnxScene::GetNodeCount, &ZnxScene::GetNode, &ZnxScene::AddNode, &ZnxScene::RemoveNode);
  // A derived class counts as its kind.
  CheckKind<ZnxGeometry, ZnxMesh>(&ZnxScene::GetGeometryCount, &ZnxScene::GetGeometry, &ZnxScene::AddGeometry,
                                  &ZnxScene::RemoveGeometry);
  CheckKind<ZnxVideo>(&ZnxScene::GetVideoCount, &ZnxScene::GetVideo, &ZnxScene::AddVideo, &ZnxScene::RemoveVideo);
  CheckKind<ZnxGenericNode>(&ZnxScene::GetGenericNodeCount, &ZnxScene::GetGenericNode, &ZnxScene::AddGenericNode,
                            &ZnxScene::RemoveGenericNode);
  CheckKind<ZnxPose>(&ZnxScene::GetPoseCount, &ZnxScene::GetPose, &ZnxScene::AddPose, &ZnxScene::RemovePose);
}

TEST_F(SceneMembersTest, NamesFillsAndPoseIndexes) {
  ZnxTexture* wood = ZnxTexture::Create(static_cast<ZnxObject*>(mScene), "wood");
  ZnxTexture* stone = ZnxTexture::Create(static_cast<ZnxObject*>(mScene), "stone");
  // This texture repeats the name wood, so the name lookup below has two matches to choose
  // between.
  ZnxTexture::Create(static_cast<ZnxObject*>(mScene), "wood");
  EXPECT_EQ(mScene->GetTexture("wood"), wood);  // the first of the name
  EXPECT_EQ(mScene->GetTexture("none"), nullptr);
  // The cast selects the by-name overload, so this checks that a null name gives null instead of
  // matching anything.
  EXPECT_EQ(mScene->GetTexture(static_cast<const char*>(nullptr)), nullptr);
  // A generic node may share a texture's name, because each kind is looked up in its own list.
  ZnxGenericNode* generic = ZnxGenericNode::Create(static_cast<ZnxObject*>(mScene), "wood");
  EXPECT_EQ(mScene->GetGenericNode("wood"), generic);
  ZnxArray<ZnxTexture*> textures;
  textures.Add(nullptr);  // emptied first
  mScene->FillTextureArray(textures);
  // The count is three, with the duplicate wood included, so the stale null entry did not survive
  // the fill.
  ASSERT_EQ(textures.GetCount(), 3);
  EXPECT_EQ(textures[0], wood);
  EXPECT_EQ(textures[1], stone);

  ZnxPose* poses[2] = {ZnxPose::Create(static_cast<ZnxObject*>(mScene), "a"),
                       ZnxPose::Create(static_cast<ZnxObject*>(mScene), "b")};
  ZnxArray<ZnxPose*> filled;
  mScene->FillPoseArray(filled);
  ASSERT_EQ(filled.GetCount(), 2);
  EXPECT_EQ(filled[1], poses[1]);
  // With two poses the valid indices are 0 and 1, so both 2 and -1 are refused.
  EXPECT_FALSE(mScene->RemovePoseAt(2));
  EXPECT_FALSE(mScene->RemovePoseAt(-1));
  EXPECT_TRUE(mScene->RemovePoseAt(0));
  ASSERT_EQ(mScene->GetPoseCount(), 1);
  // Removing index 0 shifts pose b down to position 0.
  EXPECT_EQ(mScene->GetPose(0), poses[1]);
}

TEST_F(SceneMembersTest, CurvesOnSurfaceAreSummedOverTheSurfaces) {
  EXPECT_EQ(mScene->GetCurveOnSurfaceCount(), 0);
  ZnxNurbsSurface* surfaces[2] = {ZnxNurbsSurface::Create(static_cast<ZnxObject*>(mScene), "s0"),
                                  ZnxNurbsSurface::Create(static_cast<ZnxObject*>(mScene), "s1")};
  // A surface that is not a member does not count.
  ZnxNurbsSurface* outside = ZnxNurbsSurface::Create(mManager, "outside");
  // The curves per surface are 2 for s0, 1 for s1 and 4 for outside, and only the members' 2 + 1 =
  // 3 is expected in the total.
  const int32_t curves[3] = {2, 1, 4};
  ZnxNurbsSurface* all[3] = {surfaces[0], surfaces[1], outside};
  for (int32_t s = 0; s < 3; ++s) {
    // The assertion inside the loop stops the test at the first refused add, so the total is never
    // checked on a half-filled surface.
    for (int32_t i = 0; i < curves[s]; ++i) ASSERT_TRUE(all[s]->AddCurveOnSurface(ZnxNode::Create(mManager, "curve")));
  }
  EXPECT_EQ(mScene->GetCurveOnSurfaceCount(), 3);
}

}  // namespace
