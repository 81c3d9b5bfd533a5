/*
 * Records timed markers on a stack, all under one lock. When a marker ends it leaves the stack and
 * joins its parent's children; at root level it joins the list of roots, except that ids 22 to 70
 * gather under a group record with id 21. Markers begun with id -1 get their id from a
 * case-ignoring name table, and descriptors are stored by a 64-bit key built from kind and id.
 * GetStats walks the root trees into a ProfileStatsRecord and copies its totals into the
 * statistics bag. A second lock guards a copy of the top marker's context, and WaitForDepth lets
 * another thread block until a marker ending brings the stack back to a set depth.
 */
#include "uikit/orl/movie/profile_stats.h"

#include "uikit/kernel/atomics.h"
#include "uikit/kernel/stat_bag.h"
#include "uikit/orl/movie/profile_stats_record.h"
#include "uikit/orl/movie_def_impl.h"

namespace Calyxa::Orl {

namespace {

// Shared by every ProfileStats object: the atomic exchange-add in the constructor hands each
// object a distinct instance number, and the first one gets 0.
int32_t gNextInstance = 0;

// Statistic ids the sums go to.
enum : unsigned {
  StatAdvance = 351,
  StatAction = 352,
  StatTimeline = 354,
  StatInput = 355,
  StatMouse = 356,
  StatGetVariable = 358,
  StatSetVariable = 359,
  StatInvoke = 360,
  StatDisplay = 362,
  StatFontThrash = 363,
  StatGradientGen = 364,
  StatFontMiss = 365,
};

}  // namespace

// Each child holds the reference that EndMarkerLocked moved into this list; releasing them here
// hands those references back.
ProfileStats::Marker::~Marker() {
  for (size_t i = Children.GetSize(); i-- > 0;) Children[i]->Release();
  Children.Clear();
}

// Registers the group descriptor and its name first, so GetNameId("Object Interface") returns 21
// before any marker has begun.
ProfileStats::ProfileStats() : instance_(uint32_t(AtomicExchangeAdd(&gNextInstance, 1))) {
  RegisterDescriptor(kKindMarker, kGroupId, "Object Interface");
  names_.Set(String("Object Interface"), kGroupId);
}

// Markers still open on the stack when the object goes are released along with the ended roots.
ProfileStats::~ProfileStats() {
  for (size_t i = stack_.GetSize(); i-- > 0;) stack_[i]->Release();
  stack_.Clear();
  ClearRoots();
}

// Takes no lock itself: BeginMarker calls it while holding lock_. An id that is already registered
// keeps its first name.
void ProfileStats::RegisterDescriptor(uint32_t kind, uint32_t id, const char* name) {
  const uint64_t key = MakeKey(kind, id);
  if (descriptors_.Get(key)) return;
  Descriptor d;
  d.Name = name ? name : "";
  descriptors_.Add(key, d);
}

void ProfileStats::RegisterDescriptor(uint32_t kind, uint32_t id, const char* name, int32_t value,
                                      int32_t secondValue, bool update) {
  Lock::Locker guard(&lock_);
  void* data = nullptr;
  int32_t count = 0;
  // GetCurrentContext takes only contextLock_. Calling it under lock_ keeps the same order as
  // RefreshCurrentContext: lock_ first, then contextLock_.
  if (update) GetCurrentContext(&data, &count);
  const uint64_t key = MakeKey(kind, id);
  if (Descriptor* known = descriptors_.Get(key)) {
    if (!update) return;
    known->UserData = data;
    // Worked numbers: with minimum 3 and count 5 the minimum stays 3; with count 0 it is
    // unchanged; with minimum 0 and count 5 it becomes 5. An existing descriptor's name, value and
    // second value never change.
    if (count != 0 && (known->Minimum == 0 || count < known->Minimum)) known->Minimum = count;
    return;
  }
  Descriptor d;
  d.Name = name ? name : "";
  d.Value = value;
  d.SecondValue = secondValue;
  if (update) {
    d.UserData = data;
    d.Minimum = count;
  }
  descriptors_.Add(key, d);
}

bool ProfileStats::GetDescriptor(uint32_t kind, uint32_t id, Descriptor* out) {
  Lock::Locker guard(&lock_);
  const Descriptor* d = descriptors_.Get(MakeKey(kind, id));
  if (!d) return false;
  *out = *d;
  return true;
}

void ProfileStats::SetMarkerContext(void* userData, int32_t count) {
  Lock::Locker guard(&lock_);
  // With no marker open the call does nothing, and the current context keeps its value.
  if (stack_.GetSize() == 0) return;
  Marker* top = stack_[stack_.GetSize() - 1];
  top->ContextData = userData;
  top->ContextCount = count;
  // Copies the new top context into the copy that GetCurrentContext reads.
  RefreshCurrentContext();
}

void ProfileStats::GetCurrentContext(void** userData, int32_t* count) {
  Lock::Locker guard(&contextLock_);
  *userData = contextData_;
  *count = contextCount_;
}

// Under the main lock.
void ProfileStats::RefreshCurrentContext() {
  // Reads stack_ under the caller's lock_ and then takes contextLock_. An empty stack makes the
  // current context null with a count of 0.
  const Marker* top = stack_.GetSize() > 0 ? stack_[stack_.GetSize() - 1] : nullptr;
  Lock::Locker guard(&contextLock_);
  contextData_ = top ? top->ContextData : nullptr;
  contextCount_ = top ? top->ContextCount : 0;
}

void ProfileStats::BeginMarker(const char* name, int32_t id, uint64_t start) {
  Lock::Locker guard(&lock_);
  // With id -1 the name chooses the id. A known name reuses its id, with case ignored; a new name
  // takes nextNameId_. For example, "draw", "layout", "draw" give 72, 73, 72.
  if (id == -1) {
    const String key(name ? name : "");
    if (const int32_t* known = names_.Get(key)) {
      id = *known;
    } else {
      id = nextNameId_++;
      RegisterDescriptor(kKindMarker, uint32_t(id), key.ToCStr());
      names_.Set(key, id);
    }
  } else {
    // With an explicit id the descriptor is added only the first time, so the first name given for
    // that id is kept.
    RegisterDescriptor(kKindMarker, uint32_t(id), name);
  }
  auto* marker = new Marker;
  if (!marker) return;
  marker->Key = MakeKey(kKindMarker, uint32_t(id));
  marker->Start = start;
  // End equals Start until the marker ends, so an open marker reports a duration of 0.
  marker->End = start;
  // Sequence numbers count up per object and restart at 0 on a reset.
  marker->Sequence = sequence_++;
  // A marker that cannot be pushed is released and never tracked. A pushed marker starts with a
  // null context, so the current context becomes null until SetMarkerContext is called.
  if (!stack_.PushBack(marker)) marker->Release();
  RefreshCurrentContext();
}

void ProfileStats::EndTopMarker(uint64_t duration) {
  Lock::Locker guard(&lock_);
  if (stack_.GetSize() == 0) return;
  // Passes the top marker's own key, so the top check in EndMarkerLocked always matches.
  EndMarkerLocked(stack_[stack_.GetSize() - 1]->Key, duration);
}

void ProfileStats::EndMarker(int32_t id, uint64_t duration) {
  Lock::Locker guard(&lock_);
  EndMarkerLocked(MakeKey(kKindMarker, uint32_t(id)), duration);
}

void ProfileStats::EndMarkerLocked(uint64_t key, uint64_t duration) {
  const size_t depth = stack_.GetSize();
  // A key that is not on top changes nothing. For example, after beginning 0 and then 2,
  // EndMarker(0) leaves the depth at 2.
  if (depth == 0 || stack_[depth - 1]->Key != key) return;
  Marker* ended = stack_[depth - 1];
  // The length comes from the duration argument, not from a clock.
  ended->End = ended->Start + duration;
  stack_.Resize(depth - 1);
  // Refreshes after the pop so the parent's context becomes current again.
  RefreshCurrentContext();
  // The stack's reference moves to the list the record joins.
  if (stack_.GetSize() > 0) {
    if (!stack_[stack_.GetSize() - 1]->Children.PushBack(ended)) ended->Release();
  } else {
    const uint32_t id = ended->GetId();
    // The group record keeps Start at 0 and adds each child's duration to End. Children lasting 7
    // and 5 give the group a duration of 12.
    if (uint32_t(key >> 32) == kKindMarker && id >= 22 && id <= 70) {
      const uint64_t groupKey = MakeKey(kKindMarker, kGroupId);
      Marker* group = nullptr;
      // Linear search: at most one group record is ever stored among the roots.
      for (size_t i = 0; i < roots_.GetSize() && !group; ++i) {
        if (roots_[i]->Key == groupKey) group = roots_[i];
      }
      if (group) {
        group->End += duration;
      } else if ((group = new Marker) != nullptr) {
        group->Key = groupKey;
        group->End = duration;
        group->Sequence = sequence_++;
        if (!roots_.PushBack(group)) {
          group->Release();
          group = nullptr;
        }
      }
      // When no group could be made or stored, the ended marker is released and its time is lost.
      if (!group || !group->Children.PushBack(ended)) ended->Release();
    } else if (!roots_.PushBack(ended)) {
      ended->Release();
    }
  }
  // A stopDepth_ of -1 means no waiter. A depth of 0 is met by any marker ending. It is reset to
  // -1, so one wait gets one signal.
  if (stopDepth_ >= 0 && stack_.GetSize() >= size_t(stopDepth_)) {
    stopDepth_ = -1;
    wakeUp_.SetEvent();
  }
}

// The event is reset and the depth set under the lock, so an earlier signal cannot release this
// wait. The wait itself runs outside the lock, so markers can end meanwhile. Only one depth is
// kept, so a second waiter replaces the first waiter's depth.
bool ProfileStats::WaitForDepth(int32_t depth, int32_t milliseconds) {
  {
    Lock::Locker guard(&lock_);
    wakeUp_.ResetEvent();
    stopDepth_ = depth;
  }
  const bool released = wakeUp_.Wait(milliseconds);
  Lock::Locker guard(&lock_);
  // After a time-out the depth is cleared, so later marker endings do not signal.
  if (!released) stopDepth_ = -1;
  return released;
}

void ProfileStats::AddCounterA(int32_t n) {
  Lock::Locker guard(&lock_);
  counterA_ += n;
}

void ProfileStats::AddCounterB(int32_t n) {
  Lock::Locker guard(&lock_);
  counterB_ += n;
}

void ProfileStats::GetStats(StatBag* bag, bool reset) {
  Lock::Locker guard(&lock_);
  if (bag) {
    ProfileStatsRecord* record = ProfileStatsRecord::Create();
    if (record) {
      // Walked with an explicit stack: nesting depth is the caller's to choose.
      ArrayBuf<Marker*> pending;
      // Roots are pushed in reverse so they pop in order, walking each tree depth-first with
      // parents before children.
      for (size_t i = roots_.GetSize(); i-- > 0;) pending.PushBack(roots_[i]);
      while (pending.GetSize() > 0) {
        Marker* m = pending[pending.GetSize() - 1];
        pending.Resize(pending.GetSize() - 1);
        // The group record (id 21) reaches AddMarker, which ignores that id, so group time is not
        // counted twice; its children are counted one by one.
        if (uint32_t(m->Key >> 32) == kKindMarker) record->AddMarker(m->GetId(), m->GetDuration());
        for (size_t c = m->Children.GetSize(); c-- > 0;) pending.PushBack(m->Children[c]);
      }
      const ProfileTotals& t = record->Totals;
      // ById[1] feeds StatTimeline and ById[2] feeds StatAction. Every row is added even when it
      // is 0. Ids summed into slots with no row, such as 5 to 10 and 14, are not reported.
      const struct {
        unsigned stat;
        uint64_t ticks;
      } out[] = {
          {StatAdvance, t.ById[0]},      {StatAction, t.ById[2]},       {StatTimeline, t.ById[1]},
          {StatInput, t.ById[3]},        {StatMouse, t.ById[4]},        {StatGetVariable, t.GroupA},
          {StatSetVariable, t.GroupB},   {StatInvoke, t.GroupC},        {StatDisplay, t.ById[11]},
          {StatFontThrash, t.ById[20]},  {StatGradientGen, t.ById[17]}, {StatFontMiss, t.ById[18]},
      };
      for (const auto& o : out) bag->AddTimer(o.stat, o.ticks);
      record->Release();
    }
  }
  // A reset happens with or without a bag. It releases the ended trees, but open markers stay on
  // the stack.
  if (reset) {
    ClearRoots();
    sequence_ = 0;
  }
}

void ProfileStats::ClearRoots() {
  for (size_t i = roots_.GetSize(); i-- > 0;) roots_[i]->Release();
  roots_.Clear();
}

// A null definition leaves the stored info unchanged.
void ProfileStats::SetMovieInfo(const MovieDefImpl* movieDef) {
  if (!movieDef) return;
  Lock::Locker guard(&lock_);
  info_.Version = movieDef->GetVersion();
  info_.Width = movieDef->GetWidth();
  info_.Height = movieDef->GetHeight();
  info_.FrameRate = movieDef->GetFrameRate();
  info_.FrameCount = int32_t(movieDef->GetFrameCount());
}

void ProfileStats::SetMovieName(const char* path) {
  Lock::Locker guard(&lock_);
  // A null path is treated as an empty string.
  movieName_ = String::GetFileName(path ? path : "");
}

size_t ProfileStats::GetStackDepth() {
  Lock::Locker guard(&lock_);
  return stack_.GetSize();
}

size_t ProfileStats::GetRootCount() {
  Lock::Locker guard(&lock_);
  return roots_.GetSize();
}

ProfileStats::Marker* ProfileStats::GetRoot(size_t index) {
  Lock::Locker guard(&lock_);
  if (index >= roots_.GetSize()) return nullptr;
  // The caller gets its own reference and must release it.
  roots_[index]->AddRef();
  return roots_[index];
}

int32_t ProfileStats::GetNameId(const char* name) {
  Lock::Locker guard(&lock_);
  // A null name is looked up as the empty string.
  const int32_t* id = names_.Get(String(name ? name : ""));
  return id ? *id : -1;
}

bool ProfileStats::HasDescriptor(uint32_t kind, uint32_t id) {
  Lock::Locker guard(&lock_);
  return descriptors_.Get(MakeKey(kind, id)) != nullptr;
}

String ProfileStats::GetMovieName() {
  Lock::Locker guard(&lock_);
  return movieName_;
}

int32_t ProfileStats::GetCounterA() {
  Lock::Locker guard(&lock_);
  return counterA_;
}

int32_t ProfileStats::GetCounterB() {
  Lock::Locker guard(&lock_);
  return counterB_;
}

ProfileStats::MovieInfo ProfileStats::GetMovieInfo() {
  Lock::Locker guard(&lock_);
  return info_;
}

}  // namespace Calyxa::Orl
