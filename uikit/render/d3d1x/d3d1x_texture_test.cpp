// The back end's textures, samplers, release list and frame fences on the real driver (Mesa's
// llvmpipe headless), read back from the GPU. Each scenario runs in a child process with a kit
// heap of its own, because the driver keeps threads and allocations until the process ends.

#include "uikit/render/d3d1x/d3d1x_hal.h"
#include "uikit/render/d3d1x/d3d1x_render_sync.h"
#include "uikit/render/d3d1x/d3d1x_texture.h"
#include "uikit/render/d3d1x/d3d1x_texture_manager.h"

#include "platform/gpu/gpu_context.h"
#include "platform/gpu/gpu_device.h"
#include "platform/scoped_environment.h"
#include "platform/window/platform_window.h"
#include "uikit/kernel/test_support.h"
#include "uikit/render/image/raw_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Calyxa::Render::D3D1x {
namespace {

#define TEX_CHECK(condition, message)                                    \
  do {                                                                   \
    if (!(condition)) return std::string(message) + " (" #condition ")"; \
  } while (false)

// A device on an offscreen window, the kit on its own allocator, and a HAL whose texture
// manager and render sync are the ones under test.
struct TextureHarness {
  Calyxa::Testing::CountingSysAlloc sysAlloc;
  PlatformWindow window;
  GpuDevice device;
  HAL* hal = nullptr;

  std::string Open(uint32_t configFlags = 0) {
    if (!System::Init(&sysAlloc)) return "kit";
    if (!window.Create("texture test", 64, 64, 16, 16)) return "window: " + window.GetError();
    if (!device.Create(window, 64, 64)) return "device: " + device.GetError();
    hal = new HAL();
    InitParams params;
    params.Device = &device;
    params.ConfigFlags = configFlags | ShaderManager::kConfigLazyPrograms;
    if (!hal->InitHAL(params)) return "InitHAL";
    return "";
  }
  TextureManager* Textures() const { return static_cast<TextureManager*>(hal->GetTextureManager()); }
  RenderSync* Sync() const { return static_cast<RenderSync*>(hal->GetRenderSync()); }
  std::string Close() {
    if (hal) {
      hal->ShutdownHAL();
      hal->Release();
    }
    hal = nullptr;
    TEX_CHECK(GpuObject::GetLiveCount() == 0, "every GPU object released");
    device.Destroy();
    System::Destroy();
    return "";
  }
};

// A raw image of the format whose pixel bytes are f(level 0 byte index).
RawImage* MakeImage(ImageFormat format, uint32_t w, uint32_t h, uint8_t (*f)(size_t)) {
  RawImage* image = RawImage::Create(format, 1, {w, h}, 0, nullptr, nullptr);
  if (!image) return nullptr;
  ImageData& data = image->GetData();
  for (uint32_t p = 0; p < data.PlaneCount; ++p) {
    ImagePlane& plane = data.Planes[p];
    for (uint64_t i = 0; i < plane.Pitch * plane.Height; ++i) plane.Data[i] = f(size_t(i));
  }
  return image;
}

std::vector<uint8_t> ReadLevel(GpuDevice& device, GpuTexture* texture, int32_t level, uint32_t bytesPerPixel) {
  const int32_t w = std::max(texture->GetWidth() >> level, 1), h = std::max(texture->GetHeight() >> level, 1);
  std::vector<uint8_t> out(size_t(w) * h * bytesPerPixel);
  if (!device.GetContext().ReadTexture(texture, level, out.data(), uint32_t(w) * bytesPerPixel, out.size())) out.clear();
  return out;
}

std::string FormatsScenario() {
  TextureHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    TextureManager* m = h.Textures();
    TEX_CHECK(m, "the HAL made its texture manager");
    struct Support {
      ImageFormat format;
      uint32_t support;
    } support[] = {{1, 434}, {2, 434}, {3, 434}, {9, 434}, {52, 400}, {53, 400}, {200, 434}, {21, 0}, {100, 0}};
    for (const Support& s : support) {
      TEX_CHECK(m->GetFormatSupport(s.format) == s.support, "support of " + std::to_string(s.format));
    }
    // BC7 needs feature level 11_0.
    TextureManager level10(&h.device, nullptr, 0, nullptr, kFeatureLevel10_0);
    TEX_CHECK(!level10.FindFormat(Format_BC7) && level10.FindFormat(Format_BC3), "no BC7 below 11_0");
    level10.DetachAllTextures();

    // RGB is kept as RGBA with an opaque alpha.
    RawImage* rgb = MakeImage(Format_R8G8B8, 5, 3, [](size_t i) { return uint8_t(i * 7); });
    auto* t = static_cast<Texture*>(m->CreateTexture(Format_R8G8B8, 1, {5, 3}, 0, rgb, nullptr));
    TEX_CHECK(t && t->GetState() == Render::Texture::State_Valid, "an RGB texture");
    TEX_CHECK(t->GetDxgi() == Dxgi_R8G8B8A8 && t->GetPlaneTexture(0)->GetFormat() == GpuFormat::kRgba8, "made as R8G8B8A8");
    std::vector<uint8_t> px = ReadLevel(h.device, t->GetPlaneTexture(0), 0, 4);
    TEX_CHECK(px.size() == 60, "read back");
    const size_t pitch = size_t(rgb->GetData().Planes[0].Pitch);
    for (size_t i = 0; i < 15; ++i) {
      for (size_t c = 0; c < 3; ++c) {
        TEX_CHECK(px[i * 4 + c] == uint8_t(((i / 5) * pitch + (i % 5) * 3 + c) * 7), "pixel " + std::to_string(i));
      }
      TEX_CHECK(px[i * 4 + 3] == 255, "opaque " + std::to_string(i));
    }
    t->Release();
    rgb->Release();

    // One R8 texture per plane, chroma at half size (rounded down, at least one pixel).
    for (ImageFormat yuv : {Format_Y8U2V2, Format_Y8U2V2A8}) {
      RawImage* image = MakeImage(yuv, 9, 6, [](size_t i) { return uint8_t(i); });
      auto* y = static_cast<Texture*>(m->CreateTexture(yuv, 1, {9, 6}, 0, image, nullptr));
      TEX_CHECK(y && y->GetPlaneCount() == (yuv == Format_Y8U2V2 ? 3 : 4), "planes of " + std::to_string(yuv));
      for (uint32_t p = 0; p < y->GetPlaneCount(); ++p) {
        GpuTexture* g = y->GetPlaneTexture(p);
        const bool chroma = p == 1 || p == 2;
        TEX_CHECK(g && g->GetFormat() == GpuFormat::kR8, "R8 plane");
        TEX_CHECK(g->GetWidth() == (chroma ? 4 : 9) && g->GetHeight() == (chroma ? 3 : 6), "plane " + std::to_string(p) + " size");
      }
      // The first chroma row holds the image's bytes.
      std::vector<uint8_t> u = ReadLevel(h.device, y->GetPlaneTexture(1), 0, 1);
      TEX_CHECK(u.size() == 12 && u[0] == 0 && u[3] == 3,
                "chroma uploaded: " + std::to_string(u.size()) + " " + std::to_string(u.empty() ? -1 : u[0]) + " " + std::to_string(u.size() > 3 ? u[3] : -1));
      y->Release();
      image->Release();
    }

    // Sizes past the device's largest texture are refused before anything is made.
    const uint32_t huge = m->GetMaxTextureSize() + 1;
    TEX_CHECK(!m->CreateTexture(Format_R8G8B8A8, 1, {huge, 4}, ImageUse_MapWrite, nullptr, nullptr), "too wide");
  }
  return h.Close();
}

std::string BindingsAndMappingScenario() {
  TextureHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    TextureManager* m = h.Textures();
    GpuCallCounts& counts = h.device.GetContext().GetCounts();
    auto* t = static_cast<Texture*>(m->CreateTexture(Format_R8G8B8A8, 4, {16, 8}, ImageUse_MapWrite, nullptr, nullptr));
    TEX_CHECK(t && t->GetMipLevels() == 4, "a mappable texture of four levels");

    // The second apply with the same texture and sampler binds nothing.
    m->UnbindTextures();
    const uint32_t before = counts.textureBinds;
    t->ApplyTexture(0, 3);
    TEX_CHECK(counts.textureBinds == before + 1, "first apply binds");
    t->ApplyTexture(0, 3);
    TEX_CHECK(counts.textureBinds == before + 1, "second apply binds nothing");
    t->ApplyTexture(0, 1);
    TEX_CHECK(counts.textureBinds == before + 2, "another sampler binds");
    m->UnbindTextures();

    // Mapping from level 1: level k of the mapping is level 1 + k of the texture.
    ImageData mapped;
    TEX_CHECK(t->Map(&mapped, 1, 2), "map levels 1 and 2");
    ImagePlane l1, l2;
    mapped.GetPlane(0, 0, &l1);
    mapped.GetPlane(1, 0, &l2);
    TEX_CHECK(l1.Width == 8 && l1.Height == 4 && l2.Width == 4 && l2.Height == 2, "level sizes from level 1 on");
    std::memset(l1.Data, 0x11, size_t(l1.Pitch * l1.Height));
    std::memset(l2.Data, 0x22, size_t(l2.Pitch * l2.Height));
    TEX_CHECK(t->Unmap(), "unmap");
    TEX_CHECK(ReadLevel(h.device, t->GetPlaneTexture(0), 1, 4)[0] == 0x11, "level 1 written");
    TEX_CHECK(ReadLevel(h.device, t->GetPlaneTexture(0), 2, 4)[0] == 0x22, "level 2 written");
    TEX_CHECK(ReadLevel(h.device, t->GetPlaneTexture(0), 0, 4)[0] == 0x00, "level 0 left alone");
    // Past the levels, and without a map use, there is nothing to map.
    TEX_CHECK(!t->Map(&mapped, 2, 3), "levels 2..4 of four");
    TEX_CHECK(!t->Map(&mapped, 4, 1), "level 4 of four");
    auto* plain = static_cast<Texture*>(m->CreateTexture(Format_R8G8B8A8, 1, {4, 4}, ImageUse_Bit10, nullptr, nullptr));
    TEX_CHECK(plain && plain->GetPlaneTarget(0), "a render-target texture has its target");
    TEX_CHECK(!plain->Map(&mapped, 0, 1), "made without a map use");
    // The shared mapping is free again after failed maps.
    TEX_CHECK(t->Map(&mapped, 0, 1) && t->GetMapping() == m->GetSharedMapping(), "the shared record serves again");
    t->Unmap();
    plain->Release();

    // UpdateRegions puts a rectangle where it is told, and refuses one outside the level.
    uint8_t red[2 * 2 * 4];
    for (size_t i = 0; i < sizeof(red); i += 4) red[i] = 255, red[i + 1] = 0, red[i + 2] = 0, red[i + 3] = 255;
    TextureUpdateDesc desc;
    desc.Source = ImagePlane{2, 2, 8, sizeof(red), red};
    desc.DestX = 3, desc.DestY = 1, desc.Width = 2, desc.Height = 2;
    TEX_CHECK(t->UpdateRegions(&desc, 1, 0), "a rectangle");
    std::vector<uint8_t> l0 = ReadLevel(h.device, t->GetPlaneTexture(0), 0, 4);
    TEX_CHECK(l0[(1 * 16 + 3) * 4] == 255 && l0[(2 * 16 + 4) * 4] == 255 && l0[(1 * 16 + 5) * 4] == 0, "at (3, 1) and 2 x 2");
    desc.DestX = 15;
    TEX_CHECK(!t->UpdateRegions(&desc, 1, 0), "past the right edge");
    t->Release();
  }
  return h.Close();
}

std::string ReleaseListScenario() {
  TextureHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    TextureManager* m = h.Textures();
    RenderSync* sync = h.Sync();
    h.hal->BeginFrame();
    auto* t = static_cast<Texture*>(m->CreateTexture(Format_R8G8B8A8, 1, {4, 4}, ImageUse_MapWrite, nullptr, nullptr));
    TEX_CHECK(t, "a texture");
    // The test's own reference on the GPU texture shows when the release list lets go of it.
    GpuTexture* g = t->GetPlaneTexture(0);
    g->AddRef();
    auto refs = [g] {
      g->AddRef();
      return g->Release();
    };
    t->ApplyTexture(0, 0);
    TEX_CHECK(t->GetFence() && t->GetFence()->IsPending(0), "drawn with in this frame");
    t->Release();
    TEX_CHECK(m->GetReleaseListSize() == 1 && refs() == 2, "kept while its fence is pending");
    m->ProcessReleaseList();
    TEX_CHECK(m->GetReleaseListSize() == 1, "still pending");
    // As the end of a scene does: the draws' shared fence goes into the frame.
    sync->FlushPendingFence(2);
    h.hal->EndFrame();
    TEX_CHECK(sync->GetCurrentFence() == nullptr, "the frame's fence is set at its end");
    // Once the GPU has passed it, a later pass releases it.
    for (int i = 0; i < 3 && m->GetReleaseListSize(); ++i) {
      h.hal->BeginFrame();
      h.hal->EndFrame();
      m->ProcessReleaseList();
    }
    TEX_CHECK(m->GetReleaseListSize() == 0 && refs() == 1, "released once the GPU passed it");
    g->Release();

    // Waiting on the current frame's fence ends the frame, starts another, and returns passed.
    h.hal->BeginFrame();
    FenceHandle* pending = nullptr;
    sync->GetPendingFence(&pending);
    sync->FlushPendingFence(2);
    Fence* current = sync->GetCurrentFence();
    TEX_CHECK(pending && pending->IsPending(0), "current frame's fence pending without a GPU fence");
    TEX_CHECK(current && !current->IsIssued(), "not set yet");
    TEX_CHECK(pending->Wait(1), "the wait passes");
    TEX_CHECK(sync->GetCurrentFence() != current && current->IsIssued() && sync->IsInFrame(), "a new frame began");
    TEX_CHECK(!pending->IsPending(0), "passed");
    pending->Release();
    h.hal->EndFrame();
  }
  return h.Close();
}

std::string FrameModeScenario() {
  // Before a HAL is set nothing is pending.
  {
    Calyxa::Testing::CountingSysAlloc alloc;
    if (!System::Init(&alloc)) return "kit";
    auto* sync = new RenderSync;
    sync->SetFrameModeForTest(true, 100);
    TEX_CHECK(sync->GetLatency() == -1 && !sync->IsPendingImpl(1, 95, nullptr), "latency -1: nothing pending");
    sync->Release();
    System::Destroy();
  }
  TextureHarness h;
  std::string opened = h.Open(HalInitParams::Config_FenceMode1);
  if (!opened.empty()) return opened;
  {
    RenderSync* sync = h.Sync();
    TEX_CHECK(sync->IsFrameMode() && sync->GetLatency() == 10 && sync->GetPoolSize() == 0, "frame mode, no GPU fences");
    sync->SetFrameModeForTest(true, 100);
    struct Case {
      uint64_t fence;
      bool pending;
    } cases[] = {{90, true}, {89, false}, {100, true}, {101, true}, {0, false}};
    for (const Case& c : cases) {
      TEX_CHECK(sync->IsPendingImpl(1, c.fence, nullptr) == c.pending, "fence " + std::to_string(c.fence) + " at frame 100");
      TEX_CHECK(sync->WaitImpl(1, c.fence, nullptr) == !c.pending, "a wait does not wait");
    }
    h.hal->BeginFrame();
    TEX_CHECK(sync->GetFrameCounter() == 101 && sync->GetFence(1) == 102, "the next frame's number");
    h.hal->EndFrame();
  }
  return h.Close();
}

std::string UpdateScenario() {
  TextureHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    TextureManager* m = h.Textures();
    // Software mips of white lose one step per level; level 0 is the image.
    for (uint32_t use : {uint32_t(ImageUse_GenMipmaps), uint32_t(ImageUse_GenMipmaps | ImageUse_MapWrite)}) {
      RawImage* white = MakeImage(Format_R8G8B8A8, 16, 16, [](size_t) { return uint8_t(255); });
      auto* t = static_cast<Texture*>(m->CreateTexture(Format_R8G8B8A8, 1, {16, 16}, use, white, nullptr));
      const std::string what = use & ImageUse_MapWrite ? "through the mapping" : "through an upload";
      TEX_CHECK(t && (t->UpdateFlagBits & Render::Texture::Update_SoftwareMips) && t->GetMipLevels() == 5, what + ": five levels");
      const uint8_t expected[5] = {255, 254, 253, 252, 251};
      for (int32_t level = 0; level < 5; ++level) {
        std::vector<uint8_t> px = ReadLevel(h.device, t->GetPlaneTexture(0), level, 4);
        TEX_CHECK(!px.empty() && px[0] == expected[level] && px[px.size() - 1] == expected[level],
                  what + ": level " + std::to_string(level) + " is " + std::to_string(px.empty() ? -1 : px[0]));
      }
      // A second update (the image queued again) fills the same levels.
      TEX_CHECK(t->Update(), what + ": update again");
      TEX_CHECK(ReadLevel(h.device, t->GetPlaneTexture(0), 2, 4)[1] == 253, what + ": level 2 again");
      t->Release();
      white->Release();
    }
    // Without an image, and for a wrapped GPU texture, there is nothing to update.
    auto* bare = static_cast<Texture*>(m->CreateTexture(Format_R8G8B8A8, 1, {4, 4}, ImageUse_MapWrite, nullptr, nullptr));
    TEX_CHECK(bare && !bare->Update(), "no image");
    Render::Texture* wrapped = m->CreateTextureFromGpu(bare->GetPlaneTexture(0), {4, 4}, nullptr);
    TEX_CHECK(wrapped && wrapped->GetSize() == (ImageSize{4, 4}) && !wrapped->Update(), "a wrapped texture");
    TEX_CHECK(wrapped->GetImageFormat() == Format_R8G8B8A8, "its format from the GPU texture's");
    wrapped->Release();
    // A GPU format no row has is refused.
    GpuTexture* depth = nullptr;
    TEX_CHECK(h.device.CreateTexture2D(GpuFormat::kDepth32F, 4, 4, 1, nullptr, &depth), "a depth texture");
    TEX_CHECK(!m->CreateTextureFromGpu(depth, {4, 4}, nullptr), "no row for its format");
    GpuRelease(depth);
    bare->Release();
  }
  return h.Close();
}

void RunTextureScenario(std::string (*scenario)()) {
  ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
  std::string failure = scenario();
  if (!failure.empty()) std::fprintf(stderr, "texture scenario: %s\n", failure.c_str());
  std::fflush(stderr);
  std::_Exit(failure.empty() ? 0 : 1);
}

struct TextureScenario {
  const char* name;
  std::string (*run)();
};

class GpuTextureTest : public ::testing::TestWithParam<TextureScenario> {};

TEST_P(GpuTextureTest, Passes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunTextureScenario(GetParam().run), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Scenarios, GpuTextureTest,
                         ::testing::Values(TextureScenario{"FormatRowsPlanesAndUploads", &FormatsScenario},
                                           TextureScenario{"CachedBindingsMappingFromALevelAndRegions", &BindingsAndMappingScenario},
                                           TextureScenario{"ReleaseListWaitsForTheFrameFence", &ReleaseListScenario},
                                           TextureScenario{"FrameNumberFences", &FrameModeScenario},
                                           TextureScenario{"UpdatesWithSoftwareMips", &UpdateScenario}),
                         [](const ::testing::TestParamInfo<TextureScenario>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Calyxa::Render::D3D1x
