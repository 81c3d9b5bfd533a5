#pragma once
// The loading screen ("loading.swf", slot 4), shown alone while a scene imports: a title, the
// import's progress text and bar, and one tip of 55, in an order shuffled once per run.
#include <cstdint>
#include <vector>

#include "viewer/ui_screen.h"

inline constexpr uint32_t kLoadingTipCount = 55;

class LoadingScreen : public UiScreen {
 public:
  LoadingScreen(UiMovieManager* manager, ViewerCore* core, Calyxa::Loader* loader);
  ~LoadingScreen() override;

  bool Advance(float seconds) override;
  // The next tip of the order (while visible).
  void Refresh() override;

  // Every tip number once, in the order the seed gives: each number in turn is inserted at a
  // position the generator picks among those before the numbers already placed.
  static std::vector<uint32_t> ShuffleTips(uint64_t seed);
  // "Tip: " and the tip's text; empty for a tip the viewer cannot offer (one that names
  // tessellation without tessellation, or a command the viewer lacks).
  static std::string TipText(uint32_t tip, bool tessellationSupported);
  const std::vector<uint32_t>& GetTipOrder() const { return mTipOrder; }
  const ScreenControl& GetTipLabel() const { return mControls[3]; }

 private:
  ScreenControl mControls[4];
  uint64_t mNextTip = 0;
  std::vector<uint32_t> mTipOrder;
};
