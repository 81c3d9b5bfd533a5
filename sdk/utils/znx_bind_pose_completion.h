#pragma once
// Bind poses of a scene: counting them, finding the poses that hold a node, and completing them
// for skinned meshes that none covers.

#include <cstdint>

#include "sdk/foundation/znx_array.h"

class ZnxManager;
class ZnxNode;
class ZnxPose;
class ZnxScene;

// The scene's poses of type 'b'.
int32_t ZnxCountBindPoses(ZnxScene* scene);
// Gives every skinned mesh node of the scene that no bind pose covers a place in one new pose
// "ZnxSDKBindPose" built from its skin's clusters. A mesh whose clusters cannot give a bind
// pose (identity link matrices, differing transforms) is skipped, appended to skipped when
// given, and the pass goes on.
void ZnxAddMissingBindPoses(ZnxManager* manager, ZnxScene* scene, ZnxArray<ZnxNode*>* skipped = nullptr);
// Whether a bind pose of one of the manager's scenes holds the node; appends each such pose
// and the node's index in it.
bool ZnxIsInBindPose(const ZnxManager* manager, ZnxNode* node, ZnxArray<ZnxPose*>& poses, ZnxArray<int32_t>& indices);
