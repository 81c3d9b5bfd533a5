/*
 * Computes where a node's geometry's control points lie at a time and moves a caller's point array
 * in place. Initialize checks that the geometry is attached to the node, finds the current stack's
 * first animation layer and sizes the per-point buffers; ApplyBlendShapes and ApplySkin then work
 * only on a successfully initialised deformer and return false otherwise. The blend step sums
 * target offsets into a work copy. The skin step builds one matrix per cluster from bind and
 * current link positions, then accumulates per point either weighted matrices or dual quaternions.
 * The link mode of the first skin's first cluster decides how they combine.
 */
#include "sdk/shading/znx_control_point_deformer.h"

#include <algorithm>
#include <cstring>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_quaternion.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_pose.h"

namespace {

// Deeper than any real hierarchy; a chain this long from a file is taken as damaged.
constexpr int kMaxAncestorDepth = 4096;

// The sixteen doubles are copied as they lie, so their row and column order carries over
// unchanged.
ZnxAffineMatrix ToAffine(const ZnxMatrix& matrix) {
  ZnxAffineMatrix affine;
  std::memcpy(affine.Data(), matrix.Data(), 16 * sizeof(double));
  return affine;
}

ZnxSkin* FirstSkin(ZnxGeometry* geometry) {
  // Only the first skin deformer is looked at; the others are reached in the skinning loops.
  return static_cast<ZnxSkin*>(geometry->GetDeformer(0, ZnxDeformer::eSkin));
}

// Every one of the sixteen elements scaled, translation and last column included (the
// matrix's own scalar product keeps an affine frame).
ZnxAffineMatrix ScaledElements(const ZnxAffineMatrix& m, double w) {
  // With w = 0 this clears a matrix entirely, which SkinLinear uses to start a sum from zero.
  ZnxAffineMatrix out;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) out[r][c] = m.Get(r, c) * w;
  }
  return out;
}

// The node's global position as the pose gives it; depth counts the local entries walked so
// far, so that a cyclic parent chain ends.
ZnxAffineMatrix PoseGlobalPosition(ZnxNode* node, const ZnxTime& time, ZnxPose* pose,
                                   const ZnxAffineMatrix* parentGlobal, int depth) {
  // Without a pose, entry is -1 and the node's own evaluated global transform is used.
  const int32_t entry = pose ? pose->Find(node) : -1;
  if (entry < 0) return node->EvaluateGlobalTransform(time);
  const ZnxAffineMatrix matrix = ToAffine(pose->GetMatrix(entry));
  // Entries of a bind pose, and entries not marked local, are already global and are returned as
  // stored.
  if (pose->IsBindPose() || !pose->IsLocalMatrix(entry)) return matrix;
  ZnxAffineMatrix parent;
  if (parentGlobal) {
    parent = *parentGlobal;
  } else if (ZnxNode* up = node->GetParent(); up && depth < kMaxAncestorDepth) {
    // The parent is resolved without the caller's parentGlobal, so a given parent matrix applies
    // only to the first level; with no parent, or past the depth limit, parent stays identity.
    parent = PoseGlobalPosition(up, time, pose, nullptr, depth + 1);
  }
  // The local matrix is applied first, then the parent's: a child entry at (2, 0, 0) under a
  // parent at (0, 0, 9) gives (2, 0, 9).
  return parent * matrix;
}

}  // namespace

bool ZnxControlPointDeformer::Initialize(ZnxNode* node, ZnxGeometry* geometry) {
  // Releasing first means a failed call leaves no buffers or pointers from an earlier
  // initialisation.
  Release();
  // The geometry must be connected as a source of the node's root property, so a mesh attached
  // elsewhere is refused.
  if (!node || !geometry || !node->GetRootProperty().IsConnectedSource(geometry)) return false;
  ZnxScene* scene = node->GetScene();
  ZnxAnimStack* stack = scene ? scene->GetCurrentAnimationStack() : nullptr;
  ZnxAnimLayer* layer = stack ? stack->GetLayer(0) : nullptr;
  if (!layer) return false;
  // A negative count from the geometry is clamped to zero, so buffers are never sized negative.
  const int32_t count = std::max(geometry->GetControlPointsCount(), 0);
  // The shape buffer is sized only when shapes exist; ApplyBlendShapes tells whether there are
  // targets by its size.
  if (geometry->GetShapeCount() > 0 && !mShapeWork.Resize(count)) return false;
  if (geometry->GetDeformerCount(ZnxDeformer::eSkin) > 0) {
    // Every skin buffer is sized to the point count, or none is kept.
    if (!mLinearResult.Resize(count) || !mDualQuaternionResult.Resize(count) ||
        !mClusterMatrices.Resize(count) || !mClusterWeights.Resize(count) ||
        !mClusterDualQuaternions.Resize(count)) {
      Release();
      return false;
    }
    // Cluster matrices start as identity; the skinning passes reset them again before each use.
    for (ZnxAffineMatrix& m : mClusterMatrices) m.SetIdentity();
  }
  mNode = node;
  mGeometry = geometry;
  mLayer = layer;
  mCount = count;
  // Ready is set only after every check and allocation has succeeded.
  mReady = true;
  return true;
}

void ZnxControlPointDeformer::Release() {
  mShapeWork.Clear();
  mLinearResult.Clear();
  mDualQuaternionResult.Clear();
  mClusterMatrices.Clear();
  mClusterWeights.Clear();
  mClusterDualQuaternions.Clear();
  mReady = false;
  mNode = nullptr;
  mGeometry = nullptr;
  mLayer = nullptr;
  mCount = 0;
}

bool ZnxControlPointDeformer::ApplyBlendShapes(ZnxVector4* points, const ZnxTime& time) {
  if (!mReady || !points) return false;
  if (mShapeWork.GetCount() != mCount) return true;  // no target shapes: nothing moves
  ZnxVector4* work = mShapeWork.GetData();
  // Offsets are measured from the untouched input points and summed in the work copy, so channels
  // add up rather than compound.
  std::copy(points, points + mCount, work);
  for (int32_t b = 0, shapes = mGeometry->GetDeformerCount(ZnxDeformer::eBlendShape); b < shapes;
       ++b) {
    auto* blendShape =
        static_cast<ZnxBlendShape*>(mGeometry->GetDeformer(b, ZnxDeformer::eBlendShape));
    if (!blendShape) continue;
    for (int32_t c = 0, channels = blendShape->GetBlendShapeChannelCount(); c < channels; ++c) {
      ZnxBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
      if (!channel) continue;
      // A percentage without a curve in the layer is still the channel's percentage.
      ZnxAnimCurve* curve = mGeometry->GetShapeChannel(b, c, mLayer, false);
      const double d = curve ? static_cast<double>(curve->Evaluate(time))
                             : ZnxBlendShapeChannel::GetDeformPercent(channel);
      // This also skips a percentage that is not a number.
      if (!(d > 0.0)) continue;
      // A reader may size the weights apart from the targets: only pairs that exist count.
      const int32_t n = std::min(channel->GetTargetShapeCount(), channel->GetFullWeightCount());
      const double* fullWeights = channel->GetTargetShapeFullWeights();
      for (int32_t t = 0; t < n; ++t) {
        // Target t covers the percentages above the previous target's full weight up to its
        // own, both ends of the first target's span being 0 and its weight.
        const double low = t == 0 ? 0.0 : fullWeights[t - 1];
        // With full weights {50, 100} and d = 75, target 0 covers (0, 50] and is skipped, target 1
        // covers (50, 100] and is applied at 0.75 of its offset; d = 150 selects no target at all.
        if (!(d > low && d <= fullWeights[t])) continue;
        ZnxShape* shape = channel->GetTargetShape(t);
        const ZnxVector4* target = shape ? shape->GetControlPoints() : nullptr;
        if (!target) continue;
        // A target with fewer points than the geometry moves only the points it has.
        const int32_t reach = std::min(mCount, shape->GetControlPointsCount());
        for (int32_t k = 0; k < reach; ++k) {
          // All four components are blended by the percentage, read as a fraction of one hundred.
          for (int i = 0; i < 4; ++i) work[k][i] += (target[k][i] - points[k][i]) * d * 0.01;
        }
      }
    }
  }
  // The input array is overwritten only once every channel has been summed.
  std::copy(work, work + mCount, points);
  return true;
}

int32_t ZnxControlPointDeformer::CombinationMode() const {
  ZnxSkin* skin = FirstSkin(mGeometry);
  ZnxCluster* first = skin && skin->GetClusterCount() > 0 ? skin->GetCluster(0) : nullptr;
  // With no skin or no clusters, normalize is the rule; a first cluster without a link still sets
  // it.
  return first ? first->GetLinkMode() : ZnxCluster::eNormalize;
}

bool ZnxControlPointDeformer::ApplySkin(ZnxVector4* points, const ZnxTime& time,
                                        const ZnxAffineMatrix* globalPosition, ZnxPose* pose) {
  if (!mReady || !points) return false;
  ZnxSkin* skin = FirstSkin(mGeometry);
  // The cluster buffers have the point count only when Initialize found a skin.
  if (!skin || mClusterMatrices.GetCount() != mCount) return false;
  ZnxAffineMatrix h;
  // Without a global position, h stays identity and the results stay in world space.
  if (globalPosition) h = *globalPosition;
  switch (skin->GetSkinningType()) {
    // Rigid skinning takes the same path as linear.
    case ZnxSkin::eRigid:
    case ZnxSkin::eLinear:
      SkinLinear(points, time, h, pose);
      break;
    case ZnxSkin::eDualQuaternion:
      SkinDualQuaternion(points, time, h, pose);
      break;
    case ZnxSkin::eBlend: {
      // Both skinnings start from the stored points, then mix per point by the skin's weights.
      const ZnxVector4* stored = mGeometry->GetControlPoints();
      const int32_t storedCount = std::min(mCount, mGeometry->GetControlPointsCount());
      ZnxVector4* linear = mLinearResult.GetData();
      ZnxVector4* dual = mDualQuaternionResult.GetData();
      // Points beyond the stored count start from the values passed in.
      for (int32_t p = 0; p < mCount; ++p) linear[p] = dual[p] = p < storedCount ? stored[p] : points[p];
      SkinLinear(linear, time, h, pose);
      SkinDualQuaternion(dual, time, h, pose);
      const int32_t* indices = skin->GetControlPointIndices();
      const double* blend = skin->GetControlPointBlendWeights();
      for (int32_t i = 0, n = skin->GetControlPointIndicesCount(); i < n; ++i) {
        const int32_t p = indices[i];
        // Indices outside the points are skipped; points not listed keep their incoming values.
        if (p < 0 || p >= mCount) continue;
        const double b = blend[i];
        // A blend weight of 0 gives the linear result and 1 gives the dual-quaternion result; 0.25
        // gives three quarters linear and one quarter dual.
        for (int c = 0; c < 4; ++c) points[p][c] = linear[p][c] * (1.0 - b) + dual[p][c] * b;
      }
      break;
    }
    // An unknown skinning type leaves the points unchanged but still reports success.
    default:
      break;
  }
  return true;
}

ZnxAffineMatrix ZnxControlPointDeformer::GetGlobalPosition(ZnxNode* node, const ZnxTime& time,
                                                           ZnxPose* pose,
                                                           const ZnxAffineMatrix* parentGlobal) {
  if (!node) return ZnxAffineMatrix();
  return PoseGlobalPosition(node, time, pose, parentGlobal, 0);
}

ZnxAffineMatrix ZnxControlPointDeformer::GetGeometricTransform(ZnxNode* node) {
  if (!node) return ZnxAffineMatrix();
  return ZnxAffineMatrix(node->GetGeometricTranslation(ZnxNode::eSourcePivot),
                         node->GetGeometricRotation(ZnxNode::eSourcePivot),
                         node->GetGeometricScaling(ZnxNode::eSourcePivot));
}

ZnxAffineMatrix ZnxControlPointDeformer::ComputeClusterDeformation(
    const ZnxTime& time, const ZnxAffineMatrix& globalPosition, ZnxCluster* cluster,
    ZnxPose* pose) const {
  ZnxNode* link = cluster ? cluster->GetLink() : nullptr;
  if (!link) return ZnxAffineMatrix();
  // The bound geometry's world matrix: its node's geometric transform under the matrix the
  // cluster captured at bind time.
  ZnxNode* meshNode = mGeometry ? mGeometry->GetNode(0) : nullptr;
  // The geometric transform is applied first, then the cluster's bind-time matrix.
  const ZnxAffineMatrix bound = cluster->GetTransformMatrix() * GetGeometricTransform(meshNode);
  const ZnxAffineMatrix linkNow = GetGlobalPosition(link, time, pose);
  ZnxNode* associate = cluster->GetAssociateModel();
  if (cluster->GetLinkMode() == ZnxCluster::eAdditive && associate) {
    const ZnxAffineMatrix associateBound =
        cluster->GetTransformAssociateModelMatrix() * GetGeometricTransform(associate);
    const ZnxAffineMatrix associateNow = GetGlobalPosition(associate, time, pose);
    const ZnxAffineMatrix linkBound = cluster->GetTransformLinkMatrix() * GetGeometricTransform(link);
    // Read from the right: into bound world space, out of the link's bind position, into its
    // current one, then relative to the associate model's current position and back through its
    // bind position and the bound matrix; globalPosition plays no part here.
    return bound.Inverse() * associateBound * associateNow.Inverse() * linkNow *
           linkBound.Inverse() * bound;
  }
  // Bound point, relative to the link at bind time, moved with the link now, then relative to
  // globalPosition: mesh bound at (0, 10, 0), link bound at (5, 0, 0) and now at (5, 0, 2) take
  // (1, 0, 0) to (1, 10, 2), and a global (0, 0, 7) gives (1, 10, -5).
  return globalPosition.Inverse() * linkNow * cluster->GetTransformLinkMatrix().Inverse() * bound;
}

void ZnxControlPointDeformer::SkinLinear(ZnxVector4* points, const ZnxTime& time,
                                         const ZnxAffineMatrix& h, ZnxPose* pose) {
  const int32_t mode = CombinationMode();
  ZnxAffineMatrix* matrices = mClusterMatrices.GetData();
  double* weights = mClusterWeights.GetData();
  for (int32_t p = 0; p < mCount; ++p) {
    // Additive contributions are multiplied together, so they start from identity; the other modes
    // sum and start from zero.
    if (mode == ZnxCluster::eAdditive) {
      matrices[p].SetIdentity();
    } else {
      matrices[p] = ScaledElements(matrices[p], 0.0);
    }
    weights[p] = 0.0;
  }
  for (int32_t s = 0, skins = mGeometry->GetDeformerCount(ZnxDeformer::eSkin); s < skins; ++s) {
    auto* skin = static_cast<ZnxSkin*>(mGeometry->GetDeformer(s, ZnxDeformer::eSkin));
    if (!skin) continue;
    for (int32_t c = 0, clusters = skin->GetClusterCount(); c < clusters; ++c) {
      ZnxCluster* cluster = skin->GetCluster(c);
      if (!cluster || !cluster->GetLink()) continue;
      const ZnxAffineMatrix m = ComputeClusterDeformation(time, h, cluster, pose);
      const int32_t* indices = cluster->GetControlPointIndices();
      const double* clusterWeights = cluster->GetControlPointWeights();
      for (int32_t j = 0, n = cluster->GetControlPointIndicesCount(); j < n; ++j) {
        const int32_t p = indices[j];
        const double w = clusterWeights[j];
        // Zero weights are skipped, so they neither mark a point as weighted nor, in additive
        // mode, set its weight to one.
        if (p < 0 || p >= mCount || w == 0.0) continue;
        ZnxAffineMatrix mw = ScaledElements(m, w);
        if (mode == ZnxCluster::eAdditive) {
          // The diagonal gets 1 - w, giving w times the deformation plus (1 - w) times identity: w
          // = 0.5 with a move of 4 keeps the rotation and moves by 2.
          for (int i = 0; i < 4; ++i) mw[i][i] += 1.0 - w;
          // Earlier contributions apply first, then this cluster's.
          matrices[p] = mw * matrices[p];
          weights[p] = 1.0;
        } else {
          for (int r = 0; r < 4; ++r) {
            for (int k = 0; k < 4; ++k) matrices[p][r][k] += mw[r][k];
          }
          // The weighted matrices and their weights are summed for the final division or mix.
          weights[p] += w;
        }
      }
    }
  }
  for (int32_t p = 0; p < mCount; ++p) {
    const double weight = weights[p];
    // A point with no weighted cluster keeps its position.
    if (weight == 0.0) continue;
    const ZnxVector4 v = points[p];
    ZnxVector4 moved = matrices[p].MultiplyPoint(v);
    // The point's fourth component is its own, not a weighted sum: it is kept as it came.
    for (int i = 0; i < 3; ++i) {
      // Normalize divides by the summed weight; total-one adds the rest point for the missing
      // weight: w = 0.25 with a move of 4 takes x = 1 to 0.25 * 5 + 0.75 = 2.
      if (mode == ZnxCluster::eNormalize) moved[i] /= weight;
      if (mode == ZnxCluster::eTotalOne) moved[i] += v[i] * (1.0 - weight);
    }
    // Additive mode sets the weight to one, so neither adjustment applies to it.
    moved[3] = v[3];
    points[p] = moved;
  }
}

void ZnxControlPointDeformer::SkinDualQuaternion(ZnxVector4* points, const ZnxTime& time,
                                                 const ZnxAffineMatrix& h, ZnxPose* pose) {
  const int32_t mode = CombinationMode();
  ZnxDualQuaternion* quaternions = mClusterDualQuaternions.GetData();
  double* weights = mClusterWeights.GetData();
  // Every point's sum starts at zero.
  const ZnxDualQuaternion zero(0, 0, 0, 0, 0, 0, 0, 0);
  for (int32_t p = 0; p < mCount; ++p) {
    quaternions[p] = zero;
    weights[p] = 0.0;
  }
  for (int32_t s = 0, skins = mGeometry->GetDeformerCount(ZnxDeformer::eSkin); s < skins; ++s) {
    auto* skin = static_cast<ZnxSkin*>(mGeometry->GetDeformer(s, ZnxDeformer::eSkin));
    if (!skin) continue;
    for (int32_t c = 0, clusters = skin->GetClusterCount(); c < clusters; ++c) {
      ZnxCluster* cluster = skin->GetCluster(c);
      if (!cluster || !cluster->GetLink()) continue;
      const ZnxAffineMatrix m = ComputeClusterDeformation(time, h, cluster, pose);
      // Only the matrix's rotation and translation enter the dual quaternion.
      const ZnxDualQuaternion q(m.GetQuaternion(), m.GetTranslation());
      const int32_t* indices = cluster->GetControlPointIndices();
      const double* clusterWeights = cluster->GetControlPointWeights();
      for (int32_t j = 0, n = cluster->GetControlPointIndicesCount(); j < n; ++j) {
        const int32_t p = indices[j];
        const double w = clusterWeights[j];
        if (p < 0 || p >= mCount || w == 0.0) continue;
        const ZnxDualQuaternion qw = q.MultiplyScalar(w);
        if (mode == ZnxCluster::eAdditive) {
          // In additive mode each later cluster replaces the point's earlier value instead of
          // adding to it.
          quaternions[p] = qw;
          weights[p] = 1.0;
          continue;
        }
        // q and -q are the same rotation: align the sign so that the sum does not cancel.
        if (weights[p] == 0.0) {
          // The first contribution is stored as it is; later ones compare their unscaled rotation
          // part with the running sum.
          quaternions[p] = qw;
        } else if (q.GetFirstQuaternion().DotProduct(quaternions[p].GetFirstQuaternion()) >= 0.0) {
          quaternions[p] += qw;
        } else {
          quaternions[p] -= qw;
        }
        weights[p] += w;
      }
    }
  }
  for (int32_t p = 0; p < mCount; ++p) {
    const double weight = weights[p];
    if (weight == 0.0) continue;
    const ZnxVector4 v = points[p];
    quaternions[p].Normalize();
    // Halves of a 90-degree turn and no turn give a 45-degree turn that keeps the length, where
    // the linear pass gives (0.5, 0.5, 0).
    ZnxVector4 moved = quaternions[p].TransformPoint(v);
    // Normalising already averages the blended transforms: the deformed point carries the
    // whole weight, so total-one mixes it with the rest position by the weight.
    if (mode == ZnxCluster::eTotalOne) {
      // For w = 0.25, a quarter of the deformed point plus three quarters of the rest point.
      for (int i = 0; i < 3; ++i) moved[i] = moved[i] * weight + v[i] * (1.0 - weight);
    }
    moved[3] = v[3];
    points[p] = moved;
  }
}
