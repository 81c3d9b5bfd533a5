/*
 * Keeps every attribute of a key in one record: flag bits, two float data words for the slopes, a
 * word packing two 16-bit weights and a word packing two 16-bit velocities. The default
 * implementation's setters change only the bits under their own mask through Replace, and a key
 * that turns cubic first passes through CubicReset, which must run while the old interpolation
 * bits are still in place. TCB keys read and write the data words as raw floats instead of the
 * fixed-point form, and the hooks make and free keys through the SDK allocator.
 */
#include "sdk/object/znx_anim_curve_key_impl.h"

#include <cmath>
#include <cstring>

#include "sdk/foundation/znx_alloc.h"

namespace {

using Flags = ZnxAnimCurveKeyFlags;

// Flags outside the mask stay and bits outside it are dropped: Replace(0x2108, 0xe, 0x4) gives
// 0x2104, a linear key keeping its tangent bits.
uint32_t Replace(uint32_t flags, uint32_t mask, uint32_t bits) {
  return (flags & ~mask) | (bits & mask);
}

// value × 9999 truncated toward zero, limited to the signed 16-bit range.
int16_t ToFixed(double value) {
  // 0.5 gives 4999.5, truncated to 4999; results beyond the range stop at 32767 or -32767, and
  // NaN, the only value unequal to itself, gives 0.
  const double scaled = std::trunc(value * ZnxAnimCurveKeyRecord::kFixedUnit);
  if (!(scaled == scaled)) return 0;
  if (scaled > INT16_MAX) return INT16_MAX;
  if (scaled < -INT16_MAX) return -INT16_MAX;
  return static_cast<int16_t>(scaled);
}

}  // namespace

// ---- record --------------------------------------------------------------------------------

int16_t ZnxAnimCurveKeyRecord::WeightToFixed(float weight) {
  // NaN compares false everywhere and so ends up at the lower limit.
  if (weight > kMaxWeight) weight = kMaxWeight;
  if (!(weight >= kMinWeight)) weight = kMinWeight;
  // At the upper limit 0.99 this stores 9899.
  return ToFixed(weight);
}

int16_t ZnxAnimCurveKeyRecord::VelocityToFixed(float velocity) {
  // Velocities beyond ±3.2767 do not fit the stored form: they stop at its limits instead
  // of wrapping to the other sign.
  return ToFixed(velocity);
}

// Words 2 and 3 are copied bit for bit into a float, so a TCB bias comes back exactly; indices
// outside 0 to 3 read 0.
float ZnxAnimCurveKeyRecord::GetWordAsFloat(int32_t index) const {
  switch (index) {
    case 0: return mData0;
    case 1: return mData1;
    case 2:
    case 3: {
      float value;
      const uint32_t word = index == 2 ? mData2 : mData3;
      memcpy(&value, &word, sizeof value);
      return value;
    }
    default: return 0.0f;
  }
}

void ZnxAnimCurveKeyRecord::SetWordAsFloat(int32_t index, float value) {
  switch (index) {
    case 0: mData0 = value; break;
    case 1: mData1 = value; break;
    case 2: memcpy(&mData2, &value, sizeof value); break;
    case 3: memcpy(&mData3, &value, sizeof value); break;
    default: break;
  }
}

void ZnxAnimCurveKeyRecord::CubicReset() {
  mData2 = Pack(kDefaultWeight, kDefaultWeight);
  mData3 = 0;
  mFlags &= ~(Flags::eWeightedMask | Flags::eVelocityMask);
}

void ZnxAnimCurveKeyRecord::Set(ZnxTime time, float value, uint32_t interpolation,
                                uint32_t tangent, float data0, float data1, uint32_t weighted,
                                float rightWeight, float nextLeftWeight, float rightVelocity,
                                float nextLeftVelocity) {
  mTime = time;
  mValue = value;
  // The test reads the old interpolation, so it must come before the Replace below; only a key
  // becoming cubic loses its velocity bits here, since nothing else in Set clears them.
  if (!IsCubic() && (interpolation & Flags::eInterpolationMask) == Flags::eCubic) CubicReset();
  mFlags = Replace(mFlags, Flags::eInterpolationMask, interpolation);
  mFlags = Replace(mFlags, Flags::eTangentWithOverridesMask, tangent);
  mData0 = data0;
  mData1 = data1;
  mFlags = Replace(mFlags, Flags::eWeightedMask, weighted);
  mData2 = Pack(WeightToFixed(rightWeight), WeightToFixed(nextLeftWeight));
  mData3 = Pack(VelocityToFixed(rightVelocity), VelocityToFixed(nextLeftVelocity));
  mFlags &= ~Flags::eShowMask;
}

// ---- key implementation --------------------------------------------------------------------

ZnxAnimCurveKeyImpl& ZnxAnimCurveKeyDefaultImpl::CopyFrom(const ZnxAnimCurveKeyImpl& other) {
  // Keys of another implementation have no record to take over.
  if (const auto* key = dynamic_cast<const ZnxAnimCurveKeyDefaultImpl*>(&other)) {
    // The time goes through the virtual SetKeyTime first; the record copy then writes the same
    // time into mTime again.
    SetKeyTime(key->GetKeyTime());
    mRecord = key->mRecord;
  }
  return *this;
}

void ZnxAnimCurveKeyDefaultImpl::SetCubic(ZnxTime time, float value) {
  mRecord.mTime = time;
  mRecord.mValue = value;
  // A key that was already cubic keeps its velocity bits, because only CubicReset clears them.
  if (!mRecord.IsCubic()) mRecord.CubicReset();
  uint32_t flags = Replace(mRecord.mFlags, Flags::eInterpolationMask, Flags::eCubic);
  flags = Replace(flags, Flags::eTangentWithOverridesMask, Flags::kDefaultTangent);
  flags &= ~(Flags::eWeightedMask | Flags::eShowMask);
  mRecord.mFlags = flags;
  mRecord.mData0 = 0.0f;
  mRecord.mData1 = 0.0f;
  mRecord.mData2 = ZnxAnimCurveKeyRecord::Pack(ZnxAnimCurveKeyRecord::kDefaultWeight,
                                               ZnxAnimCurveKeyRecord::kDefaultWeight);
  mRecord.mData3 = 0;
}

void ZnxAnimCurveKeyDefaultImpl::SetTcb(ZnxTime time, float value, float tension,
                                        float continuity, float bias) {
  mRecord.mTime = time;
  mRecord.mValue = value;
  if (!mRecord.IsCubic()) mRecord.CubicReset();
  mRecord.mFlags &= ~0x7d06u;
  mRecord.mFlags |= Flags::eCubic | Flags::eTangentTCB;
  // The three floats take data words 0 to 2, so the packed weights in word 2 give way to the bias
  // bits while the velocities in word 3 stay.
  mRecord.SetWordAsFloat(0, tension);
  mRecord.SetWordAsFloat(1, continuity);
  mRecord.SetWordAsFloat(2, bias);
  mRecord.mFlags &= ~Flags::eShowMask;
}

uint32_t ZnxAnimCurveKeyDefaultImpl::GetInterpolationBits() const {
  return mRecord.mFlags & Flags::eInterpolationMask;
}

void ZnxAnimCurveKeyDefaultImpl::SetInterpolationBits(uint32_t bits) {
  if (!mRecord.IsCubic() && (bits & Flags::eInterpolationMask) == Flags::eCubic) {
    mRecord.CubicReset();
  }
  mRecord.mFlags = Replace(mRecord.mFlags, Flags::eInterpolationMask, bits);
}

uint32_t ZnxAnimCurveKeyDefaultImpl::GetTangentBits(bool includeOverrides) const {
  // With overrides the break, clamp and time-independent bits come along: mask 0x7f00 instead of
  // 0xf00.
  return mRecord.mFlags &
         (includeOverrides ? uint32_t(Flags::eTangentWithOverridesMask) : uint32_t(Flags::eTangentMask));
}

void ZnxAnimCurveKeyDefaultImpl::SetTangentBits(uint32_t bits) {
  mRecord.mFlags = Replace(mRecord.mFlags, Flags::eTangentWithOverridesMask, bits);
}

uint32_t ZnxAnimCurveKeyDefaultImpl::GetWeightedBits() const {
  return mRecord.mFlags & Flags::eWeightedMask;
}

void ZnxAnimCurveKeyDefaultImpl::SetWeightedBits(uint32_t bits, uint32_t mask) {
  // The caller's mask is narrowed to the two weighted bits; mask 0x1000000 with bits 0 clears only
  // the right flag.
  mRecord.mFlags = Replace(mRecord.mFlags, mask & Flags::eWeightedMask, bits);
}

void ZnxAnimCurveKeyDefaultImpl::SetWeightValue(int32_t index, double weight) {
  // Only the two weight indices act; any other index changes nothing.
  if (index != 2 && index != 3) return;
  float w = static_cast<float>(weight);
  if (w > ZnxAnimCurveKeyRecord::kMaxWeight) w = ZnxAnimCurveKeyRecord::kMaxWeight;
  int16_t fixed = ToFixed(w);
  if (fixed < 1) fixed = 1;
  // Example: w 0.005 stores 49 (49.995 truncated), and a slope of 2 becomes 2 × 49.995 / 49 ≈
  // 2.0406, so slope times stored weight stays 2 × 0.005 × 9999. The stored weight is at least 1
  // however small or negative w is.
  if (w < 0.010001f) {
    // A weight too small for the fixed-point form keeps the product of slope and weight.
    float& slope = index == 2 ? mRecord.mData0 : mRecord.mData1;
    slope = static_cast<float>(double(slope) * double(w) * ZnxAnimCurveKeyRecord::kFixedUnit /
                               double(fixed));
  }
  mRecord.SetWeight(index - 2, fixed);
}

uint32_t ZnxAnimCurveKeyDefaultImpl::GetVelocityBits() const {
  return mRecord.mFlags & Flags::eVelocityMask;
}

void ZnxAnimCurveKeyDefaultImpl::SetVelocityBits(uint32_t bits, uint32_t mask) {
  mRecord.mFlags = Replace(mRecord.mFlags, mask & Flags::eVelocityMask, bits);
}

uint32_t ZnxAnimCurveKeyDefaultImpl::GetConstantBit() const {
  return mRecord.mFlags & Flags::eConstantNext;
}

void ZnxAnimCurveKeyDefaultImpl::SetConstantBit(uint32_t bits) {
  mRecord.mFlags = Replace(mRecord.mFlags, Flags::eConstantNext, bits);
}

float ZnxAnimCurveKeyDefaultImpl::GetDataValue(int32_t index) const {
  // TCB keys skip the fixed-point form: every index 0 to 3 reads a raw word as a float.
  if (mRecord.IsTCB()) return mRecord.GetWordAsFloat(index);
  switch (index) {
    case 0: return mRecord.mData0;
    case 1: return mRecord.mData1;
    case 2:
    // A stored 3333 reads back as 3333 / 9999, about 0.3333.
    case 3: return static_cast<float>(mRecord.GetWeight(index - 2) / ZnxAnimCurveKeyRecord::kFixedUnit);
    case 4:
    case 5: return static_cast<float>(mRecord.GetVelocity(index - 4) / ZnxAnimCurveKeyRecord::kFixedUnit);
    default: return 0.0f;
  }
}

void ZnxAnimCurveKeyDefaultImpl::SetDataValue(int32_t index, float value) {
  // A TCB write to index 2 or 3 replaces the whole word, both packed halves.
  if (mRecord.IsTCB()) {
    mRecord.SetWordAsFloat(index, value);
    return;
  }
  switch (index) {
    case 0: mRecord.mData0 = value; break;
    case 1: mRecord.mData1 = value; break;
    case 2:
    case 3: mRecord.SetWeight(index - 2, ZnxAnimCurveKeyRecord::WeightToFixed(value)); break;
    case 4:
    case 5: mRecord.SetVelocity(index - 4, ZnxAnimCurveKeyRecord::VelocityToFixed(value)); break;
    default: break;
  }
}

void ZnxAnimCurveKeyDefaultImpl::SetShowBits(uint32_t bits) {
  mRecord.mFlags = Replace(mRecord.mFlags, Flags::eShowMask, bits);
}

uint32_t ZnxAnimCurveKeyDefaultImpl::GetShowBits() const {
  return mRecord.mFlags & Flags::eShowMask;
}

void ZnxAnimCurveKeyDefaultImpl::SetBreakBit(bool on) {
  if (on) {
    mRecord.mFlags |= Flags::eGenericBreak;
  } else {
    mRecord.mFlags &= ~uint32_t(Flags::eGenericBreak);
  }
}

bool ZnxAnimCurveKeyDefaultImpl::GetBreakBit() const {
  return (mRecord.mFlags & Flags::eGenericBreak) != 0;
}

// ---- hooks ---------------------------------------------------------------------------------

ZnxAnimCurveKeyImpl* ZnxAnimCurveKeyDefaultImpl::CreateHook() {
  // Released through DestroyHook, which pairs ZnxDelete with this ZnxNew.
  return ZnxNew<ZnxAnimCurveKeyDefaultImpl>();
}

ZnxAnimCurveKeyImpl* ZnxAnimCurveKeyDefaultImpl::CloneHook(const ZnxAnimCurveKeyImpl* source) {
  // A key from another implementation yields null rather than a partial copy; the copy takes the
  // whole record, time included.
  const auto* key = dynamic_cast<const ZnxAnimCurveKeyDefaultImpl*>(source);
  if (!key) return nullptr;
  auto* copy = ZnxNew<ZnxAnimCurveKeyDefaultImpl>();
  copy->mRecord = key->mRecord;
  return copy;
}

void ZnxAnimCurveKeyDefaultImpl::DestroyHook(ZnxAnimCurveKeyImpl* key) { ZnxDelete(key); }
