#pragma once
// The application menu ("menu.swf", slot 2): the maker's web pages, the about box and the way
// back to the scene.
#include "viewer/ui_screen.h"

// The addresses the menu's links open.
extern const char* const kMenuWebsiteUrl;
extern const char* const kMenuSamplesUrl;
extern const char* const kMenuPrivacyUrl;
extern const char* const kMenuHelpUrl;

class MenuScreen : public UiScreen {
 public:
  MenuScreen(UiMovieManager* manager, ViewerCore* core, Calyxa::Loader* loader);

  static void OnCallback(ViewerCore* core, const char* name, const MovieValue* args, unsigned count);
};
