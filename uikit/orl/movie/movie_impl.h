#pragma once
// One playing instance of a loaded movie, made by its definition's CreateInstance on a heap of
// its own. This holds what creating an instance needs of it: its state bag, the start of its
// script root with the definition played at level 0, the host's user data and the first
// advance. The display list, the frame clock, input and the host interface build on it.

#include "uikit/kernel/ref_count.h"
#include "uikit/orl/state_bag.h"

#include <cstdint>

namespace Calyxa {

class MemoryHeap;

namespace Orl {

class MovieDefImpl;

class MovieImpl : public RefCountBase, public StateBag {
 public:
  // Allocated on `heap`, the movie's own, which it keeps until its block is freed.
  explicit MovieImpl(MemoryHeap* heap);

  StateBag* GetStateBag() override { return &stateBag_; }
  MemoryHeap* GetHeap() const { return heap_; }

  // The script root starts with the definition played at level 0 (counted); false when it
  // cannot.
  virtual bool InitRoot(MovieDefImpl* movieDef);
  // Runs the frames that `seconds` of movie time hold; the seconds until the next advance.
  virtual float Advance(float seconds, uint32_t catchUpFrames, bool capture);

  MovieDefImpl* GetMovieDef() const { return movieDef_; }
  uint64_t GetUserData() const { return userData_; }
  void SetUserData(uint64_t data) { userData_ = data; }

 protected:
  ~MovieImpl() override;

 private:
  MemoryHeap* heap_;
  StateBagImpl stateBag_;
  MovieDefImpl* movieDef_ = nullptr;
  uint64_t userData_ = 0;
};

}  // namespace Orl
}  // namespace Calyxa
