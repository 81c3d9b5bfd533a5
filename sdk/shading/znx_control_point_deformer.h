#pragma once
// Where the control points of a skinned or blend-shaped geometry lie at a time: the blend
// shapes first move the points towards their targets, then the skins move them with the
// animated link nodes of their clusters (linear, dual-quaternion or a per-point blend of both).
// One deformer serves one computation: initialise it for a node and its geometry, apply, and
// throw it away. Every per-point buffer is sized once, at initialisation.
//
// Matrix order: ZnxAffineMatrix's A * B applies B first (see znx_affine_matrix.h).

#include <cstdint>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_dual_quaternion.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_vector4.h"

class ZnxAnimLayer;
class ZnxCluster;
class ZnxGeometry;
class ZnxNode;
class ZnxPose;

class ZnxControlPointDeformer {
 public:
  ZnxControlPointDeformer() = default;
  ZnxControlPointDeformer(const ZnxControlPointDeformer&) = delete;
  ZnxControlPointDeformer& operator=(const ZnxControlPointDeformer&) = delete;
  virtual ~ZnxControlPointDeformer() { Release(); }

  // False when the geometry is not the node's, the node has no scene, or the scene's current
  // animation stack has no layer: the percentages and link nodes are read in that layer.
  bool Initialize(ZnxNode* node, ZnxGeometry* geometry);
  // points holds the geometry's control-point count of points, moved in place. False (points
  // unchanged) when not initialised or points is null.
  bool ApplyBlendShapes(ZnxVector4* points, const ZnxTime& time);
  // With a global position, the skinned points come out relative to it; without, in world
  // space. False (points unchanged) when not initialised, points is null or there is no skin.
  bool ApplySkin(ZnxVector4* points, const ZnxTime& time,
                 const ZnxAffineMatrix* globalPosition = nullptr, ZnxPose* pose = nullptr);
  void Release();

  bool IsReady() const { return mReady; }
  int32_t GetCount() const { return mCount; }

  // The node's matrix in the pose when the pose holds it (a local entry of a rest pose is put
  // under its parent's), else its global transform at the time.
  static ZnxAffineMatrix GetGlobalPosition(ZnxNode* node, const ZnxTime& time,
                                           ZnxPose* pose = nullptr,
                                           const ZnxAffineMatrix* parentGlobal = nullptr);
  // The node's source-set geometric translation, rotation and scaling; identity for null.
  static ZnxAffineMatrix GetGeometricTransform(ZnxNode* node);
  // The matrix that takes a bound point of the geometry to where the cluster's link puts it.
  ZnxAffineMatrix ComputeClusterDeformation(const ZnxTime& time,
                                            const ZnxAffineMatrix& globalPosition,
                                            ZnxCluster* cluster, ZnxPose* pose) const;

 private:
  // The link mode that combines the contributions: that of the first skin's first cluster.
  int32_t CombinationMode() const;
  void SkinLinear(ZnxVector4* points, const ZnxTime& time, const ZnxAffineMatrix& h,
                  ZnxPose* pose);
  void SkinDualQuaternion(ZnxVector4* points, const ZnxTime& time, const ZnxAffineMatrix& h,
                          ZnxPose* pose);

  bool mReady = false;
  ZnxNode* mNode = nullptr;
  ZnxGeometry* mGeometry = nullptr;
  ZnxAnimLayer* mLayer = nullptr;
  int32_t mCount = 0;
  ZnxArray<ZnxVector4> mShapeWork;
  ZnxArray<ZnxVector4> mLinearResult;
  ZnxArray<ZnxVector4> mDualQuaternionResult;
  ZnxArray<ZnxAffineMatrix> mClusterMatrices;
  ZnxArray<double> mClusterWeights;
  ZnxArray<ZnxDualQuaternion> mClusterDualQuaternions;
};
