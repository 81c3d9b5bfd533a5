/*
 * Unit tests for AnimCurveCore and the shared CurveCorePools that back it. They cover block and
 * table growth, compaction, the reference-counted attribute records shared between keys and
 * curves, and change notification through registered callbacks. Record stores every callback it
 * receives in a vector, so a test can check how many notifications arrived and which key range
 * each one reported. Several tests depend on pool state that earlier tests leave behind, such as
 * the block reserve and the default record's reference count.
 */
#include "sdk/animation/curve/anim_curve_core.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "sdk/animation/curve/curve_core_pools.h"
#include "sdk/animation/curve/curve_test_support.h"
#include "sdk/object/znx_anim_curve_key_impl.h"

using namespace CurveKeyFlag;

namespace {

// One captured notification, with the CurveChangeInfo fields copied by value so the vector entry
// stays valid after the callback returns.
struct Recorded {
  uint32_t flags;
  int32_t first, last, count;
};

// Change callback that appends to the std::vector<Recorded> passed as user data; it returns true
// in every case.
bool Record(AnimCurveCore*, CurveChangeInfo* info, void* data) {
  static_cast<std::vector<Recorded>*>(data)->push_back(
      {info->flags, info->first, info->last, info->count});
  return true;
}

// Appends keys at whole seconds 0..count-1 with value equal to the index, so a key's index, time
// in seconds and value all match.
void FillLinear(AnimCurveCore& core, int32_t count) {
  for (int32_t i = 0; i < count; ++i) core.KeyAppendFast(Sec(i), float(i));
}

}  // namespace

TEST(AnimCurveCore, NewCoreIsEmpty) {
  AnimCurveCore core;
  EXPECT_EQ(core.GetKeyCount(), 0);
  EXPECT_EQ(core.GetKeyCapacity(), 0);
  EXPECT_FALSE(core.HasBlockTable());
  EXPECT_EQ(core.GetLastBlock(), -1);
  EXPECT_EQ(core.GetDefaultValue(), 0.0f);
  EXPECT_EQ(core.GetColor()[0], 1.0f);
  EXPECT_EQ(core.GetColor()[2], 1.0f);
  EXPECT_EQ(core.GetFlags(), 3u);
  EXPECT_TRUE(core.CheckBlockTable());
  EXPECT_EQ(core.GetMinimumKeySpacing().Get(), 461861);  // 1e-5 s
}

// A block holds 42 keys and the table grows 32 entries at a time. For example, 1345 keys need
// ceil(1345/42) = 33 blocks, so the last block is 32, and the table doubles to 64 entries, giving
// a capacity of 64 × 42 = 2688.
TEST(AnimCurveCore, BlockTableGrowsInUnitsOf1344Keys) {
  CurveCorePools::SetBlockReserve(300);
  {
    AnimCurveCore core;
    core.ReserveKeys(1);
    EXPECT_EQ(core.GetKeyCapacity(), 1344);
    EXPECT_EQ(core.GetLastBlock(), 0);
    core.ReserveKeys(1345);
    EXPECT_EQ(core.GetKeyCapacity(), 2688);
    EXPECT_EQ(core.GetLastBlock(), 32);
    EXPECT_TRUE(core.CheckBlockTable());
    // 2 tables of 32 / 64 entries come from the allocator; 33 blocks from the pool.
    EXPECT_EQ(CurveCorePools::GetFreeBlockCount(), 300 - 33);
  }
  {
    AnimCurveCore core;
    core.ReserveKeys(5376);  // a table of 128 entries is exactly one pooled block
    EXPECT_EQ(core.GetKeyCapacity(), 5376);
    // 5376 / 42 = 128 blocks, plus the one block that holds the table itself.
    EXPECT_EQ(CurveCorePools::GetFreeBlockCount(), 300 - 128 - 1);
  }
  // Once both cores are destroyed, every block is back in the reserve.
  EXPECT_EQ(CurveCorePools::GetFreeBlockCount(), 300);
  EXPECT_EQ(CurveCorePools::GetKeyMemory(), 300 * 1024);  // tables went back to the allocator
  CurveCorePools::SetBlockReserve(1);
  EXPECT_EQ(CurveCorePools::GetFreeBlockCount(), 1);
  EXPECT_EQ(CurveCorePools::GetKeyMemory(), 1024);

  AnimCurveCore core;
  // A request above kMaxKeyCount fails and leaves the curve with no storage at all.
  EXPECT_FALSE(core.ReserveKeys(AnimCurveCore::kMaxKeyCount + 1));
  EXPECT_EQ(core.GetKeyCapacity(), 0);
}

TEST(AnimCurveCore, CompactReturnsUnusedBlocksAndShrinksTheTable) {
  AnimCurveCore core;
  core.ReserveKeys(5000);
  FillLinear(core, 1400);
  core.Compact();
  // 1400 keys occupy blocks 0..33, and the 64-entry table is kept because 34 blocks exceed 32.
  EXPECT_EQ(core.GetLastBlock(), 1399 / 42);
  EXPECT_EQ(core.GetKeyCapacity(), 2688);
  EXPECT_TRUE(KeysAreSound(core));
  // 1344 keys fill exactly one table unit; compacting must not copy past it.
  core.KeyRemoveRange(1344, 1399);
  // Reserving 4000 keys first regrows the table, so Compact has to shrink it again, back to a
  // 32-entry table of 1344 keys.
  core.ReserveKeys(4000);
  core.Compact();
  EXPECT_EQ(core.GetKeyCapacity(), 1344);
  EXPECT_TRUE(KeysAreSound(core));
  EXPECT_EQ(core.GetKeyValue(1343), 1343.0f);
  // Removing every key and compacting drops the table completely.
  core.KeyRemoveRange(0, core.GetKeyCount() - 1);
  core.Compact();
  EXPECT_FALSE(core.HasBlockTable());
  EXPECT_TRUE(core.CheckBlockTable());
}

TEST(AnimCurveCore, AttributeRecordsAreSharedAndCopiedOnWrite) {
  AnimCurveCore core;
  FillLinear(core, 3);
  const CurveKeyAttributes* shared = core.GetKeyAttributes(0);
  EXPECT_EQ(shared, CurveCorePools::DefaultAttributes());

  std::vector<Recorded> seen;
  core.AddChangeCallback(Record, &seen);
  // Assigning values equal to the current record changes no record and fires no callback.
  core.KeySetAttributes(1, *shared);  // equal values: nothing happens
  EXPECT_TRUE(seen.empty());

  CurveKeyAttributes linear = *shared;
  linear.flags = kLinear;
  core.KeySetAttributes(0, linear);
  core.KeySetAttributes(1, linear);
  core.KeySetAttributes(2, linear);
  // MergeEqualAttributes makes keys 0..2, which now carry equal values, share one record, so its
  // refCount is 3.
  core.MergeEqualAttributes(0, 2);
  const CurveKeyAttributes* three = core.GetKeyAttributes(0);
  ASSERT_EQ(core.GetKeyAttributes(2), three);
  EXPECT_EQ(three->refCount, 3);

  seen.clear();
  linear.flags = kConstant;
  // Writing to a shared record copies it. Key 1 gets its own record (refCount 1), the old record
  // keeps keys 0 and 2 (refCount 2), key 2 stays linear, and one kReplaced notification goes out.
  core.KeySetAttributes(1, linear);
  EXPECT_EQ(core.GetKeyAttributes(0)->refCount, 2);
  EXPECT_EQ(core.GetKeyAttributes(1)->refCount, 1);
  EXPECT_EQ(core.GetKeyFlags(2), kLinear);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].flags, CurveChange::kReplaced);
  core.RemoveChangeCallback(Record, &seen);
}

TEST(AnimCurveCore, BracketsCollectChangesIntoOnePass) {
  AnimCurveCore core;
  FillLinear(core, 12);
  std::vector<Recorded> seen;
  core.AddChangeCallback(Record, &seen);
  core.BeginKeyModify();
  core.BeginKeyModify();
  // Inside nested brackets, notifications are merged: keys 5, 2 and 9 give first 2, last 9, count
  // 3. Nothing is delivered until the outermost EndKeyModify.
  core.NotifyChange(CurveChange::kValue, 5);
  core.NotifyChange(CurveChange::kValue, 2);
  core.EndKeyModify();
  core.NotifyChange(CurveChange::kValue, 9);
  EXPECT_TRUE(seen.empty());
  core.EndKeyModify();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].flags, CurveChange::kValue);
  EXPECT_EQ(seen[0].first, 2);
  EXPECT_EQ(seen[0].last, 9);
  EXPECT_EQ(seen[0].count, 3);
  EXPECT_TRUE(core.IsImmediateNotify());

  // A whole-curve change stays whole whatever single keys follow it in the bracket.
  seen.clear();
  core.BeginKeyModify();
  // A first of -1 marks a whole-curve change; the later single-key change only raises the count.
  core.NotifyChange(CurveChange::kAttributes, -1);
  core.NotifyChange(CurveChange::kValue, 4);
  core.EndKeyModify();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, -1);
  EXPECT_EQ(seen[0].count, 2);

  // An unmatched close changes nothing and later brackets still work.
  seen.clear();
  // The depth does not go below zero, so the next plain edit is still delivered immediately.
  core.EndKeyModify();
  EXPECT_EQ(core.GetModifyDepth(), 0);
  core.KeySetValue(3, 1.0f);
  EXPECT_EQ(seen.size(), 1u);

  uint32_t before = core.GetChangeCounter();
  // A selection change advances the counter by 65536 and a value change by 1.
  core.NotifyChange(CurveChange::kSelection, 1);
  EXPECT_EQ(core.GetChangeCounter() - before, 65536u);
  core.NotifyChange(CurveChange::kValue, 1);
  EXPECT_EQ(core.GetChangeCounter() - before, 65537u);
  core.RemoveChangeCallback(Record, &seen);
}

TEST(AnimCurveCore, EditsReachTheCallbacksInOnePass) {
  AnimCurveCore core;
  FillLinear(core, 3);
  std::vector<Recorded> seen;
  core.AddChangeCallback(Record, &seen);
  // The new key at 1.5 s lands between the keys at 1 s and 2 s, so it is reported at index 2.
  core.KeyAdd(Sec(1.5), MakeKey(1.5, 0, kLinear));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].flags & CurveChange::kAdded, CurveChange::kAdded);
  EXPECT_EQ(seen[0].first, 2);
  seen.clear();
  // Clearing the four keys sends a single kRemoved notification, with first 0 and last 4.
  core.KeyClear();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].flags, CurveChange::kRemoved);
  EXPECT_EQ(seen[0].first, 0);
  EXPECT_EQ(seen[0].last, 4);
  // Deferred notification: switching back on delivers what piled up.
  seen.clear();
  // While immediate notification is off, changes are held back; turning it back on flushes them as
  // one notification.
  core.SetImmediateNotify(false);
  core.SetDefaultValue(2.0f);
  EXPECT_TRUE(seen.empty());
  core.SetImmediateNotify(true);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].flags, CurveChange::kDefaultValue);
  core.RemoveChangeCallback(Record, &seen);
}

TEST(AnimCurveCore, DestructionIsNotified) {
  std::vector<Recorded> seen;
  {
    // The destructor notifies the callbacks, so the last recorded entry is kDestroyed.
    AnimCurveCore core;
    core.AddChangeCallback(Record, &seen);
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().flags, CurveChange::kDestroyed);
}

TEST(AnimCurveCore, EqualRecordsMergeAtBracketEndAboveTheThreshold) {
  // Only a curve that held more than 16 keys before the bracket merges the new key's record into
  // its neighbour's when the bracket ends; at 10 keys the records stay separate.
  for (int32_t count : {20, 10}) {
    AnimCurveCore core;
    for (int32_t i = 0; i < count; ++i) {
      core.KeyAdd(Sec(i), MakeKey(i, float(i), kLinear));
    }
    core.BeginKeyModify();
    core.KeyAdd(Sec(count), MakeKey(count, 0, kLinear));
    core.EndKeyModify();
    bool shared = core.GetKeyAttributes(count) == core.GetKeyAttributes(count - 1);
    EXPECT_EQ(shared, count > 16) << count;
  }
}

TEST(AnimCurveCore, CopiesShareRecordsAndCloneOfASpanHasNoKeys) {
  AnimCurveCore* source = CreateCurveCore();
  source->KeyAdd(Sec(0), MakeKey(0, 1, kLinear));
  source->KeyAdd(Sec(1), MakeKey(1, 2, kCubic | kModeUser, 3, 4));
  source->SetDefaultValue(9.0f);
  source->SetTag(77);
  source->SetPostExtrapolation(3);

  AnimCurveCore copy;
  // The copy shares the source's records, so each record's refCount rises to 2.
  copy.CopyFrom(*source, true);
  ASSERT_EQ(copy.GetKeyCount(), 2);
  EXPECT_EQ(copy.GetKeyAttributes(1), source->GetKeyAttributes(1));
  EXPECT_EQ(copy.GetKeyAttributes(1)->refCount, 2);
  EXPECT_EQ(copy.GetTag(), 77);
  EXPECT_EQ(copy.GetPostExtrapolation(), 3);

  // A span of [0 s, 1 s] yields a clone with no keys but the curve-level settings, while infinite
  // bounds take both keys.
  AnimCurveCore* part = source->Clone(Sec(0), Sec(1));
  EXPECT_EQ(part->GetKeyCount(), 0);
  EXPECT_EQ(part->GetDefaultValue(), 9.0f);
  DestroyCurveCore(part);
  AnimCurveCore* whole = source->Clone(ZnxTime(ZnxTime::kMinusInfinite), ZnxTime(ZnxTime::kInfinite));
  EXPECT_EQ(whole->GetKeyCount(), 2);
  DestroyCurveCore(whole);

  // Copying onto itself keeps the keys and their counts.
  copy.CopyFrom(copy, true);
  EXPECT_EQ(copy.GetKeyCount(), 2);
  EXPECT_EQ(copy.GetKeyAttributes(1)->refCount, 2);

  // After the source is destroyed, the copy alone holds the record and keeps its data. Evaluating
  // at 0.5 s between values 1 and 2 with a linear first key gives 1.5.
  DestroyCurveCore(source);
  EXPECT_EQ(copy.GetKeyAttributes(1)->refCount, 1);
  EXPECT_EQ(copy.GetKeyAttributes(1)->data0, 3.0f);
  EXPECT_NEAR(copy.Evaluate(Sec(0.5)), 1.5f, 1e-6f);
}

TEST(AnimCurveCore, SelectionStaysInsideItsCurve) {
  AnimCurveCore a;
  FillLinear(a, 4);  // every key on the shared default record
  AnimCurveCore b;
  b.CopyFrom(a, true);
  // Selecting gives curve a its own selected record, one record shared by all four keys, and
  // leaves b and the default record unselected.
  a.SelectAllKeys();
  EXPECT_EQ(a.GetSelectedKeyCount(), 4);
  EXPECT_EQ(b.GetSelectedKeyCount(), 0);
  EXPECT_FALSE(CurveCorePools::DefaultAttributes()->flags & kSelected);
  EXPECT_EQ(a.GetKeyAttributes(0), a.GetKeyAttributes(3));  // one copy for the whole run
  a.UnselectAllKeys();
  EXPECT_EQ(a.GetSelectedKeyCount(), 0);
}

TEST(AnimCurveCore, SetKeysFromBlocksGivesEveryKeyAPooledRecord) {
  AnimCurveCore source;
  // Keys 0..44 are linear and keys 45..49 constant, giving two runs of equal attributes.
  for (int32_t i = 0; i < 50; ++i) source.KeyAdd(Sec(i), MakeKey(i, float(i), i < 45 ? kLinear : kConstant));
  std::vector<CurveKey*> blocks;
  // Each 1024-byte buffer stands in for one pooled block of 42 keys: block 0 takes keys 0..41 and
  // block 1 takes keys 42..49.
  std::vector<std::vector<unsigned char>> storage(2, std::vector<unsigned char>(1024));
  for (int32_t b = 0; b < 2; ++b) {
    auto* block = reinterpret_cast<CurveKey*>(storage[b].data());
    for (int32_t s = 0; s < 42 && b * 42 + s < 50; ++s) {
      int32_t i = b * 42 + s;
      block[s].ticks = source.GetKeyTime(i).Get();
      block[s].value = source.GetKeyValue(i);
      block[s].attributes = const_cast<CurveKeyAttributes*>(source.GetKeyAttributes(i));
    }
    blocks.push_back(block);
  }
  AnimCurveCore core;
  // The attribute pointers in the blocks are not kept: each key gets a record from this core's
  // pool, keys with equal values share one, and key 49 stays constant.
  ASSERT_TRUE(core.SetKeysFromBlocks(blocks.data(), 50));
  EXPECT_EQ(core.GetKeyCount(), 50);
  EXPECT_TRUE(KeysAreSound(core));
  EXPECT_NE(core.GetKeyAttributes(0), source.GetKeyAttributes(0));
  EXPECT_EQ(core.GetKeyAttributes(0), core.GetKeyAttributes(44));
  EXPECT_EQ(core.GetKeyFlags(49), kConstant);
}

TEST(AnimCurveCore, PoolsOutliveEveryCore) {
  {
    AnimCurveCore alive;
    FillLinear(alive, 3);
    // Release refuses to free pools while a live core still uses them, and the pools stay
    // initialized.
    EXPECT_FALSE(CurveCorePools::Release());  // the core's keys still point into the pools
    EXPECT_TRUE(CurveCorePools::IsInitialized());
    EXPECT_EQ(alive.GetKeyValue(2), 2.0f);
  }
  EXPECT_EQ(CurveCorePools::GetLiveCoreCount(), 0);
  EXPECT_EQ(CurveCorePools::GetLiveAttributeCount(), 1);  // the default record alone
  EXPECT_TRUE(CurveCorePools::Release());
  EXPECT_EQ(CurveCorePools::GetKeyMemory(), 0);
  CurveCorePools::Init();
  // After Init, the default record has one reference from the pool. The two appended keys raise it
  // to 3.
  EXPECT_EQ(CurveCorePools::DefaultAttributes()->refCount, 1);
  AnimCurveCore again;
  FillLinear(again, 2);
  EXPECT_EQ(CurveCorePools::DefaultAttributes()->refCount, 3);
}

// One stored form of a velocity, one conversion: the curve core's records and the key records
// of the object model store the same 16-bit values, ×9999 truncated toward zero and limited to
// ±32767 (so a negated velocity stores the negated value), NaN as 0.
TEST(AnimCurveCore, VelocitiesStoreAsTheKeyRecordsStoreThem) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float velocity;
    int16_t stored;
  } cases[] = {{0.5f, 4999},   {-0.5f, -4999},  {1.0f, 9999},     {3.2f, 31996},
               {4.0f, 32767},  {-4.0f, -32767}, {-3.3f, -32767},  {inf, 32767},
               {-inf, -32767}, {nan, 0},        {-0.00005f, 0}};
  for (const auto& c : cases) {
    CurveKeyAttributes core;
    // Each velocity goes in on the right side and its negation on the next-left side, through both
    // the curve record and the object-model record. For example, 3.2 × 9999 = 31996.8 stores
    // 31996, 4.0 × 9999 = 39996 is limited to 32767, and -0.00005 × 9999 = -0.49995 truncates to
    // 0.
    core.Build(kCubic, 0, 0.0f, 0.0f, 0, 0.3333f, 0.3333f, c.velocity, -c.velocity);
    ZnxAnimCurveKeyRecord record;
    record.Set(ZnxTime(), 0.0f, kCubic, 0, 0.0f, 0.0f, 0, 0.3333f, 0.3333f, c.velocity,
               -c.velocity);
    EXPECT_EQ(core.RightVelocity(), c.stored) << c.velocity;
    EXPECT_EQ(core.NextLeftVelocity(), static_cast<int16_t>(-c.stored)) << c.velocity;
    EXPECT_EQ(record.GetVelocity(0), c.stored) << c.velocity;
    EXPECT_EQ(record.GetVelocity(1), static_cast<int16_t>(-c.stored)) << c.velocity;
  }

  AnimCurveCore curve;
  curve.KeyAppendFast(Sec(0), 0.0f);
  curve.KeyAppendFast(Sec(1), 1.0f);
  // Writing -4.0 into key 0's data column and flagging the next-left velocity makes key 1 read
  // back the limited value -32767 scaled by 1/9999.
  curve.KeySetDataColumn(0, 5, -4.0f);
  curve.KeySetVelocityFlags(0, kVelocityNextLeft, kVelocityNextLeft);
  EXPECT_FLOAT_EQ(curve.KeyGetLeftVelocity(1), -32767.0f / 9999.0f);
}
