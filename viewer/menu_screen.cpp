/*
 * Builds the menu screen from its movie and answers its button callbacks. Each of the four link
 * buttons fires an open-address event with its fixed address. The about and back buttons switch
 * which screens the movie manager shows. The callback is registered only when the movie has
 * loaded, so a screen without a movie never receives events.
 */
#include "viewer/menu_screen.h"

#include <cstring>

#include "viewer/ui_movie_manager.h"
#include "viewer/viewer_core.h"

const char* const kMenuWebsiteUrl = "https://www.quarnell.com/vistrel/";
const char* const kMenuSamplesUrl = "https://www.quarnell.com/vistrel/samples/vistrel-samples.zip";
const char* const kMenuPrivacyUrl = "https://www.quarnell.com/privacy/";
const char* const kMenuHelpUrl = "https://forum.quarnell.com/vistrel/";

MenuScreen::MenuScreen(UiMovieManager* manager, ViewerCore* core, Calyxa::Loader* loader)
    : UiScreen(manager, core, "menu.swf", loader) {
  if (HasMovie()) SetCallbackHandler(&MenuScreen::OnCallback);
}

// The buttons carry no arguments, so only the callback name is used; it is matched exactly, and
// any unknown name is ignored. A missing movie manager makes the about and back buttons do
// nothing, but the link buttons still work because they go through the core alone.
void MenuScreen::OnCallback(ViewerCore* core, const char* name, const MovieValue* args, unsigned count) {
  (void)args, (void)count;
  if (!core || !name) return;
  UiMovieManager* manager = core->GetUiMovieManager();
  // The event's argument is the address itself, which lives for the program's run.
  auto open = [core](const char* url) { core->FireEvent(kEventOpenUrl, const_cast<char*>(url)); };
  if (std::strcmp(name, "OnWebsiteBtnPress") == 0) {
    open(kMenuWebsiteUrl);
  } else if (std::strcmp(name, "OnSamplesBtnPress") == 0) {
    open(kMenuSamplesUrl);
  } else if (std::strcmp(name, "OnPrivacyBtnPress") == 0) {
    open(kMenuPrivacyUrl);
  } else if (std::strcmp(name, "OnHelpBtnPress") == 0) {
    open(kMenuHelpUrl);
  } else if (std::strcmp(name, "OnAboutBtnPress") == 0) {
    if (manager) manager->SetScreensVisible(kScreensAbout);
  } else if (std::strcmp(name, "OnBackBtnPress") == 0) {
    if (manager) manager->SetScreensVisible(kScreensNormal);
  }
}
