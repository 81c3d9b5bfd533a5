#pragma once
// The about box ("about.swf", slot 5): it covers the scene with its background colour, and its
// one callback, "Close", brings back the normal view.
#include "viewer/ui_screen.h"

class AboutScreen : public UiScreen {
 public:
  AboutScreen(UiMovieManager* manager, ViewerCore* core, Calyxa::Loader* loader);

  static void OnCallback(ViewerCore* core, const char* name, const MovieValue* args, unsigned count);
};
