// The classic evaluator: local values over the current stack's layers, limits, and the global
// transform composed from the node's transform data.

#include <cmath>
#include <new>
#include <utility>

#include "sdk/animation/curve/curve_edit_epoch.h"
#include "sdk/animation/znx_anim_curve_base.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_evaluator.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_convert_value.h"
#include "sdk/object/znx_graph_epoch.h"
#include "sdk/scene/znx_axis_system.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

ZNX_OBJECT_IMPLEMENT(ZnxAnimEvalClassic)

namespace {

constexpr double kSlerpEpsilon = 2.220446049250313e-16;  // 2^-52
constexpr double kPi = 3.14159265358979323846;

// Layer blend modes as read from the layer's BlendMode property. Any other value leaves the
// accumulated value alone in the component-wise and scaling paths. In the quaternion path it
// replaces the value with a default-constructed quaternion.
enum BlendMode : int32_t { eAdditive = 0, eOverride = 1, eOverridePassthrough = 2 };

// Reads the property as three components. Used for the static local translation, rotation and
// scaling of a channel that no participating layer animates.
ZnxVector3 ReadTriple(const ZnxProperty& property) {
  ZnxVector3 value;
  property.Get(&value, 14);
  return value;
}

// A layer takes part when it is not muted and holds at least one member.
bool TakesPart(const ZnxAnimLayer* layer) {
  return layer && !layer->Mute.Get<bool>() && layer->GetMemberCount() > 0;
}

// The number of doubles a property type occupies in the scratch buffer. Codes 1 to 12 and 17 give
// one, 13 to 15 give two to four, and 16 gives sixteen, read as a 4x4 matrix. Any other code gives
// 0, and EvaluatePropertyValue then returns without evaluating.
int32_t ComponentCount(int32_t typeCode) {
  if ((typeCode >= 1 && typeCode <= 12) || typeCode == 17) return 1;
  switch (typeCode) {
    case 13: return 2;
    case 14: return 3;
    case 15: return 4;
    case 16: return 16;
    default: return 0;
  }
}

// Goes through a matrix built with the given rotation order, with the fourth angle set to zero.
ZnxQuaternion EulerToQuaternion(const double* angles, int32_t order) {
  ZnxAffineMatrix m;
  ZnxRotationOrder(order).AnglesToMatrix(ZnxVector4(angles[0], angles[1], angles[2], 0.0), m);
  return m.GetQuaternionOnly();
}

// The reverse path through a matrix. The angles that come back may be a different triple that
// describes the same rotation.
void QuaternionToEuler(const ZnxQuaternion& q, int32_t order, double* angles) {
  ZnxAffineMatrix m;
  m.SetQuaternionOnly(q);
  ZnxVector4 out(0.0, 0.0, 0.0, 0.0);
  ZnxRotationOrder(order).MatrixToAngles(m, out);
  for (int i = 0; i < 3; ++i) angles[i] = out[i];
}

}  // namespace

// Raises a unit quaternion to the power t by scaling its half-angle a = acos(w). The vector part
// is multiplied by sin(a·t)/sin(a) and w becomes cos(a·t). Example: 90° about z is (0, 0, 0.7071,
// 0.7071), so a = π/4. With t = 0.5, s = 0.3827/0.7071 = 0.5412, which gives (0, 0, 0.3827,
// 0.9239), a 45° turn.
ZnxQuaternion ZnxQuaternionPower(const ZnxQuaternion& q, double t) {
  // Rounding can push w just past ±1, so it is clamped to keep acos in its domain.
  const double w = q[3] > 1.0 ? 1.0 : (q[3] < -1.0 ? -1.0 : q[3]);
  const double a = std::acos(w);
  const double sinA = std::sin(a);
  // No turn, or a full turn (w = -1, the same rotation): nothing to scale, and dividing by
  // sin(a) would only blow rounding noise up.
  if (std::fabs(a) <= kSlerpEpsilon || std::fabs(sinA) <= kSlerpEpsilon) return q;
  const double s = std::sin(a * t) / sinA;
  return ZnxQuaternion(q[0] * s, q[1] * s, q[2] * s, std::cos(a * t));
}

// The first branch handles every pair that is not nearly opposite (dot > −1 + 1e-6). It works on
// |d| so the shorter arc is taken, and it negates q2's weight when d < 0. For nearly equal
// quaternions (1 − |d| ≤ 1e-6), the plain weights 1 − t and t are used instead of dividing by a
// tiny sin θ.
ZnxQuaternion ZnxQuaternionSlerp(const ZnxQuaternion& q1, const ZnxQuaternion& q2, double t) {
  const double d = q1.DotProduct(q2);
  if (d + 1.0 > 1e-6) {
    const double c = std::fabs(d);
    double s1 = 1.0 - t, s2 = t;
    if (1.0 - c > 1e-6) {
      const double theta = std::acos(c > 1.0 ? 1.0 : c);
      const double sinTheta = std::sin(theta);
      s1 = std::sin((1.0 - t) * theta) / sinTheta;
      s2 = std::sin(t * theta) / sinTheta;
    }
    if (d < 0.0) s2 = -s2;
    return q1.MultiplyScalar(s1).Add(q2.MultiplyScalar(s2));
  }
  // Nearly opposite case: when q1 is the identity (0,0,0,1) and q2's w is −1, q2 is the same
  // rotation and is returned as is.
  if (std::fabs(q2[3] + q1[3]) <= kSlerpEpsilon && std::fabs(q1[3] - 1.0) <= kSlerpEpsilon &&
      std::fabs(q1[0]) <= kSlerpEpsilon && std::fabs(q1[1]) <= kSlerpEpsilon &&
      std::fabs(q1[2]) <= kSlerpEpsilon) {
    return q2;
  }
  // Through the perpendicular quaternion (-y, x, -w, z): every term of it, w included.
  const double p = std::sin((0.5 - t) * kPi);
  const double r = std::sin(t * kPi);
  return ZnxQuaternion(q1[0] * p - q1[1] * r, q1[1] * p + q1[0] * r, q1[2] * p - q1[3] * r,
                       q1[3] * p + q1[2] * r);
}

// Frees the three scratch buffers that GrowScratch obtained from ZnxRealloc.
ZnxAnimEvalClassic::~ZnxAnimEvalClassic() {
  if (mValues) ZnxFree(mValues);
  if (mChannels) ZnxFree(mChannels);
  if (mDriven) ZnxFree(mDriven);
  mValues = mChannels = mDriven = nullptr;
}

void ZnxAnimEvalClassic::Construct(const ZnxObject* source) {
  ZnxAnimEvaluator::Construct(source);
  // Writers skip objects without this flag: an evaluator is never stored in a file.
  SetObjectFlag(ZnxObject::eSavable, false);
}

// Only ever grows: capacity never shrinks, and a smaller request returns the buffer unchanged. The
// buffer may move when it grows, so callers must use the returned pointer and not one kept from an
// earlier call.
double* ZnxAnimEvalClassic::GrowScratch(double*& scratch, int32_t& capacity, int32_t count) {
  if (count > capacity) {
    scratch = static_cast<double*>(ZnxRealloc(scratch, sizeof(double) * static_cast<size_t>(count)));
    capacity = count;
  }
  return scratch;
}

// ---- layers --------------------------------------------------------------------------------

void ZnxAnimEvalClassic::BlendLayer(double* out, int32_t count, const double* v,
                                    int32_t channels, const ZnxProperty& property,
                                    const ZnxTransformData* data, ZnxTime time,
                                    ZnxAnimLayer* layer, Rule rule) {
  // No evaluated channels: the accumulated value stays as it is.
  if (channels <= 0) return;
  double weight = layer->Weight.Get<double>();
  if (ZnxAnimCurveNode* weightNode = GetPropertyCurveNode(layer->Weight, layer)) {
    // The weight may itself be animated in this layer.
    const int32_t weightChannels = weightNode->GetChannelCount();
    if (weightChannels > 0) {
      double* wv = GrowScratch(mChannels, mChannelCapacity, weightChannels);
      weightNode->Evaluate(wv, weightChannels, time);
      weight = wv[0];
    }
  }
  // The weight is a percentage: 100 gives 1.0 and 50 gives 0.5.
  const double w = weight / 100.0;
  int32_t mode = layer->BlendMode.Get<int32_t>();
  const int32_t code = property.GetPropertyDataType().GetType();
  // When the layer bypasses blending for this property's data type, it always overrides, whatever
  // its BlendMode says.
  if (layer->GetBlendModeBypass(code)) mode = eOverride;
  // Only the components present in both the accumulated value and the layer's result are blended.
  const int32_t n = count < channels ? count : channels;

  // Rotation accumulation 1 falls back to the component-wise blend below, and 0 blends through
  // quaternions. Any other value leaves the rotation unchanged.
  if (rule == Rule::kRotation) {
    const int32_t accumulation = layer->RotationAccumulationMode.Get<int32_t>();
    if (accumulation == 1) {
      rule = Rule::kGeneral;
    } else if (accumulation == 0) {
      if (n < 3) return;
      // Without transform data the rotation order defaults to 0. This only happens for rotation
      // rules passed with null data.
      const int32_t order = data ? data->GetRotationOrder().GetOrder() : 0;
      ZnxQuaternion qa = EulerToQuaternion(out, order);
      const ZnxQuaternion ql = EulerToQuaternion(v, order);
      // Additive applies the layer's rotation scaled by w on top of the accumulated one. Override
      // keeps only the scaled layer rotation. Passthrough slerps from the accumulated rotation
      // towards the layer's by w. Example: override with w = 0.5 and a 90° layer turn gives 45°.
      switch (mode) {
        case eAdditive: qa = qa.Product(ZnxQuaternionPower(ql, w)); break;
        case eOverride: qa = ZnxQuaternionPower(ql, w); break;
        case eOverridePassthrough: qa = ZnxQuaternionSlerp(qa, ql, w); break;
        default: qa = ZnxQuaternion(); break;
      }
      QuaternionToEuler(qa, order, out);
      return;
    } else {
      return;
    }
  }
  if (rule == Rule::kScaling) {
    const int32_t accumulation = layer->ScaleAccumulationMode.Get<int32_t>();
    if (accumulation == 1) {
      rule = Rule::kGeneral;
    } else if (accumulation == 0) {
      for (int32_t i = 0; i < n; ++i) {
        // Scaling accumulates by multiplication, with the layer part equal to |v|^w, so signs are
        // dropped. Example: v = 2, w = 0.5 gives 1.414. Additive with out = 3 gives 4.243, and
        // passthrough with out = 4 gives 1.414 × 4^0.5 = 2.828.
        const double layerPart = std::pow(std::fabs(v[i]), w);
        switch (mode) {
          case eAdditive: out[i] = layerPart * std::fabs(out[i]); break;
          case eOverride: out[i] = layerPart; break;
          case eOverridePassthrough:
            out[i] = layerPart * std::pow(std::fabs(out[i]), 1.0 - w);
            break;
          default: break;
        }
      }
      return;
    } else {
      return;
    }
  }
  // Component-wise blend. Example: out = 10, v = 20, w = 0.25. Additive gives 15, override gives
  // 5, passthrough gives 0.25·20 + 0.75·10 = 12.5.
  for (int32_t i = 0; i < n; ++i) {
    switch (mode) {
      case eAdditive: out[i] = out[i] + w * v[i]; break;
      case eOverride: out[i] = w * v[i]; break;
      case eOverridePassthrough: out[i] = w * v[i] + (1.0 - w) * out[i]; break;
      default: break;
    }
  }
}

// ---- nodes ---------------------------------------------------------------------------------

void ZnxAnimEvalClassic::EvaluateNodeTransform(ZnxNodeEvaluation& entry, ZnxNode* node,
                                               ZnxTime time, int32_t pivotSet,
                                               bool applyTarget) {
  // The destination pivot set is applied to the transform for the duration of this evaluation and
  // undone at the end. Everything in between reads that set's pivots.
  if (pivotSet == ZnxNode::eDestinationPivot) node->ApplyPivotSetToTransform(1);
  // Fills the entry's scene and parent links, which are used here and in EvaluateGlobal.
  ReadNodeLinks(entry, node);
  ZnxScene* scene = entry.mScene;
  ZnxAnimStack* stack = scene ? scene->GetCurrentAnimationStack() : nullptr;
  // The local translation and rotation stay on the stack unless a caller asked for them: most
  // callers want global transforms alone, and the record stays small without them.
  ZnxVector4 translation;
  ZnxVector4 rotation;
  // Also writes entry.mLocalScaling, which EvaluateGlobal reads instead of taking it as a
  // parameter.
  EvaluateLocalValues(entry, node, time, stack, translation, rotation);
  int32_t inherit = 0;
  node->GetTransformationInheritType(inherit);
  // The property may be written directly (readers fill it), so the data follows it here; only
  // on a change, so that a node keeping the default type stays without data of its own.
  if (std::as_const(*node).GetTransformData().GetInheritType() != inherit) {
    node->EditTransformData([inherit](ZnxTransformData& data) { data.SetInheritType(inherit); });
  }
  // The parent's record cannot change while the node is evaluated: it is either brought up to
  // date in EvaluateGlobal or under evaluation itself further up the call stack.
  const ZnxNodeEvaluation* above =
      EvaluateGlobal(entry, node, translation, rotation, time, pivotSet, applyTarget);
  // Read after the parent's evaluation: a block made meanwhile is filled too.
  if (ZnxNodeLocals* locals = entry.mLocals) {
    locals->mTranslation = translation;
    locals->mRotation = rotation;
    if (above) {
      // The local transform is the parent's global inverse times this node's global. Without a
      // parent it equals the global transform.
      locals->mTransform = above->mGlobalTransform.Inverse() * entry.mGlobalTransform;
    } else {
      locals->mTransform = entry.mGlobalTransform;
    }
  }
  if (pivotSet == ZnxNode::eDestinationPivot) node->ApplyPivotSetToTransform(0);
  // Marked valid only after the global transform and locals are written.
  entry.mValid = true;
}

void ZnxAnimEvalClassic::EvaluateLocalValues(ZnxNodeEvaluation& entry, ZnxNode* node,
                                             ZnxTime time, ZnxAnimStack* stack,
                                             ZnxVector4& translation, ZnxVector4& rotation) {
  ZnxProperty* properties[3] = {&node->LclTranslation, &node->LclRotation, &node->LclScaling};
  const Rule rules[3] = {Rule::kTranslation, Rule::kRotation, Rule::kScaling};
  ZnxNodeDrivers* drivers = nullptr;
  // A channel animated in any layer starts from zero rather than from its static value, which
  // is then not read.
  bool found[3] = {false, false, false};
  // Without a current stack, or at the infinite time, only the static property values are used and
  // no drivers are built.
  if (stack && time.Get() != ZnxTime::kInfinite) {
    drivers = NodeDrivers(entry, stack, properties);
    for (const ZnxNodeDrivers::Layer& layer : drivers->mLayers) {
      if (!layer.mTakesPart) continue;
      for (int c = 0; c < 3; ++c) found[c] = found[c] || layer.mCurveNodes[c];
    }
  }
  double values[3][3];
  for (int c = 0; c < 3; ++c) {
    const ZnxVector3 v = found[c] ? ZnxVector3(0.0, 0.0, 0.0) : ReadTriple(*properties[c]);
    for (int i = 0; i < 3; ++i) values[c][i] = v[i];
  }
  const ZnxTransformData& data = std::as_const(*node).GetTransformData();

  if (drivers) {
    // l counts participating layers only. The first layer that takes part acts as the base, even
    // when earlier stack layers are muted or empty.
    int32_t l = -1;
    for (int32_t at = 0, layers = drivers->mLayers.GetCount(); at < layers; ++at) {
      const ZnxNodeDrivers::Layer& layer = drivers->mLayers[at];
      if (!layer.mTakesPart) continue;
      ++l;
      for (int c = 0; c < 3; ++c) {
        if (!layer.mCurveNodes[c]) continue;
        const double* v = nullptr;
        // Points v at the evaluated channels of this layer's curve node for channel c, and returns
        // their count.
        const int32_t channels = EvaluateDriven(*drivers, at, c, time, v);
        if (channels <= 0) continue;
        if (l == 0) {
          // The base layer sets the values, whatever its weight and blend mode.
          for (int32_t i = 0; i < 3 && i < channels; ++i) values[c][i] = v[i];
        } else {
          // Later layers blend with the channel's own rule: translation component-wise, rotation
          // and scaling according to the layer's accumulation modes.
          BlendLayer(values[c], 3, v, channels, *properties[c], &data, time,
                     static_cast<ZnxAnimLayer*>(layer.mLayer), rules[c]);
        }
      }
    }
  }

  auto clamp = [](double* v, const ZnxLimits& limits) {
    const ZnxVector3 r = limits.Apply(ZnxVector3(v[0], v[1], v[2]));
    for (int i = 0; i < 3; ++i) v[i] = r[i];
  };
  // Limits are applied only while the matching Active property is set, and after all layers are
  // blended.
  if (node->TranslationActive.Get<bool>()) clamp(values[0], data.GetTranslationLimits());
  if (node->RotationActive.Get<bool>()) {
    if (node->GetRotationSpaceForLimitOnly(0)) {
      // Clamped in the node's own rotation space, then back to plain angles.
      ZnxAffineMatrix plain;
      plain.SetRotationOnlyXYZ(ZnxVector4(values[1][0], values[1][1], values[1][2], 0.0));
      ZnxVector4 inSpace(0.0, 0.0, 0.0, 0.0);
      data.GetRotationData().EulerFromMatrix(plain, inSpace);
      double a[3] = {inSpace[0], inSpace[1], inSpace[2]};
      clamp(a, data.GetRotationLimits());
      ZnxAffineMatrix back;
      data.GetRotationData().RotationMatrix(ZnxVector4(a[0], a[1], a[2], 0.0), back);
      // The clamped angles are read back as plain angles from the matrix, so they may differ from
      // the input triple even when nothing was clamped.
      const ZnxVector4 angles = back.GetRotationOnly();
      for (int i = 0; i < 3; ++i) values[1][i] = angles[i];
    } else {
      clamp(values[1], data.GetRotationLimits());
    }
  }
  if (node->ScalingActive.Get<bool>()) clamp(values[2], data.GetScalingLimits());

  translation = ZnxVector4(values[0][0], values[0][1], values[0][2], 0.0);
  rotation = ZnxVector4(values[1][0], values[1][1], values[1][2], 0.0);
  // Scaling goes straight into the entry, where EvaluateGlobal picks it up, while translation and
  // rotation go back to the caller.
  entry.mLocalScaling = ZnxVector4(values[2][0], values[2][1], values[2][2], 0.0);
}

// The cached layer records stay valid while the graph epoch, lookup generation and stack match,
// and each layer's mute state equals the recorded one. In that case only the playback copies are
// refreshed, after a curve edit, and only when they are stale. Otherwise every record is rebuilt
// from the stack.
ZnxNodeDrivers* ZnxAnimEvalClassic::NodeDrivers(ZnxNodeEvaluation& entry, ZnxAnimStack* stack,
                                                ZnxProperty* const properties[3]) {
  ZnxNodeDrivers* drivers = entry.mDrivers;
  // Allocated on first use and then kept in the entry for later evaluations.
  if (!drivers) drivers = entry.mDrivers = ZnxNew<ZnxNodeDrivers>();
  const uint64_t generation = GetState().GetLookupGeneration();
  bool known = drivers->mGraphEpoch == ZnxGraphEpoch() &&
               drivers->mLookupGeneration == generation && drivers->mStack == stack;
  // Muting is a property value, not a link: read at every evaluation.
  for (int32_t i = 0, n = drivers->mLayers.GetCount(); known && i < n; ++i) {
    const ZnxNodeDrivers::Layer& layer = drivers->mLayers[i];
    // A record without a layer has no mute state to compare and counts as unchanged.
    known = !layer.mLayer ||
            static_cast<ZnxAnimLayer*>(layer.mLayer)->Mute.Get<bool>() == layer.mMuted;
  }
  if (known) {
    const uint64_t curveEpoch = CurveEditEpoch();
    // Curve edits change key data but not links, so recopying the playback data is enough. The
    // epoch is stored even when nothing was stale.
    if (drivers->mCurveEpoch != curveEpoch) {
      if (IsPlaybackStale(*drivers)) CopyPlayback(*drivers);
      drivers->mCurveEpoch = curveEpoch;
    }
    return drivers;
  }

  // Taken before the lookups so that any graph change made while they run can be detected below.
  const uint64_t epoch = ZnxGraphEpoch();
  drivers->mLayers.Clear();
  drivers->mStack = stack;
  const int32_t layerCount = stack->GetLayerCount();
  for (int32_t l = 0; l < layerCount; ++l) {
    ZnxAnimLayer* layer = stack->GetLayer(l);
    // Every stack layer gets a record, null or muted ones included, so record indexes match stack
    // indexes. Curve nodes are looked up only for participating layers.
    ZnxNodeDrivers::Layer found{layer, layer && layer->Mute.Get<bool>(), TakesPart(layer),
                                {nullptr, nullptr, nullptr}, {-1, -1, -1}, {0, 0, 0}};
    if (found.mTakesPart) {
      for (int c = 0; c < 3; ++c) {
        found.mCurveNodes[c] = GetPropertyCurveNode(*properties[c], layer);
      }
    }
    drivers->mLayers.Add(found);
  }
  // A lookup that had to be forgotten on the way may answer differently when asked again: such
  // drivers serve this evaluation only.
  const bool settled = ZnxGraphEpoch() == epoch && GetState().GetLookupGeneration() == generation;
  drivers->mGraphEpoch = settled ? epoch : 0;
  drivers->mLookupGeneration = generation;
  // A rebuilt record always takes fresh playback copies.
  CopyPlayback(*drivers);
  return drivers;
}

const ZnxNodeEvaluation* ZnxAnimEvalClassic::EvaluateGlobal(ZnxNodeEvaluation& entry,
                                                            ZnxNode* node,
                                                            const ZnxVector4& translation,
                                                            const ZnxVector4& rotation,
                                                            ZnxTime time, int32_t pivotSet,
                                                            bool applyTarget) {
  // Composes the node's global transform from local rotation, scaling and translation. Without a
  // parent, the global parts are the local ones.
  const ZnxTransformData& data = std::as_const(*node).GetTransformData();
  ZnxAffineMatrix rl;
  data.RotationMatrix(rotation, rl, false);
  ZnxAffineMatrix sl;
  sl.ScaleRowsInPlace(entry.mLocalScaling);
  ZnxVector4 tl;
  data.ComputeTranslation(tl, translation, rl, sl);

  ZnxAffineMatrix rg = rl, ssg = sl;
  ZnxVector4 tg = tl;
  const ZnxNodeEvaluation* above = nullptr;
  if (ZnxNode* parent = entry.mParent) {
    // Brings the parent's record up to date first, which recurses up the parent chain.
    above = NodeEntry(parent, time, pivotSet, applyTarget, false);
    const ZnxAffineMatrix& gp = above->mGlobalTransform;
    const ZnxVector4& sp = above->mLocalScaling;
    ZnxAffineMatrix rp;
    rp.SetRotation(gp.GetRotation());
    rg = rp * rl;
    // The parent's global with its rotation taken out. This leaves the scale and shear part that
    // is combined with the node's own scaling.
    const ZnxAffineMatrix hp = rp.Inverse() * gp;
    data.ComposeScaleShear(ssg, hp, sl, rl, sp);
    // The local translation is transformed as a point (w = 1) by the parent's full global
    // transform.
    tg = gp.MultiplyPoint(ZnxVector4(tl[0], tl[1], tl[2], 1.0));
  }
  // The look-at rotation replaces the composed global rotation, parent rotation included.
  if (applyTarget && node->GetTarget()) rg = LookAtRotation(node, tg, time, pivotSet);
  data.ComposeGlobal(entry.mGlobalTransform, tg, rg, ssg);
  return above;
}

// Builds rows x, y, z: x points from the position to the target's global translation, and z = x ×
// up, y = z × x. Up comes from the up node's position, or else from world Y, converted when the
// scene's axis system differs from the default one.
ZnxAffineMatrix ZnxAnimEvalClassic::LookAtRotation(ZnxNode* node, const ZnxVector4& position,
                                                   ZnxTime time, int32_t pivotSet) {
  auto direction = [](const ZnxVector4& v) { return ZnxVector4(v[0], v[1], v[2], 0.0); };
  ZnxNode* target = node->GetTarget();
  ZnxVector4 x = direction(
      GetNodeGlobalTransform(target, time, pivotSet, false, false).GetTranslation() - position);
  // A target at the same position leaves x zero instead of dividing by zero.
  if (x.Length() > 0.0) x.Normalize();
  ZnxVector4 up(0.0, 1.0, 0.0, 0.0);
  ZnxVector4 fallback(0.0, 0.0, 0.0, 0.0);
  if (ZnxNode* upNode = node->GetTargetUp()) {
    up = direction(
        GetNodeGlobalTransform(upNode, time, pivotSet, false, false).GetTranslation() - position);
  } else {
    fallback = ZnxVector4(0.0, 0.0, up.DotProduct(x), 0.0);
    ZnxScene* scene = node->GetScene();
    ZnxGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
    if (settings) {
      ZnxAffineMatrix m;
      settings->GetAxisSystem().GetConversionMatrix(ZnxAxisSystem(), m);
      if (!m.IsIdentity(1e-6)) {
        up = direction(m.MultiplyPoint(ZnxVector4(0.0, 1.0, 0.0, 1.0)));
        fallback = direction(m.MultiplyPoint(ZnxVector4(0.0, 0.0, up.DotProduct(x), 1.0)));
      }
    }
  }
  // When x is parallel to up, the fallback is used. Example: target straight above gives x =
  // (0,1,0) and up·x = 1, so the fallback is (0,0,1). Then z = (1,0,0) and y = (0,0,1).
  if (x.CrossProduct(up).Length() < 1e-6) up = fallback;
  if (up.Length() > 0.0) up.Normalize();
  ZnxVector4 z = direction(x.CrossProduct(up));
  ZnxVector4 y = direction(z.CrossProduct(x));
  if (y.Length() > 0.0) y.Normalize();
  if (z.Length() > 0.0) z.Normalize();
  ZnxAffineMatrix look;
  look.SetRow(0, x);
  look.SetRow(1, y);
  look.SetRow(2, z);
  ZnxAffineMatrix post;
  post.SetRotation(node->GetPostTargetRotation());
  // The node's post-target rotation is applied after the look-at frame.
  return look * post;
}

// ---- properties ----------------------------------------------------------------------------

void ZnxAnimEvalClassic::EvaluatePropertyValue(ZnxPropertyEvaluation& entry,
                                               const ZnxProperty& property, ZnxTime time) {
  const int32_t typeCode = property.GetPropertyDataType().GetType();
  const int32_t count = ComponentCount(typeCode);
  // A type without components, or an entry without a destination, returns without marking the
  // entry valid.
  if (count <= 0 || !entry.GetValue()) return;
  double* value = GrowScratch(mValues, mValueCapacity, count);
  // Remembers which form was read, so the write-back below uses the same form.
  int32_t readCode = 12;
  switch (count) {
    case 1: property.Get(value, 12); break;
    case 2: {
      ZnxVector2 v;
      property.Get(&v, 13);
      value[0] = v[0];
      value[1] = v[1];
      readCode = 13;
      break;
    }
    case 3: {
      ZnxVector3 v;
      property.Get(&v, 14);
      for (int i = 0; i < 3; ++i) value[i] = v[i];
      readCode = 14;
      break;
    }
    case 4: {
      ZnxVector4 v;
      property.Get(&v, 15);
      for (int i = 0; i < 4; ++i) value[i] = v[i];
      readCode = 15;
      break;
    }
    default: {
      ZnxMatrix m;
      property.Get(&m, 16);
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) value[r * 4 + c] = m[r][c];
      }
      readCode = 16;
      break;
    }
  }

  ZnxObject* owner = property.GetOwner();
  ZnxScene* scene = owner ? owner->GetScene() : nullptr;
  ZnxAnimStack* stack = scene ? scene->GetCurrentAnimationStack() : nullptr;
  if (stack && time.Get() != ZnxTime::kInfinite) {
    const int32_t layerCount = stack->GetLayerCount();
    bool animated = false;
    for (int32_t l = 0; l < layerCount && !animated; ++l) {
      ZnxAnimLayer* layer = stack->GetLayer(l);
      animated = TakesPart(layer) && GetPropertyCurveNode(property, layer) != nullptr;
    }
    if (animated) {
      // Unlike node channels, the first layer blends too, with its own weight and mode, starting
      // from zero. Example: an additive layer at weight 100 with value 7 gives 0 + 1·7 = 7, while
      // an override at weight 50 gives 3.5.
      for (int32_t i = 0; i < count; ++i) value[i] = 0.0;
      for (int32_t l = 0; l < layerCount; ++l) {
        ZnxAnimLayer* layer = stack->GetLayer(l);
        if (!TakesPart(layer)) continue;
        ZnxAnimCurveNode* curveNode = GetPropertyCurveNode(property, layer);
        if (!curveNode) continue;
        const double* v = nullptr;
        // A curve node with no channels yields a count of 0 or less, which BlendLayer ignores.
        const int32_t channels = EvaluateCurveNode(curveNode, time, v);
        // Plain properties always blend component-wise: no transform data, no quaternion rotation
        // and no multiplicative scaling.
        BlendLayer(value, count, v, channels, property, nullptr, time, layer, Rule::kGeneral);
      }
    }
  }

  switch (readCode) {
    case 12: ZnxConvertValue(entry.GetValue(), entry.GetTypeCode(), value, 12); break;
    case 13: {
      ZnxVector2 v(value[0], value[1]);
      ZnxConvertValue(entry.GetValue(), entry.GetTypeCode(), &v, 13);
      break;
    }
    case 14: {
      ZnxVector3 v(value[0], value[1], value[2]);
      ZnxConvertValue(entry.GetValue(), entry.GetTypeCode(), &v, 14);
      break;
    }
    case 15: {
      ZnxVector4 v(value[0], value[1], value[2], value[3]);
      ZnxConvertValue(entry.GetValue(), entry.GetTypeCode(), &v, 15);
      break;
    }
    default: {
      ZnxMatrix m;
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) m[r][c] = value[r * 4 + c];
      }
      ZnxConvertValue(entry.GetValue(), entry.GetTypeCode(), &m, 16);
      break;
    }
  }
  entry.mValid = true;
}
