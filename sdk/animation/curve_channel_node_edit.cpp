// Whole-tree operations on channel trees: key queries and edits over every curve, cloning and
// copying with layer chains, span replacement with rotation continuity, and snapshots.

#include <algorithm>
#include <cmath>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve_channel_data_type.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/curve_channel_snapshot.h"
#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/animation/znx_euler_continuity.h"
#include "sdk/animation/znx_rotation_order.h"
#include "sdk/foundation/znx_alloc.h"

namespace {

// Layer chains are short; a longer walk means a damaged chain.
constexpr int32_t kEditMaxChain = 1 << 16;

// A null mask selects every index; otherwise a zero byte at an index deselects that index.
bool EditChannelOn(const uint8_t* mask, int32_t index) { return !mask || mask[index] != 0; }

// Calls visit(core) on each selected curve of the subtree, in tree order.
template <typename Visit>
void EditVisitCurves(const CurveChannelNode* node, const uint8_t* mask, Visit&& visit) {
  // The node's own curve is gated by mask[0], the same byte that gates child 0 below, so for a
  // masked node the curve and the first child are selected or skipped together.
  if (AnimCurveCore* curve = node->GetCurve(); curve && EditChannelOn(mask, 0)) visit(curve);
  for (int32_t i = 0; i < node->GetCount(); ++i) {
    if (!EditChannelOn(mask, i)) continue;
    // Child i's subtree receives the mask advanced by i, so the byte that selected the child also
    // gates that child's own curve.
    EditVisitCurves(node->Get(i), mask ? mask + i : nullptr, visit);
  }
}

// The same over the node and, with includeLayers, each node of its layer chain after it.
template <typename Visit>
void EditVisitChain(const CurveChannelNode* node, const uint8_t* mask, bool includeLayers,
                    Visit&& visit) {
  // The step counter caps the walk at kEditMaxChain nodes, so a chain that loops back on itself
  // cannot spin forever.
  int32_t steps = 0;
  for (const CurveChannelNode* n = node; n && steps < kEditMaxChain;
       n = includeLayers ? n->GetNextLayer() : nullptr, ++steps) {
    EditVisitCurves(n, mask, visit);
  }
}

// Adds offset to ticks. The two infinite sentinels pass through unchanged. On signed overflow the
// result saturates: a positive offset gives kInfinite and a negative one gives kMinusInfinite.
int64_t EditShift(int64_t ticks, int64_t offset) {
  if (ticks == ZnxTime::kInfinite || ticks == ZnxTime::kMinusInfinite) return ticks;
  int64_t out = 0;
  if (__builtin_add_overflow(ticks, offset, &out)) return offset > 0 ? ZnxTime::kInfinite
                                                                      : ZnxTime::kMinusInfinite;
  return out;
}

// Reads the curves of the first three children at time as an angle vector. A missing child or
// curve leaves its component at 0, and the fourth component is always 0.
ZnxVector4 EditAngles(const CurveChannelNode& node, ZnxTime time) {
  ZnxVector4 v(0.0, 0.0, 0.0, 0.0);
  for (int32_t i = 0; i < 3 && i < node.GetCount(); ++i) {
    if (AnimCurveCore* curve = node.Get(i)->GetCurve()) v[i] = curve->Evaluate(time);
  }
  return v;
}

// Returns the Euclidean length of up to four child values at time, and children without a curve
// add nothing. For example, values 0.6 and 0.8 with the other two curves missing give 1.0.
double EditQuaternionLength(const CurveChannelNode& node, ZnxTime time) {
  double sum = 0.0;
  for (int32_t i = 0; i < 4 && i < node.GetCount(); ++i) {
    if (AnimCurveCore* curve = node.Get(i)->GetCurve()) {
      const double v = curve->Evaluate(time);
      sum += v * v;
    }
  }
  return std::sqrt(sum);
}

}  // namespace

// ---- Key queries -----------------------------------------------------------------------

int32_t CurveChannelNode::KeyCount(bool includeLayers) const {
  int32_t total = 0;
  EditVisitCurves(this, nullptr, [&](AnimCurveCore* c) { total += c->GetKeyCount(); });
  // The next layer is asked with includeLayers true, so every layer further down the chain adds
  // its keys too.
  if (includeLayers && mNextLayer) total += mNextLayer->KeyCount(true);
  return total;
}

int32_t CurveChannelNode::ChildKeyCount(int32_t index) const {
  int32_t total = 0;
  int32_t steps = 0;
  // Sums the keys of child number index in this node and in each of its layers. Layers with too
  // few children add nothing, and the child's own layer chains are not counted, because KeyCount
  // is called with false.
  for (const CurveChannelNode* n = this; n && steps < kEditMaxChain; n = n->mNextLayer, ++steps) {
    if (index >= 0 && index < n->GetCount()) total += n->Get(index)->KeyCount(false);
  }
  return total;
}

void CurveChannelNode::GetKeyStatistics(int32_t& curveCount, int32_t& totalKeys,
                                        int32_t& minKeys, int32_t& maxKeys) const {
  curveCount = 0;
  totalKeys = 0;
  // Starting at the int32 extremes lets the first curve set both bounds. With no curves, these
  // extremes are what the caller receives.
  minKeys = 2147483647;
  maxKeys = -2147483647 - 1;
  EditVisitCurves(this, nullptr, [&](AnimCurveCore* c) {
    const int32_t n = c->GetKeyCount();
    ++curveCount;
    totalKeys += n;
    minKeys = std::min(minKeys, n);
    maxKeys = std::max(maxKeys, n);
  });
}

// Only widens the span. start and stop move just when some curve on the layer chain has keys, and
// only outward to its first and last key times. With no keys they stay as given and false is
// returned.
bool CurveChannelNode::WidenTimeSpan(ZnxTime& start, ZnxTime& stop) const {
  bool any = false;
  int64_t first = ZnxTime::kInfinite;
  int64_t last = ZnxTime::kMinusInfinite;
  EditVisitChain(this, nullptr, true, [&](AnimCurveCore* c) {
    if (c->GetKeyCount() == 0) return;
    any = true;
    first = std::min(first, c->GetKeyTime(0).Get());
    last = std::max(last, c->GetKeyTime(c->GetKeyCount() - 1).Get());
  });
  if (!any) return false;
  start = ZnxTime(std::min(start.Get(), first));
  stop = ZnxTime(std::max(stop.Get(), last));
  return true;
}

bool CurveChannelNode::GetTimeSpan(ZnxTime& start, ZnxTime& stop) const {
  // Seeding an inverted empty span makes WidenTimeSpan produce exactly the chain's first and last
  // key times.
  start = ZnxTime(ZnxTime::kInfinite);
  stop = ZnxTime(ZnxTime::kMinusInfinite);
  return WidenTimeSpan(start, stop);
}

ZnxTime CurveChannelNode::FirstKeyCurve(AnimCurveCore** curveOut, const uint8_t* mask,
                                        bool includeLayers) const {
  AnimCurveCore* found = nullptr;
  int64_t best = ZnxTime::kInfinite;
  EditVisitChain(this, mask, includeLayers, [&](AnimCurveCore* c) {
    if (c->GetKeyCount() == 0) return;
    const int64_t t = c->GetKeyTime(0).Get();
    // Strict comparison keeps the earliest curve in tree-and-chain order when two first keys share
    // a time.
    if (!found || t < best) {
      best = t;
      found = c;
    }
  });
  if (curveOut) *curveOut = found;
  // With no keyed curve the result is kMinusInfinite, the opposite end from the search, and
  // *curveOut is set to null.
  return ZnxTime(found ? best : ZnxTime::kMinusInfinite);
}

ZnxTime CurveChannelNode::LastKeyCurve(AnimCurveCore** curveOut, const uint8_t* mask,
                                       bool includeLayers) const {
  AnimCurveCore* found = nullptr;
  int64_t best = ZnxTime::kMinusInfinite;
  EditVisitChain(this, mask, includeLayers, [&](AnimCurveCore* c) {
    if (c->GetKeyCount() == 0) return;
    const int64_t t = c->GetKeyTime(c->GetKeyCount() - 1).Get();
    if (!found || t > best) {
      best = t;
      found = c;
    }
  });
  if (curveOut) *curveOut = found;
  // Mirrors FirstKeyCurve: with no keyed curve the result is kInfinite and *curveOut is null.
  return ZnxTime(found ? best : ZnxTime::kInfinite);
}

ZnxTime CurveChannelNode::FirstKeyTime(const uint8_t* mask, bool includeLayers) const {
  return FirstKeyCurve(nullptr, mask, includeLayers);
}

ZnxTime CurveChannelNode::LastKeyTime(const uint8_t* mask, bool includeLayers) const {
  return LastKeyCurve(nullptr, mask, includeLayers);
}

int32_t CurveChannelNode::KeysAtTime(ZnxTime time, int32_t* cursor, const uint8_t* mask,
                                     double tolerance, double low, double high) const {
  int32_t curves = 0;
  int32_t matched = 0;
  EditVisitCurves(this, mask, [&](AnimCurveCore* c) {
    ++curves;
    if (c->GetKeyCount() == 0) return;
    // The KeyFind result is treated as a fractional key index. A key is present when that index
    // rounds to a whole key within tolerance. With tolerance 0 the index must already be whole.
    const double f = c->KeyFind(time, cursor);
    const double nearest = std::round(f);
    const bool at = tolerance == 0.0 ? f == nearest : std::fabs(f - nearest) <= tolerance;
    if (!at || nearest < 0 || nearest >= c->GetKeyCount()) return;
    const double value = c->GetKeyValue(static_cast<int32_t>(nearest));
    // The key's value must lie inside [low, high], bounds included.
    if (value >= low && value <= high) ++matched;
  });
  // Returns 2 when every visited curve has a matching key, 1 when some do, and 0 when none do. A
  // curve with no keys is still counted in curves but can never match, so it rules out 2.
  if (matched == curves) return 2;
  return matched > 0 ? 1 : 0;
}

bool CurveChannelNode::HasRegularKeys(ZnxTime period) const {
  bool found = false;
  EditVisitCurves(this, nullptr, [&](AnimCurveCore* c) {
    if (found || c->GetKeyCount() < 2) return;
    ZnxTime shortest, longest, average;
    c->GetKeySpacing(shortest, longest, average);
    // Average spacing equals the shortest spacing only when every gap equals the shortest one,
    // meaning the keys are evenly spaced. That spacing must also be no longer than period.
    if (average.Get() != shortest.Get() || shortest.Get() > period.Get()) return;
    for (int32_t k = 1; k < c->GetKeyCount() && !found; ++k) {
      // Key 0 is skipped. The search stops at the first cubic-auto key that also has a zero auto
      // tangent.
      found = CurveKeyFlag::IsCubicAuto(c->GetKeyFlags(k)) && c->KeyHasZeroAuto(k);
    }
  });
  return found;
}

uint32_t CurveChannelNode::SumChangeCounters() const {
  uint32_t total = 0;
  // The unsigned sum wraps modulo 2^32.
  EditVisitCurves(this, nullptr, [&](AnimCurveCore* c) { total += c->GetChangeCounter(); });
  return total;
}

uint32_t CurveChannelNode::SumChangeCountersLow() const {
  uint32_t total = 0;
  EditVisitChain(this, nullptr, true,
                 [&](AnimCurveCore* c) { total += c->GetChangeCounter() & 0xFFFFu; });
  return total;
}

ZnxTime CurveChannelNode::NextKeyTime(ZnxTime time, const uint8_t* mask,
                                      bool includeLayers) const {
  bool any = false;
  int64_t best = 0;
  EditVisitChain(this, mask, includeLayers, [&](AnimCurveCore* c) {
    const int32_t n = c->GetKeyCount();
    if (n == 0) return;
    const double f = c->KeyFind(time);
    // floor(f)+1 is the first key after time. With keys at 10, 20 and 30, time 15 gives f 0.5 and
    // k 1, which is 20. Time 20 gives f 1.0 and k 2, which is 30.
    int32_t k = std::clamp(static_cast<int32_t>(std::floor(f)) + 1, 0, n);
    // Steps back one key when the key before k is already later than time, so a KeyFind index that
    // lands one past still finds the earliest later key.
    if (k > 0 && c->GetKeyTime(k - 1).Get() > time.Get()) k = k - 1;
    if (k >= n) return;
    const int64_t t = c->GetKeyTime(k).Get();
    if (t > time.Get() && (!any || t < best)) {
      best = t;
      any = true;
    }
  });
  // Returns time itself when no selected curve has a later key, so callers detect the end by
  // comparing for equality.
  return any ? ZnxTime(best) : time;
}

ZnxTime CurveChannelNode::PreviousKeyTime(ZnxTime time, const uint8_t* mask) const {
  bool any = false;
  int64_t best = 0;
  EditVisitCurves(this, mask, [&](AnimCurveCore* c) {
    const int32_t n = c->GetKeyCount();
    if (n == 0) return;
    const double f = c->KeyFind(time);
    // ceil(f)-1 is the last key before time. With keys at 10, 20 and 30, time 25 gives f 1.5 and k
    // 1, which is 20. Time 20 gives k 0, which is 10. At or before the first key, k is -1 and the
    // curve is skipped.
    int32_t k = std::clamp(static_cast<int32_t>(std::ceil(f)) - 1, -1, n - 1);
    // Moves forward one key when the next key is still earlier than time.
    if (k + 1 < n && c->GetKeyTime(k + 1).Get() < time.Get()) k = k + 1;
    if (k < 0) return;
    const int64_t t = c->GetKeyTime(k).Get();
    if (t < time.Get() && (!any || t > best)) {
      best = t;
      any = true;
    }
  });
  return any ? ZnxTime(best) : time;
}

// ---- Key and value edits ---------------------------------------------------------------

const double* CurveChannelNode::AddKeys(ZnxTime time, const double* values) {
  // Consumes one value per curve in tree order, so the caller must supply at least that many. The
  // returned pointer sits past the last value used, letting several nodes share one buffer.
  EditVisitCurves(this, nullptr, [&](AnimCurveCore* c) {
    CurveKeyRecord key;
    // flags and data2 come from the default key attributes; data0, data1 and data3 are zeroed.
    const CurveKeyAttributes defaults = CurveKeyAttributes::DefaultValues();
    key.time = time;
    key.value = static_cast<float>(*values++);
    key.flags = defaults.flags;
    key.data0 = 0.0f;
    key.data1 = 0.0f;
    key.data2 = defaults.data2;
    key.data3 = 0;
    c->KeyAdd(time, key);
  });
  return values;
}

const double* CurveChannelNode::AppendKeys(ZnxTime time, const double* values,
                                           bool continuity) {
  double turned[3];
  // The continuity path applies only to a node without its own curve and with exactly three
  // children, whose curves are treated as Euler angles.
  if (continuity && !mCurve && GetCount() == 3) {
    ZnxVector4 reference(0.0, 0.0, 0.0, 0.0);
    // PreviousKeyTime returns time itself when no earlier key exists, and in that case the
    // reference stays at zero.
    const ZnxTime previous = PreviousKeyTime(time, nullptr);
    if (previous.Get() != time.Get()) reference = EditAngles(*this, previous);
    const ZnxVector4 wanted(values[0], values[1], values[2], 0.0);
    ZnxVector4 nearest = wanted;
    // Rotation orders outside 0 to 5 skip the nearest-equivalent search, and the angles are
    // appended as given.
    if (mRotationOrder >= 0 && mRotationOrder <= 5) {
      ZnxRotationOrder(mRotationOrder).NearestEquivalentAngles(nearest, wanted, reference);
    }
    for (int i = 0; i < 3; ++i) turned[i] = nearest[i];
    for (int i = 0; i < 3; ++i) {
      if (AnimCurveCore* c = Get(i)->GetCurve()) c->KeyAppendFast(time, float(turned[i]));
    }
    // This path consumes exactly three values even when a child has no curve, unlike the general
    // path below, which consumes one per curve.
    return values + 3;
  }
  EditVisitCurves(this, nullptr,
                  [&](AnimCurveCore* c) { c->KeyAppendFast(time, float(*values++)); });
  return values;
}

bool CurveChannelNode::RemoveKeysAt(ZnxTime time, const uint8_t* mask, double tolerance) {
  bool removed = false;
  EditVisitCurves(this, mask, [&](AnimCurveCore* c) {
    if (c->GetKeyCount() == 0) return;
    const double f = c->KeyFind(time);
    const double nearest = std::round(f);
    const bool at = tolerance == 0.0 ? f == nearest : std::fabs(f - nearest) <= tolerance;
    if (at && nearest >= 0 && nearest < c->GetKeyCount()) {
      // The call comes before `|| removed`, so every selected curve is tried even after an earlier
      // removal succeeds.
      removed = c->KeyRemove(static_cast<int32_t>(nearest)) || removed;
    }
  });
  if (removed) {
    // Candidate state is cleared on the parent's owner when there is a parent, otherwise on this
    // node's own owner.
    CurveChannelNode* owner = mParent ? mParent->GetOwner() : mOwner;
    if (owner) owner->ClearCandidate(0, true);
  }
  return removed;
}

void CurveChannelNode::RemoveKeysInSpan(ZnxTime start, ZnxTime stop) {
  EditVisitCurves(this, nullptr, [&](AnimCurveCore* c) { c->KeyRemoveInSpan(start, stop, false); });
}

double* CurveChannelNode::EvaluateCurves(double* out, ZnxTime time, int32_t* cursor) const {
  EditVisitCurves(this, nullptr, [&](AnimCurveCore* c) { *out++ = c->Evaluate(time, cursor); });
  return out;
}

double* CurveChannelNode::GetDefaults(double* out) const {
  EditVisitCurves(this, nullptr, [&](AnimCurveCore* c) { *out++ = c->GetDefaultValue(); });
  return out;
}

const double* CurveChannelNode::SetDefaults(const double* values) {
  EditVisitCurves(this, nullptr,
                  [&](AnimCurveCore* c) { c->SetDefaultValue(static_cast<float>(*values++)); });
  return values;
}

const float* CurveChannelNode::GetColor() const { return mCurve ? mCurve->GetColor() : nullptr; }

void CurveChannelNode::SetColor(const float* rgb) {
  if (mCurve && rgb) mCurve->SetColor(rgb);
}

bool CurveChannelNode::SetPreExtrapolation(int32_t mode, bool respectLock) {
  if (!mCurve || (respectLock && IsLocked())) return false;
  mCurve->SetPreExtrapolation(mode);
  return true;
}

bool CurveChannelNode::SetPreExtrapolationCount(int32_t count, bool respectLock) {
  if (!mCurve || (respectLock && IsLocked())) return false;
  mCurve->SetPreExtrapolationCount(count);
  return true;
}

bool CurveChannelNode::SetPostExtrapolation(int32_t mode, bool respectLock) {
  if (!mCurve || (respectLock && IsLocked())) return false;
  mCurve->SetPostExtrapolation(mode);
  return true;
}

bool CurveChannelNode::SetPostExtrapolationCount(int32_t count, bool respectLock) {
  if (!mCurve || (respectLock && IsLocked())) return false;
  mCurve->SetPostExtrapolationCount(count);
  return true;
}

bool CurveChannelNode::GetTransformCurves(AnimCurveCore* t[3], AnimCurveCore* r[3],
                                          AnimCurveCore* s[3]) const {
  // Each group (T, R, S) is looked up first by short name anywhere below this node, and only if
  // that fails by its data type.
  const char* shortNames[3] = {"T", "R", "S"};
  const char* typeNames[3] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
  AnimCurveCore** outs[3] = {t, r, s};
  for (int i = 0; i < 3; ++i) {
    const CurveChannelNode* node = FindRecursive(shortNames[i]);
    if (!node) {
      const CurveChannelDataType* type = CurveChannelDataType::FindDataType(typeNames[i]);
      if (type) node = FindTypeRecursive(type);
    }
    // Returns false at the first missing group or axis curve. Outputs for groups and axes reached
    // earlier have already been written.
    if (!node) return false;
    const char* axes[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
      const int32_t index = node->Find(axes[a]);
      AnimCurveCore* curve = index >= 0 ? node->Get(index)->GetCurve() : nullptr;
      if (!curve) return false;
      outs[i][a] = curve;
    }
  }
  return true;
}

// ---- Cloning and copying ---------------------------------------------------------------

CurveChannelNode* CurveChannelNode::Clone(bool asLayer, bool copyKeys, bool emptyCurves,
                                          int32_t layerId) const {
  CurveChannelNode* clone = nullptr;
  if (asLayer) {
    clone = CreateLayerCopy(*this);
  } else {
    // A layerId of -1 keeps this node's layer id.
    clone = ZnxNew<CurveChannelNode>(GetName(), GetUserName(), GetDataType(), mLayerType,
                                     layerId == -1 ? mLayerId : layerId);
    clone->mLockCount = mLockCount;
    clone->mQuaternionMode = mQuaternionMode;
    clone->mRotationOrder = mRotationOrder;
    // Only the tag bit is copied; all other flags keep the new node's own values.
    clone->mFlags = (clone->mFlags & ~kFlagTag) | (mFlags & kFlagTag);
    clone->ClearCandidate(0, true);
    clone->Notify(CurveChannelNotify::kLayers);
    // A clone on a nonzero layer shares this node's owner.
    if (clone->mLayerId != 0) clone->mOwner = mOwner;
  }
  // A curve is created when either flag is set. CopyFrom is passed copyKeys, so emptyCurves alone
  // yields a curve copied with copyKeys false.
  if (mCurve && (copyKeys || emptyCurves)) {
    AnimCurveCore* curve = CreateCurveCore();
    curve->CopyFrom(*mCurve, copyKeys);
    clone->SetCurve(curve, true);
  }
  // Only children are recursed into; this node's own layer chain is not cloned here.
  for (CurveChannelNode* child : mChildren) {
    clone->Add(child->Clone(asLayer, copyKeys, emptyCurves, layerId));
  }
  return clone;
}

CurveChannelNode* CurveChannelNode::CloneSpan(ZnxTime start, ZnxTime stop) const {
  // Builds a curveless shell first. Its curve and each child are then replaced by span-limited
  // versions.
  CurveChannelNode* clone = Clone(false, false, false, -1);
  if (mCurve) clone->SetCurve(mCurve->Clone(start, stop), true);
  // Each placeholder child is replaced at the same index by a span clone that carries the child's
  // layer chain. Removing and then inserting at i keeps the child order unchanged.
  for (int32_t i = 0; i < GetCount() && i < clone->GetCount(); ++i) {
    CurveChannelNode* child = Get(i)->CloneSpanWithLayers(start, stop);
    CurveChannelNode* placeholder = clone->Get(i);
    clone->Remove(i);
    Destroy(placeholder);
    clone->mChildren.InsertAt(i, child);
    child->SetParent(clone);
  }
  return clone;
}

CurveChannelNode* CurveChannelNode::CloneSpanWithLayers(ZnxTime start, ZnxTime stop) const {
  CurveChannelNode* clone = CloneSpan(start, stop);
  CurveChannelNode* tail = clone;
  int32_t steps = 0;
  for (const CurveChannelNode* layer = mNextLayer; layer && steps < kEditMaxChain;
       layer = layer->mNextLayer, ++steps) {
    CurveChannelNode* copy = layer->CloneSpan(start, stop);
    // Each layer copy is owned by the head clone and appended at the tail, which preserves the
    // source chain's order.
    copy->mOwner = clone;
    tail->mNextLayer = copy;
    tail = copy;
  }
  return clone;
}

CurveChannelNode* CurveChannelNode::CopyIntoLayer(int32_t layerId, CurveChannelNode* source) {
  // Passing true makes GetLayerCreate return the layer with this id, creating it if absent.
  CurveChannelNode* layer = GetLayerCreate(layerId, true);
  if (!layer || !source) return nullptr;
  layer->CopyContent(source, false);
  return layer;
}

void CurveChannelNode::CopyContent(CurveChannelNode* source, bool move) {
  if (!source || source == this) return;
  mCandidateState = source->mCandidateState;
  mValueState = source->mValueState;
  for (int i = 0; i < kValueCapacity; ++i) mValues[i] = source->mValues[i];
  mValueTime = source->mValueTime;
  if (source->mCurve) {
    // Moving hands over the curve pointer itself. The source is left without a curve and notified
    // of the change.
    if (move) {
      AnimCurveCore* curve = source->mCurve;
      source->mCurve = nullptr;
      source->Notify(CurveChannelNotify::kCurve);
      SetCurve(curve, true);
    } else if (mCurve) {
      mCurve->CopyFrom(*source->mCurve, true);
    } else {
      SetCurve(source->mCurve->Clone(ZnxTime(ZnxTime::kMinusInfinite),
                                     ZnxTime(ZnxTime::kInfinite)),
               true);
    }
  }
  SetLayerType(source->mLayerType);
  // Only children present on both sides are copied, each with its layer chain. Extra children on
  // either side are left untouched.
  const int32_t shared = std::min(GetCount(), source->GetCount());
  for (int32_t i = 0; i < shared; ++i) {
    Get(i)->CopyContent(source->Get(i), move);
    Get(i)->CopyLayers(source->Get(i), move);
  }
}

void CurveChannelNode::CopyLayers(CurveChannelNode* source, bool move) {
  if (!source || source == this) return;
  // Merges the layer chains by id, assuming both are sorted by ascending id. Example: this chain
  // has 1, 3, 4 and the source has 2, 3. Layer 1 is dropped, a keyless 2 is inserted before 3, 3
  // is kept, and 4 is dropped at the end. Each kept layer then takes its source's content.
  CurveChannelNode* mine = this;
  const CurveChannelNode* theirs = source;
  int32_t steps = 0;
  while (theirs->mNextLayer && steps++ < kEditMaxChain) {
    CurveChannelNode* want = theirs->mNextLayer;
    // Drop the layers only this chain has below the wanted id.
    while (mine->mNextLayer && mine->mNextLayer->mLayerId < want->mLayerId) {
      CurveChannelNode* drop = mine->mNextLayer;
      mine->mNextLayer = drop->mNextLayer;
      // The dropped layer is detached first, so the rest of the chain stays linked here.
      drop->mNextLayer = nullptr;
      Destroy(drop);
      mOwner->Notify(CurveChannelNotify::kLayers);
    }
    if (!mine->mNextLayer || mine->mNextLayer->mLayerId != want->mLayerId) {
      CurveChannelNode* following = mine->mNextLayer;
      // The missing layer is a keyless clone of this node carrying the wanted id, spliced in
      // before the following layer.
      CurveChannelNode* layer = CloneWithoutKeys(want->mLayerId);
      layer->mNextLayer = following;
      mine->mNextLayer = layer;
      mOwner->Notify(CurveChannelNotify::kLayers);
    }
    mine = mine->mNextLayer;
    mine->CopyContent(want, move);
    theirs = want;
  }
  // Once the source chain is exhausted, everything left after the current layer is destroyed.
  if (mine->mNextLayer) {
    CurveChannelNode* rest = mine->mNextLayer;
    mine->mNextLayer = nullptr;
    Destroy(rest);
    mOwner->Notify(CurveChannelNotify::kLayers);
  }
}

void CurveChannelNode::CopyAll(CurveChannelNode* source, bool move) {
  // Content is copied before layers, and CopyContent also brings each shared child's layers along.
  CopyContent(source, move);
  CopyLayers(source, move);
}

void CurveChannelNode::ReplaceSpan(const CurveChannelNode& source, ZnxTime start, ZnxTime stop,
                                   bool keepSpan, bool fillWhenEmpty, ZnxTime timeOffset) {
  // Destination times are the span shifted by timeOffset, saturating as EditShift does. The source
  // is sampled at start and stop, while this node is sampled at the shifted times.
  const ZnxTime shiftedStart(EditShift(start.Get(), timeOffset.Get()));
  const ZnxTime shiftedStop(EditShift(stop.Get(), timeOffset.Get()));
  // The Euler path needs three children on both sides, each with a curve. If any curve is missing,
  // the node is returned unchanged.
  if (mLayerType == kLayerEuler && GetCount() == 3 && source.GetCount() == 3) {
    AnimCurveCore* mine[3] = {};
    const AnimCurveCore* theirs[3] = {};
    for (int i = 0; i < 3; ++i) {
      mine[i] = Get(i)->GetCurve();
      theirs[i] = source.Get(i)->GetCurve();
      if (!mine[i] || !theirs[i]) return;
    }
    double before[3] = {0.0, 0.0, 0.0};
    bool flippedBefore = false;
    ZnxVector4 sourceStop = EditAngles(source, stop);
    bool keysBefore = false;
    // KeyFind above 0 means some curve has a key before shiftedStart. Only then is the inserted
    // span offset to join the existing animation.
    for (AnimCurveCore* c : mine) keysBefore = keysBefore || c->KeyFind(shiftedStart) > 0.0;
    if (keysBefore) {
      flippedBefore = EulerContinuityOffsets(mRotationOrder, EditAngles(source, start),
                                             EditAngles(*this, shiftedStart), before);
      // The source end angles are moved by the same start offsets, so the after-offsets are
      // measured from where the offset span actually ends. Under a flip, Y is mirrored as
      // before[1] minus Y.
      sourceStop[0] += before[0];
      sourceStop[2] += before[2];
      sourceStop[1] = flippedBefore ? before[1] - sourceStop[1] : sourceStop[1] + before[1];
    }
    double after[3] = {0.0, 0.0, 0.0};
    // The after-offsets join the offset span end to this node's existing angles at shiftedStop.
    const bool flippedAfter =
        EulerContinuityOffsets(mRotationOrder, EditAngles(*this, shiftedStop), sourceStop, after);
    for (int i = 0; i < 3; ++i) {
      // Flip flags are passed only for the middle axis, index 1; the other axes get plain offsets.
      mine[i]->ReplaceSpanOffset(*theirs[i], start, stop, float(before[i]), float(after[i]),
                                 i == 1 && flippedBefore, i == 1 && flippedAfter, keepSpan,
                                 fillWhenEmpty, timeOffset);
    }
    return;
  }
  if (mLayerType == kLayerQuaternion) {
    if (GetCount() != source.GetCount()) return;
    // The quaternion's length at both span ends is handed to each component for blending. Child
    // counts must match, and at most four components are replaced.
    const float startLength = float(EditQuaternionLength(*this, shiftedStart));
    const float stopLength = float(EditQuaternionLength(*this, shiftedStop));
    for (int32_t i = 0; i < GetCount() && i < 4; ++i) {
      AnimCurveCore* mine = Get(i)->GetCurve();
      const AnimCurveCore* theirs = source.Get(i)->GetCurve();
      if (mine && theirs) {
        mine->ReplaceSpanBlended(*theirs, start, stop, startLength, stopLength, keepSpan,
                                 fillWhenEmpty, timeOffset);
      }
    }
    return;
  }
  // The generic path replaces this node's curve, then recurses into children only when both sides
  // have the same number of children.
  if (mCurve && source.mCurve) {
    mCurve->ReplaceSpan(*source.mCurve, start, stop, keepSpan, fillWhenEmpty, timeOffset);
  }
  if (GetCount() == source.GetCount()) {
    for (int32_t i = 0; i < GetCount(); ++i) {
      Get(i)->ReplaceSpan(*source.Get(i), start, stop, keepSpan, fillWhenEmpty, timeOffset);
    }
  }
}

// ---- Snapshots -------------------------------------------------------------------------

CurveChannelSnapshot* CurveChannelNode::CreateSnapshot() {
  return ZnxNew<CurveChannelSnapshot>();
}

void CurveChannelNode::DeleteSnapshot(CurveChannelSnapshot* snapshot) {
  // Frees each record along the layer chain, each with all of its children recursively. A null
  // snapshot does nothing.
  while (snapshot) {
    for (CurveChannelSnapshot* child : snapshot->mChildren) DeleteSnapshot(child);
    CurveChannelSnapshot* next = snapshot->mNextLayer;
    ZnxDelete(snapshot);
    snapshot = next;
  }
}

void CurveChannelNode::SaveSnapshot(CurveChannelSnapshot* snapshot) {
  // The given snapshot becomes the head record. Each record's old children and layer records are
  // freed before refilling, so repeated saves do not pile up records.
  CurveChannelSnapshot* record = snapshot;
  int32_t steps = 0;
  for (CurveChannelNode* node = this; node && record && steps < kEditMaxChain;
       node = node->mNextLayer, ++steps) {
    for (CurveChannelSnapshot* child : record->mChildren) DeleteSnapshot(child);
    record->mChildren.Clear();
    DeleteSnapshot(record->mNextLayer);
    record->mNextLayer = nullptr;

    record->mLayerId = node->mLayerId;
    record->mCandidateState = node->mCandidateState;
    record->mValueState = node->mValueState;
    for (int i = 0; i < kValueCapacity; ++i) record->mValues[i] = node->mValues[i];
    record->mValueTime = node->mValueTime;
    // Cache and default values are saved only for nodes with a curve; otherwise those record
    // fields keep their earlier contents.
    if (node->mCurve) {
      record->mCacheValue = node->mCurve->GetCacheValue();
      record->mCacheTime = node->mCurve->GetCacheTime();
      record->mDefaultValue = node->mCurve->GetDefaultValue();
    }
    for (CurveChannelNode* child : node->mChildren) {
      CurveChannelSnapshot* childRecord = CreateSnapshot();
      child->SaveSnapshot(childRecord);
      record->mChildren.Add(childRecord);
    }
    // A layer record is allocated only when another layer follows, so the loop ends together with
    // the node chain.
    if (node->mNextLayer) record->mNextLayer = CreateSnapshot();
    record = record->mNextLayer;
  }
}

void CurveChannelNode::RestoreSnapshot(const CurveChannelSnapshot* snapshot, bool pruneLayers) {
  if (!snapshot) return;
  // Pruning destroys each layer of this chain whose id appears in none of the snapshot's layer
  // records.
  if (pruneLayers) {
    CurveChannelNode* node = this;
    int32_t steps = 0;
    while (node->mNextLayer && steps++ < kEditMaxChain) {
      const int32_t id = node->mNextLayer->mLayerId;
      bool listed = false;
      for (const CurveChannelSnapshot* r = snapshot->mNextLayer; r; r = r->mNextLayer) {
        listed = listed || r->mLayerId == id;
      }
      // A listed layer is stepped past. After a removal, node stays in place so its new next layer
      // is checked.
      if (listed) {
        node = node->mNextLayer;
        continue;
      }
      CurveChannelNode* drop = node->mNextLayer;
      node->mNextLayer = drop->mNextLayer;
      drop->mNextLayer = nullptr;
      Destroy(drop);
      mOwner->Notify(CurveChannelNotify::kLayers);
    }
  }
  const CurveChannelSnapshot* record = snapshot;
  int32_t steps = 0;
  // Nodes and records are paired by position along their chains, and the walk stops at whichever
  // ends first.
  for (CurveChannelNode* node = this; node && record && steps < kEditMaxChain;
       node = node->mNextLayer, record = record->mNextLayer, ++steps) {
    node->mCandidateState = record->mCandidateState;
    node->mValueState = record->mValueState;
    for (int i = 0; i < kValueCapacity; ++i) node->mValues[i] = record->mValues[i];
    node->mValueTime = record->mValueTime;
    if (node->mCurve) {
      node->mCurve->SetCache(record->mCacheTime, record->mCacheValue);
      node->mCurve->SetDefaultValue(static_cast<float>(record->mDefaultValue));
    }
    const int32_t shared = std::min(node->GetCount(), record->mChildren.GetCount());
    // Children are restored by index without pruning, only up to the smaller of the two child
    // counts.
    for (int32_t i = 0; i < shared; ++i) node->Get(i)->RestoreSnapshot(record->mChildren[i], false);
  }
}
