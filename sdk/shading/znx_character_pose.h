#pragma once
// A character's reference posture: the character pose owns a private scene holding one
// character named "PoseCharacter" and the nodes it links, and answers offset and position
// queries per character node. The pose scene is not a member of the document that holds the
// pose.

#include <cstdint>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/object/znx_object.h"

class ZnxCharacter;
class ZnxNode;
class ZnxScene;

class ZnxCharacterPose : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxCharacterPose);

 public:
  ZnxObject& Copy(const ZnxObject& source) override;
  ZnxObject* Clone(int32_t cloneType, ZnxObject* container = nullptr,
                   void* cloneTable = nullptr) const override;
  void Construct(const ZnxObject* source) override;
  void Destruct(bool recursive) override;

  // A pose made inside the container, which holds it as a source; null without container.
  static ZnxCharacterPose* CreateInContainer(ZnxObject* container, const char* name) {
    return Create(container, name);
  }

  // Null after Copy until a scene is given.
  ZnxScene* GetPoseScene() const { return mPoseScene; }
  // The pose scene's first character, or null.
  ZnxCharacter* GetCharacter() const;
  ZnxNode* GetRootNode() const;
  // Empties the pose scene and makes a new "PoseCharacter" in it.
  void ResetScene();
  // Hands the pose scene over to the caller, who destroys it; the pose keeps none.
  ZnxScene* TakePoseScene();

  // False without a pose character or for an unset link; else the link's offsets composed.
  bool GetOffset(int32_t nodeIndex, ZnxAffineMatrix& offset) const;
  // The link node's local transform and global transform at the infinite time; false without
  // a pose character, for an unset link or one without a node.
  bool GetLocalPosition(int32_t nodeIndex, ZnxVector4& translation, ZnxVector4& rotation,
                        ZnxVector4& scaling) const;
  bool GetGlobalPosition(int32_t nodeIndex, ZnxAffineMatrix& position) const;
  // Destroys the current pose scene; a given scene's clone becomes the new one.
  void SetPoseSceneFrom(const ZnxScene* scene, int32_t cloneType, ZnxObject* container,
                        void* cloneTable);

 protected:
  ZnxCharacterPose(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}

 private:
  ZnxNode* LinkNode(int32_t nodeIndex) const;
  void DestroyPoseScene();

  ZnxScene* mPoseScene = nullptr;
};
