/*
 * Tests ProfileStats only through its public calls. They cover the grouping of object-interface
 * markers, ending only the top marker, the mapping from ids to statistics, name ids, reset, the
 * depth wait across threads, movie name and counters, and how descriptor updates take the top
 * marker's context. The fixture gives each test a fresh object and releases it in TearDown.
 */
#include "uikit/orl/movie/profile_stats.h"

#include "uikit/kernel/stat_bag.h"
#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace Calyxa::Orl {
namespace profile_stats_test {

class ProfileStatsTest : public Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    stats_ = new ProfileStats;
    ASSERT_NE(stats_, nullptr);
  }
  void TearDown() override {
    if (stats_) stats_->Release();
    KitTest::TearDown();
  }
  // Returns all ones when the bag has no timer for the id, so a statistic GetStats never added
  // cannot pass as 0.
  uint64_t Timer(const StatBag& bag, unsigned id) {
    uint64_t ticks = 0;
    return bag.GetTimer(id, &ticks) ? ticks : ~uint64_t(0);
  }
  ProfileStats* stats_ = nullptr;
};

// Ids 30 and 22 both fall in 22 to 70, so they become children of the group record made at the
// first ending, which becomes root 0.
TEST_F(ProfileStatsTest, ObjectInterfaceMarkersGatherUnderTheGroup) {
  stats_->BeginMarker("call", 30, 1000);
  stats_->EndTopMarker(7);
  stats_->BeginMarker("get", 22, 2000);
  stats_->EndTopMarker(5);
  stats_->BeginMarker("other", 71, 3000);  // past the group's ids: a root of its own
  stats_->EndTopMarker(3);
  ASSERT_EQ(stats_->GetRootCount(), 2u);
  ProfileStats::Marker* group = stats_->GetRoot(0);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetId(), uint32_t(ProfileStats::kGroupId));
  EXPECT_EQ(group->GetDuration(), 12u);
  ASSERT_EQ(group->Children.GetSize(), 2u);
  EXPECT_EQ(group->Children[0]->GetId(), 30u);
  // The end is start 1000 plus duration 7.
  EXPECT_EQ(group->Children[0]->End, 1007u);
  group->Release();

  LocalStatBag bag;
  stats_->GetStats(&bag, false);
  EXPECT_EQ(Timer(bag, 360), 7u) << "id 30 counts in group C";
  EXPECT_EQ(Timer(bag, 358), 5u) << "id 22 counts in group A";
  // No group B marker was ended, but GetStats still adds that row with 0.
  EXPECT_EQ(Timer(bag, 359), 0u);
}

TEST_F(ProfileStatsTest, EndingAMarkerNotOnTopChangesNothing) {
  stats_->BeginMarker("advance", 0, 0);
  stats_->BeginMarker("action", 2, 10);
  // Id 0 is not on top, so this call is ignored.
  stats_->EndMarker(0, 50);
  EXPECT_EQ(stats_->GetStackDepth(), 2u);
  EXPECT_EQ(stats_->GetRootCount(), 0u);
  // Id 2 ends on top and becomes a child of 0; the next call ends 0 as a root lasting 100.
  stats_->EndMarker(2, 20);
  stats_->EndTopMarker(100);
  stats_->EndTopMarker(100);  // empty stack: nothing
  ASSERT_EQ(stats_->GetRootCount(), 1u);
  ProfileStats::Marker* root = stats_->GetRoot(0);
  ASSERT_EQ(root->Children.GetSize(), 1u);
  EXPECT_EQ(root->Children[0]->GetDuration(), 20u);
  root->Release();
  LocalStatBag bag;
  stats_->GetStats(&bag, false);
  EXPECT_EQ(Timer(bag, 351), 100u);
  EXPECT_EQ(Timer(bag, 352), 20u) << "nested markers are summed too";
}

TEST_F(ProfileStatsTest, IdsGoToTheirStatistics) {
  struct Case {
    int32_t id;
    unsigned stat;  // 0: no time statistic
  };
  // Each id is ended twice, with 9 and 4, so its statistic reads 13 and every other reads 0. Id 16
  // is only counted. Id 21 is ignored by the record. Id 64 lands under the group record but is
  // past AddMarker's range.
  const Case cases[] = {{0, 351}, {1, 354}, {2, 352}, {3, 355}, {4, 356}, {11, 362}, {12, 362}, {13, 362},
                        {17, 364}, {18, 365}, {19, 365}, {20, 363}, {16, 0}, {64, 0}, {21, 0}};
  for (const Case& c : cases) {
    // A fresh object per case keeps the sums of different ids apart.
    ProfileStats* s = new ProfileStats;
    s->BeginMarker(nullptr, c.id, 0);
    s->EndTopMarker(9);
    s->BeginMarker(nullptr, c.id, 0);
    s->EndTopMarker(4);
    LocalStatBag bag;
    s->GetStats(&bag, false);
    for (unsigned stat : {351u, 352u, 354u, 355u, 356u, 358u, 359u, 360u, 362u, 363u, 364u, 365u}) {
      EXPECT_EQ(Timer(bag, stat), stat == c.stat ? 13u : 0u) << "id " << c.id << ", statistic " << stat;
    }
    s->Release();
  }
}

TEST_F(ProfileStatsTest, NamesKeepTheirFirstId) {
  // The constructor has already registered this name.
  EXPECT_EQ(stats_->GetNameId("Object Interface"), 21);
  stats_->BeginMarker("draw", -1, 0);
  stats_->BeginMarker("layout", -1, 0);
  // The repeated name reuses 72. Nothing has ended, so the depth is 3.
  stats_->BeginMarker("draw", -1, 0);
  EXPECT_EQ(stats_->GetNameId("draw"), 72);
  EXPECT_EQ(stats_->GetNameId("layout"), 73);
  EXPECT_TRUE(stats_->HasDescriptor(ProfileStats::kKindMarker, 73));
  EXPECT_EQ(stats_->GetStackDepth(), 3u);
}

TEST_F(ProfileStatsTest, ResetForgetsTheMarkers) {
  stats_->BeginMarker("advance", 0, 0);
  stats_->EndTopMarker(10);
  // A null bag sums nothing, and without reset the root stays.
  stats_->GetStats(nullptr, false);
  EXPECT_EQ(stats_->GetRootCount(), 1u);
  stats_->GetStats(nullptr, true);
  EXPECT_EQ(stats_->GetRootCount(), 0u);

  stats_->BeginMarker("advance", 0, 0);
  stats_->EndTopMarker(10);
  LocalStatBag first, second;
  // The reset follows the summing, so the second bag gets rows of 0.
  stats_->GetStats(&first, true);
  stats_->GetStats(&second, false);
  EXPECT_EQ(Timer(first, 351), 10u);
  EXPECT_EQ(Timer(second, 351), 0u);
}

TEST_F(ProfileStatsTest, AWaitingThreadIsReleasedWhenTheStackComesBack) {
  // No marker ends within 10 ms, so the wait returns false and clears the depth.
  EXPECT_FALSE(stats_->WaitForDepth(0, 10)) << "no marker ends: the wait times out";
  stats_->BeginMarker("advance", 0, 0);
  std::atomic<bool> released{false};
  // Depth 0 is met by any marker ending, since the stack size is never below 0.
  std::thread waiter([&] { released = stats_->WaitForDepth(0, 5000); });
  // The waiter may not have set its depth yet: end markers until it has been released.
  for (int i = 0; i < 1000 && !released; ++i) {
    stats_->BeginMarker("action", 2, 0);
    stats_->EndTopMarker(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  waiter.join();
  EXPECT_TRUE(released);
}

TEST_F(ProfileStatsTest, MovieNameAndCounters) {
  // Both separator kinds are honoured, leaving "main.swf".
  stats_->SetMovieName("C:\\movies/menus\\main.swf");
  EXPECT_STREQ(stats_->GetMovieName().ToCStr(), "main.swf");
  stats_->AddCounterA(3);
  stats_->AddCounterA(4);
  stats_->AddCounterB(-2);
  EXPECT_EQ(stats_->GetCounterA(), 7);
  EXPECT_EQ(stats_->GetCounterB(), -2);
  auto* other = new ProfileStats;
  // Instance numbers come from the counter shared by all objects.
  EXPECT_NE(other->GetInstanceNumber(), stats_->GetInstanceNumber());
  other->Release();
}

TEST_F(ProfileStatsTest, UpdatingRegistrationsTakeTheTopMarkersContext) {
  int outer = 0, inner = 0;
  stats_->BeginMarker("outer", 80, 0);
  stats_->SetMarkerContext(&outer, 5);
  stats_->BeginMarker("inner", 81, 1);
  void* data = &inner;
  int32_t count = -1;
  stats_->GetCurrentContext(&data, &count);
  EXPECT_EQ(data, nullptr) << "a new marker starts without a context";
  stats_->SetMarkerContext(&inner, 3);

  ProfileStats::Descriptor d;
  // The inner context (&inner, 3) is current, so the new descriptor takes that data and 3 as its
  // minimum.
  stats_->RegisterDescriptor(2, 1, "made", 11, 12, true);
  ASSERT_TRUE(stats_->GetDescriptor(2, 1, &d));
  EXPECT_EQ(d.UserData, &inner);
  EXPECT_EQ(d.Minimum, 3);
  EXPECT_EQ(d.Value, 11);
  EXPECT_EQ(d.SecondValue, 12);
  // Without update, no context is taken.
  stats_->RegisterDescriptor(2, 2, "plain", 1, 2, false);
  ASSERT_TRUE(stats_->GetDescriptor(2, 2, &d));
  EXPECT_EQ(d.UserData, nullptr);
  EXPECT_EQ(d.Minimum, 0);

  // Ending the inner marker brings the outer one's context back: an update keeps the smaller
  // non-zero minimum and takes the new data; without update nothing changes.
  stats_->EndTopMarker(1);
  stats_->GetCurrentContext(&data, &count);
  EXPECT_EQ(data, &outer);
  EXPECT_EQ(count, 5);
  // The current count is 5 and the minimum is 3, so 3 stays; the data becomes &outer and the name
  // is unchanged.
  stats_->RegisterDescriptor(2, 1, "made", 0, 0, true);
  ASSERT_TRUE(stats_->GetDescriptor(2, 1, &d));
  EXPECT_EQ(d.UserData, &outer);
  EXPECT_EQ(d.Minimum, 3);
  EXPECT_STREQ(d.Name.ToCStr(), "made");
  stats_->RegisterDescriptor(2, 2, "plain", 0, 0, false);
  ASSERT_TRUE(stats_->GetDescriptor(2, 2, &d));
  EXPECT_EQ(d.UserData, nullptr);
  // A count of 0 never becomes the minimum.
  stats_->SetMarkerContext(&outer, 0);
  stats_->RegisterDescriptor(2, 2, "plain", 0, 0, true);
  ASSERT_TRUE(stats_->GetDescriptor(2, 2, &d));
  EXPECT_EQ(d.Minimum, 0);
  EXPECT_EQ(d.UserData, &outer);
  stats_->EndTopMarker(1);
}

}  // namespace profile_stats_test
}  // namespace Calyxa::Orl
