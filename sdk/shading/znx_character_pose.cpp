/*
 * Construct builds a private pose scene holding one pose character; the queries reach that
 * character's links through GetCharacter and read offsets or node transforms from them. mPoseScene
 * is the only state, and every query answers false or null while it is null: after Copy, after
 * TakePoseScene, or when scene creation fails. DestroyPoseScene, SetPoseSceneFrom, TakePoseScene
 * and Destruct settle who ends up destroying the scene. Clone with type 0 builds the copy through
 * the copy path and then hands it its own clone of the scene.
 */
#include "sdk/shading/znx_character_pose.h"

#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_clone_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_character.h"

ZNX_OBJECT_IMPLEMENT(ZnxCharacterPose)

namespace {

const char* const kCharacterPoseCharacterName = "PoseCharacter";

}  // namespace

void ZnxCharacterPose::Construct(const ZnxObject* source) {
  ZnxObject::Construct(source);
  // An empty-named scene in the pose's manager. If creation fails, the pose stays without a scene
  // and every query answers null or false.
  mPoseScene = ZnxScene::Create(GetManager(), "");
  if (!mPoseScene) return;
  // These are the same two steps as ResetScene; GetCharacter later reads character 0 of this
  // scene.
  mPoseScene->Clear();
  mPoseScene->CreateCharacter(kCharacterPoseCharacterName);
}

void ZnxCharacterPose::DestroyPoseScene() {
  // The pointer is cleared before anything is destroyed, so the pose never holds a scene that is
  // partly or wholly gone.
  ZnxScene* scene = mPoseScene;
  mPoseScene = nullptr;
  if (!scene) return;
  // The scene's members one after the other, then the scene.
  for (ZnxObject* member = scene->GetRootProperty().GetSource(0); member;
       member = scene->GetRootProperty().GetSource(0)) {
    // Each Destroy must detach the member from the scene's root property, because the loop rereads
    // source 0 and stops only when none is left.
    ZnxObject::Destroy(member, false);
  }
  ZnxObject::Destroy(scene, false);
}

void ZnxCharacterPose::Destruct(bool recursive) {
  // While the manager goes it destroys every document itself, the pose scenes among them.
  if (ZnxManager::IsDestroyingCharacterPoses()) {
    // Only the pointer is dropped here, since the manager destroys the scene itself on this path.
    mPoseScene = nullptr;
  } else {
    DestroyPoseScene();
  }
  ZnxObject::Destruct(recursive);
}

// Once mPoseScene is null, a later Destruct or SetPoseSceneFrom leaves the handed-over scene
// alone.
ZnxScene* ZnxCharacterPose::TakePoseScene() {
  ZnxScene* scene = mPoseScene;
  mPoseScene = nullptr;
  return scene;
}

ZnxCharacter* ZnxCharacterPose::GetCharacter() const {
  return mPoseScene ? mPoseScene->GetCharacter(0) : nullptr;
}

ZnxNode* ZnxCharacterPose::GetRootNode() const {
  return mPoseScene ? mPoseScene->GetRootNode() : nullptr;
}

void ZnxCharacterPose::ResetScene() {
  if (!mPoseScene) return;
  mPoseScene->Clear();
  mPoseScene->CreateCharacter(kCharacterPoseCharacterName);
}

bool ZnxCharacterPose::GetOffset(int32_t nodeIndex, ZnxAffineMatrix& offset) const {
  const ZnxCharacter* character = GetCharacter();
  ZnxCharacterLink link;
  if (!character || !character->GetLink(nodeIndex, &link)) return false;
  // A link holding only mOffsetT (0, 10, 0) gives identity rows above a translation row of (0, 10,
  // 0, 1), as the pose tests check.
  offset.SetTRS(link.mOffsetT, link.mOffsetR, link.mOffsetS);
  return true;
}

// Shared by both position queries. It gives null without a pose character, when GetLink fails, or
// when the link has no node.
ZnxNode* ZnxCharacterPose::LinkNode(int32_t nodeIndex) const {
  const ZnxCharacter* character = GetCharacter();
  ZnxCharacterLink link;
  if (!character || !character->GetLink(nodeIndex, &link)) return nullptr;
  return link.mNode;
}

bool ZnxCharacterPose::GetLocalPosition(int32_t nodeIndex, ZnxVector4& translation,
                                        ZnxVector4& rotation, ZnxVector4& scaling) const {
  ZnxNode* node = LinkNode(nodeIndex);
  if (!node) return false;
  // Outputs are written only once a node has been found, so a false answer leaves them untouched.
  translation = node->EvaluateLocalTranslation();
  rotation = node->EvaluateLocalRotation();
  scaling = node->EvaluateLocalScaling();
  return true;
}

bool ZnxCharacterPose::GetGlobalPosition(int32_t nodeIndex, ZnxAffineMatrix& position) const {
  ZnxNode* node = LinkNode(nodeIndex);
  if (!node) return false;
  position = node->EvaluateGlobalTransform();
  return true;
}

void ZnxCharacterPose::SetPoseSceneFrom(const ZnxScene* scene, int32_t cloneType,
                                        ZnxObject* container, void* cloneTable) {
  // The old scene goes first, even when the new source is null, in which case the pose is left
  // without a scene.
  DestroyPoseScene();
  if (!scene) return;
  mPoseScene = ZnxObjectCast<ZnxScene>(scene->Clone(cloneType, container, cloneTable));
}

ZnxObject& ZnxCharacterPose::Copy(const ZnxObject& source) {
  // Anything that is not a pose, and a copy onto itself, returns the object unchanged. The self
  // check keeps the destruction below from reaching the source's own scene.
  if (!ZnxObjectCast<ZnxCharacterPose>(&source) || &source == this) return *this;
  ZnxObject::Copy(source);
  // The copy gets no posture of its own until it is given a scene; Clone gives it one.
  if (ZnxCharacter* character = GetCharacter()) ZnxObject::Destroy(character, false);
  if (mPoseScene) ZnxObject::Destroy(mPoseScene, false);
  mPoseScene = nullptr;
  return *this;
}

ZnxObject* ZnxCharacterPose::Clone(int32_t cloneType, ZnxObject* container,
                                   void* cloneTable) const {
  // Other clone types go to the base clone with no scene handling here.
  if (cloneType != 0) return ZnxObject::Clone(cloneType, container, cloneTable);
  // A pose already recorded in cloneTable during this pass is returned as it is, so a pose reached
  // twice is cloned only once.
  if (ZnxObject* known = ZnxFindRecordedClone(cloneTable, this, ZnxCharacterPose::ClassId)) {
    return known;
  }
  auto* copy = static_cast<ZnxCharacterPose*>(ZnxCloneByCopy(this, container, cloneTable));
  if (!copy) return nullptr;
  // The scene is cloned with type 0, without the caller's container or clone table.
  copy->SetPoseSceneFrom(mPoseScene, 0, nullptr, nullptr);
  return copy;
}
