/*
 * Holds its own counted references to four font states, found by type before any other bag is
 * asked. SetFontStates swaps in new states and reports which slots changed, while the lookups hand
 * out references of their own. Other types go to the fallback bag, or are answered with null when
 * there is none.
 */
#include "uikit/orl/movie/font_state_bag.h"

namespace Calyxa::Orl {

namespace {
constexpr StateType kFontMap = StateType(23);
constexpr StateType kFontProvider = StateType(22);
constexpr StateType kTextReplace = StateType(1);
}  // namespace

// The order here is the slot order of states_, of SetFontStates' arguments and of ChangeBits: slot
// i reports bit 1 << i, so the font map in slot 1 gives Change_FontMap 2.
const StateType FontStateBag::kTypes[FontStateBag::kCount] = {State_FontLib, kFontMap, kFontProvider, kTextReplace};

FontStateBag::~FontStateBag() {
  for (State* state : states_) {
    if (state) state->Release();
  }
}

// A listed type with an empty slot answers null and is never looked up in the fallback.
State* FontStateBag::GetStateAddRef(StateType type) {
  for (unsigned i = 0; i < kCount; ++i) {
    if (kTypes[i] == type) {
      if (states_[i]) states_[i]->AddRef();
      return states_[i];
    }
  }
  return fallback_ ? fallback_->GetStateAddRef(type) : nullptr;
}

void FontStateBag::GetStates(State** out, const StateType* types, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    // Entries the caller has already filled are left alone; only null entries get a counted state.
    if (!out[i]) out[i] = GetStateAddRef(types[i]);
  }
}

uint8_t FontStateBag::SetFontStates(State* fontLib, State* fontMap, State* fontProvider, State* textReplace) {
  State* const given[kCount] = {fontLib, fontMap, fontProvider, textReplace};
  uint8_t mask = 0;
  for (unsigned i = 0; i < kCount; ++i) {
    // The same pointer counts as no change and sets no bit. A new state is referenced before the
    // old one is released, so when only the map changes the mask is 2.
    if (given[i] == states_[i]) continue;
    if (given[i]) given[i]->AddRef();
    if (states_[i]) states_[i]->Release();
    states_[i] = given[i];
    mask |= uint8_t(1u << i);
  }
  return mask;
}

}  // namespace Calyxa::Orl
