// The viewer's interface: the movie file opener and its memory file, the screens' callback
// tables, the texts they build, and the movie manager on the real GPU layer with the six
// built-in movies (input routing, visibility sets, resizes, frames read back, image decoding).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/gpu/gpu_device.h"
#include "sdk/foundation/znx_test_folder.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie/movie_viewport.h"
#include "viewer/about_screen.h"
#include "viewer/built_in_movies.h"
#include "viewer/error_text.h"
#include "viewer/hud_screen.h"
#include "viewer/loading_screen.h"
#include "viewer/menu_screen.h"
#include "viewer/message_screen.h"
#include "viewer/render_test_support.h"
#include "viewer/settings_screen.h"
#include "viewer/ui_movie_manager.h"
#include "viewer/view_options.h"
#include "viewer/viewer_app.h"
#include "viewer/viewer_file_opener.h"
#include "viewer/viewer_test_support.h"

namespace {

using HostValue = Calyxa::Orl::AS3::HostValue;
using viewer_test::TestCore;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// ---- the memory file and the file opener ----

class UiFileTest : public Calyxa::Testing::KitTest {};

TEST_F(UiFileTest, MemoryFileSeeksAndReadsInsideItsBlock) {
  const uint8_t block[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  auto* file = new ViewerMemoryFile("m", block, 16);
  ASSERT_TRUE(file->IsValid());
  EXPECT_FALSE(file->IsWritable());
  EXPECT_EQ(file->Seek(10, Calyxa::File::Seek_End), 6);
  uint8_t out[32] = {};
  EXPECT_EQ(file->Read(out, 32), 10);
  EXPECT_EQ(out[0], 6);
  EXPECT_EQ(out[9], 15);
  EXPECT_EQ(file->Read(out, 1), 0);
  // Positions and lengths outside the block never read outside it.
  struct Case {
    int32_t seek, origin, newLength, read;
  };
  const Case cases[] = {{-4, 0, 16, 0}, {20, 0, 16, 0}, {12, 0, 40, 0}, {4, 0, 8, 4}, {1, 1, 16, 15}, {3, 7, 16, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seek);
    file->ChangeSize(16);
    file->Seek(0, 0);
    file->Seek(c.seek, c.origin);
    file->ChangeSize(c.newLength);
    EXPECT_EQ(file->Read(out, 32), c.read);
  }
  file->ChangeSize(16);
  file->Seek(14, 0);
  EXPECT_EQ(file->SkipBytes(10), 2);
  EXPECT_FALSE(file->Close());
  EXPECT_FALSE(file->IsValid());
  file->Release();
  // Without bytes, a path or a length the file is not valid; without bytes nothing is read.
  for (auto* bad : {new ViewerMemoryFile(nullptr, block, 16), new ViewerMemoryFile("m", nullptr, 16),
                    new ViewerMemoryFile("m", block, 0)}) {
    EXPECT_FALSE(bad->IsValid());
    bad->Release();
  }
  auto* empty = new ViewerMemoryFile("m", nullptr, 16);
  EXPECT_EQ(empty->Read(out, 4), 0);
  empty->Release();
}

TEST_F(UiFileTest, OpenerPrefersTheProgramFolderAndServesOnlyPlainNames) {
  ZnxTestFolder folder;
  const std::string dir = std::string(folder.Path()) + "/";
  WriteBytes(dir + "hud.swf", "replacement");
  WriteBytes(dir + "other.txt", "other");
  auto* opener = new ViewerFileOpener(dir.c_str());
  auto contents = [&](const char* name) -> std::string {
    Calyxa::File* file = opener->OpenFile(name, Calyxa::File::Open_Read, 0666);
    if (!file) return "<none>";
    std::string bytes(static_cast<size_t>(file->GetLength()), '\0');
    file->Read(reinterpret_cast<uint8_t*>(bytes.data()), file->GetLength());
    file->Release();
    return bytes;
  };
  EXPECT_EQ(contents("hud.swf"), "replacement");
  EXPECT_EQ(contents("other.txt"), "other");
  const BuiltInMovie* menu = FindBuiltInMovie("menu.swf");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(contents("menu.swf"), std::string(reinterpret_cast<const char*>(menu->Data), menu->Size));
  // Names compare exactly; a folder part never reaches the file system.
  EXPECT_EQ(contents("HUD.swf"), "<none>");
  WriteBytes(dir + "../escaped.swf", "outside");
  for (const char* name : {"../escaped.swf", "sub/hud.swf", "/etc/hostname", "..", ".", "", "a\\b"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(contents(name), "<none>");
  }
  std::remove((dir + "../escaped.swf").c_str());
  opener->Release();
}

// ---- texts and tables ----

TEST(UiScreenTexts, StatisticsLines) {
  EXPECT_EQ(MessageScreen::FormatStatistics("Empty Scene", 60.04f, 16, 12), "Empty Scene\n60.0fps (16ms)\n12 polygons\n");
  EXPECT_EQ(MessageScreen::FormatStatistics("a.obj", 1234.56f, 0, 0), "a.obj\n1234.6fps (<1ms)\n0 polygons\n");
  EXPECT_EQ(MessageScreen::FormatStatistics("s", 10.0f, 100, 4294967295u), "s\n10.0fps (100ms)\n4294967295 polygons\n");
  // A long name is cut to its line's buffer (1023 bytes; its line break goes with the rest).
  const std::string text = MessageScreen::FormatStatistics(std::string(3000, 'x').c_str(), 1.0f, 1, 1);
  EXPECT_EQ(text, std::string(1023, 'x') + "1.0fps (1ms)\n1 polygons\n");
}

TEST(UiScreenTexts, TipOrderIsAPermutationPerSeed) {
  const std::vector<uint32_t> a = LoadingScreen::ShuffleTips(1);
  const std::vector<uint32_t> b = LoadingScreen::ShuffleTips(2);
  ASSERT_EQ(a.size(), kLoadingTipCount);
  EXPECT_EQ(std::set<uint32_t>(a.begin(), a.end()).size(), kLoadingTipCount);
  EXPECT_EQ(*std::max_element(a.begin(), a.end()), kLoadingTipCount - 1);
  EXPECT_NE(a, b);
  EXPECT_EQ(a, LoadingScreen::ShuffleTips(1));
  // Without tessellation the tips that name it are never offered; the full-screen tip never is.
  std::vector<uint32_t> refused;
  for (uint32_t t = 0; t < kLoadingTipCount; ++t) {
    if (LoadingScreen::TipText(t, false).empty()) refused.push_back(t);
    EXPECT_EQ(LoadingScreen::TipText(t, true).empty(), t == 54) << t;
  }
  EXPECT_EQ(refused, (std::vector<uint32_t>{17, 18, 19, 20, 46, 54}));
  EXPECT_EQ(LoadingScreen::TipText(0, true), "Tip: Available cameras can be selected using the top left dropdown menu.");
}

TEST(UiScreenTexts, InterfaceScalesAndFactorForms) {
  const float scales[] = {0.5f, 0.75f, 1.0f, 1.25f, 1.5f};
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(SettingsScreen::InterfaceScaleIndex(scales[i]), i);
    EXPECT_EQ(SettingsScreen::InterfaceScaleOf(i), scales[i]);
  }
  EXPECT_EQ(SettingsScreen::InterfaceScaleIndex(0.8f), 2);
  EXPECT_EQ(SettingsScreen::InterfaceScaleIndex(std::nanf("")), 2);
  EXPECT_EQ(SettingsScreen::InterfaceScaleOf(-1), 1.0f);
  EXPECT_EQ(SettingsScreen::InterfaceScaleOf(5), 1.0f);
  EXPECT_EQ(SettingsScreen::FactorText(1, 16.0f), "16 pixels");
  EXPECT_EQ(SettingsScreen::FactorText(0, 3.26f), "3.3");
}

TEST(UiScreenTexts, CallbackArgumentsTakeFittingKinds) {
  HostValue v;
  bool b = false;
  int32_t i = 0;
  double n = 0;
  v.SetInt(12);
  EXPECT_TRUE(ScreenArgNumber(&v, 1, &n));
  EXPECT_EQ(n, 12.0);
  EXPECT_TRUE(ScreenArgInt(&v, 1, &i));
  v.SetNumber(3.0);
  EXPECT_TRUE(ScreenArgInt(&v, 1, &i));
  EXPECT_EQ(i, 3);
  v.SetNumber(3.5);
  EXPECT_FALSE(ScreenArgInt(&v, 1, &i));
  v.SetNumber(std::nan(""));
  EXPECT_FALSE(ScreenArgNumber(&v, 1, &n));
  EXPECT_FALSE(ScreenArgBool(&v, 1, &b));
  v.SetNumber(1e12);
  EXPECT_FALSE(ScreenArgInt(&v, 1, &i));
  v.SetString("1");
  EXPECT_FALSE(ScreenArgInt(&v, 1, &i));
  v.SetBoolean(true);
  EXPECT_TRUE(ScreenArgBool(&v, 1, &b));
  EXPECT_TRUE(b);
  EXPECT_FALSE(ScreenArgBool(&v, 0, &b));
  EXPECT_FALSE(ScreenArgBool(nullptr, 1, &b));
}

// ---- the callbacks against a viewer core ----

HostValue* Arg(HostValue& v) { return &v; }

TEST(UiScreenCallbacks, HudCallbacksRunTheirSettersOnlyWithFittingArguments) {
  TestCore core;
  ASSERT_TRUE(core.StartGraphics());
  ASSERT_TRUE(core.LoadScene(""));
  ViewOptions& options = core.GetRenderer()->GetViewOptions();
  HostValue v;

  v.SetBoolean(!options.LightsEnable);
  const bool lights = options.LightsEnable;
  HudScreen::OnCallback(&core, "OnLightsCbPress", nullptr, 0);
  EXPECT_EQ(options.LightsEnable, lights) << "without its argument nothing changes";
  HudScreen::OnCallback(&core, "OnLightsCbPress", Arg(v), 1);
  EXPECT_EQ(options.LightsEnable, !lights);
  HudScreen::OnCallback(&core, "onLightsCbPress", Arg(v), 1);  // names compare exactly
  HudScreen::OnCallback(&core, "OnUnknown", Arg(v), 1);

  struct ShadingCase {
    HostValue::Type type;
    double value;
    int32_t expected;
  };
  options.ShadingMode = 2;
  const ShadingCase shading[] = {{HostValue::Type_Int, 0, 0}, {HostValue::Type_Int, 7, 0}, {HostValue::Type_Int, -1, 0},
                                 {HostValue::Type_Number, 3, 3}, {HostValue::Type_Number, 1.5, 3}};
  for (const ShadingCase& c : shading) {
    if (c.type == HostValue::Type_Int) v.SetInt(static_cast<int32_t>(c.value));
    else v.SetNumber(c.value);
    HudScreen::OnCallback(&core, "OnShadingModeListPress", Arg(v), 1);
    EXPECT_EQ(options.ShadingMode, c.expected) << c.value;
  }

  // The slider: an int where a Number is meant is taken; NaN is not.
  const double before = core.GetCurrentFrame();
  v.SetNumber(std::nan(""));
  HudScreen::OnCallback(&core, "OnTimeSliderChange", Arg(v), 1);
  EXPECT_EQ(core.GetCurrentFrame(), before);
  v.SetInt(12);
  HudScreen::OnCallback(&core, "OnTimeSliderChange", Arg(v), 1);
  EXPECT_NEAR(core.GetCurrentFrame(), 12.0, 1e-9);

  // "OnPlayBtnPress" with an argument does nothing; without one it toggles.
  const bool playing = core.IsPlaying();
  HudScreen::OnCallback(&core, "OnPlayBtnPress", Arg(v), 1);
  EXPECT_EQ(core.IsPlaying(), playing);
  HudScreen::OnCallback(&core, "OnPlayBtnPress", nullptr, 0);
  EXPECT_EQ(core.IsPlaying(), !playing);

  // Cameras by index: -1 and past the end change nothing.
  const int32_t camera = core.GetCurrentCameraIndex();
  for (int32_t index : {int32_t{-1}, core.GetCameraCount()}) {
    v.SetInt(index);
    HudScreen::OnCallback(&core, "OnCameraListChange", Arg(v), 1);
    EXPECT_EQ(core.GetCurrentCameraIndex(), camera);
  }
  v.SetInt(core.GetCameraCount() - 1);
  HudScreen::OnCallback(&core, "OnCameraListChange", Arg(v), 1);
  EXPECT_EQ(core.GetCurrentCameraIndex(), core.GetCameraCount() - 1);

  int opened = 0;
  core.AddEventHandler(kEventOpenDialog, {[](void* c, void*) { return ++*static_cast<int*>(c) > 0; }, &opened});
  HudScreen::OnCallback(&core, "OnOpenBtnPress", nullptr, 0);
  HudScreen::OnCallback(&core, "OnOpenBtnPress", Arg(v), 1);
  EXPECT_EQ(opened, 1);
}

TEST(UiScreenCallbacks, SettingsCallbacksCheckTheirRanges) {
  TestCore core;
  ASSERT_TRUE(core.StartGraphics());
  ViewOptions& options = core.GetRenderer()->GetViewOptions();
  std::vector<int32_t> saved;
  core.AddEventHandler(kEventSaveSetting,
                       {[](void* c, void* id) {
                          static_cast<std::vector<int32_t>*>(c)->push_back(*static_cast<int32_t*>(id));
                          return true;
                        },
                        &saved});
  HostValue v;
  options.ShowGrid = true;
  SettingsScreen::OnCallback(&core, "OnShowGridCbPress", nullptr, 0);
  EXPECT_TRUE(options.ShowGrid);
  EXPECT_TRUE(saved.empty());
  v.SetBoolean(false);
  SettingsScreen::OnCallback(&core, "OnShowGridCbPress", Arg(v), 1);
  EXPECT_FALSE(options.ShowGrid);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0], kSettingShowGrid);

  struct IntCase {
    const char* name;
    int32_t value;
    int32_t ViewOptions::*field;
    int32_t expected;
  };
  options.DisplayMode = 1;
  options.TessellationMode = 1;
  const IntCase cases[] = {{"OnDisplayModeListChange", 2, &ViewOptions::DisplayMode, 2},
                           {"OnDisplayModeListChange", 3, &ViewOptions::DisplayMode, 2},
                           {"OnDisplayModeListChange", -1, &ViewOptions::DisplayMode, 2},
                           {"OnTessellationModeListChange", 0, &ViewOptions::TessellationMode, 0},
                           {"OnTessellationModeListChange", 7, &ViewOptions::TessellationMode, 0}};
  for (const IntCase& c : cases) {
    v.SetInt(c.value);
    SettingsScreen::OnCallback(&core, c.name, Arg(v), 1);
    EXPECT_EQ(options.*c.field, c.expected) << c.name << " " << c.value;
  }
  options.TessellationFactor = 16.0f;
  for (double bad : {std::nan(""), 1e9, -3.0, 0.0}) {
    v.SetNumber(bad);
    SettingsScreen::OnCallback(&core, "OnTessellationFactorSliderChange", Arg(v), 1);
    EXPECT_EQ(options.TessellationFactor, 16.0f) << bad;
  }
  v.SetInt(32);
  SettingsScreen::OnCallback(&core, "OnTessellationFactorSliderChange", Arg(v), 1);
  EXPECT_EQ(options.TessellationFactor, 32.0f);
}

TEST(UiScreenCallbacks, MenuLinksOpenTheirWebAddresses) {
  TestCore core;
  std::vector<std::string> urls;
  core.AddEventHandler(kEventOpenUrl, {[](void* c, void* url) {
                                         static_cast<std::vector<std::string>*>(c)->push_back(static_cast<const char*>(url));
                                         return true;
                                       },
                                       &urls});
  for (const char* name : {"OnWebsiteBtnPress", "OnSamplesBtnPress", "OnPrivacyBtnPress", "OnHelpBtnPress", "OnAboutBtnPress",
                           "OnBackBtnPress", "OnElse"}) {
    MenuScreen::OnCallback(&core, name, nullptr, 0);
  }
  EXPECT_EQ(urls, (std::vector<std::string>{kMenuWebsiteUrl, kMenuSamplesUrl, kMenuPrivacyUrl, kMenuHelpUrl}));
  for (const std::string& url : urls) EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
}

// ---- the movie manager on the GPU, with the built-in movies ----

using namespace render_test;

ViewerInputEvent Mouse(int32_t kind, float x, float y, uint32_t buttons = kButtonLeft, float wheel = 0) {
  ViewerInputEvent e;
  e.kind = kind;
  e.mouse.modifiers = 0;
  e.mouse.buttons = buttons;
  e.mouse.x = x;
  e.mouse.y = y;
  e.mouse.wheel = wheel;
  return e;
}

ViewerInputEvent Key(int32_t code) {
  ViewerInputEvent e;
  e.kind = kInputKeyDown;
  e.key.modifiers = 0;
  e.key.keyCode = code;
  return e;
}

std::string Visible(UiMovieManager& manager) {
  std::string flags;
  for (int32_t i = 0; i < kScreenCount; ++i) flags += manager.GetScreen(i) && manager.GetScreen(i)->IsVisible() ? '1' : '0';
  return flags;
}

// Pixels of the frame within `tolerance` of the colour, out of all.
double ShareOf(const RenderFrame& frame, uint32_t rgb, int tolerance) {
  size_t near = 0;
  for (uint32_t y = 0; y < frame.height; ++y) {
    for (uint32_t x = 0; x < frame.width; ++x) {
      const uint8_t* p = frame.At(x, y);
      if (std::abs(p[0] - int(rgb >> 16 & 0xFF)) <= tolerance && std::abs(p[1] - int(rgb >> 8 & 0xFF)) <= tolerance &&
          std::abs(p[2] - int(rgb & 0xFF)) <= tolerance) {
        ++near;
      }
    }
  }
  return double(near) / (double(frame.width) * frame.height);
}

constexpr uint32_t kBackdrop = 0x101317;  // every movie's SWF background colour (viewer/movies/README.md)

std::string RunScreensScenario() {
  ViewerApp* app = ViewerApp::Create();
  RENDER_CHECK(app && app->Initialize("") == 0, std::string("start-up: ") + GetLastErrorText());
  ViewerCore& core = app->GetCore();
  auto* renderer = static_cast<D3D11SceneRenderer*>(core.GetRenderer());
  UiMovieManager* manager = core.GetUiMovieManager();
  RENDER_CHECK(manager && manager->IsInitialized(), "the movie manager starts on the renderer's device");
  RENDER_CHECK(manager->GetScreenCount() == kScreenCount, "six screens");
  for (int32_t i = 0; i < kScreenCount; ++i) {
    RENDER_CHECK(manager->GetScreen(i) && manager->GetScreen(i)->HasMovie(), "every built-in movie loads: " + std::to_string(i));
  }
  RENDER_CHECK(Visible(*manager) == "110000", "message and HUD at start: " + Visible(*manager));

  // Keys: Escape shows the menu alone, and again the normal view.
  core.HandleInput(Key(0x1B));
  RENDER_CHECK(Visible(*manager) == "001000", "Escape shows the menu: " + Visible(*manager));
  core.HandleInput(Key(0x1B));
  RENDER_CHECK(Visible(*manager) == "110000", "Escape again: the normal view");

  // Input goes to the screens from the last slot; a click no screen takes closes the settings.
  manager->SetScreensVisible(kScreensSettings);
  RENDER_CHECK(Visible(*manager) == "110100", "the settings set");
  for (int32_t kind : {kInputDoubleClick, kInputButtonUp, kInputCameraEnd}) {
    RENDER_CHECK(!manager->HandleInput(Mouse(kind, 512, 384)), "nothing takes an event at the view's centre");
    RENDER_CHECK(Visible(*manager) == "110100", "kinds 4, 6 and 10 change nothing: " + std::to_string(kind));
  }
  RENDER_CHECK(!manager->HandleInput(Mouse(kInputButtonDown, 512, 384)), "a click on the view is the camera's");
  RENDER_CHECK(Visible(*manager) == "110000", "and closes the settings");
  UiScreen* hud = manager->GetScreen(kScreenHud);
  UiScreen* message = manager->GetScreen(kScreenMessage);
  manager->SetScreensVisible(kScreensSettings);
  RENDER_CHECK(!manager->HandleInput(Mouse(kInputWheel, 512, 384, 0, 1.0f)), "the wheel is the camera's");
  RENDER_CHECK(!manager->GetScreen(kScreenSettings)->IsVisible() && !hud->IsShown() && !message->IsShown(),
               "the wheel hides the settings and the HUD with the statistics");

  // The right button toggles the HUD; a visibility set that shows it again shows its movie too,
  // so that the next right click hides it.
  manager->SetScreensVisible(kScreensNormal);
  hud->Show();
  ViewerInputEvent right = Mouse(kInputButtonDown, 512, 384, kButtonRight);
  core.HandleInput(right);
  RENDER_CHECK(!hud->IsShown() && !message->IsShown(), "right click hides the HUD");
  core.HandleInput(Key(0x1B));
  core.HandleInput(Key(0x1B));
  RENDER_CHECK(hud->IsShown() && hud->IsVisible(), "back from the menu the HUD is shown");
  core.HandleInput(right);
  RENDER_CHECK(!hud->IsShown(), "and the next right click hides it");
  core.HandleInput(right);
  RENDER_CHECK(hud->IsShown(), "and the one after shows it");

  // A resize reaches every screen with a movie, visible or not.
  RenderResize(core, 800, 600);
  for (int32_t i = 0; i < kScreenCount; ++i) {
    Calyxa::Orl::MovieViewport view;
    manager->GetScreen(i)->GetMovie()->GetViewport(&view);
    RENDER_CHECK(view.BufferWidth == 800 && view.BufferHeight == 600 && view.Width == 800 && view.Height == 600,
                 "the resize reaches screen " + std::to_string(i));
  }

  // The interface scale goes to the manager (and the settings), a bad stored one back to 1.
  core.SetInterfaceScale(1.5f);
  RENDER_CHECK(manager->GetInterfaceScale() == 1.5f && core.GetInterfaceScale() == 1.5f, "interface scale");
  core.SetInterfaceScale(std::nanf(""));
  RENDER_CHECK(core.GetInterfaceScale() == 1.0f, "a scale that is no number is 1");

  // Frames: the normal view over the empty scene leaves the view to the scene; the about box
  // covers the window with its backdrop; its Close brings the scene back.
  renderer->GetViewOptions().ShowGrid = false;
  renderer->GetViewOptions().ShowAxis = false;
  auto frames = [&core](int n) {
    for (int i = 0; i < n; ++i) core.Update(), core.Render();
  };
  frames(3);
  RenderFrame plain = RenderRead(renderer);
  RENDER_CHECK(plain.width == 800 && plain.height == 600, "frame size after the resize");
  RENDER_CHECK(plain.IsBackground(400, 300), "the view's centre shows the scene");
  manager->SetScreensVisible(kScreensAbout);
  frames(2);
  RenderFrame about = RenderRead(renderer);
  // The about box's panel and texts lie over the backdrop, so the backdrop is most of the window
  // and the scene's clear colour shows nowhere.
  const double covered = ShareOf(about, kBackdrop, 2);
  const double scene = ShareOf(about, 0x808080, 1);
  if (covered < 0.5 || scene > 0) RenderWritePng(about, RenderOutputPath("ui_about"));
  RENDER_CHECK(covered >= 0.5 && scene == 0, "the about box's backdrop covers the window: " + std::to_string(covered) +
                                                 ", the scene shows on " + std::to_string(scene));
  AboutScreen::OnCallback(&core, "Close", nullptr, 0);
  RENDER_CHECK(Visible(*manager) == "110000", "Close: the normal view");
  frames(2);
  RenderFrame back = RenderRead(renderer);
  RENDER_CHECK(ShareOf(back, kBackdrop, 2) < 0.01 && back.IsBackground(400, 300), "the scene again");

  // An import shows the loading screen alone (two frames before the import, more from its
  // progress), then the normal view.
  ZnxTestFolder folder;
  const std::string obj = std::string(folder.Path()) + "/cube.obj";
  WriteBytes(obj,
             "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
             "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n");
  struct Pumped {
    UiMovieManager* manager;
    std::vector<std::string> sets;
  } pumped{manager, {}};
  core.AddEventHandler(kEventPumpFrame, {[](void* c, void*) {
                                           auto* p = static_cast<Pumped*>(c);
                                           p->sets.push_back(Visible(*p->manager));
                                           return true;
                                         },
                                         &pumped});
  RENDER_CHECK(core.LoadScene(obj.c_str()), "the cube imports");
  RENDER_CHECK(pumped.sets.size() >= 2, "frames drawn while importing");
  for (const std::string& set : pumped.sets) RENDER_CHECK(set == "000010", "the loading screen alone: " + set);
  RENDER_CHECK(Visible(*manager) == "110000", "the normal view after the import: " + Visible(*manager));

  // The kit's image readers: an 8-bit palette PNG written by Pillow gives Pillow's RGBA.
  const std::string png = ReadBytes(std::string(VISTREL_TESTDATA_DIR) + "/ui_palette8.png");
  const std::string rgba = ReadBytes(std::string(VISTREL_TESTDATA_DIR) + "/ui_palette8.rgba");
  UiDecodedImage* image = nullptr;
  RENDER_CHECK(manager->LoadImage(&image, png.data(), png.size()) == kUiImageOk && image, "the PNG decodes");
  const bool same = image->width == 7 && image->height == 5 && image->bitsPerPixel == 32 && image->byteSize == rgba.size() &&
                    std::memcmp(image->pixels, rgba.data(), rgba.size()) == 0;
  FreeUiDecodedImage(image);
  RENDER_CHECK(same, "32-bit pixels equal to Pillow's RGBA");
  image = nullptr;
  RENDER_CHECK(manager->LoadImage(&image, "not an image", 12) == kUiImageFailed && !image, "other bytes fail");
  RENDER_CHECK(manager->LoadImage(&image, png.data(), 20) == kUiImageFailed && !image, "a cut PNG fails");

  ViewerApp::Destroy(app);
  return "";
}

TEST(UiMovieManagerRender, ScreensTakeInputShowAndDrawOverTheScene) {
  EXPECT_EXIT(RunAndExit(&RunScreensScenario), ::testing::ExitedWithCode(0), "");
}

// ---- the controls end to end: the screens' writes read back from the movies, and clicks at
// the controls' centres reaching the viewer through the manager ----

double MovieNumber(UiScreen* screen, const std::string& path) {
  HostValue v;
  if (!screen->GetMovie()->GetVariable(&v, path.c_str())) return std::nan("");
  switch (v.GetType()) {
    case HostValue::Type_Boolean: return v.Payload.Boolean ? 1 : 0;
    case HostValue::Type_Int: return v.Payload.Int;
    case HostValue::Type_UInt: return v.Payload.UInt;
    case HostValue::Type_Number: return v.Payload.Number;
    default: return std::nan("");
  }
}

std::string MovieText(UiScreen* screen, const std::string& path) {
  HostValue v;
  if (!screen->GetMovie()->GetVariable(&v, path.c_str()) || v.GetType() != HostValue::Type_String || !v.Payload.Text) return "?";
  return v.Payload.Text;
}

// The window box of the display object at the path, through each parent's position and scale.
struct ControlBox {
  double x = 0, y = 0, w = 0, h = 0;
};
ControlBox BoxOf(UiScreen* screen, const std::string& path) {
  double ox = 0, oy = 0, sx = 1, sy = 1;
  std::string prefix = "root";
  size_t from = 5;
  for (size_t dot = path.find('.', from); dot != std::string::npos; dot = path.find('.', from)) {
    prefix = path.substr(0, dot);
    ox += sx * MovieNumber(screen, prefix + ".x");
    oy += sy * MovieNumber(screen, prefix + ".y");
    sx *= MovieNumber(screen, prefix + ".scaleX");
    sy *= MovieNumber(screen, prefix + ".scaleY");
    from = dot + 1;
  }
  return {ox + sx * MovieNumber(screen, path + ".x"), oy + sy * MovieNumber(screen, path + ".y"),
          sx * MovieNumber(screen, path + ".width"), sy * MovieNumber(screen, path + ".height")};
}

std::string RunControlsScenario() {
  ViewerApp* app = ViewerApp::Create();
  RENDER_CHECK(app && app->Initialize("") == 0, std::string("start-up: ") + GetLastErrorText());
  ViewerCore& core = app->GetCore();
  auto* renderer = static_cast<D3D11SceneRenderer*>(core.GetRenderer());
  UiMovieManager* manager = core.GetUiMovieManager();
  RENDER_CHECK(manager && manager->IsInitialized(), "the movie manager starts");
  auto* hud = static_cast<HudScreen*>(manager->GetScreen(kScreenHud));
  UiScreen* settings = manager->GetScreen(kScreenSettings);
  RENDER_CHECK(hud->HasMovie() && settings->HasMovie(), "HUD and settings load");
  auto frames = [&core](int n) {
    for (int i = 0; i < n; ++i) core.Update(), core.Render();
  };
  // A click as the window passes one on: a move, a press and a release, a frame after each.
  auto click = [&](double x, double y) {
    manager->HandleInput(Mouse(kInputMouseMove, float(x), float(y), 0));
    frames(1);
    manager->HandleInput(Mouse(kInputButtonDown, float(x), float(y)));
    frames(1);
    manager->HandleInput(Mouse(kInputButtonUp, float(x), float(y)));
    frames(1);
  };
  frames(2);

  // Writes: the lists hold the viewer's names, the check boxes and the shading clip its options.
  ViewOptions& options = renderer->GetViewOptions();
  const char* const labels[4] = {"wireframe", "faceted", "shaded", "textured"};
  for (int32_t mode = 0; mode < 4; ++mode) {
    core.SetShadingMode(mode);
    hud->Refresh();
    RENDER_CHECK(MovieText(hud, "root.ShadingModeBtn.currentLabel") == labels[mode],
                 std::string("the shading clip stops at ") + labels[mode] + ": " + MovieText(hud, "root.ShadingModeBtn.currentLabel"));
  }
  for (bool on : {false, true}) {
    core.SetLightsEnabled(on);
    hud->Refresh();
    RENDER_CHECK(MovieNumber(hud, "root.LightsCb.selected") == (on ? 1 : 0), "the lights box follows the option");
  }
  const int32_t cameras = core.GetCameraCount();
  RENDER_CHECK(MovieNumber(hud, "root.CameraList.dataProvider.length") == cameras &&
                   MovieNumber(hud, "root.CameraList.menuRowCount") == std::min(cameras, kHudListRows),
               "the camera list holds the cameras: " + std::to_string(cameras));
  RENDER_CHECK(core.GetTakeCount() == 1 && std::string(core.GetTakeName(0)) == "Take 001" &&
                   MovieNumber(hud, "root.TakeList.dataProvider.length") == 1 &&
                   MovieNumber(hud, "root.TakeList.selectedIndex") == 0,
               "without takes the list holds \"Take 001\", picked");

  // Clicks: the lights box toggles the option; the shading menu's third row picks "shaded".
  ControlBox box = BoxOf(hud, "root.LightsCb");
  RENDER_CHECK(box.w > 0 && box.h > 0, "the lights box has a size");
  click(box.x + box.w / 2, box.y + box.h / 2);
  RENDER_CHECK(!options.LightsEnable && MovieNumber(hud, "root.LightsCb.selected") == 0, "a click on the lights box turns them off");
  click(box.x + box.w / 2, box.y + box.h / 2);
  RENDER_CHECK(options.LightsEnable, "and on again");
  core.SetShadingMode(3);
  hud->Refresh();
  box = BoxOf(hud, "root.ShadingModeBtn");
  click(box.x + box.w / 2, box.y + box.h / 2);
  RENDER_CHECK(options.ShadingMode == 3, "the button only opens its menu");
  const double s = box.h / 24;  // the menu under the button: rows of 20 below a gap of 2 and a border of 1
  click(box.x + 30 * s, box.y + (24 + 2 + 1 + 2 * 20 + 10) * s);
  RENDER_CHECK(options.ShadingMode == 2, "the third row picks shaded: " + std::to_string(options.ShadingMode));
  hud->Refresh();
  RENDER_CHECK(MovieText(hud, "root.ShadingModeBtn.currentLabel") == "shaded", "and the clip shows it");

  // The settings button opens the panel; its grid box turns the grid off.
  box = BoxOf(hud, "root.SettingsBtn");
  click(box.x + box.w / 2, box.y + box.h / 2);
  RENDER_CHECK(Visible(*manager) == "110100", "the settings button shows the panel: " + Visible(*manager));
  frames(2);
  options.ShowGrid = true;
  settings->Refresh();
  RENDER_CHECK(MovieNumber(settings, "root.SettingsPanel.ShowGridCb.selected") == 1, "the grid box shows the grid on");
  box = BoxOf(settings, "root.SettingsPanel.ShowGridCb");
  click(box.x + box.w / 2, box.y + box.h / 2);
  RENDER_CHECK(!options.ShowGrid, "a click on the grid box turns the grid off");
  RENDER_CHECK(Visible(*manager) == "110100", "and the panel stays");

  ViewerApp::Destroy(app);
  return "";
}

TEST(UiMovieManagerRender, ControlsFollowTheViewerAndClicksReachIt) {
  EXPECT_EXIT(RunAndExit(&RunControlsScenario), ::testing::ExitedWithCode(0), "");
}

// ---- pixels against the movies' layout table and palette, over the mid-grey scene ----

bool Near(const uint8_t* p, uint32_t rgb, int tolerance) {
  return std::abs(p[0] - int(rgb >> 16 & 0xFF)) <= tolerance && std::abs(p[1] - int(rgb >> 8 & 0xFF)) <= tolerance &&
         std::abs(p[2] - int(rgb & 0xFF)) <= tolerance;
}

std::string RunPixelsScenario() {
  ViewerApp* app = ViewerApp::Create();
  RENDER_CHECK(app && app->Initialize("") == 0, std::string("start-up: ") + GetLastErrorText());
  ViewerCore& core = app->GetCore();
  auto* renderer = static_cast<D3D11SceneRenderer*>(core.GetRenderer());
  UiMovieManager* manager = core.GetUiMovieManager();
  RENDER_CHECK(manager && manager->IsInitialized(), "the movie manager starts");
  renderer->GetViewOptions().ShowGrid = false;
  renderer->GetViewOptions().ShowAxis = false;
  auto frames = [&core](int n) {
    for (int i = 0; i < n; ++i) core.Update(), core.Render();
  };
  frames(3);
  RenderFrame shown = RenderRead(renderer);
  RENDER_CHECK(shown.width == 1024 && shown.height == 768, "the layout table's window size");
  RENDER_CHECK(ShareOf(shown, 0x808080, 1) < 0.99, "the HUD draws over the scene");

  // After the HUD's Hide and 2 s of its frames, every pixel is the scene's grey.
  manager->GetScreen(kScreenHud)->Hide();
  for (int i = 0; i < 60; ++i) manager->Advance(1.0f / 30);
  frames(2);
  RenderFrame hidden = RenderRead(renderer);
  const double grey = ShareOf(hidden, 0x808080, 1);
  if (grey < 1) RenderWritePng(hidden, RenderOutputPath("ui_hud_hidden"));
  RENDER_CHECK(grey == 1, "every pixel grey after Hide: " + std::to_string(grey));

  // A progress of 37 fills 37 % of the 400-pixel track at (312, 378, 400 x 12) with the accent,
  // the rest the track's colour (252 pixels, ±1 at either end where the edges fall between pixels).
  constexpr uint32_t kAccent = 0x2E7DD7, kTrack = 0x14171B;
  manager->SetScreensVisible(kScreensLoading);
  frames(3);
  UiScreen* loading = manager->GetScreen(kScreenLoading);
  HostValue value;
  value.SetNumber(37);
  RENDER_CHECK(loading->GetMovie()->GetScriptRoot()->SetVariable("root.ProgressBar.value", value), "the bar takes 37");
  // The screen's advance draws the movie as it stands, then writes the viewer's own progress for
  // the next frame: one frame shows the 37.
  frames(1);
  RenderFrame progress = RenderRead(renderer);
  bool wrote = false;
  for (uint32_t y = 380; y < 388; ++y) {
    uint32_t accent = 0, track = 0, first = 0;
    for (uint32_t x = 300; x < 724; ++x) {
      if (Near(progress.At(x, y), kAccent, 2) && !accent++) first = x;
      track += Near(progress.At(x, y), kTrack, 2);
    }
    const bool fits = std::abs(int(accent) - 148) <= 1 && std::abs(int(first) - 312) <= 1 && std::abs(int(track) - 252) <= 2;
    if (!fits && !wrote) RenderWritePng(progress, RenderOutputPath("ui_progress")), wrote = true;
    RENDER_CHECK(fits, "row " + std::to_string(y) + ": " + std::to_string(accent) + " accent pixels from x " +
                           std::to_string(first) + ", " + std::to_string(track) + " of the track");
  }
  ViewerApp::Destroy(app);
  return "";
}

TEST(UiMovieManagerRender, HiddenHudLeavesTheSceneAndProgressFillsItsShare) {
  EXPECT_EXIT(RunAndExit(&RunPixelsScenario), ::testing::ExitedWithCode(0), "");
}

std::string RunReplacedMoviesScenario() {
  ViewerApp* app = ViewerApp::Create();
  RENDER_CHECK(app && app->Initialize("") == 0, std::string("start-up: ") + GetLastErrorText());
  ViewerCore& core = app->GetCore();
  ZnxTestFolder folder;
  const std::string dir = std::string(folder.Path()) + "/";
  // A truncated HUD and a settings movie that is no movie beside the program; a menu of
  // another movie's bytes.
  const BuiltInMovie* hud = FindBuiltInMovie("hud.swf");
  const BuiltInMovie* about = FindBuiltInMovie("about.swf");
  WriteBytes(dir + "hud.swf", std::string(reinterpret_cast<const char*>(hud->Data), 200));
  WriteBytes(dir + "settings.swf", "not a movie at all");
  WriteBytes(dir + "menu.swf", std::string(reinterpret_cast<const char*>(about->Data), about->Size));
  {
    UiMovieManager other(&core, 0, dir.c_str());
    RENDER_CHECK(other.IsInitialized(), "a second manager starts");
    // A truncated movie loads as far as it goes (the kit reads the frames it finds), or not at
    // all: either way the viewer goes on below.
    RENDER_CHECK(!other.GetScreen(kScreenSettings)->HasMovie(), "so does a file that is no movie");
    RENDER_CHECK(other.GetScreen(kScreenMenu)->HasMovie() && other.GetScreen(kScreenMessage)->HasMovie(), "the others load");
    RENDER_CHECK(!other.HandleInput(Mouse(kInputButtonDown, 20, 750)), "a screen without a movie takes nothing");
    other.SetScreensVisible(kScreensSettings);
    other.Advance(0.1f);
    other.Render();
  }
  app->Run(1);
  ViewerApp::Destroy(app);
  return "";
}

TEST(UiMovieManagerRender, MoviesBesideTheProgramThatDoNotLoadLeaveTheirScreensEmpty) {
  EXPECT_EXIT(RunAndExit(&RunReplacedMoviesScenario), ::testing::ExitedWithCode(0), "");
}

}  // namespace
