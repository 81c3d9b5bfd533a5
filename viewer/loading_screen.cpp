/*
 * Runs the loading screen movie. The constructor shuffles the tip order from the clock and binds
 * four controls by path. Advance writes the title, the import's progress text and the bar value on
 * every frame. Refresh shows the next tip that TipText accepts. ShuffleTips and TipText are static
 * and keep no state. mNextTip is the only state carried between Refresh calls, and it is kept
 * below the order's size.
 */
#include "viewer/loading_screen.h"

#include <cctype>
#include <ctime>
#include <random>
#include <string>

#include "viewer/scene_renderer.h"
#include "viewer/viewer_core.h"

namespace {

// Movie paths in control order: 0 is the title, 1 the progress text, 2 the progress bar and 3 the
// tip label. These are the indices Advance, Refresh and GetTipLabel use on mControls.
const char* const kLoadingPaths[4] = {"root.TitleLabel", "root.ProgressLabel", "root.ProgressBar", "root.TipLabel"};

// The address tip 33 names.
#define VISTREL_FEEDBACK_ADDRESS "vistrel-feedback@quarnell.com"

// Indexed by tip number as stored in the shuffled order. The 54 texts and the null last entry make
// up kLoadingTipCount, and TipText turns the null entry into empty text.
const char* const kTips[kLoadingTipCount] = {
    "Available cameras can be selected using the top left dropdown menu.",
    "The camera dropdown menu will always contain a set of default cameras.",
    "Additional cameras from scenes will be added to the camera dropdown menu.",
    "Available animation takes can be selected using the top right dropdown menu.",
    "Additional animation takes from scenes will be added to the take dropdown menu.",
    "Open new scenes using the bottom left document-like icon button.",
    "Show settings panel using the bottom right gear-like icon button.",
    "Display scene 3D grid can be toggled in settings panel.",
    "Display scene 3D axis can be toggled in settings panel.",
    "Display scene statistics, such as FPS, can be toggled in settings panel.",
    "Displayed object mode can be selected in settings panel.",
    "Show bones, effectors and other gizmos by selecting Object Display Mode: All.",
    "Select shading mode from top bar button or settings panel.",
    "Toggle wireframe overlay from top bar button or settings panel.",
    "Toggle scene lights from top bar button or settings panel.",
    "Enabling scene lights might affect performance.",
    "Real-time shadow maps can be toggled in settings panel.",
    "Toggle real-time tessellation from top bar button or settings panel.",
    "Enabling tessellation might affect performance.",
    "Dynamic tessellation will preserve triangles size on screen, in pixels.",
    "Static tessellation will divide triangles by the specified amount.",
    "Frame camera view on all visible objects from top bar button.",
    "Set camera focus point by double clicking/tapping any parts of geometry.",
    "Time display mode can be set to Frames or Timecode from settings panel.",
    "Toggle time cursor snapping on frames in settings panel.",
    "Select user interface scaling in settings panel.",
    "Toggle geometry deformations in settings panel.",
    "Toggle back-face culling in settings panel.",
    "Toggle display vsync in settings panel.",
    "Scenes packaged in a .zip file can be opened directly without unpacking.",
    "Only the first scene found in a .zip file will be opened.",
    "File formats that does not support embedding can be packaged in a .zip file.",
    "Many 3D file formats are supported, such as ZNX, Collada, OBJ, YZR and more.",
    "Send comments or bug reports to " VISTREL_FEEDBACK_ADDRESS " mail address.",
    "Right-click anywhere in view to show or hide user interface.",
    "Press 'C' key to cycle through all cameras.",
    "Press 'D' key to cycle through object display modes.",
    "Press 'A' or 'F' key to frame camera view on all visible objects.",
    "Press 'T' key to cycle through all animation takes.",
    "Press 'F1' key to set wireframe shading mode.",
    "Press 'Shift'+'F1' keys to toggle wireframe overlay.",
    "Press 'F2' key to set faceted shading mode.",
    "Press 'F3' key to set material shading mode.",
    "Press 'F4' key to set textured shading mode.",
    "Press 'F5' key to toggle scene lights.",
    "Press 'F6' key to toggle real-time shadows.",
    "Press 'F7' key to toggle real-time tessellation.",
    "Press 'Spacebar' key to toggle play/pause.",
    "Press 'Home' key to rewind time to start.",
    "Press 'End' key to fast forward time to end.",
    "Press 'Left Arrow' key to step back one frame.",
    "Press 'Right Arrow' key to step forward one frame.",
    "Press 'Escape' to open application main menu.",
    "Press 'Ctrl'+'O' keys to quickly show file open dialog.",
    // The viewer has no full-screen command: this tip is never shown.
    nullptr,
};

}  // namespace

// Builds the order by insertion: each number t goes in at random() modulo the count already
// placed, so before one of them and never after the last. Trace: 0 gives [0]; 1 must go at 0,
// giving [1,0]; 2 goes at 0 or 1, giving [2,1,0] or [1,2,0]. Tip 0 therefore ends every order
// last. A given seed always gives the same order.
std::vector<uint32_t> LoadingScreen::ShuffleTips(uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<uint32_t> order;
  order.reserve(kLoadingTipCount);
  for (uint32_t t = 0; t < kLoadingTipCount; ++t) {
    // The first number can only go at 0, and the check keeps the modulo from dividing by zero.
    const size_t position = order.empty() ? 0 : static_cast<size_t>(random() % order.size());
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(position), t);
  }
  order.shrink_to_fit();
  return order;
}

std::string LoadingScreen::TipText(uint32_t tip, bool tessellationSupported) {
  // Out-of-range numbers and null entries both give empty text, which Refresh treats as a refusal
  // and moves past.
  if (tip >= kLoadingTipCount || !kTips[tip]) return "";
  std::string text = std::string("Tip: ") + kTips[tip];
  if (!tessellationSupported) {
    // The search runs on a lowercased copy so that a capitalised word is caught too, while the
    // returned text keeps its case. The five tessellation tips, the F7 one among them, are refused
    // this way.
    std::string lower = text;
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find("tessellation") != std::string::npos) return "";
  }
  return text;
}

LoadingScreen::LoadingScreen(UiMovieManager* manager, ViewerCore* core, Calyxa::Loader* loader)
    : UiScreen(manager, core, "loading.swf", loader) {
  // A new order every run, from the time.
  mTipOrder = ShuffleTips(static_cast<uint64_t>(std::time(nullptr)));
  for (int32_t i = 0; i < 4; ++i) mControls[i].Read(GetMovie(), kLoadingPaths[i]);
}

LoadingScreen::~LoadingScreen() {
  for (ScreenControl& control : mControls) control.Release();
}

bool LoadingScreen::Advance(float seconds) {
  // A false result from the base screen is passed on, and the labels are left as they were.
  if (!UiScreen::Advance(seconds)) return false;
  ViewerCore* core = GetCore();
  // Without a core there is nothing to report, but the screen still counts as advanced.
  if (!core) return true;
  // These are rewritten every frame, so they follow the import as it runs.
  mControls[0].SetText("text", "Loading...");
  mControls[1].SetText("text", core->GetLoadProgressText().Buffer());
  mControls[2].SetNumber("value", static_cast<double>(core->GetLoadProgress()));
  return true;
}

void LoadingScreen::Refresh() {
  // Nothing changes while the screen is hidden, while the tip label was not found in the movie, or
  // while there is no order.
  if (!IsVisible() || !mControls[3].IsObject() || mTipOrder.empty()) return;
  SceneRenderer* renderer = GetCore() ? GetCore()->GetRenderer() : nullptr;
  // Without a core, a renderer or reported support, tessellation tips are refused.
  const bool tessellation = renderer && renderer->IsTessellationSupported();
  std::string text;
  // At most one pass over the order: every tip of it cannot be refused.
  for (size_t tries = 0; tries < mTipOrder.size() && text.empty(); ++tries) {
    text = TipText(mTipOrder[mNextTip % mTipOrder.size()], tessellation);
    // mNextTip moves on every try, refused or not. Example: order [4,17,0] with mNextTip 1 and tip
    // 17 refused: 0 is tried and shown, and mNextTip wraps to 0.
    mNextTip = (mNextTip + 1) % mTipOrder.size();
  }
  // If every tip was refused, the empty text clears the label rather than leaving an old tip on
  // it.
  mControls[3].SetText("text", text.c_str());
}
