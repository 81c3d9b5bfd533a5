/*
 * Tests for ZnxLinkPoint: direct cases connect, disconnect, replace, move and tear down small
 * groups of points, checking that both ends stay in step, that one-way connections are recorded
 * only at the destination, and that hooks hear the expected codes and indexes. Filtered views are
 * checked against their parents, including a view of a view. A randomized test drives nine record
 * points and a plain vector model through the same 600 operations per seed and compares every list
 * and every even-filter view after each step. A final test tears down a 3000-source hub and checks
 * the index announced for each removal.
 */
#include "sdk/object/znx_link_point.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <random>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/object/znx_connection_record.h"
#include "sdk/object/znx_object_filter.h"

namespace {

// Accepts the points whose record carries an even id.
class EvenFilter : public ZnxObjectFilter {
 public:
  int32_t GetKind() const override { return 0x7e570001; }
  bool Match(const ZnxPropertyHandle& property, uint32_t) const override {
    // The tests give records their ids through the second argument of ZnxConnectionRecord::Create,
    // so this filter selects records by the parity of that number.
    return property.GetId() % 2 == 0;
  }
  bool SameAs(const ZnxObjectFilter*) const override { return true; }
};

ZnxObjectFilterRef MakeEvenFilter() {
  // The filter is built in ZnxMalloc memory with placement new and handed to Adopt, so the
  // returned reference owns it.
  return ZnxObjectFilterRef::Adopt(new (ZnxMalloc(sizeof(EvenFilter))) EvenFilter());
}

// Accepts the points whose record carries an id below 3.
class LowFilter : public ZnxObjectFilter {
 public:
  int32_t GetKind() const override { return 0x7e570002; }
  bool Match(const ZnxPropertyHandle& property, uint32_t) const override {
    // With the i % 6 ids used below, this keeps ids 0, 1 and 2.
    return property.GetId() < 3;
  }
  bool SameAs(const ZnxObjectFilter*) const override { return true; }
};

// Records every notification it hears; can refuse the request codes.
class RecordingPoint : public ZnxLinkPoint {
 public:
  bool NotifyHook(int32_t code, ZnxLinkPoint* self, int32_t index, ZnxLinkPoint* other,
                  const ZnxLinkEvent* event, ZnxLinkPoint* extra) override {
    // The code is recorded before any refusal, so a refused request still shows up in mHeard.
    mHeard.push_back({code, index});
    // Codes 0 and 1 are eZnxLinkSourceRequest and eZnxLinkDestinationRequest; returning false here
    // vetoes the connection before the base hook runs.
    if (mRefuse && (code == 0 || code == 1)) return false;
    return ZnxLinkPoint::NotifyHook(code, self, index, other, event, extra);
  }
  std::vector<std::pair<int32_t, int32_t>> mHeard;
  bool mRefuse = false;
};

// Copies a point's list into a vector so whole orders can be compared in one expectation.
std::vector<ZnxLinkPoint*> Sources(const ZnxLinkPoint* p) {
  std::vector<ZnxLinkPoint*> out;
  for (int32_t i = 0; i < p->GetSourceCount(); ++i) out.push_back(p->GetSource(i));
  return out;
}

std::vector<ZnxLinkPoint*> Destinations(const ZnxLinkPoint* p) {
  std::vector<ZnxLinkPoint*> out;
  for (int32_t i = 0; i < p->GetDestinationCount(); ++i) out.push_back(p->GetDestination(i));
  return out;
}

TEST(LinkPointTest, BasicConnectAndDisconnect) {
  ZnxLinkPoint a, b, c;
  // A point cannot be its own source.
  EXPECT_FALSE(a.ConnectSource(&a, 0));
  EXPECT_FALSE(a.ConnectSource(nullptr, 0));
  EXPECT_TRUE(a.ConnectSource(&b, 6));
  EXPECT_FALSE(a.ConnectSource(&b, 6));  // already connected
  // Index 0 puts c before the already connected b, giving {c, b}.
  EXPECT_TRUE(a.ConnectSourceAt(0, &c, 5));
  EXPECT_EQ(Sources(&a), (std::vector<ZnxLinkPoint*>{&c, &b}));
  EXPECT_EQ(a.GetSourceType(0), 5u);
  // An index past the list gives type 0 instead of failing.
  EXPECT_EQ(a.GetSourceType(9), 0u);
  EXPECT_EQ(Destinations(&b), (std::vector<ZnxLinkPoint*>{&a}));
  // The list holds one entry, so index 2 is out of range; unlike a connection, a disconnection
  // does not treat such an index as the end.
  EXPECT_FALSE(a.DisconnectSourceAt(2));
  EXPECT_TRUE(a.DisconnectSource(&c));
  EXPECT_FALSE(a.DisconnectSource(&c));
  EXPECT_EQ(c.GetDestinationCount(), 0);
  // b's destinations are {a}, so index 1 equals the count and the call connects c at the end
  // instead of replacing anything.
  EXPECT_TRUE(b.ReplaceDestinationAt(1, &c));  // index at the count: appended
  EXPECT_EQ(Destinations(&b), (std::vector<ZnxLinkPoint*>{&a, &c}));
  EXPECT_FALSE(b.ReplaceDestinationAt(-1, &c));
}

// A large destination answers membership tests from the small member's side; both ways must
// agree.
TEST(LinkPointTest, MembershipAnswersAgreeFromBothSides) {
  ZnxLinkPoint hub, member, stranger;
  std::vector<ZnxLinkPoint> others(20);
  // After this loop the hub lists 21 sources while the member lists one destination, so the two
  // membership queries below look in lists of very different length.
  for (ZnxLinkPoint& other : others) hub.ConnectSource(&other, 6);
  hub.ConnectSource(&member, 6);
  EXPECT_TRUE(hub.IsConnectedSource(&member));
  EXPECT_TRUE(member.IsConnectedDestination(&hub));
  EXPECT_FALSE(hub.IsConnectedSource(&stranger));
  EXPECT_FALSE(stranger.IsConnectedDestination(&hub));
  EXPECT_FALSE(hub.ConnectSource(&member, 6));
  EXPECT_TRUE(member.DisconnectDestination(&hub));
  EXPECT_FALSE(hub.IsConnectedSource(&member));
  // Disconnects the remaining sources before the local points go out of scope.
  for (ZnxLinkPoint& other : others) other.DisconnectDestination(&hub);
}

TEST(LinkPointTest, OneWayDestinationIsNotRecordedAtTheSource) {
  ZnxLinkPoint destination, source;
  // Flagged as a one-way destination, this point keeps the connection in its own source list only.
  destination.SetFlags(destination.GetFlags() | ZnxLinkPoint::eOneWayDestination);
  EXPECT_TRUE(destination.ConnectSource(&source, 6));
  EXPECT_EQ(source.GetDestinationCount(), 0);
  // The stored type is the requested one with kOneWayType or'ed in: 6 | 0x80 gives 0x86.
  EXPECT_EQ(destination.GetSourceType(0), 6u | ZnxLinkPoint::kOneWayType);
  EXPECT_TRUE(destination.IsConnectedSource(&source));
  EXPECT_FALSE(source.IsConnectedDestination(&destination));
  // The duplicate is still caught, though the source does not record the connection.
  EXPECT_FALSE(destination.ConnectSource(&source, 6));
  EXPECT_TRUE(destination.DisconnectSource(&source));
  EXPECT_FALSE(destination.IsConnectedSource(&source));
  EXPECT_EQ(destination.GetSourceCount(), 0);
}

TEST(LinkPointTest, RefusedRequestChangesNothing) {
  RecordingPoint destination;
  ZnxLinkPoint source;
  destination.mRefuse = true;
  // Only the request code is heard; no adding or added notification follows a veto, and neither
  // list changes.
  EXPECT_FALSE(destination.ConnectSource(&source, 6));
  EXPECT_EQ(destination.GetSourceCount(), 0);
  EXPECT_EQ(source.GetDestinationCount(), 0);
  ASSERT_EQ(destination.mHeard.size(), 1u);
  EXPECT_EQ(destination.mHeard[0].first, eZnxLinkSourceRequest);
}

TEST(LinkPointTest, MoveNotifiesOldAndNewIndex) {
  RecordingPoint destination;
  ZnxLinkPoint s0, s1, s2;
  for (ZnxLinkPoint* s : {&s0, &s1, &s2}) destination.ConnectSource(s, 6);
  destination.mHeard.clear();
  // A move to the same index fails, and so does a target equal to the count of 3; neither is
  // announced.
  EXPECT_FALSE(destination.MoveSourceTo(1, 1));
  EXPECT_FALSE(destination.MoveSourceTo(0, 3));
  EXPECT_TRUE(destination.mHeard.empty());
  // eZnxLinkSourceMoving carries the old index 0 and eZnxLinkSourceMoved the new index 1.
  EXPECT_TRUE(destination.MoveSourceTo(0, 1));
  EXPECT_EQ(Sources(&destination), (std::vector<ZnxLinkPoint*>{&s1, &s0, &s2}));
  EXPECT_EQ(destination.mHeard,
            (std::vector<std::pair<int32_t, int32_t>>{{eZnxLinkSourceMoving, 0},
                                                      {eZnxLinkSourceMoved, 1}}));
  // s2 moves from index 2 to s1's index 0, so {s1, s0, s2} becomes {s2, s1, s0}.
  EXPECT_TRUE(destination.MoveSourceToPlaceOf(&s2, &s1));
  EXPECT_EQ(Sources(&destination), (std::vector<ZnxLinkPoint*>{&s2, &s1, &s0}));
  // Swapping the ends of {s2, s1, s0} restores {s0, s1, s2}.
  EXPECT_TRUE(destination.SwapSources(0, 2));
  EXPECT_EQ(Sources(&destination), (std::vector<ZnxLinkPoint*>{&s0, &s1, &s2}));
  // An out-of-range swap reports success but leaves the order as it was.
  EXPECT_TRUE(destination.SwapSources(0, 7));
  EXPECT_EQ(Sources(&destination), (std::vector<ZnxLinkPoint*>{&s0, &s1, &s2}));
}

TEST(LinkPointTest, ReplaceKeepsThePlaceAndNotifiesBothSides) {
  RecordingPoint source, oldDestination, newDestination;
  ZnxLinkPoint before, after;
  source.ConnectDestination(&before, 6);
  source.ConnectDestination(&oldDestination, 6);
  source.ConnectDestination(&after, 6);
  source.mHeard.clear();
  oldDestination.mHeard.clear();
  // oldDestination sits at index 1 between before and after, and newDestination takes that same
  // place.
  EXPECT_TRUE(source.ReplaceDestination(&oldDestination, &newDestination, 0));
  EXPECT_EQ(Destinations(&source),
            (std::vector<ZnxLinkPoint*>{&before, &newDestination, &after}));
  EXPECT_EQ(oldDestination.GetSourceCount(), 0);
  // The old end hears the begin and end of the replacement around its removal.
  EXPECT_EQ(oldDestination.mHeard.front().first, eZnxLinkDestinationReplaceBegin);
  EXPECT_EQ(oldDestination.mHeard.back().first, eZnxLinkDestinationReplaceEnd);
  EXPECT_EQ(source.mHeard.front().first, eZnxLinkSourceReplaceBegin);
  EXPECT_EQ(source.mHeard.back().first, eZnxLinkSourceReplaceEnd);
  // Not among the destinations: nothing happens.
  EXPECT_FALSE(source.ReplaceDestination(&oldDestination, &newDestination, 0));
}

// A view's filter and a point's views share one block made on demand: a view that loses its
// own views keeps filtering, and a point that loses its views keeps its entries.
TEST(LinkPointTest, ViewOfAViewKeepsItsFilterWhenItsViewsGo) {
  std::vector<ZnxConnectionRecord*> records;
  for (int i = 0; i < 24; ++i) {
    // Ids cycle through 0 to 5, and AddRef keeps each record alive until its Release at the end of
    // the test.
    records.push_back(ZnxConnectionRecord::Create(nullptr, i % 6));
    records.back()->AddRef();
  }
  ZnxLinkPoint hub;
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(hub.ConnectSource(&records[i]->mPoint, 6));
  ZnxObjectFilterRef even = MakeEvenFilter();
  ZnxObjectFilterRef low =
      ZnxObjectFilterRef::Adopt(new (ZnxMalloc(sizeof(LowFilter))) LowFilter());
  ZnxLinkPoint* evens = hub.GetView(even.Get());
  // The second view filters the entries of the first, so it holds only even ids below 3.
  ZnxLinkPoint* lowEvens = evens->GetView(low.Get());
  EXPECT_EQ(evens->GetFilter(), even.Get());
  EXPECT_EQ(hub.GetFilter(), nullptr);
  // Among records 0 to 19, id 0 occurs four times (records 0, 6, 12, 18), ids 2 and 4 three times
  // each.
  EXPECT_EQ(evens->GetSourceCount(), 10);   // ids 0, 2, 4 of 20 entries: 4 + 3 + 3
  EXPECT_EQ(lowEvens->GetSourceCount(), 7);  // ids 0 and 2: 4 + 3
  EXPECT_EQ(evens->GetViewCount(), 1);

  // Clearing destroys lowEvens, which was made on demand, so that pointer must not be used
  // afterwards.
  evens->ClearViews();
  EXPECT_EQ(evens->GetViewCount(), 0);
  EXPECT_EQ(evens->GetFilter(), even.Get());
  // Records 20 to 23 carry ids 2, 3, 4 and 5, so the still-attached view gains two entries: 10 + 2
  // = 12.
  for (int i = 20; i < 24; ++i) ASSERT_TRUE(hub.ConnectSource(&records[i]->mPoint, 6));
  EXPECT_EQ(evens->GetSourceCount(), 12);  // ids 0, 2, 4 of 24 entries
  EXPECT_EQ(hub.FindView(even.Get()), evens);

  // This destroys evens as well, since the hub made it on demand.
  hub.ClearViews();
  EXPECT_EQ(hub.GetViewCount(), 0);
  EXPECT_EQ(hub.GetSourceCount(), 24);
  EXPECT_EQ(hub.FindView(even.Get()), nullptr);
  // Releasing each record takes its point off the hub, as the count of zero that follows shows.
  for (ZnxConnectionRecord* record : records) record->Release(false);
  EXPECT_EQ(hub.GetSourceCount(), 0);
}

TEST(LinkPointTest, DestroyingAPointDisconnectsItsPartners) {
  ZnxLinkPoint a, c;
  // A heap point from ZnxNew must be freed through Destroy, which here also takes b off a's
  // sources and c's destinations.
  ZnxLinkPoint* b = ZnxNew<ZnxLinkPoint>(nullptr);
  a.ConnectSource(b, 6);
  b->ConnectSource(&c, 6);
  ZnxLinkPoint::Destroy(b);
  EXPECT_EQ(a.GetSourceCount(), 0);
  EXPECT_EQ(c.GetDestinationCount(), 0);
}

TEST(LinkPointTest, ClearWithoutNotifyLeavesNoPartnerPointingAtIt) {
  RecordingPoint a;
  ZnxLinkPoint* b = ZnxNew<ZnxLinkPoint>(nullptr);
  a.ConnectSource(b, 6);
  a.mHeard.clear();
  // b empties its own lists without notifying a, yet a's list no longer holds b.
  b->ClearWithoutNotify();
  EXPECT_TRUE(a.mHeard.empty());
  EXPECT_EQ(a.GetSourceCount(), 0);
  ZnxLinkPoint::Destroy(b);
}

TEST(LinkPointTest, DetachingSourcesKeepsDestinationsAndLeavesNoSourcePointingBack) {
  RecordingPoint holder;
  // above is a destination of holder; detaching the sources must leave that connection intact on
  // both ends.
  ZnxLinkPoint above(nullptr);
  ZnxLinkPoint* sources[3];
  for (ZnxLinkPoint*& source : sources) {
    source = ZnxNew<ZnxLinkPoint>(nullptr);
    ASSERT_TRUE(holder.ConnectSource(source, 6));
  }
  ASSERT_TRUE(holder.ConnectDestination(&above, 6));
  holder.mHeard.clear();
  holder.DetachSourcesWithoutNotify();
  EXPECT_TRUE(holder.mHeard.empty());
  EXPECT_EQ(holder.GetSourceCount(), 0);
  ASSERT_EQ(holder.GetDestinationCount(), 1);
  EXPECT_EQ(holder.GetDestination(0), &above);
  EXPECT_EQ(above.GetSourceCount(), 1);
  // Each source already lists no destination, so destroying it reaches nothing in holder and
  // holder still hears no notification.
  for (ZnxLinkPoint* source : sources) {
    EXPECT_EQ(source->GetDestinationCount(), 0);
    ZnxLinkPoint::Destroy(source);
  }
  EXPECT_TRUE(holder.mHeard.empty());
}

// ---- randomized comparison with a plain model of ordered lists ------------------------------

struct Model {
  std::vector<std::vector<int>> mSources;
  std::vector<std::vector<int>> mDestinations;

  // The model stores each connection on both sides and decides membership from the destination's
  // source list.
  bool Connected(int s, int d) const {
    const auto& list = mSources[d];
    return std::find(list.begin(), list.end(), s) != list.end();
  }
  // Positions are "before the entry at that index"; out of range means the end.
  bool Connect(int s, int d, int sourcePos, int destinationPos) {
    if (s == d || Connected(s, d)) return false;
    auto& sl = mSources[d];
    auto& dl = mDestinations[s];
    // An out-of-range position inserts at the end, as the real point does.
    sl.insert(sl.begin() + ((sourcePos >= 0 && sourcePos < (int)sl.size()) ? sourcePos : sl.size()), s);
    dl.insert(dl.begin() + ((destinationPos >= 0 && destinationPos < (int)dl.size()) ? destinationPos
                                                                                     : dl.size()),
              d);
    return true;
  }
  bool Disconnect(int s, int d) {
    if (!Connected(s, d)) return false;
    auto& sl = mSources[d];
    auto& dl = mDestinations[s];
    sl.erase(std::find(sl.begin(), sl.end(), s));
    dl.erase(std::find(dl.begin(), dl.end(), d));
    return true;
  }
  // Replaces the i-th destination of s (or the i-th source of d) so that the new end takes
  // its place; an index past the end connects at the end.
  bool Replace(int s, int d, int i, bool ofSource) {
    const auto& list = ofSource ? mDestinations[s] : mSources[d];
    if (i < 0) return false;
    if (i >= static_cast<int>(list.size())) return Connect(s, d, -1, -1);
    const int old = list[i];
    // Example: s has destinations {4, 7}; replacing index 1 by d drops 7 and puts d at index 1,
    // giving {4, d}.
    if (ofSource) return Disconnect(s, old) && Connect(s, d, -1, i);
    return Disconnect(old, d) && Connect(s, d, i, -1);
  }
  static int IndexOf(const std::vector<int>& list, int v) {
    auto it = std::find(list.begin(), list.end(), v);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
  }
  // The value is erased and then inserted at j, so j is its final index: {a, b, c} moved from 0 to
  // 2 becomes {b, c, a}.
  bool Move(int d, int i, int j) {
    auto& list = mSources[d];
    const int n = static_cast<int>(list.size());
    if (i < 0 || i >= n || j < 0 || j >= n || i == j) return false;
    const int v = list[i];
    list.erase(list.begin() + i);
    list.insert(list.begin() + j, v);
    return true;
  }
};

class LinkPointModelTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(LinkPointModelTest, ListsAndViewsFollowThePlainModel) {
  constexpr int kPoints = 9;
  std::mt19937 rng(GetParam());
  // pick returns 0 to n-1, so i and j range over -1 to 4: negative, in-range and past-end indexes
  // all occur.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

  std::vector<ZnxConnectionRecord*> records;
  for (int i = 0; i < kPoints; ++i) {
    records.push_back(ZnxConnectionRecord::Create(nullptr, i));
    records.back()->AddRef();
  }
  // Record i carries id i, so the even filter keeps exactly the even indexes used by the model.
  auto point = [&](int i) { return &records[i]->mPoint; };
  auto index = [&](ZnxLinkPoint* p) {
    for (int i = 0; i < kPoints; ++i) {
      if (point(i) == p) return i;
    }
    return -1;
  };
  ZnxObjectFilterRef even = MakeEvenFilter();
  std::vector<ZnxLinkPoint*> views(kPoints, nullptr);
  Model model;
  model.mSources.resize(kPoints);
  model.mDestinations.resize(kPoints);

  // Compares every point's two lists with the model, and every view made so far with the model's
  // lists reduced to even indexes in the same order.
  auto check = [&](int step) {
    for (int i = 0; i < kPoints; ++i) {
      std::vector<int> sources, destinations, viewSources, viewDestinations;
      for (ZnxLinkPoint* p : Sources(point(i))) sources.push_back(index(p));
      for (ZnxLinkPoint* p : Destinations(point(i))) destinations.push_back(index(p));
      ASSERT_EQ(sources, model.mSources[i]) << "step " << step << " point " << i;
      ASSERT_EQ(destinations, model.mDestinations[i]) << "step " << step << " point " << i;
      if (!views[i]) continue;
      for (ZnxLinkPoint* p : Sources(views[i])) viewSources.push_back(index(p));
      for (ZnxLinkPoint* p : Destinations(views[i])) viewDestinations.push_back(index(p));
      std::vector<int> wantSources, wantDestinations;
      for (int v : model.mSources[i]) {
        if (v % 2 == 0) wantSources.push_back(v);
      }
      for (int v : model.mDestinations[i]) {
        if (v % 2 == 0) wantDestinations.push_back(v);
      }
      ASSERT_EQ(viewSources, wantSources) << "step " << step << " view " << i;
      ASSERT_EQ(viewDestinations, wantDestinations) << "step " << step << " view " << i;
    }
  };

  for (int step = 0; step < 600; ++step) {
    const int s = pick(kPoints);
    const int d = pick(kPoints);
    const int i = pick(6) - 1;
    const int j = pick(6) - 1;
    bool got = false;
    bool want = false;
    // Cases 0 to 8 each pick an operation; the remaining value only makes or fetches a view and
    // checks that the same view is returned.
    switch (pick(10)) {
      case 0:
        want = model.Connect(s, d, -1, -1);
        got = point(d)->ConnectSource(point(s), 6);
        break;
      case 1: {
        want = model.Connect(s, d, i, -1);
        got = point(d)->ConnectSourceAt(i, point(s), 6);
        break;
      }
      case 2: {
        // ConnectAt takes the destination's place in the source's list first, then the source's
        // place in the destination's list, hence the swapped i and j in the model call.
        want = model.Connect(s, d, j, i);
        got = ZnxLinkPoint::ConnectAt(point(s), i, point(d), j, 6);
        break;
      }
      case 3:
        want = model.Disconnect(s, d);
        // Either end may do the disconnection, and both must give the same result.
        got = (pick(2) == 0) ? point(d)->DisconnectSource(point(s))
                             : point(s)->DisconnectDestination(point(d));
        break;
      case 4:
        // Replace the i-th destination of s by d; past the end it connects d at the end.
        want = model.Replace(s, d, i, /*ofSource=*/true);
        got = point(s)->ReplaceDestinationAt(i, point(d));
        break;
      case 5:
        want = model.Replace(s, d, i, /*ofSource=*/false);
        got = point(d)->ReplaceSourceAt(i, point(s));
        break;
      case 6:
        want = model.Move(d, i, j);
        got = point(d)->MoveSourceTo(i, j);
        break;
      case 7: {
        const auto& list = model.mSources[d];
        const int n = static_cast<int>(list.size());
        // The swap is modelled as two moves; for {x, y, z} with i = 0 and j = 2, moving 0 to 2
        // gives {y, z, x}, then moving 1 to 0 gives {z, y, x}. Invalid pairs leave the model
        // unchanged and still expect true.
        if (i >= 0 && j >= 0 && i < n && j < n && i != j) {
          const int a = std::min(i, j), b = std::max(i, j);
          model.Move(d, a, b);
          model.Move(d, b - 1, a);
        }
        want = true;
        got = point(d)->SwapSources(i, j);
        break;
      }
      case 8: {
        // A move asked of a view acts on the parent, with view indices.
        if (!views[d]) views[d] = point(d)->GetView(even.Get());
        std::vector<int> filtered;
        for (int v : model.mSources[d]) {
          if (v % 2 == 0) filtered.push_back(v);
        }
        const int n = static_cast<int>(filtered.size());
        want = false;
        // View indices are mapped through the filtered list to parent indices: with sources {3, 0,
        // 5, 2}, the filtered list is {0, 2}, and view move 0 to 1 becomes parent move 1 to 3,
        // giving {3, 5, 2, 0}.
        if (i >= 0 && j >= 0 && i < n && j < n && i != j) {
          want = model.Move(d, Model::IndexOf(model.mSources[d], filtered[i]),
                            Model::IndexOf(model.mSources[d], filtered[j]));
        }
        got = views[d]->MoveSourceTo(i, j);
        break;
      }
      default:
        if (!views[d]) views[d] = point(d)->GetView(even.Get());
        EXPECT_EQ(point(d)->GetView(even.Get()), views[d]);
        got = want = true;
        break;
    }
    ASSERT_EQ(got, want) << "step " << step;
    check(step);
  }
  // Dropping the views and asking again rebuilds them from the lists.
  for (int i = 0; i < kPoints; ++i) {
    point(i)->ClearViews();
    views[i] = point(i)->GetView(even.Get());
  }
  check(-1);
  for (ZnxConnectionRecord* record : records) record->Release(false);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LinkPointModelTest, ::testing::Values(1u, 2u, 3u, 42u, 2026u));

}  // namespace

namespace {

// A hub with thousands of sources, as a scene's root holds its members, losing them from the
// front, from the back and from the middle: each removal is announced at the index the
// source had then, and the remaining order and the filtered view stay right.
TEST(LinkPointTest, LargeHubTeardownAnnouncesEveryRemovalAtItsIndex) {
  // Half the 3000 ids are even, so the view starts with 1500 entries.
  constexpr int kSources = 3000;
  std::vector<ZnxConnectionRecord*> records;
  for (int i = 0; i < kSources; ++i) {
    records.push_back(ZnxConnectionRecord::Create(nullptr, i));
    records.back()->AddRef();
  }
  RecordingPoint hub;
  for (ZnxConnectionRecord* record : records) ASSERT_TRUE(hub.ConnectSource(&record->mPoint, 6));
  ZnxObjectFilterRef even = MakeEvenFilter();
  ZnxLinkPoint* view = hub.GetView(even.Get());
  ASSERT_EQ(view->GetSourceCount(), kSources / 2);
  hub.mHeard.clear();

  // The first thousand from the front, the last thousand from the back, then the middle
  // thousand from its own middle outwards.
  std::vector<int> order;
  for (int i = 0; i < 1000; ++i) order.push_back(i);
  for (int i = kSources - 1; i >= 2000; --i) order.push_back(i);
  // After the first two phases records 1000 to 1999 remain, so 1500 goes from index 500, 1499 from
  // 499, then 1501 also from 499.
  for (int k = 0; k < 500; ++k) order.push_back(1500 + k), order.push_back(1499 - k);
  std::vector<int> remaining(kSources);
  for (int i = 0; i < kSources; ++i) remaining[i] = i;
  std::vector<std::pair<int32_t, int32_t>> expected;
  for (int gone : order) {
    const int at = static_cast<int>(std::find(remaining.begin(), remaining.end(), gone) -
                                    remaining.begin());
    expected.push_back({eZnxLinkSourceRemoving, at});
    expected.push_back({eZnxLinkSourceRemoved, at});
    remaining.erase(remaining.begin() + at);
    ZnxConnectionRecord* record = records[gone];
    // Disconnecting at the source takes it off the hub, which hears the removing and removed
    // codes, both with the index the source had just before.
    record->mPoint.DisconnectAll();
    ASSERT_EQ(record->mPoint.GetDestinationCount(), 0);
    // Full orders are compared only at every 250th remaining size, so the 3000-step loop does not
    // rebuild two long vectors at each removal.
    if (remaining.size() % 250 == 0) {
      std::vector<ZnxLinkPoint*> want, wantEven;
      for (int r : remaining) {
        want.push_back(&records[r]->mPoint);
        if (r % 2 == 0) wantEven.push_back(&records[r]->mPoint);
      }
      ASSERT_EQ(Sources(&hub), want);
      ASSERT_EQ(Sources(view), wantEven);
    }
  }
  EXPECT_EQ(hub.mHeard, expected);
  EXPECT_EQ(hub.GetSourceCount(), 0);
  EXPECT_EQ(view->GetSourceCount(), 0);
  for (ZnxConnectionRecord* record : records) record->Release(false);
}

}  // namespace
