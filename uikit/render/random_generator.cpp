#include "uikit/render/random_generator.h"

#include "uikit/kernel/lock.h"
#include "uikit/kernel/timer.h"

namespace Calyxa::Render {

RandomGenerator::RandomGenerator() { Seed(Timer::GetMilliseconds()); }

void RandomGenerator::Seed(uint32_t seed) {
  uint32_t x = seed;
  for (uint32_t& word : state_) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    word = x;
  }
  carry_ = 362436;
  index_ = 7;
}

uint32_t RandomGenerator::NextUInt() {
  index_ = (index_ + 1) & 7;
  const uint64_t t = uint64_t(state_[index_]) * 716514398u + carry_;
  carry_ = uint32_t(t >> 32);
  uint32_t x = uint32_t(t) + carry_;
  if (x < carry_) {
    ++x;
    ++carry_;
  }
  state_[index_] = 0xFFFFFFFEu - x;
  return state_[index_];
}

uint32_t RandomGenerator::GlobalNextUInt() {
  // Built on first use, after the kit clock has started; never destroyed with static teardown
  // still drawing from it.
  static Lock* lock = new Lock;
  static RandomGenerator* global = new RandomGenerator;
  Lock::Locker hold(lock);
  return global->NextUInt();
}

}  // namespace Calyxa::Render
