/*
 * Sums profile marker durations for one statistics request, in a record allocated on the global
 * heap. Ids 0 to 20 go into slots, with ids 16, 18, 19 and 20 also counted. Object-interface ids
 * go into three groups plus an overall total and a call count.
 */
#include "uikit/orl/movie/profile_stats_record.h"

#include "uikit/kernel/memory_heap.h"

#include <new>

namespace Calyxa::Orl {

namespace {

constexpr unsigned kStatFrameProfile = 578;

enum class Group { None, A, B, C };

// Ids between 21 and 63 that are not listed return None and are dropped by AddMarker.
Group GroupOf(uint32_t id) {
  switch (id) {
    case 22: case 23: case 24: case 33: case 38: case 40: case 55: return Group::A;
    case 25: case 26: case 27: case 34: case 39: case 41: case 54: return Group::B;
    case 28: case 29: case 30: case 31: case 35: case 63: return Group::C;
    default: return Group::None;
  }
}

}  // namespace

ProfileStatsRecord* ProfileStatsRecord::Create() {
  AllocInfo info;
  info.StatId = kStatFrameProfile;
  void* block = GlobalHeap->Alloc(sizeof(ProfileStatsRecord), &info);
  // Constructs the record inside the heap block; returns null when the allocation fails.
  return block ? new (block) ProfileStatsRecord : nullptr;
}

void ProfileStatsRecord::AddMarker(uint32_t id, uint64_t duration) {
  ProfileTotals& t = Totals;
  // Ids 0 to 10, 14 and 17 use their own slot. Ids 11 to 13 share slot 11, so id 12 adds into
  // ById[11]. Id 15 falls through every case and is dropped.
  if (id <= 10 || id == 14 || id == 17) {
    t.ById[id] += duration;
  } else if (id <= 13) {
    t.ById[11] += duration;
  } else if (id == 16) {
    // Id 16 is counted only; its time is not added.
    ++t.Count16;
  } else if (id == 18 || id == 19) {
    t.ById[18] += duration;
    ++t.Count18;
  } else if (id == 20) {
    t.ById[20] += duration;
    ++t.Count20;
  } else if (id < 64) {
    const Group g = GroupOf(id);
    if (g == Group::None) return;
    (g == Group::A ? t.GroupA : g == Group::B ? t.GroupB : t.GroupC) += duration;
    t.Overall += duration;
    ++t.Calls;
  }
}

}  // namespace Calyxa::Orl
