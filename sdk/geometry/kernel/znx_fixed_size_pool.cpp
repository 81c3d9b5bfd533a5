#include "sdk/geometry/kernel/znx_fixed_size_pool.h"

#include <cstdint>
#include <cstring>
#include <functional>

#include "platform/memory_advice.h"
#include "sdk/foundation/znx_alloc.h"

namespace {

// Only blocks of several MiB are placed on large-page boundaries and advised: a smaller pool
// would pay for a partly used large page more than the faults it saves.
constexpr uint64_t kFixedSizePoolLargePagesPerBlock = 2;

}  // namespace

ZnxFixedSizePool::ZnxFixedSizePool(uint64_t elementSize, uint64_t blockSize, uint64_t largestBlockSize)
    : mElementSize(elementSize < 8 ? 8 : elementSize),
      mBlockSize(blockSize),
      mLargestBlockSize(largestBlockSize),
      mNextBlockSize(0),
      mFreeSlots(0),
      mCurrent(0),
      mFirstWithRoom(0),
      mBlocks(nullptr),
      mBlockCount(0),
      mBlockCapacity(0) {
  // A block must hold at least one slot.
  if (mBlockSize < mElementSize) mBlockSize = mElementSize;
  if (mLargestBlockSize < mBlockSize) mLargestBlockSize = mBlockSize;
  mNextBlockSize = mBlockSize;
}

ZnxFixedSizePool::~ZnxFixedSizePool() {
  Reset();
  ZnxFree(mBlocks);
}

void ZnxFixedSizePool::Reset() {
  for (int32_t i = 0; i < mBlockCount; ++i) ZnxFree(mBlocks[i].allocation);
  mBlockCount = 0;
  mNextBlockSize = mBlockSize;
  mCurrent = 0;
  mFirstWithRoom = 0;
  mFreeSlots = 0;
}

void ZnxFixedSizePool::Recycle() {
  for (int32_t i = 0; i < mBlockCount; ++i) {
    mBlocks[i].freeHead = nullptr;
    mBlocks[i].bumped = 0;
  }
  mCurrent = 0;
  mFirstWithRoom = 0;
  mFreeSlots = 0;
  for (int32_t i = 0; i < mBlockCount; ++i) mFreeSlots += static_cast<int64_t>(mBlocks[i].slots);
}

bool ZnxFixedSizePool::IsFull(const Block& b) const {
  return !b.freeHead && static_cast<uint64_t>(b.bumped) >= b.slots;
}

void ZnxFixedSizePool::AddBlock() {
  if (mBlockCount == mBlockCapacity) {
    int32_t capacity = mBlockCapacity < 8 ? 8 : mBlockCapacity * 2;
    Block* grown = static_cast<Block*>(ZnxMalloc(sizeof(Block) * static_cast<size_t>(capacity)));
    if (mBlockCount) std::memcpy(grown, mBlocks, sizeof(Block) * static_cast<size_t>(mBlockCount));
    ZnxFree(mBlocks);
    mBlocks = grown;
    mBlockCapacity = capacity;
  }
  const uint64_t size = mNextBlockSize;
  if (mNextBlockSize < mLargestBlockSize)
    mNextBlockSize = mNextBlockSize > mLargestBlockSize / 2 ? mLargestBlockSize : mNextBlockSize * 2;
  const uint64_t largePage = platform::LargePageSize();
  char* memory;
  void* allocation;
  if (size >= kFixedSizePoolLargePagesPerBlock * largePage) {
    // Over-allocate by one large page so that the block can start on a boundary; the pool
    // never writes the slack, so a freshly mapped block keeps it as address space only.
    allocation = ZnxMalloc(size + largePage);
    memory = platform::StartOnLargePage(allocation, size);
  } else {
    allocation = ZnxMalloc(size);
    memory = static_cast<char*>(allocation);
  }
  const uint64_t slots = size / mElementSize;
  // Keep the table sorted by address so that a freed slot's block is found by bisection.
  int32_t at = mBlockCount;
  while (at > 0 && std::less<const char*>()(memory, mBlocks[at - 1].memory)) {
    mBlocks[at] = mBlocks[at - 1];
    --at;
  }
  mBlocks[at] = {memory, allocation, slots, nullptr, 0};
  ++mBlockCount;
  mCurrent = at;
  if (at < mFirstWithRoom) mFirstWithRoom = at;
  mFreeSlots += static_cast<int64_t>(slots);
}

int32_t ZnxFixedSizePool::FindBlock(const void* slot) const {
  const char* p = static_cast<const char*>(slot);
  // The first block whose end lies above the slot.
  int32_t lo = 0, hi = mBlockCount;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (std::less_equal<const char*>()(End(mBlocks[mid]), p)) lo = mid + 1;
    else hi = mid;
  }
  if (lo == mBlockCount || std::less<const char*>()(p, mBlocks[lo].memory)) return -1;
  return lo;
}

void* ZnxFixedSizePool::Allocate() {
  if (mFreeSlots == 0) {
    AddBlock();
  } else if (mCurrent == mBlockCount) {
    mCurrent = mFirstWithRoom;
    while (mCurrent < mBlockCount && IsFull(mBlocks[mCurrent])) ++mCurrent;
    mFirstWithRoom = mCurrent;
  }
  Block& b = mBlocks[mCurrent];
  void* slot;
  if (b.freeHead) {
    slot = b.freeHead;
    std::memcpy(&b.freeHead, slot, sizeof(void*));
  } else {
    slot = b.memory + static_cast<uint64_t>(b.bumped) * mElementSize;
    ++b.bumped;
  }
  --mFreeSlots;
  if (IsFull(b)) mCurrent = mBlockCount;
  return slot;
}

void ZnxFixedSizePool::Free(void* slot) {
  if (!slot) return;
  int32_t index = mCurrent;
  const char* p = static_cast<const char*>(slot);
  bool inCurrent = mCurrent < mBlockCount && !std::less<const char*>()(p, mBlocks[mCurrent].memory) &&
                   std::less<const char*>()(p, End(mBlocks[mCurrent]));
  if (!inCurrent) {
    index = FindBlock(slot);
    if (index < 0) return;  // not ours
  }
  Block& b = mBlocks[index];
  std::memcpy(slot, &b.freeHead, sizeof(void*));
  b.freeHead = slot;
  ++mFreeSlots;
  if (index < mFirstWithRoom) mFirstWithRoom = index;
  if (mCurrent == mBlockCount) mCurrent = index;
}
