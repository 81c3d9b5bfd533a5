#pragma once
// The sums of one statistics request: the movie's profile markers added up by marker id and
// group.

#include "uikit/kernel/ref_count.h"

#include <cstdint>

namespace Calyxa::Orl {

// Times are 64-bit: a 32-bit sum of ticks would wrap within minutes.
struct ProfileTotals {
  uint64_t ById[21] = {};  // ids 0..20; 11-13 add into [11], 18-19 into [18]
  uint32_t Count16 = 0;
  uint32_t Count18 = 0;    // ids 18 and 19
  uint32_t Count20 = 0;
  uint64_t GroupA = 0, GroupB = 0, GroupC = 0;
  uint64_t Overall = 0;
  uint32_t Calls = 0;
};

class ProfileStatsRecord : public RefCountBase {
 public:
  // On the global heap under the frame-profile statistics id; null when out of memory.
  static ProfileStatsRecord* Create();

  // Adds one marker's duration under its id (kind 1); ids the report does not know are left out.
  void AddMarker(uint32_t id, uint64_t duration);

  ProfileTotals Totals;

 protected:
  ProfileStatsRecord() = default;
  ~ProfileStatsRecord() override = default;
};

}  // namespace Calyxa::Orl
