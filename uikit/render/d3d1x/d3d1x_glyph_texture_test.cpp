// Raster glyphs written by the glyph cache into the back end's alpha textures on the real
// driver (Mesa's llvmpipe headless), read back from the GPU. Runs in a child process for the
// same reason as the texture scenarios: the driver keeps threads and allocations to the end.

#include "uikit/render/d3d1x/d3d1x_hal.h"
#include "uikit/render/d3d1x/d3d1x_texture.h"
#include "uikit/render/d3d1x/d3d1x_texture_manager.h"

#include "platform/gpu/gpu_context.h"
#include "platform/gpu/gpu_device.h"
#include "platform/scoped_environment.h"
#include "platform/window/platform_window.h"
#include "uikit/kernel/test_support.h"
#include "uikit/render/text/glyph_cache.h"
#include "uikit/render/text/packed_path_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace Calyxa::Render::D3D1x {
namespace {

// Turns a failed condition into an early return of a message that names the condition. An empty
// return means success, so the macro only fits functions that return std::string.
#define GLYPH_CHECK(condition, message)                                  \
  do {                                                                   \
    if (!(condition)) return std::string(message) + " (" #condition ")"; \
  } while (false)

// Order: the kit system, then the window and device, then the HAL on that device. Everything is
// released before System::Destroy so that the live GPU object count can be checked at the end.
std::string GlyphTextureScenario() {
  Calyxa::Testing::CountingSysAlloc sysAlloc;
  if (!System::Init(&sysAlloc)) return "kit";
  PlatformWindow window;
  GpuDevice device;
  if (!window.Create("glyph texture test", 64, 64, 16, 16)) return "window: " + window.GetError();
  if (!device.Create(window, 64, 64)) return "device: " + device.GetError();
  auto* hal = new HAL();
  InitParams params;
  params.Device = &device;
  params.ConfigFlags = ShaderManager::kConfigLazyPrograms;
  GLYPH_CHECK(hal->InitHAL(params), "InitHAL");
  {
    GlyphCache* cache = hal->GetGlyphCache();
    // The first frame is what makes the cache initialise and create its texture, which the next
    // checks rely on.
    cache->OnBeginFrame();
    GLYPH_CHECK(cache->IsInitialized() && cache->GetActiveTextures() == 1, "initialised at the first frame");
    GLYPH_CHECK(cache->IsTextureCreated(0), "the texture made at once");
    GLYPH_CHECK(cache->GetUpdateMode() == 0, "the alpha format maps for writing");
    // A 6 x 4 pixel rectangle at 16 pixels for 16 units.
    auto* shape = new ShapeData;
    PathWriteState st;
    shape->StartPath(&st, 2, 1, 0, 0, 0, -4);
    shape->WriteLine(&st, 6, 0);
    shape->WriteLine(&st, 0, 4);
    shape->WriteLine(&st, -6, 0);
    shape->WriteClosingLine(&st);
    shape->EndPath();
    shape->EndShape();
    GlyphRequest req;
    req.NominalSize = 16;
    req.Shape = shape;
    req.Bounds[1] = -4;
    static int font;
    GlyphKey key;
    key.FontHandle = &font;
    key.RasterHeight = 16 * 16;
    GlyphNode* node = cache->CreateRasterGlyph(req, key);
    GLYPH_CHECK(node, "a glyph, failure " + std::to_string(cache->GetLastFailure()));
    QueueLockHolders* holders = hal->GetQueueLockHolders();
    // Bit 1 of Mask pairs with Holders[1]. The glyph's pixels stay pending until that holder is
    // unlocked, which must clear the bit.
    GLYPH_CHECK(holders->Holders[1] && (holders->Mask & 2), "pixels wait for the commit");
    holders->Holders[1]->Unlock();
    GLYPH_CHECK(!(holders->Mask & 2), "committed");
    auto* texture = static_cast<Texture*>(cache->GetTextureImage(0)->GetTexture(hal->GetTextureManager()));
    GLYPH_CHECK(texture, "the glyph texture");
    const uint32_t w = texture->GetPlaneTexture(0)->GetWidth(), h = texture->GetPlaneTexture(0)->GetHeight();
    GLYPH_CHECK(w == 1024 && h == 1024, "texture size");
    // One byte per pixel, so the read-back row pitch is simply the width.
    std::vector<uint8_t> px(size_t(w) * h);
    GLYPH_CHECK(device.GetContext().ReadTexture(texture->GetPlaneTexture(0), 0, px.data(), w, px.size()), "read back");
    for (uint32_t y = 0; y < node->Height; ++y) {
      for (uint32_t x = 0; x < node->Width; ++x) {
        // Expects the 6 × 4 rectangle at 2 pixels in from the glyph cell's corner, fully covered
        // and with empty pixels all around; any partial edge value fails the check.
        const bool inside = x >= 2 && x < 8 && y >= 2 && y < 6;
        const uint8_t v = px[size_t(node->Y + y) * w + node->X + x];
        GLYPH_CHECK(v == (inside ? 255 : 0), "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " + std::to_string(v));
      }
    }
    // New parameters on a ready HAL take effect at once, and the old glyphs go.
    GlyphCacheParams changed = cache->GetParams();
    changed.TextureCount = 2;
    changed.CacheWidth = 200;
    GLYPH_CHECK(cache->SetParams(changed), "set params");
    // A requested width of 200 is expected to come back as 256, and both textures must exist at
    // once.
    GLYPH_CHECK(cache->GetActiveTextures() == 2 && cache->GetTextureWidth() == 256, "re-initialised");
    GLYPH_CHECK(cache->IsTextureCreated(1), "the second texture");
    GLYPH_CHECK(!cache->FindRasterGlyph(key), "the glyph went with the old textures");
    shape->Release();
  }
  hal->ShutdownHAL();
  hal->Release();
  // Checked after the HAL is released but before the device goes, so any GPU object still held
  // shows up here.
  GLYPH_CHECK(GpuObject::GetLiveCount() == 0, "every GPU object released");
  device.Destroy();
  System::Destroy();
  return "";
}

void RunGlyphTextureScenario() {
  // The offscreen driver lets the window and device be created without a display.
  ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
  std::string failure = GlyphTextureScenario();
  if (!failure.empty()) std::fprintf(stderr, "glyph texture scenario: %s\n", failure.c_str());
  std::fflush(stderr);
  // _Exit skips atexit handlers and static destructors, so the driver's lingering threads never
  // meet teardown; stderr is flushed by hand first for that reason.
  std::_Exit(failure.empty() ? 0 : 1);
}

TEST(GpuGlyphTextureTest, RasterGlyphsReadBackFromTheGpu) {
  // The threadsafe style starts the child by re-running the test binary for this test alone, so
  // the driver begins in a fresh process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunGlyphTextureScenario(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace Calyxa::Render::D3D1x
