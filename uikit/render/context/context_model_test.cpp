// Random trees changed against a plain model: whatever the drawing side is told when it takes a
// capture must be the model's difference between the capture it took last and the newest one.

#include "uikit/render/context/context.h"

#include "uikit/kernel/test_support.h"
#include "uikit/render/context/test_tree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace Calyxa::Render {
namespace {

using Testing::IdOf;
using Testing::NewNode;
using Testing::NodeDataOf;
using Testing::RecordingNotify;
using Testing::ValueOf;

// What one capture published, as the owner thread's model has it.
struct Snapshot {
  struct Shown {
    float value;
    bool visible;
  };
  std::map<int, Shown> alive;
  std::map<int, uint32_t> bits;  // change bits of the nodes written in this capture
  std::set<int> destroyed;       // published nodes destroyed in this capture
  int maxId = 0;                 // the newest node made so far
};

class Snapshots {
 public:
  void Add(int stamp, Snapshot s) {
    std::lock_guard<std::mutex> hold(mutex_);
    all_[stamp] = std::move(s);
  }
  Snapshot Get(int stamp) {
    std::lock_guard<std::mutex> hold(mutex_);
    return all_.at(stamp);
  }

 private:
  std::mutex mutex_;
  std::map<int, Snapshot> all_;
};

// The drawing side: a mirror of the nodes it has been told about, checked after every take.
class Drawer {
 public:
  Drawer(Snapshots* snapshots, DisplayHandle* handle, ThreadCommandQueue* queue = nullptr)
      : notify(queue), snapshots_(snapshots), handle_(handle) {}

  // One frame; false once the handle is no longer valid.
  bool Frame() {
    notify.Clear();
    const bool valid = Context::NextCapture(handle_, &notify);
    if (notify.deliveries) Check();
    notify.ClearCaptureHolds();
    return valid;
  }

  RecordingNotify notify;
  int takes = 0;

 private:
  void Check() {
    ++takes;
    // A node destroyed before the drawing side took any capture that had it is announced too,
    // without a change record ever: its displayed data still names it.
    std::set<int> seenDestroyed, unseenDestroyed;
    for (TreeNode* n : notify.destroyed) {
      const int id = int(IdOf(n->GetDisplayData()));
      EXPECT_TRUE(seenDestroyed.insert(id).second) << "destroyed twice: " << id;
      EXPECT_EQ(n->GetRenderCache(), TreeNode::kRenderCacheDestroyed);
      auto it = mirror_.find(n);
      if (it == mirror_.end()) {
        unseenDestroyed.insert(id);
        continue;
      }
      EXPECT_EQ(it->second, id);
      mirror_.erase(it);
    }
    std::map<TreeNode*, uint32_t> delivered;
    for (const Testing::Delivered& d : notify.changes) {
      EXPECT_TRUE(delivered.emplace(d.node, d.bits).second) << "two records for one node";
      mirror_[d.node] = int(IdOf(d.node->GetDisplayData()));
      d.node->SetRenderCache(0x100);
    }
    // The newest capture's stamp says which captures this take covers.
    const int stamp = int(ValueOf(stampNode->GetDisplayData()));
    ASSERT_GT(stamp, lastStamp_);
    std::map<int, uint32_t> wantBits;
    std::set<int> wantDestroyed;
    Snapshot newest;
    for (int s = lastStamp_ + 1; s <= stamp; ++s) {
      Snapshot snap = snapshots_->Get(s);
      for (auto [id, b] : snap.bits) wantBits[id] |= b;
      wantDestroyed.insert(snap.destroyed.begin(), snap.destroyed.end());
      if (s == stamp) newest = std::move(snap);
    }
    EXPECT_EQ(seenDestroyed, wantDestroyed) << "at stamp " << stamp;
    for (int id : unseenDestroyed) EXPECT_GT(id, lastId_) << "a node the drawing side had been shown";
    lastStamp_ = stamp;
    lastId_ = newest.maxId;
    std::map<int, uint32_t> gotBits;
    for (auto [node, b] : delivered) gotBits[mirror_.at(node)] = b;
    for (auto it = wantBits.begin(); it != wantBits.end();) {
      it = newest.alive.count(it->first) ? std::next(it) : wantBits.erase(it);
    }
    ASSERT_EQ(gotBits.size(), wantBits.size()) << "at stamp " << stamp;
    for (auto [id, b] : gotBits) {
      const uint32_t want = wantBits.count(id) ? wantBits.at(id) : 0;
      EXPECT_EQ(b & ~Change_Created, want & ~Change_Created) << "node " << id << " at stamp " << stamp;
      if (b & Change_Created) {
        EXPECT_TRUE(want & Change_Created) << "node " << id;
      }
    }
    // Every node the drawing side knows shows the newest capture's data.
    EXPECT_EQ(mirror_.size(), newest.alive.size());
    for (auto [node, id] : mirror_) {
      const TreeNodeData* data = NodeDataOf(node->GetDisplayData());
      ASSERT_TRUE(newest.alive.count(id)) << "node " << id << " shown but gone";
      EXPECT_EQ(int(IdOf(data)), id);
      EXPECT_EQ(ValueOf(data), newest.alive.at(id).value) << "node " << id << " at stamp " << stamp;
      EXPECT_EQ(data->IsVisible(), newest.alive.at(id).visible) << "node " << id;
    }
  }

 public:
  TreeNode* stampNode = nullptr;

 private:
  Snapshots* snapshots_;
  DisplayHandle* handle_;
  std::map<TreeNode*, int> mirror_;
  int lastStamp_ = 0;
  int lastId_ = 0;
};

// The owner thread's side: random edits of a tree, a capture per frame.
class Owner {
 public:
  Owner(Context* context, Snapshots* snapshots, uint32_t seed) : context_(context), snapshots_(snapshots), rng_(seed) {
    root = Make(-1);
    rootId_ = nextId_ - 1;
    stamp = Make(rootId_);
  }

  void Frame(int frame) {
    Snapshot& snap = next_;
    const int ops = int(rng_() % 8);
    for (int i = 0; i < ops; ++i) {
      const unsigned pick = unsigned(rng_() % 100);
      if (pick < 30 || nodes_.size() < 8) {
        Make(RandomContainer());
      } else if (pick < 55) {
        Change();
      } else if (pick < 70) {
        Move();
      } else if (pick < 80) {
        ToggleVisible();
      } else {
        Destroy();
      }
    }
    SetTo(stamp, float(frame));
    for (auto& [id, n] : nodes_) {
      snap.alive[id] = {n.value, n.visible};
      n.published = true;
    }
    snap.maxId = nextId_ - 1;
    maxAlive = std::max(maxAlive, nodes_.size());
    snapshots_->Add(frame, std::move(snap));
    next_ = Snapshot();
    ASSERT_TRUE(context_->Capture());
  }

  // Lets go of every node but the root and the stamp.
  void DropAll() {
    std::vector<int> ids;
    for (auto& [id, n] : nodes_) {
      if (n.node != root && n.node != stamp) ids.push_back(id);
    }
    for (int id : ids) {
      if (nodes_.count(id)) DestroyNode(id);
    }
  }

  void ReleaseRest() {
    for (auto& [id, n] : nodes_) n.node->Release();
    nodes_.clear();
  }

  TreeNode* root = nullptr;
  TreeNode* stamp = nullptr;
  size_t maxAlive = 0;

 private:
  struct Node {
    TreeNode* node;
    int parent;  // -1: none
    float value;
    bool visible;
    bool published;
  };

  void Mark(int id, uint32_t bits) { next_.bits[id] |= bits; }

  TreeNode* Make(int parent) {
    const int id = nextId_++;
    TreeNode* n = NewNode(context_, float(rng_() % 1000), float(id));
    EXPECT_NE(n, nullptr);
    nodes_[id] = {n, -1, ValueOf(n->GetData()), true, false};
    Mark(id, Change_Created);
    if (parent >= 0) Attach(id, parent);
    return n;
  }

  // Containers other than the stamp, preferring the upper part of the tree.
  int RandomContainer() {
    auto it = nodes_.begin();
    std::advance(it, rng_() % nodes_.size());
    return it->second.node == stamp ? rootId_ : it->first;
  }
  int RandomMovable() {
    if (nodes_.size() <= 2) return -1;
    auto it = nodes_.begin();
    std::advance(it, rng_() % nodes_.size());
    return (it->second.node == root || it->second.node == stamp) ? -1 : it->first;
  }

  void Attach(int id, int parent) {
    Node& p = nodes_.at(parent);
    const size_t count = TreeContainer::Of(p.node)->Children.GetCount();
    ASSERT_TRUE(TreeContainer::Insert(p.node, rng_() % (count + 1), nodes_.at(id).node));
    nodes_.at(id).parent = parent;
    Mark(parent, Change_ChildInserted);
  }

  void Detach(int id) {
    Node& n = nodes_.at(id);
    if (n.parent < 0) return;
    Node& p = nodes_.at(n.parent);
    const NodeList& children = TreeContainer::Of(p.node)->Children;
    size_t at = 0;
    while (children.Get(at) != n.node) ++at;
    ASSERT_TRUE(TreeContainer::Remove(p.node, at, 1));
    Mark(n.parent, Change_ChildRemoved);
    n.parent = -1;
  }

  void SetTo(TreeNode* node, float value) {
    ASSERT_TRUE(Testing::SetValue(node, value));
    for (auto& [id, n] : nodes_) {
      if (n.node == node) {
        n.value = value;
        Mark(id, Change_Placement);
      }
    }
  }

  void Change() {
    const int id = RandomMovable();
    if (id >= 0) SetTo(nodes_.at(id).node, float(rng_() % 1000));
  }

  void ToggleVisible() {
    const int id = RandomMovable();
    if (id < 0) return;
    Node& n = nodes_.at(id);
    ASSERT_TRUE(n.node->SetVisible(!n.visible));
    n.visible = !n.visible;
    Mark(id, Change_Visible);
  }

  void Move() {
    const int id = RandomMovable();
    if (id < 0) return;
    const int target = RandomContainer();
    if (nodes_.at(target).node->IsSelfOrAncestor(nodes_.at(id).node)) return;
    Detach(id);
    Attach(id, target);
  }

  void Destroy() {
    const int id = RandomMovable();
    if (id >= 0) DestroyNode(id);
  }

  void DestroyNode(int id) {
    Detach(id);
    Node n = nodes_.at(id);
    // Its children stay, without a parent: the model holds a reference to each of them.
    for (auto& [cid, c] : nodes_) {
      if (c.parent == id) c.parent = -1;
    }
    nodes_.erase(id);
    next_.bits.erase(id);
    if (n.published) next_.destroyed.insert(id);
    n.node->Release();
  }

  Context* context_;
  Snapshots* snapshots_;
  std::mt19937 rng_;
  std::map<int, Node> nodes_;
  int nextId_ = 1;
  int rootId_ = 0;
  Snapshot next_;
};

class ContextModelTest : public Calyxa::Testing::KitTest {};

TEST_F(ContextModelTest, OneThreadTakingSomeFrames) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    Context* context = Context::Create(GlobalHeap);
    Snapshots snapshots;
    Owner owner(context, &snapshots, seed);
    DisplayHandle* handle = context->CreateDisplayHandle(owner.root);
    Drawer drawer(&snapshots, handle);
    drawer.stampNode = owner.stamp;
    std::mt19937 skip(seed * 77);
    for (int frame = 1; frame <= 400; ++frame) {
      owner.Frame(frame);
      if (skip() % 10 < 6) {
        ASSERT_TRUE(drawer.Frame()) << frame;
      }
      if (HasFatalFailure()) return;
    }
    owner.DropAll();
    owner.Frame(401);
    ASSERT_TRUE(drawer.Frame());
    EXPECT_GT(drawer.takes, 100);
    EXPECT_GT(owner.maxAlive, 2 * size_t(TreeNode::kEntriesPerPage)) << "the tree spans several pages";
    owner.ReleaseRest();
    context->Shutdown(true);
    EXPECT_FALSE(drawer.Frame());
    handle->Release();
    context->Release();
  }
}

// The same with the drawing side on its own thread; the owner shuts the context down while the
// drawing side holds a capture, and waits until the drawing thread has let go.
TEST_F(ContextModelTest, DrawingThreadAlongside) {
  for (bool queued : {false, true}) {
    Context* context = Context::Create(GlobalHeap);
    Snapshots snapshots;
    Owner owner(context, &snapshots, queued ? 11u : 12u);
    DisplayHandle* handle = context->CreateDisplayHandle(owner.root);
    Testing::ServedQueue queue;
    Drawer drawer(&snapshots, handle, queued ? &queue : nullptr);
    drawer.stampNode = owner.stamp;
    std::atomic<bool> ownerDone{false};
    std::atomic<bool> drew{false};
    std::thread drawing([&] {
      std::mt19937 pace(5);
      while (drawer.Frame()) {
        if (drawer.takes > 0) drew = true;
        if (queued) queue.Serve();
        if (pace() % 4 == 0) std::this_thread::yield();
        if (::testing::Test::HasFatalFailure()) break;
      }
      // Once shut down: serve what the owner may still have queued, then stop.
      while (!ownerDone) {
        if (queued) queue.Serve();
        std::this_thread::yield();
      }
    });
    // On a busy machine the drawing thread may not run before 300 frames of an optimised build
    // are done: the owner goes on (within a bound) until it has taken a capture.
    int frame = 1;
    for (; (frame <= 300 || !drew) && frame <= 1000000 && !HasFatalFailure(); ++frame) owner.Frame(frame);
    owner.DropAll();
    owner.Frame(frame);
    owner.ReleaseRest();
    context->Shutdown(true);
    ownerDone = true;
    drawing.join();
    EXPECT_GT(drawer.takes, 0);
    EXPECT_FALSE(drawer.notify.HasAttachedContexts());
    handle->Release();
    context->Release();
  }
}

}  // namespace
}  // namespace Calyxa::Render
