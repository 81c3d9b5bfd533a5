#pragma once
// The statistics overlay beside the HUD ("message.swf", slot 0): the scene's name, the frame
// rate and frame time and the polygon count, and a message label. It never takes input; the
// HUD's show, hide and toggle drive it, and its movie animates its own appearance.
#include <string>

#include "viewer/ui_screen.h"

class MessageScreen : public UiScreen {
 public:
  MessageScreen(UiMovieManager* manager, ViewerCore* core, Calyxa::Loader* loader);
  ~MessageScreen() override;

  void Show() override;
  void Hide() override;
  void Toggle() override;
  bool Advance(float seconds) override;

  // The statistics text: "<scene>\n<fps>fps (<ms>ms)\n<polygons> polygons\n" (the frame time
  // under 1 ms as "(<1ms)"), each line cut at 1023 bytes.
  static std::string FormatStatistics(const char* sceneName, float framesPerSecond, int32_t frameMilliseconds,
                                      uint32_t polygons);
  const ScreenControl& GetStatisticsLabel() const { return mStatistics; }

 private:
  ScreenControl mStatistics;
  ScreenControl mMessage;
  // The load message the label holds, so that it is written only when it changes.
  std::string mShownMessage;
};
