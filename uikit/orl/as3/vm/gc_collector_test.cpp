#include "uikit/orl/as3/vm/gc_collector.h"

#include "uikit/kernel/array_buf.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

// A collected object with counted edges to others, which records its death.
class Node : public GcObject {
 public:
  Node(GcCollector* collector, int id, std::vector<int>* deaths) : GcObject(collector), id_(id), deaths_(deaths) {}
  ~Node() override {
    for (size_t i = 0; i < edges_.GetSize(); ++i) {
      if (edges_[i].GetRaw() && !IsNonOwning(edges_[i].GetRaw())) ++owningEdgesAtDeath;
    }
    if (onDeath) onDeath(this);
    if (deaths_) deaths_->push_back(id_);
  }
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override {
    for (size_t i = 0; i < edges_.GetSize(); ++i) edges_[i].Visit(collector, visit);
  }
  void Link(Node* to) {
    const size_t n = edges_.GetSize();
    ASSERT_TRUE(edges_.Resize(n + 1));
    edges_[n].SetRaw(to);
  }
  int Id() const { return id_; }

  // A counted reference the collector is not shown.
  GcPtr<Node> hidden;
  int owningEdgesAtDeath = 0;
  void (*onDeath)(Node*) = nullptr;

 protected:
  using GcObject::ClearHasFinalizer;
  using GcObject::SetHasFinalizer;

 private:
  int id_;
  std::vector<int>* deaths_;
  ArrayBuf<GcPtrBase> edges_;
};

class FinalizableNode : public Node {
 public:
  FinalizableNode(GcCollector* collector, int id, std::vector<int>* deaths) : Node(collector, id, deaths) {
    SetHasFinalizer();
  }
  using Node::ClearHasFinalizer;
  ~FinalizableNode() override {
    if (finalizedAtDeath) *finalizedAtDeath = finalized;
  }
  void Finalize() override {
    ++finalized;
    if (keepAlive) keepAlive->SetPtr(this);
  }
  int finalized = 0;
  GcPtr<Node>* keepAlive = nullptr;
  int* finalizedAtDeath = nullptr;
};

class GcCollectorTest : public Testing::CollectorTest {
 protected:
  Node* NewNode(int id) { return new Node(collector, id, &deaths); }
  bool Dead(int id) const { return std::find(deaths.begin(), deaths.end(), id) != deaths.end(); }
  void FullCollect() { collector->ForceCollect(nullptr, GcCollector::Force_Full); }

  std::vector<int> deaths;
};

TEST_F(GcCollectorTest, CountedPointersAddBeforeTheyRelease) {
  Node* a = NewNode(1);
  Node* b = NewNode(2);
  GcPtr<Node> p(a);
  EXPECT_EQ(a->GetRefCount(), 2u);
  p.SetPtr(a);  // the pointer it holds: no count changes
  EXPECT_EQ(a->GetRefCount(), 2u);
  // An old pointer that carries the non-owning bit only loses the bit.
  *p.GetRawAddress() = reinterpret_cast<GcObject*>(reinterpret_cast<uintptr_t>(a) | 1);
  p.SetPtr(b);
  EXPECT_EQ(a->GetRefCount(), 2u);
  EXPECT_EQ(b->GetRefCount(), 2u);
  GcPtr<Node> q;
  q.Assign(p);
  EXPECT_EQ(b->GetRefCount(), 3u);
  q.Adopt(a);  // takes over a's orphaned count and lets go of b
  EXPECT_EQ(a->GetRefCount(), 2u);
  EXPECT_EQ(b->GetRefCount(), 2u);
  q.Adopt(a);  // the pointer it holds: nothing is stored or released
  EXPECT_EQ(a->GetRefCount(), 2u);
  // Into an empty slot, and over a non-owning pointer (whose object keeps its count), the slot
  // takes over the reference the caller made and adds none.
  GcPtr<Node> r;
  b->AddRef();
  r.Adopt(b);
  EXPECT_EQ(b->GetRefCount(), 3u);
  r.Detach();
  *r.GetRawAddress() = reinterpret_cast<GcObject*>(reinterpret_cast<uintptr_t>(b) | 1);
  a->AddRef();
  r.Adopt(a);
  EXPECT_EQ(a->GetRefCount(), 3u);
  EXPECT_EQ(b->GetRefCount(), 3u);
  r.Reset();
  b->Release();
  EXPECT_EQ(a->GetRefCount(), 2u);
  EXPECT_EQ(b->GetRefCount(), 2u);
  p.Reset();
  EXPECT_EQ(b->GetRefCount(), 1u);
  q.Reset();
  EXPECT_EQ(a->GetRefCount(), 1u);
  a->Release();
  b->Release();
  EXPECT_TRUE(Dead(1) && Dead(2));
}

TEST_F(GcCollectorTest, ACountAtItsMaximumStaysThere) {
  // 22 bits of count: past them the object lives on rather than overflowing into its state.
  Node* n = NewNode(1);
  const uint32_t max = GcObject::State_CountMask;
  for (uint32_t i = 1; i < max + 10; ++i) n->AddRef();
  EXPECT_EQ(n->GetRefCount(), max);
  EXPECT_EQ(n->GetState() & ~GcObject::State_CountMask, 0u);
  for (int i = 0; i < 10; ++i) n->Release();
  EXPECT_EQ(n->GetRefCount(), max);
  EXPECT_FALSE(n->GetState() & GcObject::State_Listed);
  FullCollect();
  EXPECT_FALSE(Dead(1));
  delete n;
}

TEST_F(GcCollectorTest, AnIsolatedCycleIsFreedWithItsReferencesNonOwning) {
  Node* a = NewNode(1);
  Node* b = NewNode(2);
  a->Link(b);
  b->Link(a);
  a->Release();
  b->Release();
  EXPECT_TRUE(deaths.empty());
  EXPECT_EQ(collector->CountRoots(0), 2u);
  GcCollectStats stats;
  ASSERT_TRUE(collector->Collect(0, false, &stats));
  EXPECT_TRUE(Dead(1) && Dead(2));
  EXPECT_EQ(stats.objectsFreed, 2u);
  // b is popped first; its trial walk takes a off the list, so one root was examined.
  EXPECT_EQ(stats.rootsExamined, 1u);
  EXPECT_EQ(collector->CountRoots(2), 0u);
}

TEST_F(GcCollectorTest, DestructorsOfCollectedObjectsReleaseNothing) {
  static int owningAtDeath;
  owningAtDeath = 0;
  Node* a = NewNode(1);
  Node* b = NewNode(2);
  a->Link(b);
  b->Link(a);
  b->Link(b);
  a->onDeath = b->onDeath = [](Node* n) {
    owningAtDeath += n->owningEdgesAtDeath;
    // A collected object's count is zero: a release then does nothing.
    EXPECT_EQ(n->GetRefCount(), 0u);
    n->Release();
  };
  a->Release();
  b->Release();
  FullCollect();
  EXPECT_TRUE(Dead(1) && Dead(2));
  EXPECT_EQ(owningAtDeath, 0);
}

TEST_F(GcCollectorTest, ACycleHeldFromOutsideSurvivesWithItsCounts) {
  Node* a = NewNode(1);
  Node* b = NewNode(2);
  Node* c = NewNode(3);
  a->Link(b);
  b->Link(c);
  c->Link(a);
  b->Release();
  c->Release();  // a keeps the test's reference
  a->AddRef();
  a->Release();  // a possible root too
  FullCollect();
  EXPECT_TRUE(deaths.empty());
  EXPECT_EQ(a->GetRefCount(), 2u);
  EXPECT_EQ(b->GetRefCount(), 1u);
  EXPECT_EQ(c->GetRefCount(), 1u);
  for (Node* n : {a, b, c}) {
    EXPECT_EQ(n->GetColour(), GcObject::Colour_Black);
    EXPECT_FALSE(n->GetState() & (GcObject::State_InRoots | GcObject::State_Listed));
  }
  a->Release();
  FullCollect();
  EXPECT_EQ(deaths.size(), 3u);
}

TEST_F(GcCollectorTest, AnObjectReleasedToZeroDuringAPassIsFreedInItsCollectStep) {
  static std::vector<int>* log;
  static Node* watched;
  log = &deaths;
  Node* x = NewNode(9);
  watched = x;
  Node* c1 = NewNode(1);
  Node* c2 = NewNode(2);
  c1->hidden.SetPtr(x);
  c1->Link(c2);
  c2->Link(c1);
  // x is buffered first, so the pass meets it after the cycle.
  x->Release();
  c1->onDeath = [](Node* n) {
    n->hidden.Reset();
    // Count zero inside the pass: flagged, not freed yet.
    EXPECT_EQ(std::find(log->begin(), log->end(), 9), log->end());
    EXPECT_EQ(watched->GetRefCount(), 0u);
    EXPECT_TRUE(watched->GetState() & GcObject::State_ZeroInRoots);
  };
  c1->Release();
  c2->Release();
  ASSERT_TRUE(collector->Collect(0, false, nullptr));
  EXPECT_TRUE(Dead(9));
  EXPECT_TRUE(Dead(1) && Dead(2));
}

TEST_F(GcCollectorTest, AFinalizableCycleIsFinalizedOnceThenFreed) {
  auto* a = new FinalizableNode(collector, 1, &deaths);
  Node* b = NewNode(2);
  a->Link(b);
  b->Link(a);
  int finalizedAtDeath = -1;
  a->finalizedAtDeath = &finalizedAtDeath;
  a->Release();
  b->Release();
  FullCollect();
  EXPECT_TRUE(Dead(1) && Dead(2));
  EXPECT_EQ(finalizedAtDeath, 1);

  // A finalizer that keeps its object: it survives, and a later collection frees it without a
  // second finalizer call.
  GcPtr<Node> keeper;
  auto* k = new FinalizableNode(collector, 3, &deaths);
  Node* m = NewNode(4);
  k->keepAlive = &keeper;
  k->Link(m);
  m->Link(k);
  k->finalizedAtDeath = &finalizedAtDeath;
  finalizedAtDeath = -1;
  k->Release();
  m->Release();
  FullCollect();
  EXPECT_FALSE(Dead(3));
  EXPECT_FALSE(Dead(4));
  EXPECT_EQ(static_cast<FinalizableNode*>(keeper.Get())->finalized, 1);
  keeper.Reset();
  FullCollect();
  EXPECT_TRUE(Dead(3) && Dead(4));
  EXPECT_EQ(finalizedAtDeath, 1);
}

TEST_F(GcCollectorTest, AFinalizerDroppedBeforehandKeepsNothingForAnotherPass) {
  // The same cycle twice: with its finalizer, the first pass keeps the cycle and a second frees
  // it; with the finalizer dropped, the pass that finds the cycle frees it, and no finalizer runs.
  for (const bool dropped : {false, true}) {
    SCOPED_TRACE(dropped ? "dropped" : "kept");
    deaths.clear();
    auto* a = new FinalizableNode(collector, 1, &deaths);
    Node* b = NewNode(2);
    Node* c = NewNode(3);
    a->Link(b);
    b->Link(c);
    c->Link(a);
    int finalizedAtDeath = -1;
    a->finalizedAtDeath = &finalizedAtDeath;
    if (dropped) a->ClearHasFinalizer();
    a->Release();
    b->Release();
    c->Release();
    GcCollectStats stats;
    ASSERT_TRUE(collector->Collect(2, false, &stats));
    EXPECT_TRUE(Dead(1) && Dead(2) && Dead(3));
    EXPECT_EQ(finalizedAtDeath, dropped ? 0 : 1);
    EXPECT_EQ(stats.objectsScanned, dropped ? 3u : 6u);
  }
}

TEST_F(GcCollectorTest, WithoutACollectionACountAtZeroFreesAtOnce) {
  Node* a = NewNode(1);
  Node* b = NewNode(2);
  a->Link(b);
  b->Release();
  EXPECT_FALSE(Dead(2));
  a->Release();
  EXPECT_TRUE(Dead(1) && Dead(2));
  EXPECT_EQ(collector->CountRoots(2), 0u);
}

TEST_F(GcCollectorTest, ALongChainFreesWithoutNativeRecursion) {
  // Each free releases the next node inside the previous node's destructor: without the free
  // queue this would nest a million frames deep.
  constexpr int kLength = 1000000;
  Node* head = NewNode(0);
  Node* last = head;
  for (int i = 1; i < kLength; ++i) {
    Node* next = new Node(collector, i, nullptr);
    last->hidden.Adopt(next);
    last = next;
  }
  head->Release();
  EXPECT_TRUE(Dead(0));
  EXPECT_EQ(collector->CountRoots(2), 0u);
}

TEST_F(GcCollectorTest, ACollectionRefusesToRunInsideAnother) {
  static GcCollector* active;
  static bool nestedRan;
  active = collector;
  nestedRan = true;
  Node* a = NewNode(1);
  a->Link(a);
  a->onDeath = [](Node*) { nestedRan = active->Collect(2, false, nullptr); };
  a->Release();
  FullCollect();
  EXPECT_TRUE(Dead(1));
  EXPECT_FALSE(nestedRan);
}

TEST_F(GcCollectorTest, PartialCollectionsLeaveOlderGenerationsAlone) {
  Node* a = NewNode(1);
  Node* b = NewNode(2);
  a->Link(b);
  b->Link(a);
  a->AddRef();
  a->Release();
  // Survives a promoting collection: one generation older.
  ASSERT_TRUE(collector->Collect(0, true, nullptr));
  EXPECT_EQ(a->GetGeneration(), 1u);
  EXPECT_EQ(b->GetGeneration(), 1u);
  b->Release();
  a->Release();  // garbage now, in generation 1
  EXPECT_EQ(collector->CountRoots(0), 0u);
  EXPECT_EQ(collector->CountRoots(1), 2u);
  ASSERT_TRUE(collector->Collect(0, false, nullptr));
  EXPECT_FALSE(Dead(1));
  ASSERT_TRUE(collector->Collect(1, false, nullptr));
  EXPECT_TRUE(Dead(1) && Dead(2));
}

TEST_F(GcCollectorTest, ThePerFrameCheckCollectsOnlyAboveItsThreshold) {
  std::vector<Node*> held;
  auto addRoots = [&](int n) {
    for (int i = 0; i < n; ++i) {
      Node* node = NewNode(int(held.size()));
      node->AddRef();
      node->Release();  // purple, buffered
      held.push_back(node);
    }
  };
  addRoots(1000);
  uint32_t ticks = 0, number = 0;
  collector->CheckCollect(ticks, number, nullptr);
  EXPECT_EQ(collector->GetCollectionsRun(), 0u);
  EXPECT_EQ(collector->CountRoots(0), 1000u);
  addRoots(1);
  collector->CheckCollect(ticks, number, nullptr);
  EXPECT_EQ(collector->GetCollectionsRun(), 1u);
  EXPECT_EQ(collector->CountRoots(2), 0u);
  EXPECT_TRUE(deaths.empty());  // all held
  for (Node* n : held) n->Release();
  EXPECT_EQ(deaths.size(), held.size());
}

class MovieObject : public DeferredReleaseObject {
 public:
  explicit MovieObject(bool* released) : released_(released) {}
  ~MovieObject() override { *released_ = true; }

 private:
  bool* released_;
};

TEST_F(GcCollectorTest, MovieObjectsReleasedDuringACollectionWaitForItsEnd) {
  static GcCollector* active;
  static MovieObject* movieObject;
  static bool releasedInside;
  bool released = false;
  active = collector;
  movieObject = new MovieObject(&released);
  releasedInside = true;
  Node* a = NewNode(1);
  a->Link(a);
  a->onDeath = [](Node*) {
    active->ReleaseMovieObject(movieObject);
    releasedInside = false;
  };
  a->Release();
  collector->ForceCollect(nullptr, GcCollector::Force_Generation0);
  EXPECT_TRUE(released);
  EXPECT_FALSE(releasedInside);
  EXPECT_TRUE(collector->GetFlags() & GcCollector::Flag_RanDeferred);
  // The movie root collects once more on its next frame.
  EXPECT_EQ(collector->GetPendingForceFlags(), unsigned(GcCollector::Force_Generation0));
}

// The collector against a plain model. Partial collections (younger generations only, with and
// without promotion) may leave garbage but never free a reachable object, and every living
// object's count stays its in-edges from living objects plus its hold; after a full collection the
// survivors are exactly what a breadth-first walk from the holds reaches.
TEST_F(GcCollectorTest, SurvivorsAreWhatTheHoldsReach) {
  std::mt19937 random(20240611);
  for (int graph = 0; graph < 1000; ++graph) {
    deaths.clear();
    const size_t n = 1 + random() % 200;
    std::vector<Node*> nodes;
    for (size_t i = 0; i < n; ++i) nodes.push_back(NewNode(int(i)));
    std::vector<std::vector<size_t>> edges(n);
    const size_t edgeCount = random() % (n * 3 + 1);
    for (size_t e = 0; e < edgeCount; ++e) {
      const size_t from = random() % n;
      const size_t to = random() % n;
      nodes[from]->Link(nodes[to]);
      edges[from].push_back(to);
    }
    std::vector<bool> held(n, true);
    auto dropHolds = [&](unsigned keepOneIn) {
      for (size_t i = 0; i < n; ++i) {
        if (held[i] && random() % keepOneIn != 0) {
          held[i] = false;
          nodes[i]->Release();  // may free at once
        }
      }
    };
    auto reachable = [&]() {
      std::vector<bool> seen(n, false);
      std::deque<size_t> queue;
      for (size_t i = 0; i < n; ++i) {
        if (held[i]) {
          seen[i] = true;
          queue.push_back(i);
        }
      }
      while (!queue.empty()) {
        const size_t i = queue.front();
        queue.pop_front();
        for (size_t to : edges[i]) {
          if (!seen[to]) {
            seen[to] = true;
            queue.push_back(to);
          }
        }
      }
      return seen;
    };
    auto check = [&](bool exact) {
      const std::vector<bool> live = reachable();
      std::vector<uint32_t> expectedCount(n, 0);
      for (size_t i = 0; i < n; ++i) {
        if (Dead(int(i))) continue;
        if (held[i]) ++expectedCount[i];
        for (size_t to : edges[i]) ++expectedCount[to];
      }
      for (size_t i = 0; i < n; ++i) {
        if (live[i]) {
          ASSERT_FALSE(Dead(int(i))) << "graph " << graph << " node " << i;
        }
        if (exact) {
          ASSERT_EQ(Dead(int(i)), !live[i]) << "graph " << graph << " node " << i;
        }
        if (!Dead(int(i))) {
          ASSERT_EQ(nodes[i]->GetRefCount(), expectedCount[i]) << "graph " << graph << " node " << i;
        }
      }
    };

    dropHolds(2);
    ASSERT_TRUE(collector->Collect(random() % 2, true, nullptr));
    check(false);
    dropHolds(3);
    ASSERT_TRUE(collector->Collect(random() % 2, false, nullptr));
    check(false);
    FullCollect();
    check(true);

    for (size_t i = 0; i < n; ++i) {
      if (held[i]) nodes[i]->Release();
    }
    FullCollect();
    ASSERT_EQ(deaths.size(), n) << "graph " << graph;
  }
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
