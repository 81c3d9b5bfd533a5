/*
 * Tests the key editing operations of AnimCurveCore: adding, setting, appending, removing,
 * inserting, moving, offsetting and scaling keys, and replacing or merging spans taken from
 * another curve. Each test builds a small curve with KeyAdd or KeyAppendFast, applies one edit,
 * then checks counts, times, values and flags, and calls KeysAreSound to confirm the keys are
 * still consistent. The insert tests use Sample to take the curve's values before and after the
 * edit and compare them point by point, so an insert that changes the shape fails.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve/curve_core_pools.h"
#include "sdk/animation/curve/curve_test_support.h"

using namespace CurveKeyFlag;

namespace {

// Cubic keys in user tangent mode, used wherever a test hands explicit slopes to MakeKey.
constexpr uint32_t kEditUser = kCubic | kModeUser;

// Returns steps + 1 values, both ends included; from -0.5 to 3.5 with 64 steps gives 65 values
// 1/16 s apart.
std::vector<float> Sample(AnimCurveCore& c, double from, double to, int32_t steps) {
  std::vector<float> v;
  // (to - from) * i is a double, so the division by steps is not integer division.
  for (int32_t i = 0; i <= steps; ++i) v.push_back(c.Evaluate(Sec(from + (to - from) * i / steps)));
  return v;
}

}  // namespace

TEST(AnimCurveEdit, AddKeepsOrderAndReplacesAtAnEqualTime) {
  AnimCurveCore c;
  // Counting down makes every new key sort before all existing ones, which exercises insertion at
  // the front 43 times.
  for (int32_t i = 42; i >= 0; --i) c.KeyAdd(Sec(i), MakeKey(i, float(i * 2), kLinear));
  EXPECT_EQ(c.GetKeyCount(), 43);
  EXPECT_EQ(c.GetLastBlock(), 1);
  EXPECT_TRUE(KeysAreSound(c));
  for (int32_t i = 0; i < 43; ++i) EXPECT_EQ(c.GetKeyValue(i), float(i * 2));

  int32_t index = -1;
  // Time 5 matches key 5, so the key is replaced in place: the count stays 43, and both the return
  // value and the index are 5.
  EXPECT_EQ(c.KeyAdd(Sec(5), MakeKey(5, -1, kConstant), &index), 5);
  EXPECT_EQ(index, 5);
  EXPECT_EQ(c.GetKeyCount(), 43);
  EXPECT_EQ(c.GetKeyValue(5), -1.0f);
  EXPECT_EQ(c.GetKeyFlags(5), kConstant);

  // A time a hair before a key is a new key, never a replacement of its neighbour.
  ZnxTime near(Sec(7).Get() - 1);
  // One tick before key 7 sorts ahead of it, so the new key takes index 7 and the old key moves to
  // index 8.
  EXPECT_EQ(c.KeyAdd(near, MakeKey(0, 3, kLinear)), 7);
  EXPECT_EQ(c.GetKeyCount(), 44);
  EXPECT_EQ(c.GetKeyTime(8), Sec(7));
  EXPECT_TRUE(KeysAreSound(c));
}

TEST(AnimCurveEdit, SetAndSetTimeRefuseToBreakTheOrder) {
  AnimCurveCore c;
  for (int32_t i = 0; i < 3; ++i) c.KeyAdd(Sec(i), MakeKey(i, float(i), kLinear));
  EXPECT_FALSE(c.KeySet(1, MakeKey(2, 9, kLinear)));   // equal to the next key's time
  EXPECT_FALSE(c.KeySet(1, MakeKey(-1, 9, kLinear)));  // before the previous key
  EXPECT_FALSE(c.KeySet(5, MakeKey(9, 9, kLinear)));   // would leave keys without a time
  // Time 1.5 lies strictly between the neighbours at 0 and 2, so the key is accepted.
  EXPECT_TRUE(c.KeySet(1, MakeKey(1.5, 9, kLinear)));
  EXPECT_TRUE(c.KeySet(3, MakeKey(4, 1, kLinear)));  // appends into reserved room
  EXPECT_EQ(c.GetKeyCount(), 4);
  // Keys are now at 0, 1.5, 2 and 4, so time 0 equals the previous key's time and is refused.
  EXPECT_FALSE(c.KeySetTime(1, Sec(0)));
  EXPECT_FALSE(c.KeySetTime(1, Sec(3)));
  EXPECT_TRUE(c.KeySetTime(1, Sec(1.25)));
  // Time 0.5 is before key 1, now at 1.25, so the full set is refused like the others.
  EXPECT_FALSE(c.KeySetFull(2, Sec(0.5), 1, kLinear, 0, 0, 0, 0, 0.3f, 0.3f, 0, 0));
  EXPECT_TRUE(KeysAreSound(c));
}

TEST(AnimCurveEdit, AppendRefusesEarlierAndEqualTimes) {
  AnimCurveCore c;
  EXPECT_EQ(c.KeyAppendFast(Sec(1), 1.0f), 0);
  // Earlier and equal times both return -1 and add nothing, so appending only ever grows the curve
  // at its end.
  EXPECT_EQ(c.KeyAppendFast(Sec(0.5), 2.0f), -1);
  EXPECT_EQ(c.KeyAppendFast(Sec(1), 2.0f), -1);
  EXPECT_EQ(c.KeyAppendFromCurve(Sec(1), c, 0), -1);
  EXPECT_EQ(c.GetKeyCount(), 1);
  EXPECT_EQ(c.GetKeyValue(0), 1.0f);
  EXPECT_EQ(c.KeyAppendFromCurve(Sec(2), c, 0), 1);
  // The attribute pointers compare equal, so the copied key refers to the same attribute record as
  // key 0.
  EXPECT_EQ(c.GetKeyAttributes(1), c.GetKeyAttributes(0));
  EXPECT_TRUE(KeysAreSound(c));
}

TEST(AnimCurveEdit, Removing) {
  {
    AnimCurveCore c;
    c.KeyAdd(Sec(1), MakeKey(1, 4.5f, kLinear));
    // Removing the only key empties the curve, and its default value becomes that key's value,
    // 4.5.
    EXPECT_TRUE(c.KeyRemove(0));
    EXPECT_EQ(c.GetKeyCount(), 0);
    EXPECT_EQ(c.GetDefaultValue(), 4.5f);
    // Nothing is left to remove, so the call fails.
    EXPECT_FALSE(c.KeyRemove(0));
  }
  {
    AnimCurveCore c;
    for (int32_t i = 0; i < 100; ++i) c.KeyAppendFast(Sec(i), float(i));
    // Both bounds are inclusive: 51 keys go, 100 - 51 = 49 remain, and old key 61 is now at index
    // 10.
    EXPECT_TRUE(c.KeyRemoveRange(10, 60));
    EXPECT_EQ(c.GetKeyCount(), 49);
    EXPECT_EQ(c.GetKeyValue(10), 61.0f);
    EXPECT_TRUE(KeysAreSound(c));
    // Removing every key leaves a default of 0, the value the first key had.
    EXPECT_TRUE(c.KeyRemoveRange(0, c.GetKeyCount() - 1));
    EXPECT_EQ(c.GetKeyCount(), 0);
    EXPECT_EQ(c.GetDefaultValue(), 0.0f);
  }
  struct SpanCase {
    bool inclusive;
    int32_t remaining;
  };
  // Keys sit at 0, 1, 1.5, 2 and 3. An exclusive span from 1 to 2 removes only 1.5 and leaves 4
  // keys; an inclusive one also removes 1 and 2 and leaves 2.
  for (SpanCase s : {SpanCase{false, 4}, SpanCase{true, 2}}) {
    AnimCurveCore c;
    for (double t : {0.0, 1.0, 1.5, 2.0, 3.0}) c.KeyAdd(Sec(t), MakeKey(t, float(t), kLinear));
    EXPECT_TRUE(c.KeyRemoveInSpan(Sec(1), Sec(2), s.inclusive));
    EXPECT_EQ(c.GetKeyCount(), s.remaining) << s.inclusive;
    EXPECT_TRUE(KeysAreSound(c));
  }
}

TEST(AnimCurveEdit, RemovingKeepsTheNextKeysLeftTangent) {
  AnimCurveCore c;
  c.KeyAdd(Sec(0), MakeKey(0, 0, kEditUser, 1, 2));
  c.KeyAdd(Sec(1), MakeKey(1, 5, kCubic | kModeUserBroken, 3, 4));
  c.KeyAdd(Sec(2), MakeKey(2, 1, kCubic | kModeUserBroken, 5, 6));
  c.KeyAdd(Sec(3), MakeKey(3, 0, kEditUser));
  // Key 2's left slope of 4 comes from the second slope given with key 1.
  EXPECT_FLOAT_EQ(c.KeyGetLeftDerivative(2), 4.0f);
  // Removing key 1 must carry that slope over, so the key now at index 1 still reports 4 and key 0
  // keeps its right slope of 1.
  c.KeyRemove(1);
  EXPECT_FLOAT_EQ(c.KeyGetLeftDerivative(1), 4.0f);
  EXPECT_FLOAT_EQ(c.KeyGetRightDerivative(0), 1.0f);
}

TEST(AnimCurveEdit, InsertKeepsTheShape) {
  {  // Unweighted cubic segment between user keys.
    AnimCurveCore c;
    c.KeyAdd(Sec(0), MakeKey(0, 0, kEditUser, 4, -2));
    c.KeyAdd(Sec(2), MakeKey(2, 3, kEditUser, -2, 1));
    c.KeyAdd(Sec(3), MakeKey(3, 1, kEditUser));
    std::vector<float> before = Sample(c, -0.5, 3.5, 64);
    int32_t index = -1;
    // 0.7 s splits the segment from 0 to 2, so the new key lands at index 1.
    EXPECT_EQ(c.KeyInsert(Sec(0.7), &index), 1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(c.GetKeyCount(), 4);
    std::vector<float> after = Sample(c, -0.5, 3.5, 64);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 2e-4f) << i;
    // Inserting where a key already exists returns that key's index and adds nothing.
    EXPECT_EQ(c.KeyInsert(Sec(0.7)), 1);  // a key is already there
    EXPECT_EQ(c.GetKeyCount(), 4);
  }
  {  // Automatic keys around the new one are refitted to their old derivatives.
    AnimCurveCore c;
    for (double t : {0.0, 1.0, 2.5, 3.0}) {
      c.KeyAdd(Sec(t), MakeKey(t, float(std::sin(t) * 5), kCubic | kModeAuto));
    }
    std::vector<float> before = Sample(c, 0, 3, 60);
    c.KeyInsert(Sec(1.6));
    std::vector<float> after = Sample(c, 0, 3, 60);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-3f) << i;
  }
  {  // Keys on the default record: cubic, automatic, time-independent.
    AnimCurveCore c;
    for (double t : {0.0, 0.5, 2.0, 2.5, 4.0}) c.KeyAppendFast(Sec(t), float(t * t - 3 * t));
    std::vector<float> before = Sample(c, 0, 4, 80);
    c.KeyInsert(Sec(1.2));
    c.KeyInsert(Sec(3.1));
    // Two inserts on five keys give 7.
    EXPECT_EQ(c.GetKeyCount(), 7);
    std::vector<float> after = Sample(c, 0, 4, 80);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-3f) << i;
  }
  {  // TCB keys around the new one get parameters that give back their old derivatives.
    AnimCurveCore c;
    for (double t : {0.0, 1.0, 2.0, 3.5}) c.KeyAppendFast(Sec(t), float(std::cos(t) * 4));
    for (int32_t i = 0; i < 4; ++i) {
      c.KeySetTCB(i, c.GetKeyTime(i), c.GetKeyValue(i), 0.2f, 0.1f * float(i), -0.2f);
    }
    std::vector<float> before = Sample(c, 0, 3.5, 70);
    c.KeyInsert(Sec(1.4));
    // A key inserted between TCB keys is itself in TCB mode.
    EXPECT_EQ(c.GetKeyFlags(2) & kTangentModeMask, kModeTcb);
    std::vector<float> after = Sample(c, 0, 3.5, 70);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-3f) << i;
  }
  {  // Exact mode on a weighted segment splits the weights as well.
    AnimCurveCore c;
    c.KeyAdd(Sec(0), MakeKey(0, 0, kEditUser, 30, 0));
    c.KeyAdd(Sec(1), MakeKey(1, 10, kEditUser));
    c.KeySetRightWeight(0, 0.1f, false);
    c.KeySetLeftWeight(1, 0.6f, false);
    std::vector<float> before = Sample(c, 0, 1, 40);
    // SetCache stores the time and value that KeyInsertAtCache then inserts.
    c.SetCache(Sec(0.4), c.Evaluate(Sec(0.4)));
    int32_t index = -1;
    ASSERT_TRUE(c.KeyInsertAtCache(&index, kCubic, kModeUser, 0x400000, true,
                                   ZnxTime(ZnxTime::kInfinite), 0.0));
    // 0.4 s lies between the keys at 0 and 1, so the new key lands at index 1.
    EXPECT_EQ(index, 1);
    std::vector<float> after = Sample(c, 0, 1, 40);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 2e-3f) << i;
    // The exact mode refuses a key that already exists.
    c.SetCache(Sec(0.4), 1.0);
    // A key now exists at 0.4 s, so this exact-mode insert is refused.
    EXPECT_FALSE(c.KeyInsertAtCache(&index, kCubic, kModeUser, 0x400000, true,
                                    ZnxTime(ZnxTime::kInfinite), 0.0));
  }
  AnimCurveCore empty;
  // An empty curve has no segment to split, so the insert is refused, here with a null index
  // pointer.
  EXPECT_FALSE(empty.KeyInsertAtCache(nullptr, kCubic, kModeUser, 0, true,
                                      ZnxTime(ZnxTime::kInfinite), 0.0));
}

TEST(AnimCurveEdit, MoveResortsPastNeighbours) {
  AnimCurveCore c;
  for (int32_t i = 0; i < 5; ++i) c.KeyAdd(Sec(i), MakeKey(i, float(i), kLinear));
  // 1.5 s is still between the keys at 0 and 2, so the index does not change.
  EXPECT_EQ(c.KeyMove(1, Sec(1.5)), 1);
  // Moving to 3.5 s passes the keys at 2 and 3, and value 1 travels with the key to index 3.
  EXPECT_EQ(c.KeyMove(1, Sec(3.5)), 3);  // 0, 2, 3, 3.5, 4
  EXPECT_EQ(c.GetKeyValue(3), 1.0f);
  EXPECT_TRUE(KeysAreSound(c));
  // Onto another key's exact time: pushed past it by the minimum spacing.
  int32_t moved = c.KeyMove(0, Sec(4));
  // Key 0 is moved onto the key at 4 s and ends exactly one minimum spacing after it.
  EXPECT_EQ(c.GetKeyTime(moved).Get(), Sec(4).Get() + AnimCurveCore::GetMinimumKeySpacing().Get());
  EXPECT_EQ(c.GetKeyCount(), 5);
  EXPECT_TRUE(KeysAreSound(c));
}

TEST(AnimCurveEdit, OffsetsAndScales) {
  AnimCurveCore empty;
  empty.SetDefaultValue(1.0f);
  // With no keys, the value offset goes to the default value: 1 + 2 = 3.
  EXPECT_TRUE(empty.KeyOffset(false, Sec(5), 2.0f));
  EXPECT_EQ(empty.GetDefaultValue(), 3.0f);

  AnimCurveCore c;
  for (int32_t i = 0; i < 4; ++i) c.KeyAdd(Sec(i), MakeKey(i, float(i), kLinear));
  // Every key shifts by 1 s and 10, so the times become 1 to 4 and the values 10 to 13.
  c.KeyOffset(false, Sec(1), 10.0f);
  EXPECT_EQ(c.GetKeyTime(0), Sec(1));
  EXPECT_EQ(c.GetKeyValue(3), 13.0f);
  // Only the selected key moves; it passes its neighbour and is re-sorted.
  c.KeySetShowFlags(1, 0);
  CurveKeyAttributes selected = *c.GetKeyAttributes(1);
  selected.flags |= kSelected;
  c.KeySetAttributes(1, selected);
  // Key 1 (2 s, value 11) moves to 3.5 s with value 12, passes the key at 3 s, and is re-sorted to
  // index 2.
  c.KeyOffset(true, Sec(1.5), 1.0f);
  EXPECT_TRUE(KeysAreSound(c));
  EXPECT_EQ(c.GetKeyValue(2), 12.0f);
  EXPECT_EQ(c.GetKeyTime(2), Sec(3.5));
  // Shifting every key past the end of time keeps the times.
  c.KeyOffset(false, ZnxTime(ZnxTime::kInfinite), 0.0f);
  EXPECT_EQ(c.GetKeyTime(0), Sec(1));

  // Key 0's value doubles from 10 to 20.
  c.KeyScaleValue(false, 2.0f);
  EXPECT_EQ(c.GetKeyValue(0), 20.0f);
  c.KeySetValueAll(false, 1.0f);
  EXPECT_EQ(c.GetKeyValue(3), 1.0f);
  ZnxArray<int32_t> found;
  c.KeySetValue(2, 5.0f);
  // Only key 2, now set to 5, lies in the value range 4 to 6.
  c.FindKeysInValueRange(found, 0, 10, 4.0f, 6.0f);
  ASSERT_EQ(found.GetCount(), 1);
  EXPECT_EQ(found[0], 2);
}

TEST(AnimCurveEdit, ReplaceSpans) {
  AnimCurveCore source;
  source.KeyAdd(Sec(1), MakeKey(1, 10, kEditUser, 2, 3));
  source.KeyAdd(Sec(2), MakeKey(2, 20, kEditUser, 4, 5));

  {  // Mirrored offset of 360: 10 becomes 350 and the user slopes change sign.
    AnimCurveCore target;
    for (int32_t i = 0; i <= 4; ++i) target.KeyAdd(Sec(i), MakeKey(i, 0, kEditUser));
    // With a mirrored offset of 360, source values 10 and 20 become 350 and 340 on the target's
    // keys at 1 and 2, and the count stays 5.
    target.ReplaceSpanOffset(source, ZnxTime(ZnxTime::kMinusInfinite), ZnxTime(ZnxTime::kInfinite),
                             360.0f, 0.0f, true, false, false, false, ZnxTime(0));
    ASSERT_EQ(target.GetKeyCount(), 5);
    EXPECT_EQ(target.GetKeyValue(1), 350.0f);
    EXPECT_EQ(target.GetKeyValue(2), 340.0f);
    EXPECT_EQ(target.GetKeyAttributes(1)->data0, -2.0f);
    EXPECT_EQ(source.GetKeyAttributes(0)->data0, 2.0f);  // the source's record is untouched
    EXPECT_TRUE(KeysAreSound(target));
  }
  {  // A plain replacement shifted by 1 s keeps the target's keys outside the span.
    AnimCurveCore target;
    for (int32_t i = 0; i <= 5; ++i) target.KeyAdd(Sec(i), MakeKey(i, -1, kEditUser));
    // The 1 s shift puts the source keys at 2 and 3 s. They replace the target's keys there, and
    // key 1 keeps its value of -1.
    target.ReplaceSpan(source, Sec(1), Sec(2), false, false, Sec(1));
    ASSERT_EQ(target.GetKeyCount(), 6);
    EXPECT_EQ(target.GetKeyValue(1), -1.0f);
    EXPECT_EQ(target.GetKeyValue(2), 10.0f);
    EXPECT_EQ(target.GetKeyValue(3), 20.0f);
    // The entering and leaving slopes of the target are kept at the span's ends.
    EXPECT_FLOAT_EQ(target.KeyGetLeftDerivative(2), 0.0f);
    EXPECT_EQ(target.GetKeyFlags(2), kEditUser);
    EXPECT_TRUE(KeysAreSound(target));
  }
  {  // An empty source fills the span with a flat step at its default value.
    AnimCurveCore empty;
    empty.SetDefaultValue(7.0f);
    AnimCurveCore target;
    for (int32_t i = 0; i <= 4; ++i) target.KeyAdd(Sec(i), MakeKey(i, float(i), kLinear));
    target.ReplaceSpan(empty, Sec(1), Sec(3), false, true, ZnxTime(0));
    // Inside the span the curve holds the empty source's default of 7. Outside it, the original
    // linear ramp still gives 0.5 at 0.5 s.
    EXPECT_NEAR(target.Evaluate(Sec(2)), 7.0f, 1e-4f);
    EXPECT_NEAR(target.Evaluate(Sec(0.5)), 0.5f, 1e-3f);
    EXPECT_TRUE(KeysAreSound(target));
  }
}

TEST(AnimCurveEdit, AppendCurves) {
  AnimCurveCore other;
  other.KeyAdd(Sec(0), MakeKey(0, 1, kLinear));
  other.KeyAdd(Sec(1), MakeKey(1, 2, kLinear));

  AnimCurveCore c;
  c.KeyAdd(Sec(0), MakeKey(0, 0, kLinear));
  // The other curve's keys are shifted by 5 s, to 5 and 6 s, after the existing key at 0.
  c.AppendCurve(other, Sec(5), ZnxAnimCurveTangentInfo());
  ASSERT_EQ(c.GetKeyCount(), 3);
  EXPECT_EQ(c.GetKeyTime(1), Sec(5));
  EXPECT_EQ(c.GetKeyValue(2), 2.0f);

  // Overlapping: the keys are merged in by time.
  c.MergeCurveAt(other, Sec(5.5), 0.0f, 1.0f / 3.0f, false);
  EXPECT_EQ(c.GetKeyCount(), 5);
  EXPECT_TRUE(KeysAreSound(c));
  EXPECT_EQ(c.GetKeyValue(4), 2.0f);
  EXPECT_EQ(c.GetKeyTime(4), Sec(6.5));
}
