#pragma once
// Small scene helpers the motion readers and writers share.

#include <cstdint>
#include <vector>

#include "sdk/foundation/znx_vector3.h"
#include "sdk/foundation/znx_vector4.h"

class ZnxAnimCurve;
class ZnxAnimCurveNode;
class ZnxAnimStack;
class ZnxManager;
class ZnxNode;
class ZnxProperty;
class ZnxScene;
class ZnxTime;

// The scene's animation stack of exactly that name, or null.
ZnxAnimStack* ZnxFindMotionStack(ZnxScene* scene, const char* name);

// The nodes of the subtree, each before its children, children in order.
std::vector<ZnxNode*> ZnxMotionSubtree(ZnxNode* top);

// A node with a limb-node skeleton attribute (of an empty name).
ZnxNode* ZnxCreateLimbNode(ZnxManager* manager, const char* name);

// The curve node of the property in the take (made when missing) and a curve on each of its
// three channels "X", "Y" and "Z" (likewise); null without a take.
ZnxAnimCurveNode* ZnxTakeMotionCurves(ZnxProperty& property, ZnxAnimStack* stack, ZnxAnimCurve** curves);

// The take record of an import, with [start, stop] as its local and reference spans, and the
// scene's active take.
void ZnxSetMotionTake(ZnxScene* scene, const char* name, const ZnxTime& start, const ZnxTime& stop);

inline ZnxVector4 ZnxMotionPoint(const ZnxVector4& v) { return ZnxVector4(v[0], v[1], v[2], 1.0); }
inline ZnxVector3 ZnxMotionVector3(const ZnxVector4& v) { return ZnxVector3{v[0], v[1], v[2]}; }

// The integer nearest to the value, a fraction of one half going up; saturated to 32 bits (NaN
// gives 0).
int32_t ZnxNearestIntegerHalfUp(double value);

// Takes a scene back to what it was when the guard was made: every object the manager made
// since (nodes, attributes, takes, curves ...) is destroyed by Undo, and the scene's active and
// current take come back. A read that fails leaves nothing behind.
class ZnxSceneRollback {
 public:
  explicit ZnxSceneRollback(ZnxScene* scene);
  ~ZnxSceneRollback();
  ZnxSceneRollback(const ZnxSceneRollback&) = delete;
  ZnxSceneRollback& operator=(const ZnxSceneRollback&) = delete;

  void Undo();

 private:
  ZnxScene* mScene;
  int64_t mNewest = -1;
  char* mActiveName = nullptr;
  ZnxAnimStack* mCurrent = nullptr;
};
