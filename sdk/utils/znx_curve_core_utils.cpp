/*
 * Implements the static curve-core operations declared in the header over AnimCurveCore key
 * records, reading and rewriting each key's flag word through a few masks. Comparing and counting
 * only read keys, while mode setting rewrites flags in place between BeginKeyModify and
 * EndKeyModify. Conversion, resampling and merging build a destination from evaluated samples or
 * copied keys, and they work from a private copy whenever source and destination are the same
 * object. The interpolation and tangent-mode unions share one process-wide flag that KeysWereMixed
 * reads back, so its value depends on the order of those calls across all curves.
 */
#include "sdk/utils/znx_curve_core_utils.h"

#include <atomic>
#include <cmath>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_key_attributes.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/foundation/znx_status.h"

namespace {

// Process-wide result of the union calls: any curve whose keys differ sets it to 1, and only a
// curve without keys sets it back to 0.
std::atomic<int32_t> gCurveCoreUtilsMixed{0};

// Masks of the key flag word: the interpolation bits, the tangent-mode bits, and the wider tangent
// field that mode setting replaces as a whole.
constexpr uint32_t kCurveUtilsInterpolation = 0x0E;
constexpr uint32_t kCurveUtilsTangent = 0x0F00;
constexpr uint32_t kCurveUtilsTangentField = 0x7F00;

// Absolute difference only, with no relative scaling, so large values must match almost exactly.
bool CurveUtilsNear(double a, double b) { return std::fabs(a - b) <= ZnxCurveCoreUtils::kTolerance; }

bool CurveUtilsIsUserTangent(uint32_t flags) {
  // Only the mode bits are kept, so the plain and broken user modes both match whatever else the
  // field holds.
  const uint32_t mode = flags & kCurveUtilsTangent;
  return mode == CurveKeyFlag::kModeUser || mode == CurveKeyFlag::kModeUserBroken;
}

// A key as these operations make it: no weighting, weights 1/3, no velocity.
CurveKeyRecord CurveUtilsRecord(ZnxTime time, float value, uint32_t flags, float data0, float data1) {
  CurveKeyRecord record;
  record.time = time;
  record.value = value;
  // Weighting and velocity bits are stripped whatever the caller passes, which matches the default
  // weights packed into data2.
  record.flags = flags & ~(CurveKeyFlag::kWeightedMask | CurveKeyFlag::kVelocityMask);
  record.data0 = data0;
  record.data1 = data1;
  record.data2 = CurveKeyAttributes::Pack(kCurveDefaultWeight, kCurveDefaultWeight);
  record.data3 = 0;
  return record;
}

// The flags of a key of interpolation i and tangent mode t; an automatic cubic key is also
// time-independent.
uint32_t CurveUtilsModeFlags(uint32_t interpolation, uint32_t tangentMode) {
  // Only the interpolation bits of the first argument and the tangent-field bits of the second
  // survive. A cubic key whose tangent mode contains the kTangentAuto bit also gains
  // kTimeIndependent.
  uint32_t flags = (interpolation & kCurveUtilsInterpolation) | (tangentMode & kCurveUtilsTangentField);
  if ((interpolation & kCurveUtilsInterpolation) == CurveKeyFlag::kCubic && (tangentMode & CurveKeyFlag::kTangentAuto)) {
    flags |= CurveKeyFlag::kTimeIndependent;
  }
  return flags;
}

// Writes the flags into the key's own record when they differ, and says so to the curve.
void CurveUtilsSetFlags(AnimCurveCore& core, int32_t index, uint32_t flags) {
  // Returning early avoids both a private copy of the attributes and a change notification when
  // nothing differs.
  if (core.GetKeyFlags(index) == flags) return;
  core.GetPrivateAttributes(index)->flags = flags;
  core.NotifyChange(CurveChange::kAttributes, index);
}

void CurveUtilsSetData(AnimCurveCore& core, int32_t index, int32_t column, float value) {
  const CurveKeyAttributes* attributes = core.GetKeyAttributes(index);
  // A key without attributes has no current value, so the write below always happens for it;
  // column 0 selects data0, any other column data1.
  const float current = attributes ? (column == 0 ? attributes->data0 : attributes->data1) : 0.0f;
  if (attributes && current == value) return;
  CurveKeyAttributes* own = core.GetPrivateAttributes(index);
  (column == 0 ? own->data0 : own->data1) = value;
  core.NotifyChange(CurveChange::kAttributes, index);
}

bool CurveUtilsUnion(uint32_t& bits, const AnimCurveCore& core, ZnxStatus* status, uint32_t mask) {
  // Cleared first, so a failing call leaves 0 rather than the caller's old value.
  bits = 0;
  const int32_t count = core.GetKeyCount();
  // An empty curve fails with status code 1 and resets the shared flag.
  if (count <= 0) {
    if (status) status->SetCodeFormatted(1, "No keys");
    gCurveCoreUtilsMixed = 0;
    return false;
  }
  bits = core.GetKeyFlags(0) & mask;
  for (int32_t i = 1; i < count; ++i) {
    const uint32_t own = core.GetKeyFlags(i) & mask;
    bits |= own;
    // After the OR, a key whose own bits are not the whole running union differs from an earlier
    // key. Example: constant (2) then linear (4) gives bits 6, and own 4 ≠ 6 sets the flag.
    if (own != bits) gCurveCoreUtilsMixed = 1;
  }
  return true;
}

// Samples of [start, stop] every period: the count and whether a stop key is due; false for
// an empty range, a period of 0 or less, or more keys than a curve holds.
bool CurveUtilsSampleCount(ZnxTime start, ZnxTime stop, ZnxTime period, bool addStopKey, int32_t& count,
                           bool& extra) {
  // A reversed or empty range and a non-positive period are refused before any arithmetic.
  if (start.Get() >= stop.Get() || period.Get() <= 0) return false;
  // The span fits in 64 unsigned bits whatever the two ends are.
  const uint64_t span = uint64_t(stop.Get()) - uint64_t(start.Get());
  // Whole periods in the span plus the sample at start. Example: a 10 s span at a 3 s period gives
  // 4 samples (0, 3, 6, 9) with 1 s left over, so addStopKey adds a fifth key at the stop. A 9 s
  // span leaves nothing over and gets no extra key.
  const uint64_t n = span / uint64_t(period.Get()) + 1;
  extra = addStopKey && span % uint64_t(period.Get()) > 0;
  // The stop key counts against the curve's key limit; an infinite range at a 1-tick period fails
  // here.
  if (n + (extra ? 1 : 0) > uint64_t(AnimCurveCore::kMaxKeyCount)) return false;
  // The narrowing is exact because n passed the key-count limit.
  count = int32_t(n);
  return true;
}

// Sample i of a range checked by CurveUtilsSampleCount: start + i·period stays inside it.
ZnxTime CurveUtilsSampleTime(ZnxTime start, ZnxTime period, int32_t i) {
  // Unsigned arithmetic avoids signed overflow, and for i below the checked count the sum lies
  // between start and stop, so the cast back is exact.
  return ZnxTime(int64_t(uint64_t(start.Get()) + uint64_t(i) * uint64_t(period.Get())));
}

// Adds samples of the source over [t, end) at the step (at least one) in the given modes.
void CurveUtilsSampleSegment(AnimCurveCore& source, AnimCurveCore& destination, ZnxTime t, ZnxTime end,
                             ZnxTime step, uint32_t flags) {
  // The hint carries the last evaluated position from one Evaluate call to the next, so increasing
  // times search onward from there.
  int32_t hint = 0;
  int64_t x = t.Get();
  // The do-while takes the sample at t even when end equals t, so a curve's last key, whose end is
  // its own time, still gets one sample.
  do {
    const float value = source.Evaluate(ZnxTime(x), &hint);
    // A failed insertion quietly ends the segment.
    if (destination.KeyAdd(ZnxTime(x), CurveUtilsRecord(ZnxTime(x), value, flags, 0.0f, 0.0f)) < 0) return;
    // A non-positive step would never advance, and adding past INT64_MAX would wrap, so both stop
    // after the current sample; a step of 0 therefore gives one sample per key.
    if (step.Get() <= 0 || x > INT64_MAX - step.Get()) return;
    x += step.Get();
  } while (x < end.Get());
}

}  // namespace

// ---- comparing and summarising ---------------------------------------------------------------

bool ZnxCurveCoreUtils::AreEqual(const AnimCurveCore& a, const AnimCurveCore& b) {
  // Default values and key counts are checked first, so curves of different lengths never reach
  // the per-key loop.
  if (!CurveUtilsNear(a.GetDefaultValue(), b.GetDefaultValue())) return false;
  if (a.GetKeyCount() != b.GetKeyCount()) return false;
  for (int32_t i = 0; i < a.GetKeyCount(); ++i) {
    // Times compare in seconds as doubles within the tolerance, not as exact ticks.
    if (!CurveUtilsNear(a.GetKeyTime(i).GetSecondDouble(), b.GetKeyTime(i).GetSecondDouble())) return false;
    if (!CurveUtilsNear(a.GetKeyValue(i), b.GetKeyValue(i))) return false;
    const uint32_t fa = a.GetKeyFlags(i), fb = b.GetKeyFlags(i);
    if ((fa & kCurveUtilsInterpolation) != (fb & kCurveUtilsInterpolation)) return false;
    // Non-cubic keys need only matching interpolation; their data fields are ignored.
    if ((fa & kCurveUtilsInterpolation) != CurveKeyFlag::kCubic) continue;
    if ((fa & kCurveUtilsTangent) != (fb & kCurveUtilsTangent)) return false;
    const CurveKeyAttributes* ra = a.GetKeyAttributes(i);
    const CurveKeyAttributes* rb = b.GetKeyAttributes(i);
    // A key without attributes compares as a default-constructed record.
    const CurveKeyAttributes none;
    if (!ra) ra = &none;
    if (!rb) rb = &none;
    // TCB keys compare both data fields and the bias, and user keys only the two data fields.
    // Automatic modes compare nothing beyond the mode.
    if ((fa & kCurveUtilsTangent) == CurveKeyFlag::kModeTcb) {
      if (!CurveUtilsNear(ra->data0, rb->data0) || !CurveUtilsNear(ra->data1, rb->data1) ||
          !CurveUtilsNear(ra->Bias(), rb->Bias())) {
        return false;
      }
    } else if (CurveUtilsIsUserTangent(fa)) {
      if (!CurveUtilsNear(ra->data0, rb->data0) || !CurveUtilsNear(ra->data1, rb->data1)) return false;
    }
  }
  return true;
}

bool ZnxCurveCoreUtils::GetInterpolationUnion(uint32_t& bits, const AnimCurveCore& core, ZnxStatus* status) {
  return CurveUtilsUnion(bits, core, status, kCurveUtilsInterpolation);
}

bool ZnxCurveCoreUtils::GetTangentModeUnion(uint32_t& bits, const AnimCurveCore& core, ZnxStatus* status) {
  return CurveUtilsUnion(bits, core, status, kCurveUtilsTangent);
}

// Reads the shared flag as last written by any union call on any curve.
int32_t ZnxCurveCoreUtils::KeysWereMixed() { return gCurveCoreUtilsMixed; }

bool ZnxCurveCoreUtils::CountKeysByKind(const AnimCurveCore& core, ZnxCurveKeyCounts& counts) {
  // Reset first, so values the caller left in the struct are discarded.
  counts = ZnxCurveKeyCounts();
  for (int32_t i = 0; i < core.GetKeyCount(); ++i) {
    const uint32_t flags = core.GetKeyFlags(i);
    switch (flags & kCurveUtilsInterpolation) {
      case CurveKeyFlag::kConstant:
        ++counts.mConstant;
        break;
      case CurveKeyFlag::kLinear:
        ++counts.mLinear;
        break;
      case CurveKeyFlag::kCubic:
        switch (flags & kCurveUtilsTangent) {
          case CurveKeyFlag::kModeAuto: ++counts.mCubicAuto; break;
          case CurveKeyFlag::kModeAutoBroken: ++counts.mCubicAutoBreak; break;
          case CurveKeyFlag::kModeUser: ++counts.mCubicUser; break;
          case CurveKeyFlag::kModeUserBroken: ++counts.mCubicUserBreak; break;
          case CurveKeyFlag::kModeTcb: ++counts.mCubicTcb; break;
          // A tangent mode outside the five listed, such as a break bit alone, is counted nowhere,
          // so the counts can sum to fewer than the keys.
          default: break;
        }
        break;
      default:
        break;
    }
  }
  // Always true; there is no failure path.
  return true;
}

// ---- key modes --------------------------------------------------------------------------------

CurveChannelNode* ZnxCurveCoreUtils::SetKeyModesRecursive(uint32_t interpolation, uint32_t tangentMode,
                                                          CurveChannelNode* node) {
  if (!node) return node;
  // Children are handled depth first, before this node's curve; a node without a curve still
  // passes the call to its children.
  for (int32_t i = 0; i < node->GetCount(); ++i) SetKeyModesRecursive(interpolation, tangentMode, node->Get(i));
  AnimCurveCore* core = node->GetCurve();
  if (!core) return node;
  // The flag writes are bracketed so the curve sees a single modification span.
  core->BeginKeyModify();
  for (int32_t k = 0; k < core->GetKeyCount(); ++k) {
    uint32_t flags = core->GetKeyFlags(k);
    // The interpolation bits and the whole tangent field are replaced, and every other flag bit of
    // the key is kept.
    flags = (flags & ~kCurveUtilsInterpolation) | (interpolation & kCurveUtilsInterpolation);
    flags = (flags & ~kCurveUtilsTangentField) | (tangentMode & kCurveUtilsTangentField);
    if ((flags & kCurveUtilsInterpolation) == CurveKeyFlag::kCubic && (tangentMode & CurveKeyFlag::kTangentAuto)) {
      flags |= CurveKeyFlag::kTimeIndependent;
    }
    CurveUtilsSetFlags(*core, k, flags);
  }
  core->EndKeyModify();
  return node;
}

AnimCurveCore& ZnxCurveCoreUtils::ConvertKeys(AnimCurveCore& source, AnimCurveCore& destination,
                                              uint32_t interpolation, uint32_t tangentMode, ZnxTime step) {
  if (&source == &destination) {
    // The samples read the curve as it was.
    AnimCurveCore copy;
    copy.CopyFrom(source, true);
    return ConvertKeys(copy, destination, interpolation, tangentMode, step);
  }
  // The destination starts as a full copy of the source, and the loop then adds keys into it, one
  // source key at a time.
  destination.CopyFrom(source, true);
  const uint32_t wanted = interpolation & kCurveUtilsInterpolation;
  const uint32_t target = tangentMode & kCurveUtilsTangent;
  destination.BeginKeyModify();
  // Each source key governs the segment up to the next key; the last key's segment ends at its own
  // time, so it yields one sample.
  for (int32_t k = 0, count = source.GetKeyCount(); k < count; ++k) {
    const ZnxTime t = source.GetKeyTime(k);
    const ZnxTime end = k + 1 < count ? source.GetKeyTime(k + 1) : t;
    const uint32_t flags = source.GetKeyFlags(k);
    const uint32_t own = flags & kCurveUtilsTangent;
    // A key of another interpolation is replaced by samples of its segment in the new modes.
    // Example: a linear key at 0 s, the next key at 2 s and a 0.5 s step give keys at 0, 0.5, 1
    // and 1.5 s.
    if ((flags & kCurveUtilsInterpolation) != wanted) {
      CurveUtilsSampleSegment(source, destination, t, end, step, CurveUtilsModeFlags(wanted, tangentMode));
    } else if (wanted == CurveKeyFlag::kCubic && own != target) {
      // Only auto or auto-broken to user, and auto, auto-broken or user to user-broken, become one
      // rewritten key; every other cubic mode change is sampled.
      const bool toUser = target == CurveKeyFlag::kModeUser &&
                          (own == CurveKeyFlag::kModeAuto || own == CurveKeyFlag::kModeAutoBroken);
      const bool toUserBroken = target == CurveKeyFlag::kModeUserBroken &&
                                (own == CurveKeyFlag::kModeAuto || own == CurveKeyFlag::kModeAutoBroken ||
                                 own == CurveKeyFlag::kModeUser);
      if (toUser || toUserBroken) {
        // The new key keeps its time and value. data0 is the source's right derivative at this
        // key, and data1 is the next key's left derivative, or 0 for the last key.
        const float right = source.KeyGetRightDerivative(k);
        const float nextLeft = k + 1 < count ? source.KeyGetLeftDerivative(k + 1) : 0.0f;
        destination.KeyAdd(t, CurveUtilsRecord(t, source.GetKeyValue(k), CurveUtilsModeFlags(wanted, tangentMode),
                                               right, k + 1 < count ? nextLeft : 0.0f));
      } else {
        CurveUtilsSampleSegment(source, destination, t, end, step, CurveUtilsModeFlags(wanted, tangentMode));
      }
    } else {
      // Keys already of the wanted interpolation and tangent mode are copied from the source
      // unchanged.
      destination.KeyAddFromCurve(t, source, k);
    }
  }
  destination.EndKeyModify();
  return destination;
}

// ---- resampling -------------------------------------------------------------------------------

int64_t ZnxCurveCoreUtils::ResampleKeyCount(ZnxTime start, ZnxTime stop, ZnxTime period,
                                            bool addStopKey) {
  int32_t count = 0;
  bool extra = false;
  if (!CurveUtilsSampleCount(start, stop, period, addStopKey, count, extra)) return -1;
  // Adds the stop key to the sample count; every case the helper refuses gives -1.
  return int64_t(count) + (extra ? 1 : 0);
}

void ZnxCurveCoreUtils::Resample(AnimCurveCore& source, AnimCurveCore& destination, ZnxTime start, ZnxTime stop,
                                 ZnxTime period, uint32_t interpolation, uint32_t tangentMode, bool addStopKey) {
  int32_t n = 0;
  bool extra = false;
  // Checked before anything else, so a refused range leaves the destination as it was.
  if (!CurveUtilsSampleCount(start, stop, period, addStopKey, n, extra)) return;
  // The samples must read the old keys, so a copy of the source serves as the input and the call
  // recurses once.
  if (&source == &destination) {
    AnimCurveCore copy;
    copy.CopyFrom(source, true);
    Resample(copy, destination, start, stop, period, interpolation, tangentMode, addStopKey);
    return;
  }
  // The mode bits are masked but, unlike CurveUtilsModeFlags, no time-independent bit is added.
  const uint32_t flags = (interpolation & kCurveUtilsInterpolation) | (tangentMode & kCurveUtilsTangentField);
  // All of the destination's old keys go, including those outside [start, stop].
  destination.KeyClear();
  destination.ReserveKeys(n + (extra ? 1 : 0));
  destination.BeginKeyModify();
  // hint and last are carried from call to call, through the loop and into the stop key.
  int32_t hint = 0, last = 0;
  for (int32_t i = 0; i < n; ++i) {
    const ZnxTime x = CurveUtilsSampleTime(start, period, i);
    destination.KeyAdd(x, CurveUtilsRecord(x, source.Evaluate(x, &hint), flags, 0.0f, 0.0f), &last);
  }
  // The stop key is evaluated at stop itself, not at a multiple of the period.
  if (extra) destination.KeyAdd(stop, CurveUtilsRecord(stop, source.Evaluate(stop, &hint), flags, 0.0f, 0.0f), &last);
  destination.EndKeyModify();
}

void ZnxCurveCoreUtils::ResampleKeepingModes(AnimCurveCore& source, AnimCurveCore& destination, ZnxTime start,
                                             ZnxTime stop, ZnxTime period, bool addStopKey) {
  // Passes the mask of flag bits 12-14 as the extended bits to copy from cubic governing keys.
  ResampleWithModesOf(source, destination, start, stop, period, addStopKey, 0x7000);
}

void ZnxCurveCoreUtils::ResampleWithModesOf(AnimCurveCore& source, AnimCurveCore& destination, ZnxTime start,
                                            ZnxTime stop, ZnxTime period, bool addStopKey, uint32_t extendedMask) {
  int32_t n = 0;
  bool extra = false;
  if (!CurveUtilsSampleCount(start, stop, period, addStopKey, n, extra)) return;
  if (&source == &destination) {
    AnimCurveCore copy;
    copy.CopyFrom(source, true);
    ResampleWithModesOf(copy, destination, start, stop, period, addStopKey, extendedMask);
    return;
  }
  destination.KeyClear();
  destination.ReserveKeys(n + (extra ? 1 : 0));
  destination.BeginKeyModify();
  int32_t hint = 0, last = 0;
  const int32_t count = source.GetKeyCount();
  auto sample = [&](ZnxTime x) {
    // KeyFind gives a fractional key index, so a time halfway between keys 2 and 3 gives 2.5 and
    // floor selects key 2.
    const double f = source.KeyFind(x, &hint);
    // This default holds for times before the first key or past the last, and for a curve without
    // keys.
    uint32_t flags = CurveKeyFlag::kCubic | CurveKeyFlag::kModeAuto;
    float data0 = 0.0f, data1 = 0.0f;
    bool setDerivatives = false;
    // An f equal to count - 1, a time exactly on the last key, still uses that key.
    if (count > 0 && f >= 0.0 && f <= count - 1) {
      const uint32_t governing = source.GetKeyFlags(static_cast<int32_t>(std::floor(f)));
      const uint32_t interpolation = governing & kCurveUtilsInterpolation;
      uint32_t tangent = governing & kCurveUtilsTangent;
      if (interpolation == CurveKeyFlag::kCubic) {
        if (tangent == CurveKeyFlag::kModeUser || tangent == CurveKeyFlag::kModeUserBroken) {
          // Under a user-tangent key, the sample takes the source's slopes at its own time: data0
          // from the right, data1 from the left.
          data0 = source.EvaluateRightDerivative(x);
          data1 = source.EvaluateLeftDerivative(x);
          setDerivatives = true;
        } else if (tangent == CurveKeyFlag::kModeTcb) {
          // TCB parameters are not carried over; such samples become automatic.
          tangent = CurveKeyFlag::kModeAuto;
        }
        flags = interpolation | tangent | (governing & extendedMask);
      } else {
        // Non-cubic keys pass on their interpolation and tangent bits but no extended bits.
        flags = interpolation | tangent;
      }
    }
    const float value = source.Evaluate(x, &hint);
    int32_t index = destination.KeyAdd(x, CurveUtilsRecord(x, value, flags, data0, data1), &last);
    // The derivatives are also set through the curve after insertion, but only when the key was
    // added.
    if (setDerivatives && index >= 0) {
      destination.KeySetRightDerivative(index, data0);
      destination.KeySetLeftDerivative(index, data1);
    }
  };
  for (int32_t i = 0; i < n; ++i) sample(CurveUtilsSampleTime(start, period, i));
  if (extra) sample(stop);
  destination.EndKeyModify();
}

void ZnxCurveCoreUtils::ResampleInPlace(AnimCurveCore& core, ZnxTime period, ZnxTime start, ZnxTime stop, bool snap) {
  // Checked on the raw arguments, before infinite ends are resolved.
  if (start.Get() >= stop.Get() || period.Get() <= 0) return;
  const int32_t count = core.GetKeyCount();
  // Infinite ends fall back to the first and last key times. With no keys, an infinite stop
  // becomes start, and the sample count then refuses the range.
  if (start.Get() == ZnxTime::kMinusInfinite) start = count > 0 ? core.GetKeyTime(0) : ZnxTime(0);
  if (stop.Get() == ZnxTime::kInfinite) stop = count > 0 ? core.GetKeyTime(count - 1) : start;
  ZnxTime first = start;
  // Snapping moves only the first sample, not start: start 15 at period 10 gives m = 10 and a
  // first sample at 20, while the replaced span still begins at 15.
  if (snap && start.Get() % period.Get() != 0) {
    const int64_t m = period.Get() * (start.Get() / period.Get());
    // Division truncates toward zero, so a start below one period, or a negative start, gives m of
    // 0 or less and no snapping; start 5 at period 10 stays 5.
    if (m > 0 && m <= INT64_MAX - period.Get()) first = ZnxTime(m + period.Get());
  }
  int32_t n = 0;
  bool extra = false;
  // Sampling runs up to and including the stop: the stop key is the one a remainder adds.
  if (!CurveUtilsSampleCount(first, stop, period, false, n, extra)) return;
  // The samples are gathered in a separate core, so evaluation reads the untouched curve.
  AnimCurveCore samples;
  samples.ReserveKeys(n);
  int32_t hint = 0;
  for (int32_t i = 0; i < n; ++i) {
    const ZnxTime x = CurveUtilsSampleTime(first, period, i);
    samples.KeyAppendFast(x, core.Evaluate(x, &hint));
  }
  // Keys at 0 and 100, period 10, start 15, stop 50 and snap end as 0, 20, 30, 40, 50, 100.
  core.ReplaceSpan(samples, start, stop, true, true, ZnxTime(0));
}

// ---- merging ----------------------------------------------------------------------------------

void ZnxCurveCoreUtils::Merge(AnimCurveCore& a, AnimCurveCore& b, AnimCurveCore& output) {
  if (&output == &a || &output == &b) {
    // Built aside, so that neither input changes under the merge.
    AnimCurveCore merged;
    merged.CopyFrom(output, false);
    Merge(a, b, merged);
    output.CopyFrom(merged, true);
    return;
  }
  const int32_t countA = a.GetKeyCount(), countB = b.GetKeyCount();
  // If a is empty, the output gets b; if both are empty, the output is left untouched.
  if (countA == 0) {
    if (countB > 0) output.CopyFrom(b, true);
    return;
  }
  if (countB == 0) {
    output.CopyFrom(a, true);
    return;
  }
  const ZnxTime first = b.GetKeyTime(0), last = b.GetKeyTime(countB - 1);
  // When b spans all of a's keys, b replaces a outright.
  if (a.GetKeyTime(0).Get() >= first.Get() && a.GetKeyTime(countA - 1).Get() <= last.Get()) {
    output.CopyFrom(b, true);
    return;
  }
  // n is the index of a's first key at or after b's first time, and g that of a's last key at or
  // before b's last time. Example: a at 0, 1, 2, 3, 5 and b from 2 to 4 give n = 2 and g =
  // floor(3.5) = 3.
  const int32_t n = static_cast<int32_t>(std::ceil(a.KeyFind(first)));
  const int32_t g = static_cast<int32_t>(std::floor(a.KeyFind(last)));
  output.KeyClear();
  output.ReserveKeys((countA - 1) + n + countB - g);
  output.BeginKeyModify();
  // The output order is a's keys before n, all of b, then a's keys after g; in the example that is
  // 0, 1, then b's 2, 3, 4, then 5.
  for (int32_t i = 0; i < n && i < countA; ++i) output.KeyAppendFromCurve(a.GetKeyTime(i), a, i);
  for (int32_t i = 0; i < countB; ++i) output.KeyAppendFromCurve(b.GetKeyTime(i), b, i);
  for (int32_t i = g + 1; i < countA; ++i) output.KeyAppendFromCurve(a.GetKeyTime(i), a, i);
  // The seams: a user tangent of a's that leads into or out of b keeps a's slope there.
  if (n - 1 >= 0 && n < countA) {
    // Only the key just before the first seam changes, and only in data1, which takes a's right
    // derivative at b's first time.
    const uint32_t flags = a.GetKeyFlags(n - 1);
    if ((flags & kCurveUtilsInterpolation) == CurveKeyFlag::kCubic && CurveUtilsIsUserTangent(flags)) {
      CurveUtilsSetData(output, n - 1, 1, a.EvaluateRightDerivative(first));
    }
  }
  if (g >= 0 && g < countA - 1) {
    const uint32_t flags = a.GetKeyFlags(g);
    // The output index of b's last key, since n keys from a come before b's countB keys.
    const int32_t seam = n + countB - 1;
    if ((flags & kCurveUtilsInterpolation) == CurveKeyFlag::kCubic && CurveUtilsIsUserTangent(flags) && seam >= 0 &&
        seam < output.GetKeyCount()) {
      uint32_t own = output.GetKeyFlags(seam);
      own = (own & ~kCurveUtilsInterpolation) | CurveKeyFlag::kCubic;
      // The bits 0x100 and 0x200, counted as automatic and TCB in the header, and the bits 12-14
      // that resampling copies are cleared before the mode becomes user broken.
      own &= ~(0x100u | 0x200u | 0x7000u);
      own = (own & ~kCurveUtilsTangent) | CurveKeyFlag::kModeUserBroken;
      CurveUtilsSetFlags(output, seam, own);
      // data0 takes a's left derivative at b's last time, and data1 takes key g's own data1, or 0
      // when that key has no attributes.
      CurveUtilsSetData(output, seam, 0, a.EvaluateLeftDerivative(last));
      const CurveKeyAttributes* attributes = a.GetKeyAttributes(g);
      CurveUtilsSetData(output, seam, 1, attributes ? attributes->data1 : 0.0f);
    }
  }
  output.EndKeyModify();
}

// ---- distance outside the keys ----------------------------------------------------------------

ZnxTime ZnxCurveCoreUtils::TimeBeforeFirstKey(const AnimCurveCore& core, ZnxTime time) {
  // Without keys, both distances are 0.
  if (core.GetKeyCount() == 0) return ZnxTime(0);
  const ZnxTime first = core.GetKeyTime(0);
  // Positive when the time is earlier: a first key at 1 s and a time of 0.5 s give 0.5 s.
  return time.Get() < first.Get() ? first - time : ZnxTime(0);
}

ZnxTime ZnxCurveCoreUtils::TimeAfterLastKey(const AnimCurveCore& core, ZnxTime time) {
  if (core.GetKeyCount() == 0) return ZnxTime(0);
  const ZnxTime last = core.GetKeyTime(core.GetKeyCount() - 1);
  // The sign is last minus time, so a time after the last key gives a negative result: a last key
  // at 2 s and a time of 3 s give -1 s.
  return time.Get() > last.Get() ? last - time : ZnxTime(0);
}
