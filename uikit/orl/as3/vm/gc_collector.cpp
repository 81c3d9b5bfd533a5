/*
 * Collects reference cycles synchronously by trial deletion over possible roots that releases
 * buffer into three generation lists, with a fourth list for objects awaiting their finalizer.
 * Each pass of Collect pops purple objects into a circular root list headed by sentinel_.
 * TrialDelete then subtracts internal references by appending children after cursor_, and Scan and
 * RescueFinalizable restore the counts of whatever is still reached. CollectWhite frees the rest
 * and relists the survivors. CheckCollect and ForceCollect choose when and how deep to collect;
 * frees nest only to a bound, and movie-object releases made during a collection wait for its end.
 */
#include "uikit/orl/as3/vm/gc_collector.h"

#include "uikit/orl/as3/vm/value.h"

#include <algorithm>
#include <cstring>

namespace Calyxa::Orl::AS3 {

namespace {

// Frees queue up once this many frees are nested inside one another.
constexpr uint32_t kMaxFreeNesting = 64;

}  // namespace

uint64_t GcCollector::PtrHash::operator()(const GcObject* p) const { return HashBytesBackwards(&p, sizeof(p)); }

GcCollector::GcCollector() : sentinel_(this), cursor_(&sentinel_) {
  sentinel_.next_ = sentinel_.prev_ = &sentinel_;
}

GcCollector::~GcCollector() {
  flags_ |= Flag_FullRequested;
  Collect(2, false, nullptr);
  RunDeferredReleases();
  // Objects that outlive their collector keep their proxies' counts no more.
  proxies_.ForEach([](GcObject* object, GcWeakProxy* proxy) {
    object->state_ &= ~GcObject::State_HasWeakProxy;
    proxy->object = nullptr;
    proxy->Release();
  });
  proxies_.Clear();
}

void GcCollector::SetParams(int maxTicks, int threshold, int promotionPeriod, int generation1Period,
                            int generation2Period) {
  // A maxTicks of zero turns off the tick trigger in CheckCollect, and a threshold of zero, which
  // also sets minRoots_, turns off the root-count trigger.
  maxTicks_ = maxTicks < 0 ? 0 : uint32_t(maxTicks);
  minRoots_ = rootThreshold_ = threshold < 0 ? 1000 : uint32_t(threshold);
  // A period of 0 would divide by zero in the periodic choice; it means "every collection".
  promotionPeriod_ = promotionPeriod < 0 ? 5 : std::max(1u, uint32_t(promotionPeriod));
  generation1Period_ = generation1Period < 0 ? 5 : std::max(1u, uint32_t(generation1Period));
  generation2Period_ = generation2Period < 0 ? 10 : std::max(1u, uint32_t(generation2Period));
}

// ---- lists ----

void GcCollector::PushList(GcObject* object) {
  // Pushing at the head makes PopList return the newest object first. The list is chosen by the
  // current generation, so the generation must not change while State_Listed is set, or UnlinkList
  // would edit the wrong list.
  List& list = lists_[object->GetGeneration()];
  object->prev_ = nullptr;
  object->next_ = list.head;
  if (list.head) list.head->prev_ = object;
  list.head = object;
  ++list.count;
  object->state_ |= GcObject::State_Listed;
}

void GcCollector::UnlinkList(GcObject* object) {
  List& list = lists_[object->GetGeneration()];
  if (object->prev_) {
    object->prev_->next_ = object->next_;
  } else {
    list.head = object->next_;
  }
  if (object->next_) object->next_->prev_ = object->prev_;
  object->next_ = object->prev_ = nullptr;
  --list.count;
  object->state_ &= ~GcObject::State_Listed;
}

GcObject* GcCollector::PopList(unsigned list) {
  GcObject* object = lists_[list].head;
  if (object) UnlinkList(object);
  return object;
}

void GcCollector::InsertAfter(GcObject* position, GcObject* object) {
  object->prev_ = position;
  object->next_ = position->next_;
  position->next_->prev_ = object;
  position->next_ = object;
}

void GcCollector::UnlinkRoot(GcObject* object) {
  if (cursor_ == object) cursor_ = object->prev_;
  object->prev_->next_ = object->next_;
  object->next_->prev_ = object->prev_;
  object->next_ = object->prev_ = nullptr;
}

void GcCollector::MoveAfterCursor(GcObject* object) {
  // Does nothing when the object is already at the insertion point; otherwise the object is
  // reinserted right after cursor_, where the walking loop reaches it next.
  if (object == cursor_ || cursor_->next_ == object) return;
  UnlinkRoot(object);
  InsertAfter(cursor_, object);
}

void GcCollector::AddRoot(GcObject* object) {
  const uint32_t state = object->state_;
  if ((state & GcObject::State_Listed) && !(state & GcObject::State_InRoots)) UnlinkList(object);
  if (state & GcObject::State_InRoots) return;
  // Each new root goes after cursor_ and becomes cursor_, so the ring stays in insertion order and
  // a walk along next_ reaches every root added behind it.
  InsertAfter(cursor_, object);
  cursor_ = object;
  object->state_ |= GcObject::State_InRoots;
}

void GcCollector::BufferRoot(GcObject* object) {
  if (object->GetColour() == GcObject::Colour_Purple) return;
  if (object->state_ & (GcObject::State_InRoots | GcObject::State_Listed)) {
    object->SetColour(GcObject::Colour_Purple);
    return;
  }
  if (flags_ & Flag_RootsSuspended) return;
  PushList(object);
  object->SetColour(GcObject::Colour_Purple);
}

uint32_t GcCollector::CountRoots(unsigned generation) const {
  uint32_t n = 0;
  for (unsigned g = 0; g <= generation && g < 3; ++g) n += lists_[g].count;
  return n;
}

// ---- visitors ----

void GcCollector::TrialVisit(GcCollector* collector, GcObject** ref) {
  // Subtracts this edge from the child's count and queues the child so that TrialDelete's walk
  // reaches it; a child already queued is not added twice, but every edge to it is still
  // subtracted.
  GcObject* child = *ref;
  child->RawDecrement();
  collector->AddRoot(child);
}

void GcCollector::ScanBlackVisit(GcCollector* collector, GcObject** ref) {
  // Gives back what TrialVisit took. Scan set cursor_ to the parent, so a moved child is visited
  // right after it and its subtree is restored in turn.
  GcObject* child = *ref;
  child->RawIncrement();
  // Only objects that took part in the trial change colour: an older object outside it keeps
  // its purple, so it stays a possible root for the collection of its own generation.
  if ((child->state_ & GcObject::State_InRoots) && child->GetColour() != GcObject::Colour_Black) {
    child->SetColour(GcObject::Colour_Black);
    collector->MoveAfterCursor(child);
  }
}

void GcCollector::KeepVisit(GcCollector* collector, GcObject** ref) {
  GcObject* child = *ref;
  child->RawIncrement();
  if ((child->state_ & GcObject::State_InRoots) && child->GetColour() == GcObject::Colour_White) {
    child->SetColour(GcObject::Colour_Kept);
    collector->MoveAfterCursor(child);
  }
}

// Sets the low bit, which GcPtr reads as non-owning, so the freed object's destructor releases
// nothing through this slot.
void GcCollector::NonOwningVisit(GcCollector*, GcObject** ref) {
  *ref = reinterpret_cast<GcObject*>(reinterpret_cast<uintptr_t>(*ref) | 1);
}

// ---- collection ----

void GcCollector::TrialDelete(GcObject* start, uint32_t& scanned) {
  // Objects that TrialVisit appends after cursor_ lengthen this walk to the sentinel, so the
  // subgraph is covered breadth-first without recursion; gray marks an object already walked, so a
  // cycle is visited once.
  GcObject* object = start;
  while (object != &sentinel_) {
    if (object->GetGeneration() <= generationLimit_) {
      if (object->GetColour() != GcObject::Colour_Gray) {
        object->SetColour(GcObject::Colour_Gray);
        ++scanned;
        object->VisitChildren(this, &TrialVisit);
      }
      object = object->next_;
      continue;
    }
    // Older than this collection: it stays a possible root of its own generation.
    GcObject* next = object->next_;
    // Its own children are not walked, so what it references counts as held from outside; the
    // decrement its in-trial parent made stays only if that parent is freed.
    UnlinkRoot(object);
    object->state_ &= ~GcObject::State_InRoots;
    object->SetColour(GcObject::Colour_Purple);
    if (!(object->state_ & GcObject::State_Listed)) PushList(object);
    object = next;
  }
}

bool GcCollector::Scan() {
  bool sawFinalizable = false;
  for (GcObject* object = sentinel_.next_; object != &sentinel_; object = object->next_) {
    // A count left above zero means a reference from outside the walked set. White is provisional:
    // a black object later in the loop increments a white child and moves it after itself, so the
    // child is visited again and blackened.
    if (object->GetRefCount() > 0) {
      object->SetColour(GcObject::Colour_Black);
      cursor_ = object;
      object->VisitChildren(this, &ScanBlackVisit);
    } else {
      object->SetColour(GcObject::Colour_White);
      if (object->state_ & GcObject::State_HasFinalizer) sawFinalizable = true;
    }
  }
  return sawFinalizable;
}

void GcCollector::RescueFinalizable() {
  for (GcObject* object = sentinel_.next_; object != &sentinel_; object = object->next_) {
    const GcObject::Colour colour = object->GetColour();
    // A white finalizable object is kept along with all it reaches, so its finalizer sees intact
    // children; State_FinalizePending then sends it to the finalize list in CollectWhite instead
    // of freeing it.
    const bool finalizable = colour == GcObject::Colour_White && (object->state_ & GcObject::State_HasFinalizer);
    if (!finalizable && colour != GcObject::Colour_Kept) continue;
    object->SetColour(GcObject::Colour_Black);
    cursor_ = object;
    object->VisitChildren(this, &KeepVisit);
    if (finalizable) object->state_ |= GcObject::State_FinalizePending;
  }
}

void GcCollector::FreeGarbage(GcObject* object) {
  UnlinkRoot(object);
  object->state_ &= ~GcObject::State_InRoots;
  object->DetachWeakProxy();
  // Its references are accounted for by the trial deletion: its destructor must release none.
  object->VisitChildren(this, &NonOwningVisit);
  FreeObject(object);
}

void GcCollector::CollectWhite(bool promote, uint32_t& freed) {
  GcObject* object = sentinel_.next_;
  while (object != &sentinel_) {
    GcObject* next = object->next_;
    const GcObject::Colour colour = object->GetColour();
    if (colour == GcObject::Colour_White) {
      if (!(object->state_ & GcObject::State_FreeLate)) {
        FreeGarbage(object);
        ++freed;
      }
      object = next;
      continue;
    }
    if (promote && object->GetGeneration() < 2) object->SetGeneration(object->GetGeneration() + 1);
    UnlinkRoot(object);
    object->state_ &= ~GcObject::State_InRoots;
    // Its count reached zero while it was in the root list; it is released only now that it is off
    // that list.
    if (object->state_ & GcObject::State_ZeroInRoots) {
      object->state_ &= ~GcObject::State_ZeroInRoots;
      object->ReleaseInternal();
    } else if (object->state_ & GcObject::State_FinalizePending) {
      object->SetGeneration(kFinalizeList);
      PushList(object);
    } else if (colour == GcObject::Colour_Purple && !(object->state_ & GcObject::State_Listed)) {
      PushList(object);
    }
    object = next;
  }
  // What is left is the garbage that goes last (traits after their instances).
  while (sentinel_.next_ != &sentinel_) {
    FreeGarbage(sentinel_.next_);
    ++freed;
  }
}

void GcCollector::ResetRootList() {
  cursor_ = &sentinel_;
  sentinel_.next_ = sentinel_.prev_ = &sentinel_;
  sentinel_.state_ &= ~GcObject::State_InRoots;
  flags_ &= ~Flag_PassRunning;
}

void GcCollector::RunFinalizers() {
  while (GcObject* object = PopList(kFinalizeList)) {
    object->SetGeneration(0);
    if (!(object->state_ & GcObject::State_FinalizePending)) continue;
    object->RunFinalizer();
    // The finalizer may release the object, which pushes it onto list 0; unlinking first keeps the
    // push below from linking it twice.
    if (object->state_ & GcObject::State_Listed) UnlinkList(object);
    // Garbage again by the next pass, unless the finalizer kept it.
    object->SetColour(GcObject::Colour_Purple);
    PushList(object);
  }
}

bool GcCollector::Collect(unsigned generationLimit, bool promote, GcCollectStats* stats) {
  flags_ &= ~Flag_RanDeferred;
  // A collection started inside a running one, such as from a destructor it triggers, does
  // nothing; the stats are reset but keep their listener.
  if (flags_ & Flag_Collecting) {
    if (stats) *stats = GcCollectStats{stats->listener};
    return false;
  }
  flags_ |= Flag_Collecting;
  if (flags_ & Flag_FullRequested) {
    generationLimit = 2;
    promote = false;
  }
  generationLimit_ = std::min(generationLimit, 2u);

  uint32_t roots = 0, scanned = 0, freed = 0;
  for (;;) {
    flags_ |= Flag_PassRunning;
    cursor_ = &sentinel_;
    sentinel_.next_ = sentinel_.prev_ = &sentinel_;
    sentinel_.state_ |= GcObject::State_InRoots;
    flags_ |= Flag_RootsSuspended;
    uint32_t examined = 0;
    for (unsigned g = 0; g <= generationLimit_; ++g) {
      // Generations are popped youngest first, and an entry that is no longer purple only leaves
      // its list. Example: for a two-object cycle released a then b, b pops first, its walk pulls
      // a off list 0, and examined is 1.
      while (GcObject* object = PopList(g)) {
        ++examined;
        if (object->GetColour() != GcObject::Colour_Purple) continue;
        AddRoot(object);
        TrialDelete(object, scanned);
      }
    }
    flags_ &= ~Flag_RootsSuspended;
    if (examined == 0) {
      ResetRootList();
      break;
    }
    roots += examined;
    const bool sawFinalizable = Scan();
    if (sawFinalizable) RescueFinalizable();
    CollectWhite(promote, freed);
    ResetRootList();
    if (sawFinalizable) RunFinalizers();
    promote = false;
    // RunFinalizers has emptied list 3, so only a refilled generation list within the limit starts
    // another pass.
    const bool more = lists_[0].count || (generationLimit_ >= 1 && lists_[1].count) ||
                      (generationLimit_ >= 2 && lists_[2].count);
    if (!more) break;
  }

  if (stats) {
    stats->rootsExamined = roots;
    stats->minRootsFreed = std::min(roots, freed);
    stats->objectsScanned = scanned;
    stats->objectsFreed = freed;
    stats->generationsCollected = generationLimit_ + 1;
    if (stats->listener) {
      stats->listener->OnRootsExamined(roots);
      stats->listener->OnFreed(stats->minRootsFreed);
    }
  }
  // The flags are cleared before the deferred releases, so movie objects released by them are
  // released at once rather than deferred again.
  flags_ &= ~(Flag_Collecting | Flag_FullRequested);
  RunDeferredReleases();
  return true;
}

unsigned GcCollector::PeriodicGeneration(bool* promote) const {
  // Example with periods 5, 5 and 10: n = 10 gives generation 2 with promotion, n = 5 gives
  // generation 1 with promotion, and n = 7 gives generation 0; n = 0 gives 0 without promotion.
  const uint32_t n = collectionsRun_;
  if (promote) *promote = n != 0 && n % promotionPeriod_ == 0;
  if (n == 0) return 0;
  if (n % generation2Period_ == 0) return 2;
  if (n % generation1Period_ == 0) return 1;
  return 0;
}

// Either bit of Force_Full makes the collection full; otherwise the highest generation bit set
// wins, and with none the periodic choice applies.
void GcCollector::ForceCollect(GcCollectListener* listener, unsigned flags) {
  unsigned generation;
  const bool full = (flags & Force_Full) != 0;
  if (full) {
    flags_ |= Flag_FullRequested;
    generation = 2;
  } else if (flags & Force_Generation2) {
    generation = 2;
  } else if (flags & Force_Generation1) {
    generation = 1;
  } else if (flags & Force_Generation0) {
    generation = 0;
  } else {
    generation = PeriodicGeneration(nullptr);
  }
  const uint32_t roots = CountRoots(generation);
  lastRoots_ = roots;
  peak_ = std::max(peak_, roots);
  ticksSinceLast_ = 0;
  GcCollectStats stats;
  stats.listener = listener;
  Collect(generation, false, &stats);
  if (full) ++collectionsRun_;
  // Deferred releases that ran may have made new garbage, so a generation 0 collection is queued
  // with the low three bits cleared: Force_Full gives 0x08, and Force_Generation1 gives 0x18,
  // which is read as generation 1.
  if (flags_ & Flag_RanDeferred) pendingForceFlags_ = (flags & ~7u) | Force_Generation0;
}

uint32_t GcCollector::CheckCollect(uint32_t& ticks, uint32_t& collectionNumber, GcCollectListener* listener) {
  // A differing number means a collection ran since this caller last checked: the caller
  // resynchronises and restarts at tick 1 without doing any work.
  if (collectionNumber != collectionNumber_) {
    collectionNumber = collectionNumber_;
    ticks = 1;
    return collectionNumber_;
  }
  if (ticks < ticksSinceLast_) {
    ++ticks;
    return collectionNumber_;
  }
  bool promote = false;
  const unsigned generation = PeriodicGeneration(&promote);
  const uint32_t roots = CountRoots(generation);
  ++tickNumber_;
  peak_ = std::max(peak_, roots);
  ++ticksSinceLast_;
  // With the defaults, 1000 buffered roots do not pass the threshold of 1000, and 1001 do.
  const bool overThreshold = minRoots_ != 0 && roots > rootThreshold_;
  const bool overTicks = maxTicks_ != 0 && ticksSinceLast_ >= maxTicks_ && roots > minRoots_;
  if (overThreshold || overTicks) {
    GcCollectStats stats;
    stats.listener = listener;
    Collect(generation, promote, &stats);
    const uint32_t freed = stats.minRootsFreed;
    ++collectionsRun_;
    // A collection that freed more than minRoots_ resets the threshold to minRoots_ and restarts
    // the peak. Unfreed roots then raise it: with a threshold of 1000, 3000 roots and 500 freed
    // give max(1000, 2500) = 2500.
    if (freed > minRoots_) {
      peak_ = roots;
      rootThreshold_ = minRoots_;
    }
    if (roots > freed) rootThreshold_ = std::max(rootThreshold_, roots - freed);
    // The threshold decays to 70% when even the peak is below that value: a threshold of 2500 with
    // a peak of 1500 becomes 1750.
    const uint32_t decayed = uint32_t(rootThreshold_ * 0.7);
    if (peak_ < decayed) rootThreshold_ = decayed;
    lastPeak_ = peak_;
    collectionNumber_ = tickNumber_;
    lastFreed_ = freed;
    ticksSinceLast_ = 0;
  }
  lastRoots_ = roots;
  ticks = ticksSinceLast_;
  collectionNumber = collectionNumber_;
  return collectionNumber_;
}

// ---- freeing ----

void GcCollector::FreeObject(GcObject* object) {
  // Past the bound, the object waits on pendingFree_, linked through its own next_, last in first
  // out.
  if (freeNesting_ >= kMaxFreeNesting) {
    object->next_ = pendingFree_;
    pendingFree_ = object;
    return;
  }
  ++freeNesting_;
  object->Free();
  --freeNesting_;
  // Only the outermost free drains the queue, and each drained free may nest and queue again, so a
  // chain of any length frees in this loop instead of on the native stack.
  if (freeNesting_ != 0) return;
  while (GcObject* next = pendingFree_) {
    pendingFree_ = next->next_;
    ++freeNesting_;
    next->Free();
    --freeNesting_;
  }
}

void GcCollector::DeferRelease(DeferredReleaseObject* object) {
  object->deferredNext_ = deferred_;
  deferred_ = object;
}

void GcCollector::ReleaseMovieObject(DeferredReleaseObject* object) {
  if (!object) return;
  if (IsCollecting()) {
    DeferRelease(object);
  } else {
    object->Release();
  }
}

void GcCollector::RunDeferredReleases() {
  // Detaching the chain first means releases made during the loop cannot extend the chain being
  // walked.
  DeferredReleaseObject* chain = deferred_;
  deferred_ = nullptr;
  if (chain) flags_ |= Flag_RanDeferred;
  while (chain) {
    DeferredReleaseObject* next = chain->deferredNext_;
    chain->deferredNext_ = nullptr;
    chain->Release();
    chain = next;
  }
}

// ---- weak proxies ----

GcWeakProxy* GcCollector::FindProxy(GcObject* object) {
  GcWeakProxy** found = proxies_.Get(object);
  return found ? *found : nullptr;
}

bool GcCollector::AddProxy(GcObject* object, GcWeakProxy* proxy) { return proxies_.Add(object, proxy); }

void GcCollector::RemoveProxy(GcObject* object) { proxies_.Remove(object); }

}  // namespace Calyxa::Orl::AS3
