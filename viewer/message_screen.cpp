/*
 * Drives the message overlay on top of a UiScreen. The constructor binds the statistics and
 * message labels from the movie. Show, Hide and Toggle keep the shown flag and call the movie's
 * matching functions. Each Advance copies the core's load message into the message label when it
 * changes, and rewrites the statistics label from the renderer. The statistics label is cleared
 * unless the view options ask for statistics and the display mode is above zero.
 */
#include "viewer/message_screen.h"

#include <cstdio>

#include "viewer/scene_renderer.h"
#include "viewer/view_options.h"
#include "viewer/viewer_core.h"

MessageScreen::MessageScreen(UiMovieManager* manager, ViewerCore* core, Calyxa::Loader* loader)
    : UiScreen(manager, core, "message.swf", loader) {
  SetInputEnabled(false);
  // Without a movie the labels stay unread; Advance checks IsObject on each label before writing
  // to it.
  if (!HasMovie()) return;
  SetAnimatesItself(true);
  mStatistics.Read(GetMovie(), "root.StatisticsLabel");
  mMessage.Read(GetMovie(), "root.MessageLabel");
  // The label starts empty, matching the empty mShownMessage, so Advance writes it only once the
  // load message differs.
  mMessage.SetText("text", "");
}

MessageScreen::~MessageScreen() {
  mStatistics.Release();
  mMessage.Release();
}

void MessageScreen::Show() {
  // Returning early keeps root.Show from being invoked twice; Toggle, by contrast, invokes on
  // every call.
  if (IsShown()) return;
  SetShown(true);
  Invoke("root.Show", "");
}

void MessageScreen::Hide() {
  if (!IsShown()) return;
  SetShown(false);
  Invoke("root.Hide", "");
}

void MessageScreen::Toggle() {
  SetShown(!IsShown());
  Invoke("root.Toggle", "");
}

std::string MessageScreen::FormatStatistics(const char* sceneName, float framesPerSecond, int32_t frameMilliseconds,
                                            uint32_t polygons) {
  char line[1024];
  std::string text;
  std::snprintf(line, sizeof line, "%s\n", sceneName ? sceneName : "");
  text += line;
  // A frame time of zero or less prints as a bound, e.g. 60 fps with 0 ms gives "60.0fps (<1ms)".
  if (frameMilliseconds > 0) {
    std::snprintf(line, sizeof line, "%.1ffps (%dms)\n", static_cast<double>(framesPerSecond), frameMilliseconds);
  } else {
    std::snprintf(line, sizeof line, "%.1ffps (<%dms)\n", static_cast<double>(framesPerSecond), 1);
  }
  text += line;
  std::snprintf(line, sizeof line, "%u polygons\n", polygons);
  text += line;
  return text;
}

bool MessageScreen::Advance(float seconds) {
  if (!UiScreen::Advance(seconds)) return false;
  ViewerCore* core = GetCore();
  // Comparing with the last written text means the movie label is touched only when the core's
  // message changes.
  if (mMessage.IsObject() && core && core->GetLoadMessage() != mShownMessage) {
    mShownMessage = core->GetLoadMessage();
    mMessage.SetText("text", mShownMessage.c_str());
  }
  // The message label has already been handled, so a missing statistics label does not stop
  // message updates.
  if (!mStatistics.IsObject()) return true;
  SceneRenderer* renderer = core ? core->GetRenderer() : nullptr;
  if (renderer && renderer->GetViewOptions().ShowStatistics && renderer->GetViewOptions().DisplayMode > 0) {
    const std::string text = FormatStatistics(core->GetSceneName(), renderer->GetFramesPerSecond(),
                                              renderer->GetFrameMilliseconds(), static_cast<uint32_t>(core->GetPolygonCount()));
    mStatistics.SetText("text", text.c_str());
  } else {
    mStatistics.SetText("text", "");
  }
  return true;
}
