#pragma once
// Helpers for the render context's tests: a notify that records what the drawing side is told,
// and nodes whose 2D translation carries a value (x) and an identity (y) that the drawing side
// can read back from the data it displays.

#include "uikit/render/context/capture.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/tree_container.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace Calyxa::Render::Testing {

struct Delivered {
  TreeNode* node;
  uint32_t bits;
};

class RecordingNotify : public ContextNotify {
 public:
  explicit RecordingNotify(ThreadCommandQueue* queue = nullptr) : ContextNotify(queue) {}

  void EntryChanges(Context* context, const ChangeBlock* first, bool refresh) override {
    (void)context;
    ++deliveries;
    lastRefresh = refresh;
    for (const ChangeBlock* b = first; b; b = b->next) {
      for (uint32_t i = 0; i < b->count; ++i) {
        if (b->records[i].node) changes.push_back({b->records[i].node, b->records[i].bits});
      }
    }
  }
  void EntryDestroyed(TreeNode* entry) override { destroyed.push_back(entry); }
  void DropEntryCache(TreeNode* entry) override {
    dropped.push_back(entry);
    entry->SetRenderCache(0);
  }
  void Clear() {
    changes.clear();
    destroyed.clear();
    deliveries = 0;
  }
  // The bits delivered for `node` in the recorded deliveries, 0 when none.
  uint32_t BitsOf(const TreeNode* node) const {
    uint32_t bits = 0;
    for (const Delivered& d : changes) {
      if (d.node == node) bits |= d.bits;
    }
    return bits;
  }
  size_t CountOf(const TreeNode* node) const {
    size_t n = 0;
    for (const Delivered& d : changes) n += d.node == node;
    return n;
  }

  std::vector<Delivered> changes;
  std::vector<TreeNode*> destroyed;
  std::vector<TreeNode*> dropped;
  int deliveries = 0;
  bool lastRefresh = false;
};

// A drawing thread's command queue: commands wait until the thread serves them.
class ServedQueue : public ThreadCommandQueue {
 public:
  void PushThreadCommand(ThreadCommand* command) override {
    std::lock_guard<std::mutex> hold(mutex_);
    command->AddRef();
    pending_.push_back(command);
  }
  void Serve() {
    std::vector<ThreadCommand*> run;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      run.swap(pending_);
    }
    for (ThreadCommand* c : run) {
      c->Execute();
      c->Release();
    }
  }

 private:
  std::mutex mutex_;
  std::vector<ThreadCommand*> pending_;
};

// A container whose translation is (x, y).
inline TreeNode* NewNode(Context* context, float x = 0, float y = 0) {
  auto* data = new (context->GetHeap()) TreeContainer();
  if (!data) return nullptr;
  data->Placement.M[0][3] = x;
  data->Placement.M[1][3] = y;
  return context->CreateEntry(data);
}

inline float ValueOf(const EntryData* data) { return static_cast<const TreeNodeData*>(data)->Placement.M[0][3]; }
inline float IdOf(const EntryData* data) { return static_cast<const TreeNodeData*>(data)->Placement.M[1][3]; }
inline const TreeNodeData* NodeDataOf(const EntryData* data) { return static_cast<const TreeNodeData*>(data); }

inline bool SetValue(TreeNode* node, float x) {
  Matrix2x4 m = NodeDataOf(node->GetData())->GetMatrix2D();
  m.M[0][3] = x;
  return node->SetMatrix2D(m);
}

}  // namespace Calyxa::Render::Testing
