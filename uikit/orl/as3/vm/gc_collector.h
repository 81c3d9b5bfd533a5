#pragma once
// The synchronous cycle collector of one movie memory context: trial deletion over the buffered
// possible roots (the colours black, gray, white and purple), with three generations, one-time
// finalizers, weak proxies and a deferred release of movie-layer objects. Every walk is iterative:
// the root list, with its cursor as the insertion point, is the work queue, so deep or long object
// graphs cost no native stack.

#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/orl/as3/vm/gc_object.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

// A movie-layer object that script objects own. Released while a collection runs, it waits on the
// collector's deferred chain until the collection has ended.
class DeferredReleaseObject : public RefCountBase {
 private:
  friend class GcCollector;
  DeferredReleaseObject* deferredNext_ = nullptr;
};

// Told of the outcome of each collection it is handed to.
class GcCollectListener : public RefCountBase {
 public:
  virtual void OnRootsExamined(uint32_t roots) = 0;
  virtual void OnFreed(uint32_t freed) = 0;
};

struct GcCollectStats {
  GcCollectListener* listener = nullptr;
  uint32_t rootsExamined = 0;
  uint32_t minRootsFreed = 0;  // min(roots examined, objects freed)
  uint32_t objectsScanned = 0;
  uint32_t objectsFreed = 0;
  uint32_t generationsCollected = 0;
};

class GcCollector : public RefCountBase {
 public:
  enum Flags : uint8_t {
    Flag_PassRunning = 0x01,
    Flag_Collecting = 0x04,
    Flag_RootsSuspended = 0x08,  // trial deletion: releases buffer nothing
    Flag_RanDeferred = 0x10,
    Flag_FullRequested = 0x20,
  };
  // Flags of ForceCollect.
  enum ForceFlags : unsigned {
    Force_Full = 0x03,  // either bit: every generation, no promotion, one more collection counted
    Force_Generation0 = 0x08,
    Force_Generation1 = 0x10,
    Force_Generation2 = 0x20,
  };
  static constexpr unsigned kFinalizeList = 3;

  GcCollector();

  // -1 for any argument selects its default (0, 1000, 5, 5, 10); the threshold sets both the root
  // threshold and the minimum roots.
  void SetParams(int maxTicks, int threshold, int promotionPeriod, int generation1Period, int generation2Period);

  void AddRoot(GcObject* object);
  // False, with zeroed stats, when a collection is already running.
  bool Collect(unsigned generationLimit, bool promote, GcCollectStats* stats);
  void ForceCollect(GcCollectListener* listener, unsigned flags);
  // The per-frame check; the caller's counters go in and out. Returns the tick number of the last
  // collection.
  uint32_t CheckCollect(uint32_t& ticks, uint32_t& collectionNumber, GcCollectListener* listener);
  // Possible roots buffered in generations 0..generation.
  uint32_t CountRoots(unsigned generation) const;
  // Takes over the caller's reference; released newest first when the running collection ends.
  void DeferRelease(DeferredReleaseObject* object);
  // Releases at once, or defers while a collection runs.
  void ReleaseMovieObject(DeferredReleaseObject* object);

  bool IsCollecting() const { return (flags_ & Flag_Collecting) != 0; }
  bool AreRootsSuspended() const { return (flags_ & Flag_RootsSuspended) != 0; }
  uint8_t GetFlags() const { return flags_; }
  uint32_t GetListCount(unsigned list) const { return lists_[list].count; }
  uint32_t GetCollectionsRun() const { return collectionsRun_; }
  uint32_t GetRootThreshold() const { return rootThreshold_; }
  // Flags of a forced collection the movie root is to run on its next frame (0 = none).
  unsigned GetPendingForceFlags() const { return pendingForceFlags_; }
  void SetPendingForceFlags(unsigned flags) { pendingForceFlags_ = flags; }
  // The heap-limit handler's reset after its full collection.
  void ResetThreshold() {
    rootThreshold_ = minRoots_;
    peak_ = 0;
  }

 protected:
  ~GcCollector() override;

 private:
  friend class GcObject;

  struct List {
    GcObject* head = nullptr;
    uint32_t count = 0;
  };
  // Heads the circular root list; never freed.
  class RootSentinel : public GcObject {
   public:
    explicit RootSentinel(GcCollector* c) : GcObject(c) {}
    void Free() override {}
  };
  struct PtrHash {
    uint64_t operator()(const GcObject* p) const;
  };
  using ProxyTable = HashTable<GcObject*, GcWeakProxy*, PtrHash, std::equal_to<GcObject*>, ContainerHeap::Owner>;

  // Generation and finalize lists (the list index is the object's generation; 3 while it waits
  // for its finalizer).
  void PushList(GcObject* object);
  void UnlinkList(GcObject* object);
  GcObject* PopList(unsigned list);
  // Root list.
  void InsertAfter(GcObject* position, GcObject* object);
  void UnlinkRoot(GcObject* object);
  void MoveAfterCursor(GcObject* object);
  void BufferRoot(GcObject* object);

  void TrialDelete(GcObject* start, uint32_t& scanned);
  bool Scan();
  void RescueFinalizable();
  void CollectWhite(bool promote, uint32_t& freed);
  void ResetRootList();
  void RunFinalizers();
  void FreeGarbage(GcObject* object);
  void RunDeferredReleases();
  unsigned PeriodicGeneration(bool* promote) const;

  // Frees an object whose count is zero; past a nesting bound the object waits in a queue that
  // the outermost free drains, so long chains of objects free without native recursion.
  void FreeObject(GcObject* object);

  GcWeakProxy* FindProxy(GcObject* object);
  bool AddProxy(GcObject* object, GcWeakProxy* proxy);
  void RemoveProxy(GcObject* object);

  static void TrialVisit(GcCollector* collector, GcObject** ref);
  static void ScanBlackVisit(GcCollector* collector, GcObject** ref);
  static void KeepVisit(GcCollector* collector, GcObject** ref);
  static void NonOwningVisit(GcCollector* collector, GcObject** ref);

  List lists_[4];
  RootSentinel sentinel_;
  GcObject* cursor_;
  ProxyTable proxies_;
  unsigned generationLimit_ = 2;
  uint8_t flags_ = 0;
  DeferredReleaseObject* deferred_ = nullptr;

  uint32_t ticksSinceLast_ = 0;
  uint32_t rootThreshold_ = 1000;
  uint32_t peak_ = 0;
  uint32_t lastRoots_ = 0;
  uint32_t lastFreed_ = 0;
  uint32_t lastPeak_ = 0;
  uint32_t tickNumber_ = 0;
  uint32_t collectionNumber_ = 0;
  uint32_t minRoots_ = 1000;
  uint32_t maxTicks_ = 0;
  uint32_t collectionsRun_ = 0;
  uint32_t promotionPeriod_ = 5;
  uint32_t generation1Period_ = 5;
  uint32_t generation2Period_ = 10;
  unsigned pendingForceFlags_ = 0;

  uint32_t freeNesting_ = 0;
  GcObject* pendingFree_ = nullptr;
};

}  // namespace Calyxa::Orl::AS3
