// The six interface movies played through the kit as the viewer's screens play them: every
// control a screen addresses is there and its writes read back, a click on a control gives
// exactly its callback, the shading clip's labels, the HUD's hit areas before and after it hides,
// the layouts at other window sizes and scales, and host writes of any value. Also the controls'
// arithmetic (viewer/movies/logic), which must print in the kit what it prints under node.
//
// A movie that does not start in the kit fails its tests, saying which library classes the kit
// lacks and what its log reported. The shading clip's labels are read from the loaded movie,
// which needs no script.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/conformance/test_movie_player.h"
#include "uikit/orl/host_value.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/sprite_def.h"
#include "uikit/orl/movie/input_event.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_viewport.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/resource_handle.h"
#include "uikit/orl/movie/external_interface.h"

namespace {

using Calyxa::Orl::InputEvent;
using Calyxa::Orl::MovieImpl;
using HostValue = Calyxa::Orl::AS3::HostValue;

constexpr float kUiFrameSeconds = 1.0f / 30.0f;

// What a callback brought: its name and its arguments, each as kind, number and text.
struct UiCall {
  std::string Name;
  std::vector<uint32_t> Kinds;
  std::vector<double> Numbers;
  std::vector<std::string> Texts;
};

// The viewer's screens install a handler like this one (state 6); this one writes calls down.
class UiRecordingHandler : public Calyxa::Orl::ExternalInterface {
 public:
  void Callback(MovieImpl* movie, const char* methodName, const HostValue* args, unsigned argCount) override {
    (void)movie;
    UiCall call;
    call.Name = methodName ? methodName : "";
    for (unsigned i = 0; i < argCount; ++i) {
      const HostValue& v = args[i];
      double n = std::nan("");
      std::string text;
      switch (v.GetType()) {
        case HostValue::Type_Boolean: n = v.Payload.Boolean ? 1 : 0; break;
        case HostValue::Type_Int: n = v.Payload.Int; break;
        case HostValue::Type_UInt: n = v.Payload.UInt; break;
        case HostValue::Type_Number: n = v.Payload.Number; break;
        case HostValue::Type_String: text = v.Payload.Text ? v.Payload.Text : ""; break;
        default: break;
      }
      call.Kinds.push_back(v.GetType());
      call.Numbers.push_back(n);
      call.Texts.push_back(text);
    }
    calls.push_back(call);
  }
  std::vector<UiCall> calls;
};

struct UiRect {
  double X = 0, Y = 0, W = 0, H = 0;
  double CentreX() const { return X + W / 2; }
  double CentreY() const { return Y + H / 2; }
  bool Contains(double x, double y, double margin) const {
    return x >= X - margin && x <= X + W + margin && y >= Y - margin && y <= Y + H + margin;
  }
  bool Overlaps(const UiRect& o, double tolerance) const {
    return X + tolerance < o.X + o.W && o.X + tolerance < X + W && Y + tolerance < o.Y + o.H && o.Y + tolerance < Y + H;
  }
};

std::string UiJoin(const std::vector<std::string>& lines, size_t most) {
  std::string all;
  for (size_t i = 0; i < lines.size() && i < most; ++i) all += "\n  " + lines[i];
  return all;
}

// One movie played as a screen plays it: an instance, the viewport, "root.Initialize" and
// "root.Resize", then frames at 30 per second.
class UiScreenMovie {
 public:
  UiScreenMovie() = default;
  UiScreenMovie(const UiScreenMovie&) = delete;
  UiScreenMovie& operator=(const UiScreenMovie&) = delete;
  ~UiScreenMovie() {
    if (handler_) {
      if (Movie()) Movie()->SetState(Calyxa::State_ExternalInterface, nullptr);
      handler_->Release();
    }
  }

  // "" when the movie started with `probe` (a control's path) an object; else what went wrong.
  std::string Start(const std::string& name, const std::string& probe, int width, int height) {
    const std::string opened = player_.Open(std::string(VISTREL_MOVIES_DIR) + "/" + name + ".swf");
    if (!opened.empty()) return opened;
    handler_ = new UiRecordingHandler;
    Movie()->SetState(Calyxa::State_ExternalInterface, handler_);
    Movie()->Invoke("root.Initialize", nullptr, "%d", 0);
    Resize(width, height);
    Frames(1);
    if (!IsObject(probe)) {
      return name + ".swf does not start in the kit (" + probe + " is not an object)" + MissingLibraryClasses() +
             "; the kit's log:" + UiJoin(player_.Errors(), 6);
    }
    // The movies lay themselves out from the stage, unscaled and from the top left: the stage
    // shows the window's pixels.
    if (Number("root.stage.stageWidth") != width || Text("root.stage.scaleMode") != "noScale") {
      return name + ".swf does not see the window through its stage (root.stage.stageWidth " +
             std::to_string(Number("root.stage.stageWidth")) + ", scaleMode " + Text("root.stage.scaleMode") + ")" +
             MissingLibraryClasses() + "; the kit's log:" + UiJoin(player_.Errors(), 6);
    }
    return "";
  }

  // The class-library classes the movies build on that the kit's machine does not know, as a
  // clause of the message that says why a movie did not start.
  std::string MissingLibraryClasses() {
    static const char* const kUsed[] = {
        "flash.events.EventDispatcher", "flash.events.Event", "flash.events.MouseEvent", "flash.display.DisplayObject",
        "flash.display.InteractiveObject", "flash.display.DisplayObjectContainer", "flash.display.Sprite",
        "flash.display.MovieClip", "flash.display.Graphics", "flash.display.Stage", "flash.text.TextField",
        "flash.text.TextFormat", "flash.text.Font", "flash.external.ExternalInterface"};
    auto* root = Movie()->GetScriptRoot();
    Calyxa::Orl::AS3::VM* vm = root ? root->GetVM() : nullptr;
    if (!vm) return "";
    std::string missing;
    for (const char* name : kUsed) {
      if (!vm->GetClassTraits(vm->MakeString(name), nullptr)) missing += std::string(missing.empty() ? "" : ", ") + name;
      if (vm->IsExceptionPending()) vm->ClearException();
    }
    return missing.empty() ? "" : ": the kit's class library lacks " + missing;
  }

  MovieImpl* Movie() const { return player_.GetMovie(); }
  const std::vector<std::string>& Errors() const { return player_.Errors(); }

  void Resize(int width, int height) {
    Calyxa::Orl::MovieViewport viewport;
    viewport.BufferWidth = width;
    viewport.BufferHeight = height;
    viewport.Width = width;
    viewport.Height = height;
    Movie()->SetViewport(viewport);
    Movie()->Invoke("root.Resize", nullptr, "%d, %d", width, height);
    width_ = width;
    height_ = height;
  }
  void SetScale(double s) { Movie()->Invoke("root.SetScale", nullptr, "%f", s); }
  int Width() const { return width_; }
  int Height() const { return height_; }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) Movie()->Advance(kUiFrameSeconds, 0, false);
  }

  bool IsObject(const std::string& path) {
    HostValue v;
    if (!Movie()->GetVariable(&v, path.c_str())) return false;
    const uint32_t t = v.GetType();
    return t == HostValue::Type_Object || t == HostValue::Type_Array || t == HostValue::Type_DisplayObject;
  }
  double Number(const std::string& path) {
    HostValue v;
    if (!Movie()->GetVariable(&v, path.c_str())) return std::nan("");
    switch (v.GetType()) {
      case HostValue::Type_Boolean: return v.Payload.Boolean ? 1 : 0;
      case HostValue::Type_Int: return v.Payload.Int;
      case HostValue::Type_UInt: return v.Payload.UInt;
      case HostValue::Type_Number: return v.Payload.Number;
      default: return std::nan("");
    }
  }
  std::string Text(const std::string& path) {
    HostValue v;
    if (!Movie()->GetVariable(&v, path.c_str()) || v.GetType() != HostValue::Type_String || !v.Payload.Text) return "?";
    return v.Payload.Text;
  }
  bool Set(const std::string& path, const HostValue& value) {
    return Movie()->GetScriptRoot()->SetVariable(path.c_str(), value);
  }
  bool SetNumber(const std::string& path, double n) {
    HostValue v;
    v.SetNumber(n);
    return Set(path, v);
  }
  bool SetInt(const std::string& path, int32_t n) {
    HostValue v;
    v.SetInt(n);
    return Set(path, v);
  }
  bool SetBool(const std::string& path, bool b) {
    HostValue v;
    v.SetBoolean(b);
    return Set(path, v);
  }
  bool SetText(const std::string& path, const std::string& text) {
    HostValue v;
    v.SetString(text.c_str());
    return Set(path, v);
  }
  bool Call(const std::string& path) { return Movie()->Invoke(path.c_str(), nullptr, ""); }

  // A list's rows as the viewer gives them: a DataProvider of the labels, then the row count and
  // the selection.
  bool SetRows(const std::string& list, const std::vector<std::string>& labels, int rows, int selected) {
    std::vector<HostValue> texts(labels.size());
    for (size_t i = 0; i < labels.size(); ++i) texts[i].SetString(labels[i].c_str());
    // new Array(a, b, ...) holds its arguments (one label is no length, not being a number).
    HostValue array, provider;
    if (!Movie()->CreateObject(&array, "Array", texts.data(), uint32_t(texts.size()))) return false;
    if (!Movie()->CreateObject(&provider, "calyxa.wick.data.DataProvider", &array, 1)) return false;
    return Set(list + ".dataProvider", provider) && Call(list + ".invalidateData") &&
           SetInt(list + ".menuRowCount", rows) && SetInt(list + ".selectedIndex", selected) &&
           Call(list + ".invalidateSize") && Call(list + ".validateNow");
  }

  // The window rectangle of the display object at the path: its x, y, width and height through
  // the position and scale of each display object between it and the main timeline.
  UiRect Bounds(const std::string& path) {
    std::vector<std::string> parts;
    std::stringstream in(path);
    for (std::string p; std::getline(in, p, '.');) parts.push_back(p);
    double ox = 0, oy = 0, sx = 1, sy = 1;
    std::string prefix = parts.empty() ? "" : parts[0];
    for (size_t i = 1; i + 1 < parts.size(); ++i) {
      prefix += "." + parts[i];
      ox += sx * Number(prefix + ".x");
      oy += sy * Number(prefix + ".y");
      sx *= Number(prefix + ".scaleX");
      sy *= Number(prefix + ".scaleY");
    }
    UiRect r;
    r.X = ox + sx * Number(path + ".x");
    r.Y = oy + sy * Number(path + ".y");
    r.W = sx * Number(path + ".width");
    r.H = sy * Number(path + ".height");
    return r;
  }

  void Mouse(uint32_t type, double x, double y, float wheel = 0) {
    InputEvent e;
    e.EventType = type;
    e.Mouse.X = float(x);
    e.Mouse.Y = float(y);
    e.Mouse.Wheel = wheel;
    e.Mouse.Button = 0;
    e.Mouse.Mouse = 0;
    Movie()->HandleEvent(e);
  }
  // A click as the viewer passes one on: move, press and release, each delivered by a frame.
  void Click(double x, double y) {
    Mouse(InputEvent::MouseMove, x, y);
    Frames(1);
    Mouse(InputEvent::MouseDown, x, y);
    Frames(1);
    Mouse(InputEvent::MouseUp, x, y);
    Frames(1);
  }
  bool Hits(double x, double y) { return Movie()->HitTest(float(x), float(y), 3, 0); }

  std::vector<UiCall> TakeCalls() {
    std::vector<UiCall> calls;
    calls.swap(handler_->calls);
    return calls;
  }

 private:
  Calyxa::Testing::TestMoviePlayer player_;
  UiRecordingHandler* handler_ = nullptr;
  int width_ = 1024;
  int height_ = 768;
};

enum class UiKind { Check, Toggle, Push, List, Slider, Label, Progress, Clip, Panel };

struct UiControl {
  const char* Movie;
  const char* Path;
  UiKind Kind;
  const char* Callback;  // what a click (a pick for lists, a drag for sliders) calls, or null
};

// Every control the viewer's screens address, and the buttons they listen to.
const UiControl kUiControls[] = {
    {"hud", "root.CameraList", UiKind::List, "OnCameraListChange"},
    {"hud", "root.ShadingModeBtn", UiKind::Clip, "OnShadingModeListPress"},
    {"hud", "root.WireframeOverlayCb", UiKind::Check, "OnWireframeOverlayCbPress"},
    {"hud", "root.LightsCb", UiKind::Check, "OnLightsCbPress"},
    {"hud", "root.TessellationCb", UiKind::Check, "OnTessellationCbPress"},
    {"hud", "root.FrameAllBtn", UiKind::Push, "OnFrameAllBtnPress"},
    {"hud", "root.TakeList", UiKind::List, "OnTakeListChange"},
    {"hud", "root.OpenBtn", UiKind::Push, "OnOpenBtnPress"},
    {"hud", "root.RewindBtn", UiKind::Push, "OnRewindBtnPress"},
    {"hud", "root.StepBackBtn", UiKind::Push, "OnStepBackBtnPress"},
    {"hud", "root.PlayBtn", UiKind::Toggle, "OnPlayBtnPress"},
    {"hud", "root.StepForwardBtn", UiKind::Push, "OnStepForwardBtnPress"},
    {"hud", "root.FastForwardBtn", UiKind::Push, "OnFastForwardBtnPress"},
    {"hud", "root.LoopCb", UiKind::Check, "OnLoopCbPress"},
    {"hud", "root.TimeLabel", UiKind::Label, nullptr},
    {"hud", "root.TimeSlider", UiKind::Slider, "OnTimeSliderChange"},
    {"hud", "root.TimeRemainingLabel", UiKind::Label, nullptr},
    {"hud", "root.SettingsBtn", UiKind::Push, "OnSettingsBtnPress"},
    {"settings", "root.SettingsPanel", UiKind::Panel, nullptr},
    {"settings", "root.SettingsPanel.ShowGridCb", UiKind::Check, "OnShowGridCbPress"},
    {"settings", "root.SettingsPanel.ShowAxisCb", UiKind::Check, "OnShowAxisCbPress"},
    {"settings", "root.SettingsPanel.ShowStatisticsCb", UiKind::Check, "OnShowStatisticsCbPress"},
    {"settings", "root.SettingsPanel.DisplayModeList", UiKind::List, "OnDisplayModeListChange"},
    {"settings", "root.SettingsPanel.ShadingModeList", UiKind::List, "OnShadingModeListChange"},
    {"settings", "root.SettingsPanel.WireframeOverlayCb", UiKind::Check, "OnWireframeOverlayCbPress"},
    {"settings", "root.SettingsPanel.LightsCb", UiKind::Check, "OnLightsCbPress"},
    {"settings", "root.SettingsPanel.ShadowsCb", UiKind::Check, "OnShadowsCbPress"},
    {"settings", "root.SettingsPanel.TessellationCb", UiKind::Check, "OnTessellationCbPress"},
    {"settings", "root.SettingsPanel.TessellationModeList", UiKind::List, "OnTessellationModeListChange"},
    {"settings", "root.SettingsPanel.TessellationFactorSlider", UiKind::Slider, "OnTessellationFactorSliderChange"},
    {"settings", "root.SettingsPanel.TessellationFactor", UiKind::Label, nullptr},
    {"settings", "root.SettingsPanel.TimeModeList", UiKind::List, "OnTimeModeListChange"},
    {"settings", "root.SettingsPanel.SnapOnFramesCb", UiKind::Check, "OnSnapOnFramesCbPress"},
    {"settings", "root.SettingsPanel.DeformationsCb", UiKind::Check, "OnDeformationsCbPress"},
    {"settings", "root.SettingsPanel.InterfaceScaleList", UiKind::List, "OnInterfaceScaleListChange"},
    {"settings", "root.SettingsPanel.VerticalSyncCb", UiKind::Check, "OnVerticalSyncCbPress"},
    {"settings", "root.SettingsPanel.CullingCb", UiKind::Check, "OnCullingCbPress"},
    {"loading", "root.TitleLabel", UiKind::Label, nullptr},
    {"loading", "root.ProgressLabel", UiKind::Label, nullptr},
    {"loading", "root.ProgressBar", UiKind::Progress, nullptr},
    {"loading", "root.TipLabel", UiKind::Label, nullptr},
    {"message", "root.StatisticsLabel", UiKind::Label, nullptr},
    {"message", "root.MessageLabel", UiKind::Label, nullptr},
    {"menu", "root.WebsiteBtn", UiKind::Push, "OnWebsiteBtnPress"},
    {"menu", "root.SamplesBtn", UiKind::Push, "OnSamplesBtnPress"},
    {"menu", "root.PrivacyBtn", UiKind::Push, "OnPrivacyBtnPress"},
    {"menu", "root.AboutBtn", UiKind::Push, "OnAboutBtnPress"},
    {"menu", "root.HelpBtn", UiKind::Push, "OnHelpBtnPress"},
    {"menu", "root.BackBtn", UiKind::Push, "OnBackBtnPress"},
    {"about", "root.CloseBtn", UiKind::Push, "Close"},
};

const char* const kUiMovies[] = {"hud", "settings", "loading", "message", "menu", "about"};

std::vector<UiControl> UiControlsOf(const std::string& movie) {
  std::vector<UiControl> out;
  for (const UiControl& c : kUiControls) {
    if (movie == c.Movie) out.push_back(c);
  }
  return out;
}

std::vector<std::string> UiLabels(int n, const char* stem) {
  std::vector<std::string> labels;
  for (int i = 0; i < n; ++i) labels.push_back(stem + std::to_string(i));
  return labels;
}

// The controls' boxes in the window (the settings panel's own box aside: it holds the others).
std::vector<UiRect> UiBoxesOf(UiScreenMovie& movie, const std::string& name) {
  std::vector<UiRect> boxes;
  for (const UiControl& c : UiControlsOf(name)) {
    if (c.Kind != UiKind::Panel) boxes.push_back(movie.Bounds(c.Path));
  }
  return boxes;
}

class UiMovieContractTest : public Calyxa::Testing::KitTest {};

// Starts the movie, or ends the test as failed with what went wrong.
#define UI_MOVIE_START(movie, name)                                                                  \
  do {                                                                                               \
    const std::string uiProblem = (movie).Start((name), UiControlsOf(name).front().Path, 1024, 768); \
    if (!uiProblem.empty()) GTEST_FAIL() << uiProblem;                                              \
  } while (0)

TEST_F(UiMovieContractTest, EveryControlIsThereAndItsWritesReadBack) {
  for (const char* name : kUiMovies) {
    SCOPED_TRACE(name);
    UiScreenMovie movie;
    UI_MOVIE_START(movie, name);
    for (const UiControl& c : UiControlsOf(name)) {
      SCOPED_TRACE(c.Path);
      const std::string p = c.Path;
      ASSERT_TRUE(movie.IsObject(p));
      switch (c.Kind) {
        case UiKind::Check:
          for (bool b : {true, false}) {
            EXPECT_TRUE(movie.SetBool(p + ".selected", b));
            EXPECT_EQ(movie.Number(p + ".selected"), b ? 1 : 0);
            EXPECT_TRUE(movie.SetBool(p + ".enabled", b));
            EXPECT_EQ(movie.Number(p + ".enabled"), b ? 1 : 0);
          }
          movie.SetBool(p + ".enabled", true);
          break;
        case UiKind::Toggle:
          for (bool b : {true, false}) {
            EXPECT_TRUE(movie.SetBool(p + ".selected", b));
            EXPECT_EQ(movie.Number(p + ".selected"), b ? 1 : 0);
          }
          break;
        case UiKind::List:
          EXPECT_TRUE(movie.SetRows(p, UiLabels(14, "Camera "), 10, 12));
          EXPECT_EQ(movie.Number(p + ".menuRowCount"), 10);
          EXPECT_EQ(movie.Number(p + ".selectedIndex"), 12);
          EXPECT_EQ(movie.Number(p + ".dataProvider.length"), 14);
          EXPECT_TRUE(movie.SetInt(p + ".selectedIndex", 3));
          EXPECT_EQ(movie.Number(p + ".selectedIndex"), 3);
          EXPECT_TRUE(movie.SetBool(p + ".enabled", false));
          EXPECT_EQ(movie.Number(p + ".enabled"), 0);
          movie.SetBool(p + ".enabled", true);
          break;
        case UiKind::Slider:
          EXPECT_TRUE(movie.SetNumber(p + ".minimum", 4));
          EXPECT_TRUE(movie.SetNumber(p + ".maximum", 128));
          EXPECT_TRUE(movie.SetBool(p + ".snapping", true));
          EXPECT_TRUE(movie.SetNumber(p + ".snapInterval", 1));
          EXPECT_TRUE(movie.SetNumber(p + ".value", 37));
          EXPECT_EQ(movie.Number(p + ".minimum"), 4);
          EXPECT_EQ(movie.Number(p + ".maximum"), 128);
          EXPECT_EQ(movie.Number(p + ".snapping"), 1);
          EXPECT_EQ(movie.Number(p + ".snapInterval"), 1);
          EXPECT_EQ(movie.Number(p + ".value"), 37);
          break;
        case UiKind::Label:
          // Names come from scene files: Greek and Cyrillic too.
          EXPECT_TRUE(movie.SetText(p + ".text", "Take 001 \xCE\xB1\xD0\x96"));
          EXPECT_EQ(movie.Text(p + ".text"), "Take 001 \xCE\xB1\xD0\x96");
          break;
        case UiKind::Progress:
          EXPECT_TRUE(movie.SetNumber(p + ".value", 37));
          EXPECT_EQ(movie.Number(p + ".value"), 37);
          break;
        default:
          break;
      }
    }
    movie.Frames(1);
    EXPECT_TRUE(movie.Errors().empty()) << UiJoin(movie.Errors(), 10);
  }
}

// A click at a control's centre gives exactly one call, its name and an argument of the kind the
// screens take. Lists open on a click and call when a row is picked; the shading button opens its
// menu of modes; sliders call while dragged.
TEST_F(UiMovieContractTest, ClicksGiveExactlyTheirCallbacks) {
  for (const char* name : {"hud", "settings", "menu", "about"}) {
    SCOPED_TRACE(name);
    UiScreenMovie movie;
    UI_MOVIE_START(movie, name);
    for (const UiControl& c : UiControlsOf(name)) {
      if (!c.Callback) continue;
      SCOPED_TRACE(c.Path);
      const std::string p = c.Path;
      const UiRect box = movie.Bounds(p);
      movie.TakeCalls();
      switch (c.Kind) {
        case UiKind::Check: {
          movie.SetBool(p + ".selected", false);
          for (bool expected : {true, false}) {
            movie.Click(box.CentreX(), box.CentreY());
            const std::vector<UiCall> calls = movie.TakeCalls();
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].Name, c.Callback);
            ASSERT_EQ(calls[0].Kinds.size(), 1u);
            EXPECT_EQ(calls[0].Kinds[0], HostValue::Type_Boolean);
            EXPECT_EQ(calls[0].Numbers[0], expected ? 1 : 0);
          }
          break;
        }
        case UiKind::Push:
        case UiKind::Toggle: {
          movie.Click(box.CentreX(), box.CentreY());
          const std::vector<UiCall> calls = movie.TakeCalls();
          ASSERT_EQ(calls.size(), 1u);
          EXPECT_EQ(calls[0].Name, c.Callback);
          EXPECT_TRUE(calls[0].Kinds.empty());
          break;
        }
        case UiKind::List: {
          // 14 labels in 10 rows with row 12 picked: the pop-up opens on rows 3 to 12, row 12
          // last; picking it calls with 12.
          ASSERT_TRUE(movie.SetRows(p, UiLabels(14, "Camera "), 10, 12));
          movie.Click(box.CentreX(), box.CentreY());
          EXPECT_TRUE(movie.TakeCalls().empty());
          // Rows of 20 below a gap of 2 and a border of 1, in the list's own units (a HUD list is
          // 24 high, a panel's 20); over the list when they would pass the window's foot.
          const double s = box.H / (std::string(name) == "hud" ? 24.0 : 20.0);
          const double popupHeight = (10 * 20 + 2) * s;
          const bool up = box.Y + box.H + 2 * s + popupHeight > movie.Height() && box.Y - 2 * s - popupHeight >= 0;
          const double top = up ? box.Y - 2 * s - popupHeight : box.Y + box.H + 2 * s;
          movie.Click(box.X + box.W / 3, top + (1 + 9 * 20 + 10) * s);
          const std::vector<UiCall> calls = movie.TakeCalls();
          ASSERT_EQ(calls.size(), 1u);
          EXPECT_EQ(calls[0].Name, c.Callback);
          ASSERT_EQ(calls[0].Kinds.size(), 1u);
          EXPECT_TRUE(calls[0].Kinds[0] == HostValue::Type_Int || calls[0].Kinds[0] == HostValue::Type_Number);
          EXPECT_EQ(calls[0].Numbers[0], 12);
          EXPECT_EQ(movie.Number(p + ".selectedIndex"), 12);
          break;
        }
        case UiKind::Slider: {
          // A drag from the left end past the right end on a grid of whole numbers: every call a
          // number on the grid, each larger than the last, the last the maximum.
          movie.SetNumber(p + ".minimum", 0);
          movie.SetNumber(p + ".maximum", 100);
          movie.SetBool(p + ".snapping", true);
          movie.SetNumber(p + ".snapInterval", 1);
          movie.SetNumber(p + ".value", 0);
          movie.Mouse(InputEvent::MouseMove, box.X + 1, box.CentreY());
          movie.Mouse(InputEvent::MouseDown, box.X + 1, box.CentreY());
          movie.Frames(1);
          for (int step = 1; step <= 10; ++step) {
            movie.Mouse(InputEvent::MouseMove, box.X + box.W * step / 10.0 + 0.37, box.CentreY());
            movie.Frames(1);
          }
          movie.Mouse(InputEvent::MouseUp, box.X + box.W + 5, box.CentreY());
          movie.Frames(1);
          const std::vector<UiCall> calls = movie.TakeCalls();
          ASSERT_FALSE(calls.empty());
          double last = -1;
          for (const UiCall& call : calls) {
            EXPECT_EQ(call.Name, c.Callback);
            ASSERT_EQ(call.Kinds.size(), 1u);
            EXPECT_TRUE(call.Kinds[0] == HostValue::Type_Number || call.Kinds[0] == HostValue::Type_Int);
            EXPECT_EQ(call.Numbers[0], std::round(call.Numbers[0]));
            EXPECT_GT(call.Numbers[0], last);
            last = call.Numbers[0];
          }
          EXPECT_EQ(last, 100);
          break;
        }
        case UiKind::Clip: {
          movie.Click(box.CentreX(), box.CentreY());
          EXPECT_TRUE(movie.TakeCalls().empty());
          // The menu under the button: four rows of 20 below a gap of 2 and a border of 1.
          const double s = box.H / 24;
          movie.Click(box.X + 30 * s, box.Y + (24 + 2 + 1 + 2 * 20 + 10) * s);
          const std::vector<UiCall> calls = movie.TakeCalls();
          ASSERT_EQ(calls.size(), 1u);
          EXPECT_EQ(calls[0].Name, "OnShadingModeListPress");
          ASSERT_EQ(calls[0].Kinds.size(), 1u);
          EXPECT_EQ(calls[0].Numbers[0], 2);
          break;
        }
        default:
          break;
      }
    }
    // Host writes never call back.
    for (const UiControl& c : UiControlsOf(name)) {
      if (c.Kind == UiKind::Check || c.Kind == UiKind::Toggle) movie.SetBool(std::string(c.Path) + ".selected", true);
      if (c.Kind == UiKind::List) movie.SetInt(std::string(c.Path) + ".selectedIndex", 1);
      if (c.Kind == UiKind::Slider) movie.SetNumber(std::string(c.Path) + ".value", 50);
    }
    movie.Frames(2);
    EXPECT_TRUE(movie.TakeCalls().empty());
  }
}

TEST_F(UiMovieContractTest, ShadingClipStopsAtEachLabel) {
  UiScreenMovie movie;
  UI_MOVIE_START(movie, "hud");
  for (const char* label : {"textured", "wireframe", "shaded", "faceted", "textured"}) {
    // The viewer uses the host's labelled go-to; until the host object interface offers it, the
    // clip's own gotoAndStop stands in.
    ASSERT_TRUE(movie.Movie()->Invoke("root.ShadingModeBtn.gotoAndStop", nullptr, "%s", label)) << label;
    movie.Frames(2);
    EXPECT_EQ(movie.Text("root.ShadingModeBtn.currentLabel"), label);
  }
}

// The shading clip as the kit reads it from the HUD, whether or not the movie's script runs: the
// sprite bound to ShadingModeBtn has four frames, labelled in the order of the modes'
// numbers, so that the host's labelled go-to lands on each mode's own frame.
TEST_F(UiMovieContractTest, ShadingClipLabelsAreTheKitsFrames) {
  Calyxa::Testing::TestMoviePlayer player;
  ASSERT_EQ(player.Open(std::string(VISTREL_MOVIES_DIR) + "/hud.swf"), "");
  Calyxa::Orl::MovieDataDef* data = player.GetMovie()->GetMovieDef()->GetDataDef();
  Calyxa::Orl::SpriteDef* clip = nullptr;
  for (uint32_t id = 1; id <= 0xFFFF && !clip; ++id) {
    Calyxa::String linked;
    Calyxa::Orl::ResourceHandle handle;
    if (!data->GetLinkedClassName(id, &linked) || std::string(linked.ToCStr()) != "ShadingModeBtn") continue;
    ASSERT_TRUE(data->GetResourceHandle(id, &handle));
    Calyxa::Orl::Resource* r = handle.GetResource();
    ASSERT_TRUE(r && r->GetResourceTypeCode() == Calyxa::Orl::ResourceType_SpriteDef);
    clip = static_cast<Calyxa::Orl::SpriteDef*>(r);
  }
  ASSERT_NE(clip, nullptr) << "no sprite is bound to ShadingModeBtn";
  EXPECT_EQ(clip->GetFrameCount(), 4u);
  const char* const labels[] = {"wireframe", "faceted", "shaded", "textured"};
  for (int32_t mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(labels[mode]);
    int32_t frame = -1;
    ASSERT_TRUE(clip->GetLabeledFrame(labels[mode], &frame, false));
    EXPECT_EQ(frame, mode);
    Calyxa::String label;
    uint32_t labelFrame = 99;
    ASSERT_TRUE(clip->GetFrameLabel(uint32_t(frame), &label, &labelFrame));
    EXPECT_STREQ(label.ToCStr(), labels[mode]);
    EXPECT_EQ(labelFrame, uint32_t(frame));
  }
}

// The HUD draws nothing between its controls: the shape test misses the window's centre and
// points outside every control, hits every control's centre, and after Hide misses everything.
TEST_F(UiMovieContractTest, HudHitAreas) {
  UiScreenMovie movie;
  UI_MOVIE_START(movie, "hud");
  movie.SetText("root.TimeLabel.text", "00:00:01:12");
  movie.SetText("root.TimeRemainingLabel.text", "00:00:10:00");
  movie.Frames(1);
  const std::vector<UiRect> boxes = UiBoxesOf(movie, "hud");
  EXPECT_FALSE(movie.Hits(512, 384));
  for (const UiRect& b : boxes) EXPECT_TRUE(movie.Hits(b.CentreX(), b.CentreY())) << b.X << ", " << b.Y;
  std::mt19937 random(20240611);
  std::uniform_real_distribution<double> across(0, movie.Width()), down(0, movie.Height());
  std::vector<std::pair<double, double>> outside;
  while (outside.size() < 200) {
    const double x = across(random), y = down(random);
    bool inBox = false;
    for (const UiRect& b : boxes) inBox = inBox || b.Contains(x, y, 2);
    if (!inBox) outside.emplace_back(x, y);
  }
  for (const auto& [x, y] : outside) EXPECT_FALSE(movie.Hits(x, y)) << x << ", " << y;

  movie.Call("root.Hide");
  movie.Frames(60);
  for (const UiRect& b : boxes) EXPECT_FALSE(movie.Hits(b.CentreX(), b.CentreY())) << b.X << ", " << b.Y;
  for (const auto& [x, y] : outside) EXPECT_FALSE(movie.Hits(x, y)) << x << ", " << y;
  // Show twice is Show once: the controls come back.
  movie.Call("root.Show");
  movie.Call("root.Show");
  movie.Frames(60);
  for (const UiRect& b : boxes) EXPECT_TRUE(movie.Hits(b.CentreX(), b.CentreY())) << b.X << ", " << b.Y;
}

// At 800 x 600 and 1920 x 1080, at scales 0.5 and 1.5, every control lies inside the window and
// no two overlap.
TEST_F(UiMovieContractTest, LayoutsStayInsideTheWindowAndApart) {
  for (const char* name : {"hud", "settings", "loading", "menu", "about"}) {
    SCOPED_TRACE(name);
    UiScreenMovie movie;
    UI_MOVIE_START(movie, name);
    for (const auto& [w, h] : {std::pair{800, 600}, std::pair{1920, 1080}}) {
      for (double s : {0.5, 1.5}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " at " + std::to_string(s));
        movie.Resize(w, h);
        movie.SetScale(s);
        movie.Frames(1);
        const std::vector<UiRect> boxes = UiBoxesOf(movie, name);
        for (const UiRect& b : boxes) {
          EXPECT_GE(b.X, -0.5);
          EXPECT_GE(b.Y, -0.5);
          EXPECT_LE(b.X + b.W, w + 0.5);
          EXPECT_LE(b.Y + b.H, h + 0.5);
        }
        for (size_t i = 0; i < boxes.size(); ++i) {
          for (size_t j = i + 1; j < boxes.size(); ++j) EXPECT_FALSE(boxes[i].Overlaps(boxes[j], 0.5)) << i << " and " << j;
        }
      }
    }
  }
}

// Host writes of any value keep a control drawable and raise nothing.
TEST_F(UiMovieContractTest, HostWritesOfAnyValue) {
  enum What { NotANumber, MinusOne, PastTheEnd, LongText, ManyRows, MinimumAboveMaximum };
  struct Case {
    const char* Movie;
    const char* Path;
    const char* Member;
    What Value;
  };
  const Case cases[] = {
      {"hud", "root.CameraList", "selectedIndex", MinusOne},
      {"hud", "root.CameraList", "selectedIndex", PastTheEnd},
      {"hud", "root.CameraList", "menuRowCount", MinusOne},
      {"hud", "root.TakeList", "dataProvider", ManyRows},
      {"hud", "root.TimeSlider", "value", NotANumber},
      {"hud", "root.TimeSlider", "minimum", NotANumber},
      {"hud", "root.TimeSlider", "snapInterval", NotANumber},
      {"hud", "root.TimeSlider", "minimum", MinimumAboveMaximum},
      {"hud", "root.TimeLabel", "text", LongText},
      {"settings", "root.SettingsPanel.TessellationFactorSlider", "value", MinusOne},
      {"settings", "root.SettingsPanel.InterfaceScaleList", "selectedIndex", PastTheEnd},
      {"loading", "root.ProgressBar", "value", NotANumber},
      {"loading", "root.ProgressBar", "value", MinusOne},
      {"loading", "root.TipLabel", "text", LongText},
      {"message", "root.StatisticsLabel", "text", LongText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Path) + "." + c.Member + ", case " + std::to_string(int(c.Value)));
    UiScreenMovie movie;
    UI_MOVIE_START(movie, c.Movie);
    const std::string path = c.Path;
    const std::string member = path + "." + c.Member;
    switch (c.Value) {
      case NotANumber: movie.SetNumber(member, std::nan("")); break;
      case MinusOne: movie.SetInt(member, -1); break;
      case PastTheEnd:
        movie.SetRows(path, UiLabels(5, "Row "), 5, 0);
        movie.SetInt(member, 5);
        break;
      case LongText: movie.SetText(member, std::string(10000, 'W')); break;
      case ManyRows: movie.SetRows(path, UiLabels(10000, "Take "), 10, 9999); break;
      case MinimumAboveMaximum:
        movie.SetNumber(member, 10);
        movie.SetNumber(path + ".maximum", 2);
        movie.SetNumber(path + ".value", 5);
        break;
    }
    movie.Frames(2);
    EXPECT_TRUE(movie.Errors().empty()) << UiJoin(movie.Errors(), 10);
    EXPECT_TRUE(movie.IsObject(path));
    const UiRect box = movie.Bounds(path);
    EXPECT_TRUE(std::isfinite(box.W) && std::isfinite(box.H) && box.W > 0 && box.H > 0);
    // Still drawn where it was: the viewer's shape test finds it (message takes no input and
    // loading covers the window, so only the others are asked).
    if (std::string(c.Movie) == "hud" || std::string(c.Movie) == "settings") {
      EXPECT_TRUE(movie.Hits(box.X + 2, box.CentreY()));
    }
  }
}

// The controls' arithmetic prints in the kit exactly the table written by hand that node prints.
class UiMovieLogicTest : public Calyxa::Testing::KitTest {};

TEST_F(UiMovieLogicTest, PrintsTheHandWrittenTableInTheKit) {
  std::ifstream file(VISTREL_MOVIE_LOGIC_EXPECTED);
  ASSERT_TRUE(file);
  std::vector<std::string> expected;
  for (std::string line; std::getline(file, line);) expected.push_back(line);
  Calyxa::Testing::TestMoviePlayer player;
  ASSERT_EQ(player.Open(std::string(VISTREL_MOVIES_DIR) + "/logic_check.swf"), "");
  player.PlayUntil([&] { return !player.Lines().empty() && player.Lines().back() == "end"; }, 30);
  EXPECT_EQ(player.Lines(), expected) << "the kit's log:" << UiJoin(player.Errors(), 10);
}


}  // namespace
