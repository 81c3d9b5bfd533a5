/*
 * Tests connections between objects and properties. Peer records each ConnectNotify as a Heard
 * entry in the global gHeard, with its owner, kind and direction, and can refuse connect or
 * disconnect requests. ConnectTest makes a fresh manager and number type for each test and clears
 * gHeard, so each test sees only its own events. The checks cover how connection types are
 * completed, the order in which owners are told, refusals, counting, lookup by name, cloning and
 * destruction. They also compare class-filtered views with plain models under random operations
 * and test how ZnxObjectFilter objects are shared and cached.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <random>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/object/znx_connection_record.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/object/znx_property_page.h"

namespace {

// Created with code 12 in each SetUp and destroyed after the manager in TearDown.
ZnxDataType gConnectNumber;

struct Heard {
  const void* mWho;
  int32_t mKind;
  int32_t mDirection;
  // Field-wise equality lets EXPECT_EQ compare whole vectors of events.
  bool operator==(const Heard& o) const {
    return mWho == o.mWho && mKind == o.mKind && mDirection == o.mDirection;
  }
};
std::vector<Heard> gHeard;

// Records the connection events it hears; can refuse connect or disconnect requests.
class Peer : public ZnxObject {
  ZNX_OBJECT_DECLARE(Peer);

 public:
  void ConstructProperties(bool) override {
    Value = ZnxProperty::Create(this, gConnectNumber, "Value");
  }
  // The event is recorded before any refusal, so a refused request still shows up in gHeard.
  bool ConnectNotify(const ZnxConnectEvent& event) override {
    gHeard.push_back({this, event.mKind, event.mDirection});
    if (event.mKind == ZnxConnectEvent::eConnectRequest && mRefuseConnect) return false;
    if (event.mKind == ZnxConnectEvent::eDisconnectRequest && mRefuseDisconnect) return false;
    return ZnxObject::ConnectNotify(event);
  }
  ZnxProperty Value;
  bool mRefuseConnect = false;
  bool mRefuseDisconnect = false;

 protected:
  Peer(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
};
ZNX_OBJECT_IMPLEMENT(Peer)

class ConnectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    gConnectNumber = ZnxDataType::Create("Number", 12);
    mManager->RegisterClass("Peer", ZnxObject::ClassId, &Peer::Allocate, nullptr, nullptr,
                            &Peer::ClassId);
    gHeard.clear();
  }
  void TearDown() override {
    mManager->Destroy();
    gConnectNumber.Destroy();
  }
  Peer* MakePeer(const char* name) {
    return Peer::Create(mManager, name);
  }
  ZnxManager* mManager = nullptr;
};

// Each row pairs a type passed to ConnectSource with the type the test expects stored; 0x12 is
// kept as given. Each row uses a fresh source, so the last source slot of record 0 on the root's
// page is the one just made.
TEST_F(ConnectTest, ConnectionTypeIsCompleted) {
  const struct {
    uint32_t given;
    uint32_t stored;
  } cases[] = {{0x0, 0x6}, {0x1, 0x5}, {0x8, 0xa}, {0x3, 0x7}, {0x12, 0x12}};
  Peer* destination = MakePeer("d");
  for (const auto& c : cases) {
    Peer* source = MakePeer("s");
    ASSERT_TRUE(destination->GetRootProperty().ConnectSource(source, c.given));
    ZnxConnectionRecord* record = destination->GetRootProperty().GetPage()->FindConnections(0);
    const int32_t last = record->mPoint.GetSourceCount() - 1;
    EXPECT_EQ(record->mPoint.GetSourceType(last), c.stored) << c.given;
  }
}

TEST_F(ConnectTest, OwnersHearEachStepSourceFirst) {
  Peer* source = MakePeer("s");
  Peer* destination = MakePeer("d");
  ASSERT_TRUE(destination->GetRootProperty().ConnectSource(source));
  // For each kind, the source is told before the destination. Connecting sends kinds 0 to 2 with
  // direction 0, and disconnecting sends kinds 3 to 5 with direction 1, also when the call is made
  // from the source side.
  const std::vector<Heard> expected = {{source, 0, 0}, {destination, 0, 0}, {source, 1, 0},
                                       {destination, 1, 0}, {source, 2, 0}, {destination, 2, 0}};
  EXPECT_EQ(gHeard, expected);
  gHeard.clear();
  ASSERT_TRUE(source->GetRootProperty().DisconnectDestination(destination));
  const std::vector<Heard> after = {{source, 3, 1}, {destination, 3, 1}, {source, 4, 1},
                                    {destination, 4, 1}, {source, 5, 1}, {destination, 5, 1}};
  EXPECT_EQ(gHeard, after);
}

TEST_F(ConnectTest, ARefusedRequestStopsTheConnection) {
  Peer* source = MakePeer("s");
  Peer* destination = MakePeer("d");
  // The destination refuses at kind 0, so no later kind is sent and neither side keeps a link.
  destination->mRefuseConnect = true;
  EXPECT_FALSE(destination->GetRootProperty().ConnectSource(source));
  EXPECT_EQ(gHeard, (std::vector<Heard>{{source, 0, 0}, {destination, 0, 0}}));
  EXPECT_EQ(destination->GetRootProperty().CountSources(), 0);
  EXPECT_EQ(source->GetRootProperty().CountDestinations(), 0);
}

TEST_F(ConnectTest, DisconnectAllKeepsWhatIsRefused) {
  Peer* destination = MakePeer("d");
  Peer* sources[3] = {MakePeer("a"), MakePeer("b"), MakePeer("c")};
  for (Peer* s : sources) destination->GetRootProperty().ConnectSource(s);
  sources[1]->mRefuseDisconnect = true;
  // Returns false because one source refused, yet the other two are still cut. The refusing source
  // is left alone at index 0.
  EXPECT_FALSE(destination->GetRootProperty().DisconnectAllSources());
  ASSERT_EQ(destination->GetRootProperty().CountSources(), 1);
  EXPECT_EQ(destination->GetRootProperty().GetSource(0), sources[1]);
  // Cleared so the peer no longer refuses once the test ends.
  sources[1]->mRefuseDisconnect = false;
}

TEST_F(ConnectTest, ObjectAndPropertyConnectionsAreCountedApart) {
  Peer* destination = MakePeer("d");
  Peer* object = MakePeer("o");
  Peer* other = MakePeer("p");
  ZnxProperty value = destination->Value;
  EXPECT_TRUE(value.ConnectSource(object));
  EXPECT_TRUE(value.ConnectSourceProperty(other->Value));
  // Object and property connections are counted apart, one of each here, while
  // GetSourcePropertyCount reports both and gives 2.
  EXPECT_EQ(value.CountSources(), 1);
  EXPECT_EQ(value.CountSourceProperties(), 1);
  EXPECT_EQ(value.GetSourcePropertyCount(), 2);
  EXPECT_EQ(value.GetSource(0), object);
  EXPECT_EQ(value.GetSourceProperty(0), other->Value);
  EXPECT_EQ(value.FindSourcePropertyByName("Value"), other->Value);
  EXPECT_EQ(other->Value.CountDestinationProperties(), 1);
  EXPECT_TRUE(value.IsConnectedSourceProperty(other->Value));
  EXPECT_TRUE(value.DisconnectSourceProperty(other->Value));
  EXPECT_FALSE(value.IsConnectedSourceProperty(other->Value));
  // An out-of-range index gives nullptr, and a null source is refused.
  EXPECT_EQ(value.GetSource(5), nullptr);
  EXPECT_FALSE(value.ConnectSource(nullptr));
}

TEST_F(ConnectTest, FindByNameFromAStartIndex) {
  Peer* destination = MakePeer("d");
  Peer* first = MakePeer("twin");
  Peer* middle = MakePeer("other");
  Peer* second = MakePeer("twin");
  for (Peer* s : {first, middle, second}) destination->GetRootProperty().ConnectSource(s);
  ZnxProperty root = destination->GetRootProperty();
  // Lookup is by exact, case-sensitive name, in connection order. A start index of 1 skips the
  // first twin, and 3, one past the last source, gives nullptr.
  EXPECT_EQ(root.FindSourceByName("twin"), first);
  EXPECT_EQ(root.FindSourceByName("twin", 1), second);
  EXPECT_EQ(root.FindSourceByName("twin", 3), nullptr);
  EXPECT_EQ(root.FindSourceByName("TWIN"), nullptr);
  EXPECT_EQ(first->GetRootProperty().FindDestinationByName("d"), destination);
}

TEST_F(ConnectTest, ConnectionsAreNotInheritedThroughPages) {
  Peer* source = MakePeer("src");
  Peer* user = MakePeer("user");
  source->Value.ConnectSource(user);
  // Clone(1) does not carry Value's source over to the heir, and the source object keeps its own.
  Peer* heir = static_cast<Peer*>(source->Clone(1));
  ASSERT_NE(heir, nullptr);
  EXPECT_EQ(heir->FindProperty("Value").CountSources(), 0);
  EXPECT_EQ(source->Value.CountSources(), 1);
}

TEST_F(ConnectTest, PagesWithoutOwnerTakeNoConnections) {
  Peer* peer = MakePeer("p");
  // A page created on its own, with no owning object, cannot be connected. It is freed through the
  // handle's Destroy.
  ZnxProperty free = ZnxPropertyHandle::CreatePage("Free", 0);
  EXPECT_FALSE(peer->GetRootProperty().ConnectSourceProperty(free));
  free.ZnxPropertyHandle::Destroy();
}

TEST_F(ConnectTest, DestroyingAnObjectCutsItsConnections) {
  Peer* hub = MakePeer("hub");
  // Creating leaf under hub gives hub one source, as the assertion shows. Destroying leaf removes
  // that link and also user's property link to leaf's Value.
  Peer* leaf = Peer::Create(hub, "leaf");
  Peer* user = MakePeer("user");
  ASSERT_EQ(hub->GetRootProperty().CountSources(), 1);
  user->Value.ConnectSourceProperty(leaf->Value);
  leaf->Destroy();
  EXPECT_EQ(hub->GetRootProperty().CountSources(), 0);
  EXPECT_EQ(user->Value.GetSourcePropertyCount(), 0);
}

TEST_F(ConnectTest, DropAllConnectionsForgetsWithoutTelling) {
  Peer* hub = MakePeer("hub");
  Peer* leaf = MakePeer("leaf");
  hub->GetRootProperty().ConnectSource(leaf);
  gHeard.clear();
  // Both ends lose the link, and no owner is notified.
  hub->DropAllConnections();
  EXPECT_TRUE(gHeard.empty());
  EXPECT_EQ(hub->GetRootProperty().CountSources(), 0);
  EXPECT_EQ(leaf->GetRootProperty().CountDestinations(), 0);
}

TEST_F(ConnectTest, FilteredViewsFollowLaterConnections) {
  Peer* hub = MakePeer("hub");
  ZnxObject* plain = ZnxObject::Create(mManager, "plain");
  Peer* peer = MakePeer("peer");
  ZnxProperty root = hub->GetRootProperty();
  root.ConnectSource(plain);
  // The plain object is connected but not counted by the Peer filter, while the ZnxObject filter
  // counts both. Counts follow connects and disconnects made after the first query, and
  // ClearConnectCache does not change them.
  EXPECT_EQ(hub->GetSourceObjectCount<Peer>(), 0);
  root.ConnectSource(peer);
  EXPECT_EQ(hub->GetSourceObjectCount<Peer>(), 1);
  EXPECT_EQ(hub->GetSourceObject<Peer>(0), peer);
  EXPECT_EQ(hub->GetSourceObjectCount<ZnxObject>(), 2);
  root.ClearConnectCache();
  EXPECT_EQ(hub->GetSourceObjectCount<Peer>(), 1);
  root.DisconnectSource(peer);
  EXPECT_EQ(hub->GetSourceObjectCount<Peer>(), 0);
}

// Random connects and disconnects between plain objects and peers, with counts and fetches
// by class checked against ordered lists kept on the side.
TEST_F(ConnectTest, ClassFilteredListsFollowAPlainModel) {
  constexpr int kCount = 8;
  // A fixed seed lets any failing step be reproduced. Odd indexes are peers; even ones are plain
  // objects.
  std::mt19937 rng(7);
  std::vector<ZnxObject*> objects;
  for (int i = 0; i < kCount; ++i) {
    objects.push_back(i % 2 ? static_cast<ZnxObject*>(MakePeer("peer"))
                            : ZnxObject::Create(mManager, "plain"));
  }
  // sources[d] models d's source list in connection order.
  std::vector<std::vector<int>> sources(kCount);
  for (int step = 0; step < 400; ++step) {
    const int s = static_cast<int>(rng() % kCount);
    const int d = static_cast<int>(rng() % kCount);
    auto& list = sources[d];
    const bool present = std::find(list.begin(), list.end(), s) != list.end();
    ZnxProperty root = objects[d]->GetRootProperty();
    if (rng() % 3) {
      // A connect should succeed only for a new pair of distinct objects, so self-connections and
      // duplicates must return false.
      const bool want = s != d && !present;
      ASSERT_EQ(root.ConnectSource(objects[s]), want) << step;
      if (want) list.push_back(s);
    } else {
      // A disconnect succeeds exactly when the model holds the pair.
      ASSERT_EQ(root.DisconnectSource(objects[s]), present) << step;
      if (present) list.erase(std::find(list.begin(), list.end(), s));
    }
    // After every step, each object's counts and the order of its peer sources must match the
    // model.
    for (int i = 0; i < kCount; ++i) {
      std::vector<int> peers;
      for (int v : sources[i]) {
        if (v % 2) peers.push_back(v);
      }
      ASSERT_EQ(objects[i]->GetSourceObjectCount<ZnxObject>(), (int32_t)sources[i].size());
      ASSERT_EQ(objects[i]->GetSourceObjectCount<Peer>(), (int32_t)peers.size()) << step;
      for (size_t k = 0; k < peers.size(); ++k) {
        ASSERT_EQ(objects[i]->GetSourceObject<Peer>((int32_t)k), objects[peers[k]]) << step;
      }
    }
  }
}

// One hub whose source and destination lists grow past the length that is walked for a
// filtered query and shrink again: the answers stay those of a plain model on either side,
// including after the view made for the long list outlives it.
TEST_F(ConnectTest, FilteredQueriesAgreeOnShortAndLongLists) {
  constexpr int kCount = 40;
  std::mt19937 rng(11);
  ZnxObject* hub = ZnxObject::Create(mManager, "hub");
  std::vector<ZnxObject*> objects;
  for (int i = 0; i < kCount; ++i) {
    // Every third object (indexes 0, 3, 6 and so on) is a peer, so v % 3 == 0 below picks out the
    // peers.
    objects.push_back(i % 3 ? ZnxObject::Create(mManager, "plain")
                            : static_cast<ZnxObject*>(MakePeer("peer")));
  }
  std::vector<int> sources;
  std::vector<int> destinations;
  size_t longest = 0;
  ZnxProperty root = hub->GetRootProperty();
  for (int step = 0; step < 900; ++step) {
    const int o = static_cast<int>(rng() % kCount);
    // Grow for the first third, then mostly shrink.
    const bool grow = step < 300 ? rng() % 4 < 3 : rng() % 8 == 0;
    const bool asSource = rng() % 2;
    // The source and destination lists are driven independently on the same hub.
    std::vector<int>& list = asSource ? sources : destinations;
    const bool present = std::find(list.begin(), list.end(), o) != list.end();
    // A grow on a present object, or a shrink on an absent one, leaves both the hub and the model
    // unchanged.
    if (grow && !present) {
      ASSERT_TRUE(asSource ? root.ConnectSource(objects[o]) : root.ConnectDestination(objects[o]));
      list.push_back(o);
    } else if (!grow && present) {
      ASSERT_TRUE(asSource ? root.DisconnectSource(objects[o])
                           : root.DisconnectDestination(objects[o]));
      list.erase(std::find(list.begin(), list.end(), o));
    }
    std::vector<int> peerSources;
    std::vector<int> peerDestinations;
    for (int v : sources) {
      if (v % 3 == 0) peerSources.push_back(v);
    }
    for (int v : destinations) {
      if (v % 3 == 0) peerDestinations.push_back(v);
    }
    ASSERT_EQ(root.CountSources(), (int32_t)sources.size()) << step;
    ASSERT_EQ(root.CountDestinations(), (int32_t)destinations.size()) << step;
    ASSERT_EQ(hub->GetSourceObjectCount<Peer>(), (int32_t)peerSources.size()) << step;
    ASSERT_EQ(hub->GetDestinationObjectCount<Peer>(), (int32_t)peerDestinations.size()) << step;
    for (size_t k = 0; k < peerSources.size(); ++k) {
      ASSERT_EQ(hub->GetSourceObject<Peer>((int32_t)k), objects[peerSources[k]]) << step;
    }
    for (size_t k = 0; k < peerDestinations.size(); ++k) {
      ASSERT_EQ(hub->GetDestinationObject<Peer>((int32_t)k), objects[peerDestinations[k]]) << step;
    }
    // One past the last peer source must give nullptr.
    ASSERT_EQ(hub->GetSourceObject<Peer>((int32_t)peerSources.size()), nullptr) << step;
    if (!sources.empty()) {
      ASSERT_EQ(root.GetSource(0), objects[sources[0]]) << step;
    }
    // Tracks the shorter of the two lists, so the final check proves both reached 20 at the same
    // step.
    longest = std::max(longest, std::min(sources.size(), destinations.size()));
  }
  // Both lists were long (a view each) and short again at the end.
  EXPECT_GE(longest, 20u);
  EXPECT_LT(sources.size() + destinations.size(), 20u);
}

// ---- filters -------------------------------------------------------------------------------

TEST_F(ConnectTest, FiltersAreSharedAndCached) {
  // Requests with the same arguments return the same cached filter, for OfClass, And, Not and
  // AnyProperty alike. And keeps its operand order, so And(a, b) and And(b, a) are distinct, and
  // Or(a, b) is not the And(a, b) filter.
  ZnxObjectFilterRef a = ZnxObjectFilter::OfClass(Peer::ClassId);
  ZnxObjectFilterRef a2 = ZnxObjectFilter::OfClass(Peer::ClassId);
  ZnxObjectFilterRef b = ZnxObjectFilter::OfExactClass(ZnxObject::ClassId);
  EXPECT_EQ(a.Get(), a2.Get());
  EXPECT_NE(a.Get(), b.Get());
  ZnxObjectFilterRef ab = ZnxObjectFilter::And(a.Get(), b.Get());
  ZnxObjectFilterRef ba = ZnxObjectFilter::And(b.Get(), a.Get());
  EXPECT_NE(ab.Get(), ba.Get());
  EXPECT_EQ(ab.Get(), ZnxObjectFilter::And(a.Get(), b.Get()).Get());
  EXPECT_NE(ab.Get(), ZnxObjectFilter::Or(a.Get(), b.Get()).Get());
  EXPECT_EQ(ZnxObjectFilter::Not(a.Get()).Get(), ZnxObjectFilter::Not(a.Get()).Get());
  EXPECT_EQ(ZnxObjectFilter::AnyProperty().Get(), ZnxObjectFilter::AnyProperty().Get());
}

TEST_F(ConnectTest, FilterPredicates) {
  Peer* peer = MakePeer("peer");
  ZnxObject* plain = ZnxObject::Create(mManager, "plain");
  ZnxObjectFilterRef ofPeer = ZnxObjectFilter::OfClass(Peer::ClassId);
  ZnxObjectFilterRef ofObject = ZnxObjectFilter::OfClass(ZnxObject::ClassId);
  ZnxObjectFilterRef exactObject = ZnxObjectFilter::OfExactClass(ZnxObject::ClassId);
  ZnxObjectFilterRef any = ZnxObjectFilter::AnyProperty();
  ZnxObjectFilterRef notPeer = ZnxObjectFilter::Not(ofPeer.Get());
  ZnxObjectFilterRef either = ZnxObjectFilter::Or(ofPeer.Get(), exactObject.Get());
  const ZnxPropertyHandle peerRoot = peer->GetRootProperty();
  const ZnxPropertyHandle plainRoot = plain->GetRootProperty();
  const ZnxPropertyHandle value = peer->Value;
  const ZnxPropertyHandle nothing;
  const struct {
    ZnxObjectFilter* filter;
    ZnxPropertyHandle property;
    bool match;
  } cases[] = {
      {ofPeer.Get(), peerRoot, true},       {ofPeer.Get(), plainRoot, false},
      {ofPeer.Get(), value, false},         {ofObject.Get(), peerRoot, true},
      {exactObject.Get(), peerRoot, false}, {exactObject.Get(), plainRoot, true},
      {any.Get(), value, true},             {any.Get(), peerRoot, false},
      {any.Get(), nothing, true},           {notPeer.Get(), plainRoot, true},
      {notPeer.Get(), peerRoot, false},     {either.Get(), plainRoot, true},
      {either.Get(), peerRoot, true},       {either.Get(), value, false},
  };
  int row = 0;
  // Match is called with 6 for every row. Class filters match root properties by class and reject
  // the Value property; OfClass also matches subclasses, while OfExactClass does not. AnyProperty
  // matches Value and the empty handle but not roots.
  for (const auto& c : cases) EXPECT_EQ(c.filter->Match(c.property, 6), c.match) << row++;

  // The built-in filters answer from the connection alone; a filter of the user's own does not
  // promise it, nor does a combination holding one.
  for (ZnxObjectFilter* builtIn :
       {ofPeer.Get(), exactObject.Get(), any.Get(), notPeer.Get(), either.Get()}) {
    EXPECT_TRUE(builtIn->DependsOnTheConnectionOnly());
  }
  // A bare filter built in ZnxMalloc memory and given back through Release. Any And or Not that
  // holds it also stops depending on the connection only.
  ZnxObjectFilter* own = new (ZnxMalloc(sizeof(ZnxObjectFilter))) ZnxObjectFilter();
  EXPECT_FALSE(own->DependsOnTheConnectionOnly());
  EXPECT_FALSE(ZnxObjectFilter::And(ofPeer.Get(), own).Get()->DependsOnTheConnectionOnly());
  EXPECT_FALSE(ZnxObjectFilter::Not(own).Get()->DependsOnTheConnectionOnly());
  own->Release();
}

TEST_F(ConnectTest, AHeldFilterOutlivesTheCache) {
  ZnxObjectFilterRef held = ZnxObjectFilter::OfClass(Peer::ClassId);
  ZnxObjectFilter* before = held.Get();
  // Destroying the cache leaves the held filter alive, with the ref as its only holder and its
  // kind intact. The next OfClass builds an equal filter at a new address, and that filter is the
  // only one in the new cache.
  ZnxObjectFilterCache::Destroy();
  EXPECT_EQ(held->GetRefCount(), 1);
  EXPECT_EQ(held->GetKind(), ZnxObjectFilter::eOfClass);
  ZnxObjectFilterRef fresh = ZnxObjectFilter::OfClass(Peer::ClassId);
  EXPECT_TRUE(fresh->IsSameAs(held.Get()));
  EXPECT_NE(fresh.Get(), before);
  EXPECT_EQ(ZnxObjectFilterCache::Get()->GetFilterCount(), 1);
}

}  // namespace
