/*
 * Unit tests for the default animation-curve key and its packed record, pinning the numbers a key
 * holds. They cover the flag bits of a new key, the fixed-point counts of weights and velocities,
 * the resets on becoming cubic or TCB, and the create, clone and destroy hooks. Weights (data
 * indices 2 and 3) and velocities (4 and 5) are stored as signed 16-bit counts of 1/9999, while
 * indices 0 and 1, and 2 on a TCB key, stay floats. Each test builds its own key, so no state
 * passes between tests.
 */
#include "sdk/object/znx_anim_curve_key_impl.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Flags = ZnxAnimCurveKeyFlags;

// Lets unique_ptr release keys made by CreateHook or CloneHook through DestroyHook, the release
// those hooks pair with, rather than plain delete.
struct KeyDeleter {
  void operator()(ZnxAnimCurveKeyImpl* key) const { ZnxAnimCurveKeyDefaultImpl::DestroyHook(key); }
};
using KeyPtr = std::unique_ptr<ZnxAnimCurveKeyImpl, KeyDeleter>;

// Reads the raw fixed-point count rather than the float GetDataValue derives from it, so a test
// can check the rounding exactly.
int16_t StoredWeight(const ZnxAnimCurveKeyDefaultImpl& key, int side) {
  return key.GetRecord().GetWeight(side);
}

}  // namespace

// A new key has the default weight 3333 on each side, read back as 3333/9999, and zero time, value
// and velocity.
TEST(ZnxAnimCurveKeyDefaultImpl, NewKeyIsCubicAutoWithOneThirdWeights) {
  KeyPtr key(ZnxAnimCurveKeyDefaultImpl::CreateHook());
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->GetTangentBits(false), 0x100u);
  EXPECT_EQ(key->GetTangentBits(true), 0x2100u);
  EXPECT_EQ(key->GetInterpolationBits(), 8u);
  EXPECT_FLOAT_EQ(key->GetDataValue(2), float(3333 / 9999.0));
  EXPECT_FLOAT_EQ(key->GetDataValue(3), float(3333 / 9999.0));
  EXPECT_EQ(key->GetDataValue(4), 0.0f);
  EXPECT_EQ(key->GetValue(), 0.0f);
  EXPECT_EQ(static_cast<ZnxAnimCurveKeyDefaultImpl&>(*key).GetKeyTime().Get(), 0);
}

TEST(ZnxAnimCurveKeyDefaultImpl, DataValuesAreLimitedAndStoredAsFixedPoint) {
  // Stored counts are value times 9999 truncated toward zero: 0.5 gives 4999.5, stored 4999, and
  // -0.25 gives -2499. Weights are first held between one count and 0.99, so 1.5 becomes 9899 and
  // both 0 and -4 become 1. Velocities are held to plus or minus 32767, so 3.3, which would be
  // 32994, stores 32767.
  const struct {
    int32_t index;
    float value;
    int16_t stored;  // in the weight (2, 3) or velocity (4, 5) half
  } cases[] = {
      {2, 1.5f, 9899},    {2, 0.0f, 1},       {3, 0.5f, 4999},     {2, -4.0f, 1},
      {4, 1.5f, 14998},   {5, -0.25f, -2499}, {4, 3.3f, 32767},    {5, -100.0f, -32767},
  };
  for (const auto& c : cases) {
    ZnxAnimCurveKeyDefaultImpl key;
    key.SetDataValue(c.index, c.value);
    const ZnxAnimCurveKeyRecord& record = key.GetRecord();
    // Indices below 4 select weight side index minus 2, the others velocity side index minus 4.
    const int16_t stored = c.index < 4 ? record.GetWeight(c.index - 2) : record.GetVelocity(c.index - 4);
    EXPECT_EQ(stored, c.stored) << c.index << " " << c.value;
    // The float read back is the stored count over 9999, not the value that was set.
    EXPECT_FLOAT_EQ(key.GetDataValue(c.index), float(c.stored / 9999.0));
  }
  // Outside 0 to 5 nothing is read or written.
  ZnxAnimCurveKeyDefaultImpl key;
  const ZnxAnimCurveKeyRecord before = key.GetRecord();
  key.SetDataValue(6, 1.0f);
  key.SetDataValue(-1, 1.0f);
  EXPECT_EQ(key.GetDataValue(6), 0.0f);
  EXPECT_EQ(key.GetRecord().mData2, before.mData2);
  EXPECT_EQ(key.GetRecord().mData3, before.mData3);
}

// SetTcb makes the key cubic (interpolation bits 8) with tangent bits 0x200, clears the show bits
// and the velocity set before, and keeps its three parameters as plain floats in data 0 to 2, read
// back exactly with no 9999 scaling.
TEST(ZnxAnimCurveKeyDefaultImpl, TcbKeysKeepFloatsInTheDataWords) {
  ZnxAnimCurveKeyDefaultImpl key;
  key.SetInterpolationBits(Flags::eLinear);
  key.SetDataValue(4, 0.5f);  // a velocity that the reset to cubic drops
  key.SetShowBits(Flags::eShowMask);
  key.SetTcb(ZnxTime(10), 2.0f, 0.1f, 0.2f, 0.3f);
  EXPECT_EQ(key.GetInterpolationBits(), 8u);
  EXPECT_EQ(key.GetTangentBits(false), 0x200u);
  EXPECT_EQ(key.GetShowBits(), 0u);
  EXPECT_EQ(key.GetKeyTime().Get(), 10);
  EXPECT_EQ(key.GetValue(), 2.0f);
  EXPECT_EQ(key.GetDataValue(0), 0.1f);
  EXPECT_EQ(key.GetDataValue(1), 0.2f);
  EXPECT_EQ(key.GetDataValue(2), 0.3f);
  EXPECT_EQ(key.GetRecord().GetVelocity(0), 0);

  const uint32_t flags = key.GetRecord().mFlags;
  // On a TCB key index 2 takes 0.5 as a float, not as 4999 counts, and leaves the flags and the
  // other two words as they were.
  key.SetDataValue(2, 0.5f);
  EXPECT_EQ(key.GetDataValue(2), 0.5f);
  EXPECT_EQ(key.GetDataValue(0), 0.1f);
  EXPECT_EQ(key.GetDataValue(1), 0.2f);
  EXPECT_EQ(key.GetRecord().mFlags, flags);
}

TEST(ZnxAnimCurveKeyDefaultImpl, BecomingCubicResetsWeightsAndVelocities) {
  ZnxAnimCurveKeyDefaultImpl key;
  key.SetInterpolationBits(Flags::eLinear);
  key.SetDataValue(2, 0.5f);
  key.SetDataValue(5, 1.0f);
  key.SetWeightedBits(Flags::eWeightedMask, Flags::eWeightedMask);
  key.SetVelocityBits(Flags::eVelocityRight, Flags::eVelocityMask);
  EXPECT_EQ(StoredWeight(key, 0), 4999);  // still there while the key is linear
  // Going from linear to cubic puts both weights back to 3333, zeroes the velocities and clears
  // the weighted and velocity bits.
  key.SetInterpolationBits(Flags::eCubic);
  EXPECT_EQ(StoredWeight(key, 0), 3333);
  EXPECT_EQ(StoredWeight(key, 1), 3333);
  EXPECT_EQ(key.GetRecord().GetVelocity(1), 0);
  EXPECT_EQ(key.GetWeightedBits(), 0u);
  EXPECT_EQ(key.GetVelocityBits(), 0u);

  // An already cubic key keeps its velocity bits through SetCubic.
  key.SetVelocityBits(Flags::eVelocityNextLeft, Flags::eVelocityMask);
  key.SetWeightedBits(Flags::eWeightedRight, Flags::eWeightedMask);
  key.SetTangentBits(0x400);
  // SetCubic on a key that is already cubic keeps the velocity bits but clears the weighted bits
  // and sets the tangent bits back to 0x2100, replacing the 0x400 set just before.
  key.SetCubic(ZnxTime(5), 1.5f);
  EXPECT_EQ(key.GetVelocityBits(), uint32_t(Flags::eVelocityNextLeft));
  EXPECT_EQ(key.GetWeightedBits(), 0u);
  EXPECT_EQ(key.GetTangentBits(true), 0x2100u);
  EXPECT_EQ(key.GetValue(), 1.5f);
}

TEST(ZnxAnimCurveKeyDefaultImpl, BitSettersTouchOnlyTheirField) {
  ZnxAnimCurveKeyDefaultImpl key;
  key.SetWeightedBits(Flags::eWeightedRight, Flags::eWeightedRight);
  EXPECT_EQ(key.GetWeightedBits(), uint32_t(Flags::eWeightedRight));
  key.SetWeightedBits(Flags::eWeightedNextLeft, Flags::eWeightedNextLeft | 0x8);
  EXPECT_EQ(key.GetWeightedBits(), uint32_t(Flags::eWeightedMask));
  EXPECT_EQ(key.GetInterpolationBits(), 8u);  // the mask cannot reach other fields

  // Only the one constant bit, 0x100, is kept from an all-ones argument.
  key.SetConstantBit(0xffffffff);
  EXPECT_EQ(key.GetConstantBit(), 0x100u);
  key.SetConstantBit(0);
  EXPECT_EQ(key.GetConstantBit(), 0u);
  key.SetBreakBit(true);
  EXPECT_TRUE(key.GetBreakBit());
  // The tangent bits read 0x800 alone because SetConstantBit(0) already removed the 0x100 a new
  // key starts with.
  EXPECT_EQ(key.GetTangentBits(false), 0x800u);
  key.SetBreakBit(false);
  EXPECT_FALSE(key.GetBreakBit());
  key.SetShowBits(0xffffffff);
  EXPECT_EQ(key.GetShowBits(), 0x300000u);
  // Outside the show bits and 0x3000000, the word holds just the interpolation bits 8 and the
  // 0x2000 left of the new key's 0x2100 tangent bits.
  EXPECT_EQ(key.GetRecord().mFlags & ~0x3300000u, 0x2008u);
}

TEST(ZnxAnimCurveKeyDefaultImpl, SmallWeightsKeepTheSlopeTimesWeight) {
  ZnxAnimCurveKeyDefaultImpl key;
  key.SetDataValue(0, 2.0f);
  key.SetDataValue(1, 3.0f);
  // A weight that rounds to few counts rescales the slope so slope times weight holds. 0.005 gives
  // 49.995, stored 49, and slope 2.0 becomes 2.0 times 0.005 times 9999 over 49, about 2.0406.
  key.SetWeightValue(2, 0.005);
  EXPECT_EQ(StoredWeight(key, 0), 49);
  EXPECT_NEAR(key.GetDataValue(0), 2.0 * 0.005 * 9999 / 49, 1e-5);
  key.SetWeightValue(3, 0.5);  // large enough: slope unchanged
  EXPECT_EQ(StoredWeight(key, 1), 4999);
  EXPECT_EQ(key.GetDataValue(1), 3.0f);
  key.SetWeightValue(3, 5.0);  // lowered to 0.99
  EXPECT_EQ(StoredWeight(key, 1), 9899);
  key.SetWeightValue(2, 0.0);  // raised to one count
  EXPECT_EQ(StoredWeight(key, 0), 1);
  const ZnxAnimCurveKeyRecord before = key.GetRecord();
  // Indices 1 and 4 are not weights, so SetWeightValue leaves the record unchanged.
  key.SetWeightValue(1, 0.5);
  key.SetWeightValue(4, 0.5);
  EXPECT_EQ(key.GetRecord().mData2, before.mData2);
}

TEST(ZnxAnimCurveKeyRecord, SetFillsTheWholeKey) {
  ZnxAnimCurveKeyRecord record;
  record.mFlags = Flags::eLinear | Flags::eTangentShowLeft | Flags::eVelocityRight;
  // Arguments run time, value, interpolation, tangent, data 0 and 1, weighted bits, two weights
  // and two velocities. The bits 0x10000 and 0x8 lie outside their fields and are dropped. Weights
  // 2.0 and 0.0 store 9899 and 1, and velocities 5.0 and -0.5 store 32767 and -4999.
  record.Set(ZnxTime(7), 4.0f, Flags::eCubic, 0x400 | 0x10000, 1.0f, -1.0f,
             Flags::eWeightedRight | 0x8, 2.0f, 0.0f, 5.0f, -0.5f);
  EXPECT_EQ(record.mTime.Get(), 7);
  EXPECT_EQ(record.mValue, 4.0f);
  // The reset to cubic cleared the velocity bit; the tangent and weighted fields take only
  // their own bits; the show bits are cleared.
  EXPECT_EQ(record.mFlags, uint32_t(Flags::eCubic | 0x400 | Flags::eWeightedRight));
  EXPECT_EQ(record.mData0, 1.0f);
  EXPECT_EQ(record.mData1, -1.0f);
  EXPECT_EQ(record.GetWeight(0), 9899);
  EXPECT_EQ(record.GetWeight(1), 1);
  EXPECT_EQ(record.GetVelocity(0), 32767);
  EXPECT_EQ(record.GetVelocity(1), -4999);
}

TEST(ZnxAnimCurveKeyDefaultImpl, HooksCopyAndRelease) {
  KeyPtr key(ZnxAnimCurveKeyDefaultImpl::CreateHook());
  key->SetTcb(ZnxTime(42), 1.0f, 0.5f, 0.25f, 0.125f);
  KeyPtr copy(ZnxAnimCurveKeyDefaultImpl::CloneHook(key.get()));
  ASSERT_NE(copy, nullptr);
  const auto& a = static_cast<ZnxAnimCurveKeyDefaultImpl&>(*key);
  const auto& b = static_cast<ZnxAnimCurveKeyDefaultImpl&>(*copy);
  EXPECT_EQ(b.GetKeyTime().Get(), 42);
  EXPECT_EQ(b.GetRecord().mFlags, a.GetRecord().mFlags);
  EXPECT_EQ(b.GetDataValue(2), 0.125f);
  // Both hooks accept null: CloneHook returns null for it.
  EXPECT_EQ(ZnxAnimCurveKeyDefaultImpl::CloneHook(nullptr), nullptr);
  ZnxAnimCurveKeyDefaultImpl::DestroyHook(nullptr);

  ZnxAnimCurveKeyDefaultImpl other;
  // CopyFrom takes a key through the base type and fills an existing key with its time and data,
  // where CloneHook makes a new one.
  other.CopyFrom(*key);
  EXPECT_EQ(other.GetKeyTime().Get(), 42);
  EXPECT_EQ(other.GetDataValue(1), 0.25f);
}
