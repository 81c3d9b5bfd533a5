/*
 * Builds the about screen on the shared UiScreen base and hooks its movie's callbacks to a static
 * handler, which returns the manager to the normal screen set when the movie calls "Close".
 */
#include "viewer/about_screen.h"

#include <cstring>

#include "uikit/orl/movie/movie_impl.h"
#include "viewer/ui_movie_manager.h"
#include "viewer/viewer_core.h"

AboutScreen::AboutScreen(UiMovieManager* manager, ViewerCore* core, Calyxa::Loader* loader)
    : UiScreen(manager, core, "about.swf", loader) {
  if (!HasMovie()) return;
  SetCallbackHandler(&AboutScreen::OnCallback);
  GetMovie()->SetBackgroundAlpha(1.0f);
}

void AboutScreen::OnCallback(ViewerCore* core, const char* name, const MovieValue* args, unsigned count) {
  (void)args, (void)count;
  // Any other callback name, or a missing core or name, is ignored.
  if (!core || !name || std::strcmp(name, "Close") != 0) return;
  if (UiMovieManager* manager = core->GetUiMovieManager()) manager->SetScreensVisible(kScreensNormal);
}
