#pragma once
// The animation side of converting a scene to another length unit or axis system: a collector
// of the nodes to convert with their transform curve nodes in every stack, a quaternion between
// two directions, and the "Znx_Root" node, an extra node under the scene root that carries an
// axis and unit correction for everything below it.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_system_unit.h"

class ZnxAnimCurveNode;
class ZnxAxisSystem;
class ZnxNode;
class ZnxQuaternion;
class ZnxScene;
class ZnxVector4;

// The name of the correction node.
inline constexpr const char* kConversionRootName = "Znx_Root";

class ZnxConversionCollector {
 public:
  // Mode 0: the root's direct children; 1: and all their descendants; 2: the descendants of
  // the root's children (not the children themselves) that do not inherit their parent's
  // scaling. Nodes whose attribute type is excluded are skipped with their subtrees. The
  // arrays are appended to.
  void CollectFromScene(ZnxScene* scene, int32_t mode, const ZnxArray<int32_t>& excluded);
  void CollectFromRoot(ZnxNode* root, int32_t mode, const ZnxArray<int32_t>& excluded);
  // A node in a scene whose inheritance is not "Rrs".
  static bool InheritsParentScaling(ZnxNode* node);

  ZnxArray<ZnxAnimCurveNode*> mTranslationCurveNodes;
  ZnxArray<ZnxAnimCurveNode*> mRotationCurveNodes;
  ZnxArray<ZnxAnimCurveNode*> mScalingCurveNodes;
  ZnxArray<ZnxNode*> mNodes;
  ZnxNode* mRoot = nullptr;

 private:
  void AddNode(ZnxNode* node);
};

// (u x v, u . v + |u| |v|), not normalized: turns u onto v once normalized; the zero
// quaternion for opposite directions.
void QuaternionBetweenVectors(ZnxQuaternion& out, const ZnxVector4& u, const ZnxVector4& v);

// Takes every correction node out of the scene: its children keep their global transforms and
// move to the scene root. Only plain nodes named exactly "Znx_Root" are correction nodes.
bool RemoveConversionRootNodes(ZnxScene* scene);
// Puts the scene into the axis system and unit through a new correction node holding every
// node of the root (any earlier one is taken out first); nothing more when the scene already
// has both.
bool ConvertSceneWithRootNode(ZnxScene* scene, const ZnxAxisSystem& axisSystem,
                              const ZnxSystemUnit& unit,
                              const ZnxSystemUnitConversionOptions& options =
                                  ZnxSystemUnit::DefaultConversionOptions);
