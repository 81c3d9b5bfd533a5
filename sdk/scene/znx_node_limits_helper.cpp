/*
 * Maps channel numbers 0, 1 and 2 onto a node's translation, rotation and scaling limits, and
 * reads and writes them through ZnxNodeLimitsHelper. The rotation channel's default is stored as
 * the node's pre-rotation instead. The small vector helpers in the anonymous namespace use only
 * the first three components of a ZnxVector4. FreezeToCurrentPose evaluates the node and its
 * parent at infinite time and pins each inactive channel. It takes a bone direction from the
 * longest child offset or the farthest control point, and derives pre-rotation, post-rotation,
 * rotation order and the stored axis length from it.
 */
#include "sdk/scene/znx_node_limits_helper.h"

#include <cmath>

#include "sdk/animation/znx_limits.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_quaternion.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_skeleton.h"

namespace {

// IsSphericOrder compares against this exact value, so any order other than 6, not only 0, reads
// as Euler.
constexpr int32_t kLimitsSphericOrder = 6;

// Conversions between the four-component vectors and the three-component limit values; going to
// four components, w is always 0.
ZnxVector3 LimitsToVector3(const ZnxVector4& v) { return ZnxVector3{v[0], v[1], v[2]}; }

ZnxVector4 LimitsToVector4(const ZnxVector3& v) {
  return ZnxVector4(v.mData[0], v.mData[1], v.mData[2], 0.0);
}

// Length, cross, dot and scaling all ignore w, so a point with w = 1 measures the same as a
// direction.
double LimitsLength(const ZnxVector4& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

ZnxVector4 LimitsCross(const ZnxVector4& a, const ZnxVector4& b) {
  return ZnxVector4(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0],
                    0.0);
}

double LimitsDot(const ZnxVector4& a, const ZnxVector4& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

ZnxVector4 LimitsScaled(const ZnxVector4& v, double k) {
  return ZnxVector4(v[0] * k, v[1] * k, v[2] * k, 0.0);
}

// The transform with each axis row brought to unit length and no translation.
ZnxAffineMatrix LimitsUnitAxes(const ZnxAffineMatrix& m) {
  ZnxAffineMatrix out = m;
  for (int i = 0; i < 3; ++i) {
    const ZnxVector4 row = m.GetRow(i);
    const double length = LimitsLength(row);
    // A zero-length row is left as it is rather than divided by zero.
    out.SetRow(i, length > 0.0 ? LimitsScaled(row, 1.0 / length) : row);
  }
  // Clearing row 3 removes the translation, leaving only the orientation of the axes.
  out.SetRow(3, ZnxVector4(0.0, 0.0, 0.0, 1.0));
  return out;
}

// Kinds of children a bone direction is taken from.
enum LimitsChildKind { kLimitsAll, kLimitsNoAttribute, kLimitsMarker, kLimitsRootSkeleton,
                       kLimitsOtherSkeleton, kLimitsKindCount, kLimitsNone = -1 };

// Attributes other than marker and skeleton give kLimitsNone (-1), which matches no bucket of
// LimitsBoneDirection.
int32_t LimitsKindOf(const ZnxNode* node) {
  const ZnxNodeAttribute* attribute = node->GetNodeAttribute();
  if (!attribute) return kLimitsNoAttribute;
  if (attribute->GetAttributeType() == ZnxNodeAttribute::eMarker) return kLimitsMarker;
  if (attribute->GetAttributeType() == ZnxNodeAttribute::eSkeleton) {
    const ZnxSkeleton* skeleton = node->GetSkeleton();
    return skeleton && skeleton->GetSkeletonType() == ZnxSkeleton::eRoot ? kLimitsRootSkeleton
                                                                         : kLimitsOtherSkeleton;
  }
  return kLimitsNone;
}

// Keeps the longest local child translation per kind, with kLimitsAll tracking the longest of any
// child. The node's own kind wins when it has a nonzero entry, then the longest child overall,
// then the farthest control point, then zero. For example, a non-root skeleton node with a
// non-root skeleton child at (0, 0, 5) and a plain child at (0, 9, 0) returns (0, 0, 5).
ZnxVector4 LimitsBoneDirection(ZnxNode* node) {
  ZnxVector4 longest[kLimitsKindCount];
  double lengths[kLimitsKindCount] = {};
  for (int32_t i = 0; i < node->GetChildCount(); ++i) {
    ZnxNode* child = node->GetChild(i);
    if (!child) continue;
    const ZnxVector4 t = child->EvaluateLocalTranslation();
    const double length = LimitsLength(t);
    const int32_t kind = LimitsKindOf(child);
    // Each child counts toward kLimitsAll and toward its own kind; k >= 0 skips kind -1.
    for (int32_t k : {int32_t(kLimitsAll), kind}) {
      // A strict comparison keeps the first of several equal-length children, and a zero-length
      // child never wins.
      if (k >= 0 && length > lengths[k]) {
        lengths[k] = length;
        longest[k] = t;
      }
    }
  }
  const int32_t own = LimitsKindOf(node);
  if (own >= 0 && lengths[own] > 0.0) return longest[own];
  if (lengths[kLimitsAll] > 0.0) return longest[kLimitsAll];
  ZnxVector4 best(0.0, 0.0, 0.0, 0.0);
  double bestLength = 0.0;
  if (ZnxGeometry* geometry = node->GetGeometry()) {
    const ZnxVector4* points = geometry->GetControlPoints();
    for (int32_t i = 0; points && i < geometry->GetControlPointsCount(); ++i) {
      const double length = LimitsLength(points[i]);
      if (length > bestLength) {
        bestLength = length;
        // The control point's w is dropped, so the result is a direction.
        best = ZnxVector4(points[i][0], points[i][1], points[i][2], 0.0);
      }
    }
  }
  return best;
}

// The rotation that turns from onto to; half a turn about a perpendicular axis when they are
// opposite (where the plain formula gives the zero quaternion).
ZnxAffineMatrix LimitsTurn(const ZnxVector4& from, const ZnxVector4& to) {
  ZnxVector4 axis = LimitsCross(from, to);
  // With axis = from x to and w = from.to + |from||to| the quaternion is the unnormalised
  // half-angle turn. For example, from (1, 0, 0) to (0, 1, 0) gives (0, 0, 1, 1), a 90 degree turn
  // about Z.
  double w = LimitsDot(from, to) + LimitsLength(from) * LimitsLength(to);
  // Both parts near zero means the vectors are opposite. The axis is then crossed with X, or with
  // Y when from lies along X, to get one perpendicular to from.
  if (LimitsLength(axis) <= 1e-12 && w <= 1e-12) {
    axis = LimitsCross(from, ZnxVector4(1.0, 0.0, 0.0, 0.0));
    if (LimitsLength(axis) <= 1e-9) axis = LimitsCross(from, ZnxVector4(0.0, 1.0, 0.0, 0.0));
    w = 0.0;
  }
  ZnxQuaternion q(axis[0], axis[1], axis[2], w);
  ZnxAffineMatrix m;
  // A zero quaternion, from a zero input vector, leaves m as the default-constructed matrix.
  if (q.Length() > 0.0) {
    q.Normalize();
    m.SetQuaternion(q);
  }
  return m;
}

}  // namespace

// Null for a missing node or an unknown channel; each caller below turns that into no change or a
// default reading.
ZnxLimits* ZnxNodeLimitsHelper::Limits(int32_t channel) const {
  if (!mNode) return nullptr;
  switch (channel) {
    case 0: return &mNode->GetTranslationLimits();
    case 1: return &mNode->GetRotationLimits();
    case 2: return &mNode->GetScalingLimits();
    default: return nullptr;
  }
}

// Automatic means the limits are inactive, so the flag is stored inverted. Switching rotation to
// manual also marks set 0's rotation space as for limits only.
void ZnxNodeLimitsHelper::SetAuto(int32_t channel, bool automatic) {
  ZnxLimits* limits = Limits(channel);
  if (!limits) return;
  limits->SetActive(!automatic);
  if (channel == 1 && !automatic) mNode->SetUseRotationSpaceForLimitOnly(0, true);
}

// An unknown channel reads as automatic, since no limits can be active for it.
bool ZnxNodeLimitsHelper::GetAuto(int32_t channel) const {
  const ZnxLimits* limits = Limits(channel);
  return limits ? !limits->GetActive() : true;
}

// Returns early when the state already matches. Because one active axis counts as enabled,
// enabling then leaves the other axes as they were.
void ZnxNodeLimitsHelper::SetEnable(int32_t channel, bool enable) {
  ZnxLimits* limits = Limits(channel);
  if (!limits || limits->IsAnyAxisActive() == enable) return;
  limits->SetMinActive(enable, enable, enable);
  limits->SetMaxActive(enable, enable, enable);
}

bool ZnxNodeLimitsHelper::GetEnable(int32_t channel) const {
  const ZnxLimits* limits = Limits(channel);
  return limits && limits->IsAnyAxisActive();
}

// For translation and scaling, the default pins the channel by setting both min and max to the
// value. The rotation limits are never touched here.
void ZnxNodeLimitsHelper::SetDefault(int32_t channel, const ZnxVector4& value) {
  if (channel == 1) {
    if (mNode) mNode->SetPreRotation(0, value);
    return;
  }
  ZnxLimits* limits = Limits(channel);
  if (!limits) return;
  limits->SetMin(LimitsToVector3(value));
  limits->SetMax(LimitsToVector3(value));
}

// Reads the minimum back, which equals the maximum after SetDefault.
ZnxVector4 ZnxNodeLimitsHelper::GetDefault(int32_t channel) const {
  if (channel == 1) return mNode ? mNode->GetPreRotation(0) : ZnxVector4(0.0, 0.0, 0.0, 0.0);
  const ZnxLimits* limits = Limits(channel);
  return limits ? LimitsToVector4(limits->GetMin()) : ZnxVector4(0.0, 0.0, 0.0, 0.0);
}

void ZnxNodeLimitsHelper::SetMin(int32_t channel, const ZnxVector4& value) {
  if (ZnxLimits* limits = Limits(channel)) limits->SetMin(LimitsToVector3(value));
}

ZnxVector4 ZnxNodeLimitsHelper::GetMin(int32_t channel) const {
  const ZnxLimits* limits = Limits(channel);
  return limits ? LimitsToVector4(limits->GetMin()) : ZnxVector4(0.0, 0.0, 0.0, 0.0);
}

void ZnxNodeLimitsHelper::SetMax(int32_t channel, const ZnxVector4& value) {
  if (ZnxLimits* limits = Limits(channel)) limits->SetMax(LimitsToVector3(value));
}

ZnxVector4 ZnxNodeLimitsHelper::GetMax(int32_t channel) const {
  const ZnxLimits* limits = Limits(channel);
  return limits ? LimitsToVector4(limits->GetMax()) : ZnxVector4(0.0, 0.0, 0.0, 0.0);
}

void ZnxNodeLimitsHelper::UseEulerOrder(bool euler) {
  // Writes the order of pivot set 0 only.
  if (mNode) mNode->SetRotationOrder(0, euler ? 0 : kLimitsSphericOrder);
}

bool ZnxNodeLimitsHelper::IsEulerOrder() const { return !IsSphericOrder(); }

bool ZnxNodeLimitsHelper::IsSphericOrder() const {
  int32_t order = 0;
  // With a null node the order stays 0 and reads as Euler.
  if (mNode) mNode->GetRotationOrder(0, order);
  return order == kLimitsSphericOrder;
}

void ZnxNodeLimitsHelper::SetPostRotation(const ZnxVector4& rotation) {
  if (mNode) mNode->SetPostRotation(0, rotation);
}

ZnxVector4 ZnxNodeLimitsHelper::GetPostRotation() const {
  return mNode ? mNode->GetPostRotation(0) : ZnxVector4(0.0, 0.0, 0.0, 0.0);
}

void ZnxNodeLimitsHelper::FreezeToCurrentPose(ZnxNode* node) {
  ZnxNode* parent = node ? node->GetParent() : nullptr;
  if (!parent) return;
  ZnxLimits& translation = node->GetTranslationLimits();
  ZnxLimits& rotation = node->GetRotationLimits();
  ZnxLimits& scaling = node->GetScalingLimits();
  // When all three channels are already active there is nothing to derive.
  if (translation.GetActive() && rotation.GetActive() && scaling.GetActive()) return;
  const ZnxTime infinite(ZnxTime::kInfinite);

  // Each inactive channel is pinned by setting its min and max to the current value.
  if (!translation.GetActive()) {
    const ZnxVector3 t = LimitsToVector3(node->EvaluateLocalTranslation(infinite));
    translation.SetMin(t);
    translation.SetMax(t);
  }
  if (!rotation.GetActive()) {
    // The bone direction in the node's local frame; its length becomes the axis length.
    const ZnxVector4 b = LimitsBoneDirection(node);
    const double lb = LimitsLength(b);
    const ZnxAffineMatrix global = node->EvaluateGlobalTransform(infinite);
    const ZnxAffineMatrix parentGlobal = parent->EvaluateGlobalTransform(infinite);
    const ZnxVector4 nodeT = global.GetTranslation();
    const ZnxVector4 parentT = parentGlobal.GetTranslation();
    // d runs from the parent's world position to the node's.
    const ZnxVector4 d(nodeT[0] - parentT[0], nodeT[1] - parentT[1], nodeT[2] - parentT[2], 0.0);
    const double ld = LimitsLength(d);
    const ZnxAffineMatrix a = LimitsUnitAxes(global);
    const ZnxAffineMatrix bp = LimitsUnitAxes(parentGlobal);
    ZnxAffineMatrix c = a;
    if (lb > 0.0) {
      // The bone direction turned into world orientation by the node's unit axes; w is reset
      // because u is a direction.
      ZnxVector4 u = a.MultiplyPoint(LimitsScaled(b, 1.0 / lb));
      u[3] = 0.0;
      // The frame whose first axis is the bone and whose third is normal to the bone and the
      // parent-to-node direction; where the two are parallel the plain turn of A serves.
      const ZnxVector4 normal =
          ld > 0.0 ? LimitsCross(u, LimitsScaled(d, 1.0 / ld)) : ZnxVector4(0, 0, 0, 0);
      // A normal under 1e-6 means the bone and the parent direction are nearly parallel, as in a
      // bone continuing straight on from its parent.
      if (ld > 0.0 && LimitsLength(normal) > 1e-6) {
        const ZnxVector4 third = LimitsScaled(normal, 1.0 / LimitsLength(normal));
        c = ZnxAffineMatrix();
        c.SetRow(0, u);
        // Row 1 = third x u completes a right-handed orthonormal frame with u and third.
        c.SetRow(1, LimitsCross(third, u));
        c.SetRow(2, third);
      } else {
        // Turns the node's axes so that the X row lies along u; an opposite bone takes the
        // half-turn branch of LimitsTurn.
        c = LimitsTurn(a.GetRow(0), u) * a;
      }
    }
    // Pre-rotation is the frame c taken relative to the parent's unit axes, and post-rotation is c
    // relative to the node's own axes. Writers read the post-rotation's X row times the axis
    // length as the bone.
    node->SetPreRotation(0, (bp.Inverse() * c).GetRotation());
    node->SetPostRotation(0, (a.Inverse() * c).GetRotation());
    // Zero when no bone direction was found.
    mAxisLength = lb;
    // Euler when the node sits away from its parent, spheric when the two coincide.
    node->SetRotationOrder(0, ld > 0.0 ? 0 : kLimitsSphericOrder);
  }
  if (!scaling.GetActive()) {
    const ZnxVector3 s = LimitsToVector3(node->EvaluateLocalScaling(infinite));
    scaling.SetMin(s);
    scaling.SetMax(s);
  }
}
