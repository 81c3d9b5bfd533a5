#include "platform/window/display_presence.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/scoped_environment.h"
#include "platform/window/platform_window.h"

namespace {

TEST(DisplayPresenceTest, TheReasonNamesWhatIsMissing) {
  const struct {
    const char* x11;
    const char* wayland;
    const char* reason;
  } cases[] = {
      {nullptr, nullptr, "DISPLAY and WAYLAND_DISPLAY are not set"},
      {"", "", "DISPLAY and WAYLAND_DISPLAY are not set"},
      {":7", nullptr, "the X server that DISPLAY names (\":7\") refuses the connection"},
      {nullptr, "wayland-1", "the Wayland compositor that WAYLAND_DISPLAY names (\"wayland-1\") refuses the connection"},
      {":7", "wayland-1",
       "the X server that DISPLAY names (\":7\") and the Wayland compositor that WAYLAND_DISPLAY names "
       "(\"wayland-1\") refuse the connection"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NoDisplayReason(c.x11, c.wayland), std::string("no display to show the window on: ") + c.reason);
  }
}

// With no display SDL would take its offscreen driver and the window would show nothing; unless
// that driver is asked for by name, the window is refused with the reason.
TEST(DisplayPresenceTest, AWindowNeedsADisplayUnlessTheDriverIsNamed) {
  ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
  ScopedEnvironment runtime("XDG_RUNTIME_DIR", nullptr);
  ScopedEnvironment socket("WAYLAND_SOCKET", nullptr);
  const struct {
    const char* display;
    const char* reason;
  } cases[] = {
      {nullptr, "no display to show the window on: DISPLAY and WAYLAND_DISPLAY are not set"},
      // A display number no X server listens on (the test's own servers pick low numbers).
      {":4093", "no display to show the window on: the X server that DISPLAY names (\":4093\") refuses the connection"},
  };
  for (const auto& c : cases) {
    ScopedEnvironment display("DISPLAY", c.display);
    {
      ScopedEnvironment driver("SDL_VIDEODRIVER", nullptr);
      PlatformWindow window;
      EXPECT_FALSE(window.Create("t", 64, 64, 64, 64));
      EXPECT_TRUE(window.HasNoDisplay());
      EXPECT_EQ(window.GetError(), c.reason);
      EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "video left started";
    }
    // Named, the driver is taken as it is. (Its window is not made here: Mesa keeps blocks of
    // its own until the process ends, which the leak checker would take for ours.)
    ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
    std::string error;
    bool noDisplay = true;
    EXPECT_TRUE(StartVideoOnADisplay(error, noDisplay)) << error;
    EXPECT_FALSE(noDisplay);
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

}  // namespace
