#pragma once
// The font states of a movie, copied from its state bag at every advance so that the movie's
// font managers read them without taking the bag's lock: the font library (20), the font map
// (23), the font provider (22) and the text replacement (1). Other types go to the movie's bag.

#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/state_bag.h"

#include <cstdint>

namespace Calyxa::Orl {

class FontStateBag : public RefCountBaseNTS, public StateBag {
 public:
  enum ChangeBits : uint8_t { Change_FontLib = 1, Change_FontMap = 2, Change_FontProvider = 4, Change_TextReplace = 8 };

  // `fallback` must outlive this holder (the movie owns both).
  explicit FontStateBag(StateBag* fallback) : fallback_(fallback) {}

  StateBag* GetStateBag() override { return fallback_; }
  State* GetStateAddRef(StateType type) override;
  void GetStates(State** out, const StateType* types, unsigned count) override;
  // Stores each state that differs from the stored one; the mask of the changed slots.
  uint8_t SetFontStates(State* fontLib, State* fontMap, State* fontProvider, State* textReplace);

 protected:
  ~FontStateBag() override;

 private:
  static constexpr unsigned kCount = 4;
  static const StateType kTypes[kCount];
  StateBag* fallback_;
  State* states_[kCount] = {};
};

}  // namespace Calyxa::Orl
