#pragma once
// One published state of a render tree: the versions of every page, the change records of the
// nodes written while the capture was open, the nodes destroyed meanwhile and the arenas that
// hold the node-data copies. The drawing side reads the change records of the captures it takes.

#include "uikit/render/context/linear_arena.h"
#include "uikit/render/context/list_links.h"
#include "uikit/render/context/tree_node.h"

#include <cstdint>

namespace Calyxa::Render {

class Context;
class TreeNode;
struct PageVersion;

// Change bit of a node created in the capture; the others are the node-data change kinds.
constexpr uint32_t kChangeCreated = 0x80000000u;

struct ChangeRecord {
  TreeNode* node;  // null once the record is freed or its node destroyed
  union {
    uint32_t bits;
    ChangeRecord* nextFree;
  };
};

// 1024 bytes: a header and up to 63 records.
struct ChangeBlock {
  static constexpr unsigned kRecords = 63;
  ChangeBlock* next;
  uint32_t count;
  ChangeRecord records[kRecords];
};

static_assert(sizeof(ChangeBlock) == 1024, "change blocks are 1024 bytes");

class Capture {
 public:
  explicit Capture(Context* context);
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  Context* GetContext() const { return context_; }
  // Records in blocks; skip records whose node is null.
  const ChangeBlock* GetFirstChangeBlock() const { return firstBlock_; }
  bool GetRefreshFlag() const { return refresh_; }
  // The arena of the capture's own node-data copies.
  LinearArena* GetArena() { return &firstArena_->arena; }

 private:
  friend class Context;
  friend class TreeNode;
  friend class TreeNodeAllocator;

  struct ArenaLink {
    explicit ArenaLink(MemoryHeap* heap) : arena(heap, 8192) {}
    ArenaLink* next = nullptr;
    LinearArena arena;
  };

  // A record for the node, or null when no block can be had.
  ChangeRecord* AddChange(TreeNode* node, uint32_t bits);
  void FreeChange(ChangeRecord* record);
  size_t CountRecords() const;
  using VersionLinks = ListLinks<PageVersion, &PageVersion::next, &PageVersion::prev>;
  void LinkVersion(PageVersion* v) { VersionLinks::PushBack(firstVersion_, lastVersion_, v); }
  void UnlinkVersion(PageVersion* v) { VersionLinks::Unlink(firstVersion_, lastVersion_, v); }
  bool HasVersion(const PageVersion* v) const;
  void AppendDestroyed(TreeNode* node);
  // Folds an older capture that the drawing side never took into this one.
  void MergeFrom(Capture* older);

  Context* context_;
  PageVersion* firstVersion_ = nullptr;
  PageVersion* lastVersion_ = nullptr;
  ChangeBlock* firstBlock_ = nullptr;
  ChangeBlock* lastBlock_ = nullptr;
  ChangeRecord* freeRecords_ = nullptr;
  TreeNode* updateFirst_ = nullptr;
  TreeNode* updateLast_ = nullptr;
  TreeNode* destroyedFirst_ = nullptr;
  TreeNode* destroyedLast_ = nullptr;
  bool refresh_ = false;
  ArenaLink* firstArena_ = nullptr;
  ArenaLink* lastArena_ = nullptr;
};

}  // namespace Calyxa::Render
