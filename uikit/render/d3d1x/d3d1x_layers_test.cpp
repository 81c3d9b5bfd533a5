// The back end's layers on the real driver (Mesa's llvmpipe headless), read back from a 64 x 64
// frame: nested masks, blend modes composed through intermediate targets, and filter passes.
// Each scenario runs in a child process with a kit heap of its own.

#include "uikit/render/d3d1x/d3d1x_hal.h"
#include "uikit/render/d3d1x/test_gpu_scenario.h"

#include "platform/gpu/gpu_context.h"
#include "platform/gpu/gpu_device.h"
#include "platform/scoped_environment.h"
#include "platform/window/platform_window.h"
#include "uikit/kernel/test_support.h"
#include "uikit/render/context/filter_set.h"
#include "uikit/render/d3d1x/d3d1x_texture.h"
#include "uikit/render/hal/queue_items.h"
#include "uikit/render/image/gradient_data.h"
#include "uikit/render/image/raw_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace Calyxa::Render::D3D1x {
namespace {

// Exercises the Direct3D 1x back end's layer machinery (masks, blend layers, filter chains and
// drawable-image operations) against a real GPU device and reads back a kSide x kSide frame, or
// the scenario's own target, to compare it pixel by pixel with values computed on the CPU. Each
// scenario opens a LayerHarness, then repeats a fixed order: Begin a display, push a primitive,
// draw content with Fill, pop it, End to read the frame back, then check the bytes. Primitives and
// textures created in a scenario are released before it returns Close's result. The parameterised
// test at the end runs each scenario function through a death-test child and expects exit code 0.
constexpr int kSide = 64;

// Every scenario draws through this harness, so the frame is always kSide x kSide and programs are
// built with the lazy-programs configuration.
struct LayerHarness : Testing::GpuHarness {
  std::string Open() { return GpuHarness::Open("layer test", kSide, ShaderManager::kConfigLazyPrograms); }
  // A display of the whole frame over an opaque background, drawn through the display's own
  // layer so that blend modes can read what lies below.
  bool Begin(uint32_t background, bool throughLayer = true) { return BeginDisplay(background, throughLayer); }
  // The display must be ended before Read, so the pixels that At and pixels expose are those of
  // the finished frame.
  void End() {
    EndDisplay();
    Read();
  }
  // The unit square onto a pixel rectangle.
  static Matrix2x4 Rect(float x1, float y1, float x2, float y2) {
    Matrix2x4 r;
    r.SetIdentity();
    // Scale then offset; for example Rect(8, 8, 40, 40) gives M[0][0] = 32 and M[0][3] = 8, so x
    // in 0..1 lands on 8..40 and likewise for y.
    r.M[0][0] = x2 - x1, r.M[0][3] = x1;
    r.M[1][1] = y2 - y1, r.M[1][3] = y1;
    return r;
  }
  // Masks, blend layers and filters take their area as a pooled matrix handle made from the same
  // unit-square mapping Fill uses.
  MatrixHandle Handle(float x1, float y1, float x2, float y2) { return hal->GetMatrixPool()->CreateMatrix2D(Rect(x1, y1, x2, y2)); }
  // A solid fill of the colour (0xAARRGGBB) as a colour fill draws, in the current state.
  bool Fill(float x1, float y1, float x2, float y2, uint32_t color) {
    uint32_t flags = hal->GetFillFlags();
    // The shader kind comes from the HAL's current fill flags, so the fill picks up whatever mask,
    // blend or layer state is active at the time of the call.
    const uint32_t kind = hal->GetShaderManager().StaticShaderForFill(nullptr, &flags, 1);
    ShaderInterface& si = hal->GetShaderInterface();
    if (!si.SetStaticShader(kind, hal->GetScreenQuadFormat(2, 1))) return false;
    si.BeginUniforms();
    Matrix2x4 m;
    // Multiplying by the current combined 2D matrix maps pixel coordinates into whatever target is
    // pushed, so the same rectangle works in the display and in a pushed target.
    m.SetToProduct(Rect(x1, y1, x2, y2), hal->GetMatrixState()->Combined2D);
    si.SetUniform(Uniform_mvp, &m.M[0][0], 8, 0, 0);
    // Unpacks 0xAARRGGBB into RGBA floats; 0x80CC9933 gives red 0.8, green 0.6, blue 0.2 and alpha
    // 128/255.
    const float c[4] = {float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f, float(color & 0xFF) / 255.0f,
                        float(color >> 24) / 255.0f};
    si.SetUniform(Uniform_cxmul, c, 4, 0, 0);
    si.Finish();
    hal->drawScreenQuad();
    return true;
  }
};

// Half-open on both axes: Inside(x, y, 24, 24, 40, 40) holds for x and y from 24 to 39.
bool Inside(int x, int y, int x1, int y1, int x2, int y2) { return x >= x1 && x < x2 && y >= y1 && y < y2; }

std::string MasksScenario() {
  LayerHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    HAL* hal = h.hal;
    // The three masks are built once and pushed again in both frames, so their matrices must stay
    // valid from frame to frame.
    auto* a = new MaskPrimitive;
    a->InsertMatrix(0, h.Handle(8, 8, 40, 40));
    auto* b = new MaskPrimitive;
    b->InsertMatrix(0, h.Handle(24, 24, 56, 56));
    auto* c = new MaskPrimitive;
    c->InsertMatrix(0, h.Handle(0, 0, 16, 16));
    // Frame 0 nests b inside a; frame 1 pushes b, pops it and pushes c in its place, so c is
    // checked as a sibling of b under a.
    for (int frame = 0; frame < 2; ++frame) {
      GPU_CHECK(h.Begin(0xFFFFFFFF), "a display");
      hal->PushMask_BeginSubmit(a);
      h.Fill(8, 8, 40, 40, 0xFFFFFFFF);
      hal->EndMaskSubmit();
      hal->PushMask_BeginSubmit(b);
      h.Fill(24, 24, 56, 56, 0xFFFFFFFF);
      hal->EndMaskSubmit();
      if (frame == 1) {
        // A sibling of b: what b left is reset first, so b's area does not leak into it.
        hal->PopMask();
        hal->PushMask_BeginSubmit(c);
        h.Fill(0, 0, 16, 16, 0xFFFFFFFF);
        hal->EndMaskSubmit();
      }
      // The red fill covers the whole frame; only the active masks decide where it lands.
      h.Fill(0, 0, 64, 64, 0xFFFF0000);
      // Two pops match the two masks still on the stack: b then a in frame 0, c then a in frame 1.
      hal->PopMask();
      hal->PopMask();
      h.End();
      for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
          // Nested masks keep their intersection: a (8..40) with b (24..56) leaves 24..40, while a
          // with c (0..16) leaves 8..16.
          const bool expected = frame == 0 ? Inside(x, y, 24, 24, 40, 40) : Inside(x, y, 8, 8, 16, 16);
          const uint8_t* p = h.At(x, y);
          const bool red = p[0] == 255 && p[1] == 0 && p[2] == 0;
          const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
          GPU_CHECK(expected ? red : white,
                      "frame " + std::to_string(frame) + " pixel " + std::to_string(x) + "," + std::to_string(y) + " is " +
                          std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]));
        }
      }
    }
    a->Release();
    b->Release();
    c->Release();
  }
  return h.Close();
}

// On a target with a depth buffer and no stencil, a mask limits fills to its shape, not to the
// rectangle of its area.
std::string DepthMaskScenario() {
  LayerHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    HAL* hal = h.hal;
    GpuTexture* color = nullptr;
    GpuTexture* depth = nullptr;
    GpuRenderTarget* framebuffer = nullptr;
    GpuTextureDesc depthDesc;
    depthDesc.format = GpuFormat::kDepth32F;
    depthDesc.width = depthDesc.height = kSide;
    // The colour texture is 8-bit RGBA, and the depth texture uses a 32-bit float depth format
    // with no stencil, so masks on this target must go through depth.
    GPU_CHECK(h.device.CreateTexture2D(GpuFormat::kRgba8, kSide, kSide, 1, nullptr, &color) &&
                    h.device.CreateTexture(depthDesc, nullptr, &depth) && h.device.CreateRenderTarget(color, depth, &framebuffer),
                "a framebuffer with a depth buffer only");
    RenderTarget* target = hal->CreateRenderTarget(framebuffer);
    GPU_CHECK(target, "a target over it");
    auto* mask = new MaskPrimitive;
    mask->InsertMatrix(0, h.Handle(8, 8, 40, 40));
    GPU_CHECK(h.Begin(0xFFFFFFFF), "a display");
    // Pushing the target makes it current, so the depth clear and the mask below apply to it
    // rather than to the display.
    GPU_CHECK(hal->PushRenderTarget(target, HAL::Push_TargetViewport, RectI{0, 0, kSide, kSide}, 0xFFFFFFFF), "push");
    // Depth is cleared to 1.0 once the target is pushed and before the mask is submitted.
    h.device.GetContext().ClearDepthStencil(true, 1.0f, false, 0);
    // Fails the scenario early if the HAL reports no depth/stencil support on this target, because
    // the checks below would then test something else.
    GPU_CHECK(hal->checkDepthStencilBufferCaps(), "depth masks");
    hal->PushMask_BeginSubmit(mask);
    // The mask's shape is smaller than its area.
    h.Fill(16, 16, 32, 32, 0xFFFFFFFF);
    hal->EndMaskSubmit();
    h.Fill(0, 0, 64, 64, 0xFFFF0000);
    hal->PopMask();
    // Once the target is popped, its colour texture is read directly, before End reads the
    // display, because the display frame never shows this target.
    hal->PopRenderTarget(0);
    std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
    GPU_CHECK(h.device.GetContext().ReadTexture(color, 0, out.data(), kSide * 4, out.size()), "read back");
    h.End();
    // The shape is 16..32 inside an area of 8..40: (20,20) and (31,31) fall in the shape, (10,10)
    // and (36,20) are in the area but outside the shape, and (50,50) is outside both.
    for (auto [x, y, red] : {std::tuple{20, 20, true}, {31, 31, true}, {10, 10, false}, {36, 20, false}, {50, 50, false}}) {
      const uint8_t* p = &out[(size_t(y) * kSide + x) * 4];
      // Red means bytes 255 and 0; anything else must have green at 255, which is the white the
      // target was cleared to.
      GPU_CHECK((p[0] == 255 && p[1] == 0) == red && (p[1] == 255) == !red,
                  "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(p[0]) + " " + std::to_string(p[1]));
    }
    mask->Release();
    target->Release();
    GpuRelease(framebuffer);
    GpuRelease(depth);
    GpuRelease(color);
  }
  return h.Close();
}

// Opaque colours per channel: what each mode makes of layer s over destination d (0..1).
float BlendFormula(uint32_t mode, float s, float d) {
  // Example for mode 13 with the test's red channel, s = 0.8 and d = 0.2: d <= 0.5 gives 2 x 0.8 x
  // 0.2 = 0.32, or 82 after scaling. Mode 14 tests s instead: 1 - 2 x 0.2 x 0.8 = 0.68, or 173.
  switch (mode) {
    case 5: return std::max(s, d);
    case 6: return std::min(s, d);
    case 7: return std::fabs(s - d);
    case 13: return d <= 0.5f ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
    case 14: return s <= 0.5f ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d);
    default: return s;
  }
}

std::string BlendModesScenario() {
  LayerHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    HAL* hal = h.hal;
    // Destination and layer colours are chosen so each channel lands on a different side of 0.5,
    // which sends modes 13 and 14 down different branches.
    const uint32_t dest = 0xFF3366CC, layer = 0xFFCC9933;
    const float d[3] = {0x33 / 255.0f, 0x66 / 255.0f, 0xCC / 255.0f}, s[3] = {0xCC / 255.0f, 0x99 / 255.0f, 0x33 / 255.0f};
    // Mode 2 falls to BlendFormula's default and returns s, so it checks plain placement of an
    // opaque layer.
    for (uint32_t mode : {2u, 5u, 6u, 7u, 13u, 14u}) {
      GPU_CHECK(h.Begin(0xFF000000), "a display");
      h.Fill(0, 0, 64, 64, dest);
      auto* blend = new BlendPrimitive(mode);
      blend->InsertMatrix(0, h.Handle(16, 16, 48, 48));
      hal->PushBlendMode(blend);
      // With the display drawn through its own layer, depth 2 is the display. A blend that needs
      // the pixels below raises it to 3 while the blend's own layer is pushed.
      GPU_CHECK(hal->GetRenderTargetDepth() == 3, "mode " + std::to_string(mode) + ": a layer of its own");
      // Half of the layer is covered: the other half shows the destination unchanged.
      h.Fill(16, 16, 32, 48, layer);
      hal->PopBlendMode();
      GPU_CHECK(hal->GetRenderTargetDepth() == 2, "back in the display's target");
      h.End();
      for (int c = 0; c < 3; ++c) {
        // The expected byte is the formula on the normalised channels, scaled and rounded. A
        // tolerance of 1 absorbs rounding on the GPU.
        const int want = int(std::lround(BlendFormula(mode, s[c], d[c]) * 255.0f));
        const int got = h.At(24, 30)[c];
        GPU_CHECK(std::abs(got - want) <= 1, "mode " + std::to_string(mode) + " channel " + std::to_string(c) + ": " +
                                                   std::to_string(got) + " against " + std::to_string(want));
        // Column 40 is inside the blend's area (16..48) but outside the filled half (16..32), so
        // compositing an empty part of the layer must leave the destination unchanged.
        GPU_CHECK(std::abs(int(h.At(40, 30)[c]) - int(std::lround(d[c] * 255))) <= 1, "uncovered part of the layer");
        GPU_CHECK(std::abs(int(h.At(8, 8)[c]) - int(std::lround(d[c] * 255))) <= 1, "outside the layer");
      }
      // After the pop, the primitive's cache value reads 2; the filter scenario below checks the
      // same value for a kept final image.
      GPU_CHECK(blend->Cache.GetValue() == 2, "the placed layer is kept as the primitive's result");
      blend->Release();
    }
    // Half-transparent content in layer mode: plain "over" once the layer is placed.
    GPU_CHECK(h.Begin(0xFF000000), "a display");
    h.Fill(0, 0, 64, 64, dest);
    auto* blend = new BlendPrimitive(2);
    blend->InsertMatrix(0, h.Handle(16, 16, 48, 48));
    hal->PushBlendMode(blend);
    h.Fill(16, 16, 48, 48, 0x80CC9933);
    hal->PopBlendMode();
    h.End();
    const float alpha = 128.0f / 255.0f;
    for (int c = 0; c < 3; ++c) {
      // Example for red: 0.8 x 128/255 + 0.2 x 127/255 is about 0.501, or 128.
      const int want = int(std::lround((s[c] * alpha + d[c] * (1 - alpha)) * 255.0f));
      GPU_CHECK(std::abs(int(h.At(30, 30)[c]) - want) <= 1, "layer over, channel " + std::to_string(c));
    }
    blend->Release();

    // Straight into the host's target there are no pixels below to read: the layer is placed
    // as a plain one rather than lost, and the target's view comes back.
    GPU_CHECK(h.Begin(0xFF000000, false), "a display");
    h.Fill(0, 0, 64, 64, dest);
    auto* lighten = new BlendPrimitive(5);
    lighten->InsertMatrix(0, h.Handle(16, 16, 48, 48));
    hal->PushBlendMode(lighten);
    h.Fill(16, 16, 32, 48, layer);
    hal->PopBlendMode();
    // Checks both the depth and the HalState_ViewValid bit after the pop, then draws a green fill
    // to show drawing still works afterwards.
    GPU_CHECK(hal->GetRenderTargetDepth() == 1 && (hal->GetState() & HalState_ViewValid), "the host's target, its view valid");
    h.Fill(0, 56, 8, 64, 0xFF00FF00);
    h.End();
    // At (24,30) the layer's red 0xCC is placed as is rather than lightened, and at (40,30) the
    // uncovered part shows the destination's red 0x33.
    GPU_CHECK(h.At(24, 30)[0] == 0xCC && h.At(40, 30)[0] == 0x33, "the layer's content over the destination");
    GPU_CHECK(h.At(4, 60)[1] == 0xFF, "drawing goes on after the layer");
    lighten->Release();

    // Alpha or erase with no enclosing layer draws nothing.
    GPU_CHECK(h.Begin(0xFF000000), "a display");
    h.Fill(0, 0, 64, 64, dest);
    auto* alphaBlend = new BlendPrimitive(11);
    hal->PushBlendMode(alphaBlend);
    // With no enclosing layer, pushing mode 11 leaves the HAL in blend mode 19, in which the
    // following green fill is expected to write nothing.
    GPU_CHECK(hal->GetBlendMode() == 19, "mode 19: nothing is written");
    h.Fill(0, 0, 64, 64, 0xFF00FF00);
    hal->PopBlendMode();
    h.End();
    // 0x66 is the destination's green, so a changed byte would mean the green fill reached the
    // frame.
    GPU_CHECK(h.At(30, 30)[1] == 0x66, "the destination stays");
    alphaBlend->Release();
  }
  return h.Close();
}

// The box filter of radius r (taps -r..r) along one axis of a 64 x 64 plane, zero outside.
std::vector<float> Box(const std::vector<float>& in, int rx, int ry) {
  std::vector<float> out(in.size(), 0);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      float sum = 0;
      for (int j = -ry; j <= ry; ++j) {
        for (int i = -rx; i <= rx; ++i) {
          const int xx = x + i, yy = y + j;
          if (xx >= 0 && yy >= 0 && xx < kSide && yy < kSide) sum += in[size_t(yy) * kSide + xx];
        }
      }
      // Dividing by the full tap count even where taps fall outside pads with zeros. With radius 2
      // around the 24..40 square, pixel (22,30) sees one column of 5 and gets 5 x 255 / 25 = 51.
      out[size_t(y) * kSide + x] = sum / float((2 * rx + 1) * (2 * ry + 1));
    }
  }
  return out;
}

std::string FiltersScenario() {
  LayerHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    HAL* hal = h.hal;
    // A white square blurred by 5 x 5 pixels (100 twips: radius 2), at quality 1 and 2; the
    // second pass of quality 2 is a whole box again (25 square pixels: both axes at once).
    for (uint32_t quality : {1u, 2u}) {
      auto* blur = new Filter(Filter::Type_Blur);
      // 100 twips on each axis gives a radius of 2, the same as the Box(square, 2, 2) reference
      // below.
      blur->BlurX = blur->BlurY = 100;
      // Passes is set to the quality, so quality 2 applies the blur twice and is compared against
      // two box passes.
      blur->Passes = quality;
      auto* set = new FilterSet(blur);
      auto* primitive = new FilterPrimitive(set);
      primitive->InsertMatrix(0, h.Handle(0, 0, 64, 64));
      GPU_CHECK(h.Begin(0xFF000000), "a display");
      hal->PushFilters(primitive);
      GPU_CHECK(hal->GetRenderTargetDepth() == 3, "the filter's layer");
      h.Fill(24, 24, 40, 40, 0xFFFFFFFF);
      hal->PopFilters();
      h.End();
      // The first frame's pixels are kept as the reference each cached frame must match exactly.
      const std::vector<uint8_t> first = h.pixels;
      // Later frames draw the kept result: the last pass once more, then the final image, with
      // the content skipped.
      for (uint32_t state : {1u, 2u}) {
        GPU_CHECK(primitive->Cache.GetValue() == state, "cache state " + std::to_string(state));
        GPU_CHECK(h.Begin(0xFF000000), "a display");
        // PrepareCachedPrimitive must run before PushFilters, and its check confirms that
        // preparing did not invalidate the kept targets.
        hal->PrepareCachedPrimitive(primitive, false, false);
        GPU_CHECK(primitive->Cache.GetValue() == state, "the kept targets are still valid");
        hal->PushFilters(primitive);
        // While replaying, the queue processor sets SkipCachedLayer to 1 and no filter layer is
        // pushed, so depth stays at 2 and the content fill is omitted.
        GPU_CHECK(hal->GetQueueProcessor()->SkipCachedLayer == 1 && hal->GetRenderTargetDepth() == 2, "content skipped, no layer");
        hal->PopFilters();
        // Called again after the pop with its first flag true, bracketing the cached push and pop.
        hal->PrepareCachedPrimitive(primitive, true, false);
        h.End();
        GPU_CHECK(h.pixels == first, "the cached frame shows the same pixels");
      }
      std::vector<float> square(size_t(kSide) * kSide, 0);
      for (int y = 24; y < 40; ++y) {
        for (int x = 24; x < 40; ++x) square[size_t(y) * kSide + x] = 255;
      }
      // Quality 2 runs the box twice, so the reference is Box(Box(square)) rather than a single
      // wider box.
      std::vector<float> want = Box(square, 2, 2);
      if (quality == 2) want = Box(want, 2, 2);
      double total = 0, expectedTotal = 0;
      for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
          const float w = want[size_t(y) * kSide + x];
          const int got = h.At(x, y)[0];
          GPU_CHECK(std::fabs(float(got) - w) <= 3.0f, "quality " + std::to_string(quality) + " pixel " + std::to_string(x) + "," +
                                                              std::to_string(y) + ": " + std::to_string(got) + " against " +
                                                              std::to_string(w));
          // The square spans 24..39, which mirrors onto itself in a 64-pixel frame (63 - 24 = 39),
          // so any asymmetry comes from the blur passes.
          GPU_CHECK(got == h.At(kSide - 1 - x, y)[0] && got == h.At(x, kSide - 1 - y)[0], "symmetric");
          total += got;
          expectedTotal += w;
        }
      }
      // A zero-padded box keeps the total while the blurred square stays clear of the frame's
      // edges, so a 1 % bound catches lost or doubled energy.
      GPU_CHECK(std::fabs(total - expectedTotal) <= expectedTotal * 0.01, "the blurred total is kept within 1 %");
      GPU_CHECK(primitive->Cache.GetValue() == 2, "the final image is kept");
      primitive->Release();
      set->Release();
      blur->Release();
    }

    // A black drop shadow 4 pixels to the right, blurred 5 x 5, under a white square on white.
    {
      auto* shadow = new Filter(Filter::Type_DropShadow);
      shadow->Mode = 1;
      shadow->BlurX = shadow->BlurY = 100;
      shadow->Color = 0xFF000000;
      shadow->SetDistanceAngle(80, 0);
      auto* shadowSet = new FilterSet(shadow);
      auto* shadowed = new FilterPrimitive(shadowSet);
      shadowed->InsertMatrix(0, h.Handle(0, 0, 64, 64));
      GPU_CHECK(h.Begin(0xFFFFFFFF), "a display");
      hal->PushFilters(shadowed);
      h.Fill(24, 24, 40, 40, 0xFFFFFFFF);
      hal->PopFilters();
      h.End();
      // The reference shadow is the square shifted 4 pixels right, to x 28..44, with coverage 1.
      // Its blurred coverage is the shadow's alpha.
      std::vector<float> square(size_t(kSide) * kSide, 0);
      for (int y = 24; y < 40; ++y) {
        for (int x = 28; x < 44; ++x) square[size_t(y) * kSide + x] = 1.0f;
      }
      const std::vector<float> alpha = Box(square, 2, 2);
      for (auto [x, y] : {std::pair{30, 30}, {40, 30}, {42, 30}, {44, 30}, {46, 30}, {43, 41}, {30, 42}, {20, 30}}) {
        const bool inSquare = Inside(x, y, 24, 24, 40, 40);
        // Black at alpha a over white leaves 255 x (1 - a). At (44,30) the taps 42..46 hold 2 of 5
        // shadow columns, so a = 0.4 and the expected value is 153. At (43,41) only row 39 of 5
        // and 3 of 5 columns count, so a = 3/25 and the value is 224.
        const int want = inSquare ? 255 : int(std::lround(255.0f * (1.0f - alpha[size_t(y) * kSide + x])));
        GPU_CHECK(std::abs(int(h.At(x, y)[0]) - want) <= 3, "shadow at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                                                                std::to_string(h.At(x, y)[0]) + " against " + std::to_string(want));
      }
      shadowed->Release();
      shadowSet->Release();
      shadow->Release();
    }

    // The options of a drop shadow or glow (a blue square on white, the shadow black 4 pixels to
    // the right, the glow red): the object hidden, knocked out, and an inner glow.
    {
      struct Sample {
        int x, y;
        // A negative value makes the check only require that channel to be below 100, not to match
        // a value.
        int red, blue;  // -1: below 100
      };
      const struct Case {
        int32_t type;
        uint32_t mode;
        const char* name;
        std::vector<Sample> samples;
      } cases[] = {
          {Filter::Type_DropShadow, 1, "plain", {{30, 30, 0, 255}, {20, 30, 255, 255}}},
          {Filter::Type_DropShadow, 1 | 0x80, "object hidden", {{30, 30, -1, -1}, {20, 30, 255, 255}}},
          {Filter::Type_DropShadow, 1 | 0x40 | 0x10, "knockout", {{30, 30, 255, 255}, {42, 30, -1, -1}}},
          {Filter::Type_Glow, 2 | 0x20, "inner glow", {{32, 32, 0, 255}, {24, 30, 102, 153}, {20, 30, 255, 255}}},
      };
      for (const Case& c : cases) {
        auto* effect = new Filter(c.type);
        effect->Mode = c.mode;
        effect->BlurX = effect->BlurY = 100;
        effect->Color = c.type == Filter::Type_Glow ? 0xFFFF0000 : 0xFF000000;
        if (c.type == Filter::Type_DropShadow) effect->SetDistanceAngle(80, 0);
        auto* effectSet = new FilterSet(effect);
        auto* filtered = new FilterPrimitive(effectSet);
        filtered->InsertMatrix(0, h.Handle(0, 0, 64, 64));
        // The skipped-draw count is taken before the frame, so any pass drawn without a program
        // shows up as a difference.
        const uint32_t skipped = hal->GetSkippedDraws();
        GPU_CHECK(h.Begin(0xFFFFFFFF), "a display");
        hal->PushFilters(filtered);
        h.Fill(24, 24, 40, 40, 0xFF0000FF);
        hal->PopFilters();
        h.End();
        GPU_CHECK(hal->GetSkippedDraws() == skipped, std::string(c.name) + ": every pass has a program");
        for (const Sample& at : c.samples) {
          const uint8_t* p = h.At(at.x, at.y);
          // Exact targets allow 8 either way, because blurred and glowed edges are compared
          // against hand-picked bytes.
          auto near = [](int got, int want) { return want < 0 ? got < 100 : std::abs(got - want) <= 8; };
          GPU_CHECK(near(p[0], at.red) && near(p[2], at.blue), std::string(c.name) + " at " + std::to_string(at.x) + "," + std::to_string(at.y) +
                                                                      ": red " + std::to_string(p[0]) + " blue " + std::to_string(p[2]));
        }
        filtered->Release();
        effectSet->Release();
        effect->Release();
      }
    }

    // A gradient glow takes its colour and alpha from the gradient: from clear to opaque red.
    {
      auto* glow = new Filter(Filter::Type_GradientGlow);
      glow->Mode = 4;
      glow->BlurX = glow->BlurY = 100;
      auto* gradient = new GradientData(GradientData::Kind_Linear, 2, false);
      // The ramp runs from clear red at position 0 to opaque red at 255, so the glow's alpha
      // follows the blurred coverage while its colour stays red.
      gradient->GetRecords()[0] = GradientRecord{0, 0x00FF0000};
      gradient->GetRecords()[1] = GradientRecord{255, 0xFFFF0000};
      glow->SetGradient(gradient);
      gradient->Release();
      auto* glowSet = new FilterSet(glow);
      auto* glowing = new FilterPrimitive(glowSet);
      glowing->InsertMatrix(0, h.Handle(0, 0, 64, 64));
      GPU_CHECK(h.Begin(0xFFFFFFFF), "a display");
      hal->PushFilters(glowing);
      h.Fill(24, 24, 40, 40, 0xFF0000FF);
      hal->PopFilters();
      h.End();
      GPU_CHECK(h.At(30, 30)[2] == 255 && h.At(30, 30)[0] == 0, "the square stays blue");
      // Beside the square the ramp's alpha is the blurred coverage: 2/5 one pixel out, 1/5 two.
      for (auto [x, coverage] : {std::pair{40, 0.4f}, {41, 0.2f}}) {
        const uint8_t* p = h.At(x, 30);
        // Red over white keeps red at 255 and lowers green and blue to 255 x (1 - coverage); a
        // coverage of 0.4 gives 153.
        const int want = int(std::lround(255.0f * (1.0f - coverage)));
        GPU_CHECK(p[0] == 255 && std::abs(int(p[1]) - want) <= 4 && std::abs(int(p[2]) - want) <= 4,
                    "red glow at " + std::to_string(x) + ": " + std::to_string(p[1]) + " against " + std::to_string(want));
      }
      GPU_CHECK(h.At(50, 30)[1] == 255, "white far away");
      glowing->Release();
      glowSet->Release();
      glow->Release();
    }

    // A displacement map whose red channel is full everywhere moves the picture by half the
    // scale: 16 gives 8 pixels to the left.
    {
      RawImage* map = RawImage::Create(Format_R8G8B8A8, 1, {64, 64}, 0, nullptr, nullptr);
      ImagePlane& mp = map->GetData().Planes[0];
      // Every pixel of the map gets red and alpha bytes of 255 and green and blue bytes of 128.
      for (uint32_t i = 0; i < mp.Pitch * mp.Height; ++i) mp.Data[i] = (i % 4 == 0 || i % 4 == 3) ? 255 : 128;
      auto* displace = new Filter(Filter::Type_DisplacementMap);
      displace->SetDisplacementMap(map);
      displace->ComponentX = 1;
      displace->ComponentY = 2;
      displace->ScaleX = 16;
      displace->MapMode = 2;
      auto* displaceSet = new FilterSet(displace);
      auto* displaced = new FilterPrimitive(displaceSet);
      displaced->InsertMatrix(0, h.Handle(0, 0, 64, 64));
      GPU_CHECK(h.Begin(0xFF000000), "a display");
      hal->PushFilters(displaced);
      h.Fill(0, 0, 32, 64, 0xFFFFFFFF);
      hal->PopFilters();
      h.End();
      // The white half ends at 32 and moves 8 pixels left, to 24: 10 and 22 stay white, while 26
      // and 40 must be exactly black.
      for (auto [x, white] : {std::pair{10, true}, {22, true}, {26, false}, {40, false}}) {
        GPU_CHECK((h.At(x, 30)[0] == 255) == white && (h.At(x, 30)[0] == 0) == !white,
                    "displaced at " + std::to_string(x) + ": " + std::to_string(h.At(x, 30)[0]));
      }
      displaced->Release();
      displaceSet->Release();
      displace->Release();
      map->Release();
    }

    // The colour matrix on an opaque colour: the 4 x 5 product.
    auto* matrix = new Filter(Filter::Type_ColorMatrix);
    // The first 16 values are a 4 x 4 matrix, row by row, applied to RGBA; the last four are
    // offsets added per row, as the loop below computes.
    const float m[20] = {0.5f, 0.25f, 0, 0, 0, 1, 0, 0, 0.2f, 0.2f, 0.2f, 0, 0, 0, 0, 1, 0.1f, 0, 0.3f, 0};
    std::copy(m, m + 20, matrix->ColorMatrix);
    auto* set = new FilterSet(matrix);
    auto* primitive = new FilterPrimitive(set);
    primitive->InsertMatrix(0, h.Handle(0, 0, 64, 64));
    GPU_CHECK(h.Begin(0xFF000000), "a display");
    hal->PushFilters(primitive);
    h.Fill(0, 0, 64, 64, 0xFF4080C0);
    hal->PopFilters();
    h.End();
    const float in[4] = {0x40 / 255.0f, 0x80 / 255.0f, 0xC0 / 255.0f, 1.0f};
    for (int row = 0; row < 3; ++row) {
      float v = m[16 + row];
      // Example for blue: 0.3 + 0.2 x (64 + 128 + 192) / 255 is about 0.601, or 153. Red works out
      // to about 89.5, which is why 1 is allowed either way.
      for (int k = 0; k < 4; ++k) v += m[row * 4 + k] * in[k];
      const int want = int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
      GPU_CHECK(std::abs(int(h.At(30, 30)[row]) - want) <= 1,
                  "colour matrix row " + std::to_string(row) + ": " + std::to_string(h.At(30, 30)[row]) + " against " + std::to_string(want));
    }
    primitive->Release();
    set->Release();
    matrix->Release();
  }
  return h.Close();
}

std::string DrawableScenario() {
  LayerHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    HAL* hal = h.hal;
    RawImage* image = RawImage::Create(Format_R8G8B8A8, 1, {16, 16}, 0, nullptr, nullptr);
    ImagePlane& plane = image->GetData().Planes[0];
    // Bytes i x 7 + 3 modulo 256 give every channel and pixel a different, known value.
    for (uint32_t i = 0; i < plane.Pitch * plane.Height; ++i) plane.Data[i] = uint8_t(i * 7 + 3);
    Render::Texture* source = hal->GetTextureManager()->CreateTexture(Format_R8G8B8A8, 1, {16, 16}, 0, image, nullptr);
    GPU_CHECK(source, "the source texture");
    Matrix2x4 whole;
    whole.SetIdentity();
    uint32_t inverted[4 * 256] = {};
    // Only the first 256 entries are filled, each with 255 - i in bits 16..23. The expected values
    // below show that with mask 1 the result's first channel becomes 255 minus the input.
    for (uint32_t i = 0; i < 256; ++i) inverted[i] = (255 - i) << 16;
    struct Case {
      uint32_t mask;
      bool cxform;
    } cases[] = {{0, false}, {1, false}, {0, true}};
    for (const Case& c : cases) {
      GPU_CHECK(h.Begin(0xFF000000), "a display");
      RenderTarget* target = hal->CreateTempRenderTarget(16, 16, false);
      GPU_CHECK(target && hal->PushRenderTarget(target, HAL::Push_TargetViewport, RectI{0, 0, 16, 16}, 0), "a target");
      Cxform half;
      for (int k = 0; k < 4; ++k) half.M[Cxform::Mult][k] = 0.5f;
      if (c.cxform) {
        // Mode 16 is set before the colour transform, as in the drawable-source ops below, which
        // set it before every draw.
        hal->applyBlendMode(16, true, true);
        hal->DrawableCxform(source, whole, half);
      } else {
        hal->DrawablePaletteMap(source, whole, hal->GetMatrixState()->GetNormalizedDeviceMatrix(), 0, c.mask, inverted);
      }
      hal->PopRenderTarget(0);
      // The temporary target is read through its plane texture after the pop and before End, since
      // the display frame never shows it.
      auto* t = static_cast<Texture*>(target->GetTexture());
      std::vector<uint8_t> out(size_t(t->GetWidth()) * t->GetHeight() * 4);
      GPU_CHECK(h.device.GetContext().ReadTexture(t->GetPlaneTexture(0), 0, out.data(), t->GetWidth() * 4, out.size()), "read back");
      h.End();
      for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
          for (uint32_t k = 0; k < 4; ++k) {
            const int in = plane.Data[y * plane.Pitch + x * 4 + k];
            // The transform halves all four channels, alpha included. Mask 0 leaves every byte as
            // it was, and mask 1 inverts only channel 0.
            const int want = c.cxform ? in / 2 : (c.mask == 1 && k == 0) ? 255 - in : in;
            const int got = out[(size_t(y) * t->GetWidth() + x) * 4 + k];
            GPU_CHECK(std::abs(got - want) <= 1, "mask " + std::to_string(c.mask) + (c.cxform ? " cxform" : "") + " at " + std::to_string(x) +
                                                       "," + std::to_string(y) + " channel " + std::to_string(k) + ": " + std::to_string(got) +
                                                       " against " + std::to_string(want));
          }
        }
      }
      target->Release();
    }
    source->Release();
    image->Release();
  }
  return h.Close();
}

// Bytes of a pixel as the software operations compute them (straight colours, RGBA order).
struct Rgba {
  int c[4];
};

// Compare, merge, copy channel and copy pixels of the drawable images against the byte rules of
// the software path, on random sources.
std::string DrawableSourcesScenario() {
  LayerHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    HAL* hal = h.hal;
    constexpr uint32_t kSize = 16;
    uint32_t seed = 12345;
    // A fixed seed keeps the random sources the same from run to run; the bits above 16 of each
    // step are kept.
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 16; };
    RawImage* images[3] = {};
    Render::Texture* textures[3] = {};
    for (int i = 0; i < 3; ++i) {
      images[i] = RawImage::Create(Format_R8G8B8A8, 1, {kSize, kSize}, 0, nullptr, nullptr);
      ImagePlane& plane = images[i]->GetData().Planes[0];
      for (uint32_t p = 0; p < plane.Pitch * plane.Height; ++p) plane.Data[p] = uint8_t(next());
      // Some pixels equal between the first two sources, some equal but for alpha, some with
      // alpha 0 and 255.
      if (i == 1) {
        const ImagePlane& a = images[0]->GetData().Planes[0];
        // Every third pixel copies source 0: an odd index copies only RGB, so only the alpha
        // differs, and an even index copies all four bytes for a full match. This feeds each
        // branch of the compare rule.
        for (uint32_t p = 0; p < kSize * kSize; p += 3) std::copy(a.Data + p * 4, a.Data + p * 4 + (p % 2 ? 3 : 4), plane.Data + p * 4);
        // Every seventh pixel from index 1 forces source 1's alpha to 0 or 255, which covers the
        // edges of the copy-pixels alpha formulas.
        for (uint32_t p = 1; p < kSize * kSize; p += 7) plane.Data[p * 4 + 3] = p % 2 ? 0 : 255;
      }
      textures[i] = hal->GetTextureManager()->CreateTexture(Format_R8G8B8A8, 1, {kSize, kSize}, 0, images[i], nullptr);
      GPU_CHECK(textures[i], "a source texture");
    }
    auto in = [&](int i, uint32_t x, uint32_t y) {
      const ImagePlane& plane = images[i]->GetData().Planes[0];
      const uint8_t* b = plane.Data + y * plane.Pitch + x * 4;
      return Rgba{{b[0], b[1], b[2], b[3]}};
    };
    Matrix2x4 whole[3];
    for (Matrix2x4& m : whole) m.SetIdentity();
    // Merge factors 0.25, 0.5, 0.75, 1 (multipliers 64, 128, 192, 256); copy channel green to alpha.
    float merge[32] = {}, copyChannel[32] = {};
    for (int k = 0; k < 4; ++k) {
      const float f = float(k + 1) / 4.0f;
      // Index k x 5 is the diagonal of a 4 x 4 block: the first block weights source 0 by 1 - f
      // and the second weights source 1 by f. Channel 0 is 0.75 d + 0.25 s, matching the 64 / 256
      // in the expected values.
      merge[k * 5] = 1.0f - f, merge[16 + k * 5] = f;
      copyChannel[k * 5] = k == 3 ? 0.0f : 1.0f;
    }
    // Row 3, column 1 of the second block feeds source 1's green into alpha. The first block keeps
    // source 0's RGB, with its alpha entry set to 0.
    copyChannel[16 + 3 * 4 + 1] = 1.0f;
    enum Op { Compare, Merge, CopyChannel, CopyOpaque, CopyNoMerge, CopyDestinationAlpha, CopyWithAlphaImage };
    // Each op draws into a fresh 16 x 16 target and is checked against the byte rule for that op;
    // textures[2] is used only by CopyWithAlphaImage, through the count of 3.
    for (int op = Compare; op <= CopyWithAlphaImage; ++op) {
      GPU_CHECK(h.Begin(0xFF000000), "a display");
      RenderTarget* target = hal->CreateTempRenderTarget(kSize, kSize, false);
      GPU_CHECK(target && hal->PushRenderTarget(target, HAL::Push_TargetViewport, RectI{0, 0, kSize, kSize}, 0), "a target");
      hal->applyBlendMode(16, true, true);
      const Matrix2x4& ndc = hal->GetMatrixState()->GetNormalizedDeviceMatrix();
      switch (op) {
        case Compare: hal->DrawableCompare(textures, whole); break;
        case Merge: hal->DrawableMerge(textures, whole, merge); break;
        case CopyChannel: hal->DrawableCopyChannel(textures, whole, copyChannel); break;
        case CopyOpaque: hal->DrawableCopyPixels(textures, whole, 2, ndc, 0, true, false); break;
        case CopyNoMerge: hal->DrawableCopyPixels(textures, whole, 2, ndc, 0, false, true); break;
        case CopyDestinationAlpha: hal->DrawableCopyPixels(textures, whole, 2, ndc, 0, true, true); break;
        case CopyWithAlphaImage: hal->DrawableCopyPixels(textures, whole, 3, ndc, 0, true, true); break;
      }
      hal->PopRenderTarget(0);
      auto* t = static_cast<Texture*>(target->GetTexture());
      std::vector<uint8_t> out(size_t(t->GetWidth()) * t->GetHeight() * 4);
      GPU_CHECK(h.device.GetContext().ReadTexture(t->GetPlaneTexture(0), 0, out.data(), t->GetWidth() * 4, out.size()), "read back");
      h.End();
      GPU_CHECK(hal->GetSkippedDraws() == 0, "op " + std::to_string(op) + " was drawn");
      for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
          const Rgba d = in(0, x, y), s = in(1, x, y), a = in(2, x, y);
          Rgba want{};
          if (op == Compare) {
            const bool sameColor = d.c[0] == s.c[0] && d.c[1] == s.c[1] && d.c[2] == s.c[2];
            // Unequal colours give per-channel differences wrapped to a byte with alpha 255; for
            // example 10 - 20 gives 246.
            for (int k = 0; k < 4; ++k) want.c[k] = (d.c[k] - s.c[k]) & 0xFF;
            if (sameColor && d.c[3] == s.c[3]) want = Rgba{{0, 0, 0, 0}};  // equal pixels leave nothing
            else if (sameColor) want = Rgba{{255, 255, 255, (d.c[3] - s.c[3]) & 0xFF}};
            else want.c[3] = 255;
          } else if (op == Merge) {
            for (int k = 0; k < 4; ++k) want.c[k] = (s.c[k] * 64 * (k + 1) + d.c[k] * (256 - 64 * (k + 1))) / 256;
          } else if (op == CopyChannel) {
            want = d, want.c[3] = s.c[1];
          } else {
            // The alpha image's alpha plus one serves as a multiplier out of 256: 255 gives 256,
            // leaving the source alpha v whole. Without it the multiplier is 256.
            const int u = op == CopyWithAlphaImage ? a.c[3] + 1 : 256;
            const int v = (s.c[3] * u) >> 8;
            const bool opaque = op == CopyOpaque;
            // The result's alpha is v alone for CopyNoMerge. Otherwise it is v plus the
            // destination's alpha over what remains; for example, v = 128 over an opaque
            // destination gives 255.
            const int w = op == CopyNoMerge ? v : int((255 - v) * (d.c[3] / 255.0) + v);
            const double factor = opaque ? v / 255.0 : w ? double(v) / w : 0.0;
            // Colour moves from d towards s by v / 255 in the opaque case, or by v / w otherwise.
            // A zero result alpha leaves colour 0 rather than dividing by zero.
            for (int k = 0; k < 3; ++k) want.c[k] = !opaque && w == 0 ? 0 : int(double(s.c[k] - d.c[k]) * factor + d.c[k] + 0.5);
            want.c[3] = opaque ? 255 : w;
          }
          const uint8_t* got = &out[(size_t(y) * t->GetWidth() + x) * 4];
          for (int k = 0; k < 4; ++k) {
            GPU_CHECK(std::abs(int(got[k]) - want.c[k]) <= 1, "op " + std::to_string(op) + " at " + std::to_string(x) + "," + std::to_string(y) +
                                                                    " channel " + std::to_string(k) + ": " + std::to_string(got[k]) +
                                                                    " against " + std::to_string(want.c[k]));
          }
        }
      }
      target->Release();
    }
    // A missing source draws nothing and is counted.
    Render::Texture* partial[2] = {textures[0], nullptr};
    const uint32_t skipped = hal->GetSkippedDraws();
    hal->DrawableCompare(partial, whole);
    hal->DrawableCopyPixels(partial, whole, 2, hal->GetMatrixState()->GetNormalizedDeviceMatrix(), 0, true, true);
    GPU_CHECK(hal->GetSkippedDraws() == skipped + 2, "missing sources are skipped");
    for (int i = 0; i < 3; ++i) textures[i]->Release(), images[i]->Release();
  }
  return h.Close();
}

class GpuLayerTest : public ::testing::TestWithParam<Testing::NamedScenario> {};

TEST_P(GpuLayerTest, Passes) {
  // The threadsafe death-test style re-executes the test binary for the child rather than forking
  // the current process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The scenario's checks must end the child with exit code 0; the empty pattern places no
  // requirement on its output.
  EXPECT_EXIT(Testing::RunScenarioAndExit("layer scenario", GetParam().run), ::testing::ExitedWithCode(0), "");
}

// Each scenario is named for the behaviour it checks, and ScenarioName turns that name into the
// test's name.
INSTANTIATE_TEST_SUITE_P(Scenarios, GpuLayerTest,
                         ::testing::Values(Testing::NamedScenario{"NestedMasksCoverTheirIntersectionAndSiblingsDoNotLeak", &MasksScenario},
                                           Testing::NamedScenario{"DepthMasksLimitFillsToTheirShapes", &DepthMaskScenario},
                                           Testing::NamedScenario{"BlendModesComposedThroughLayers", &BlendModesScenario},
                                           Testing::NamedScenario{"BlurredSquareDropShadowAndColorMatrix", &FiltersScenario},
                                           Testing::NamedScenario{"PaletteMapAndColorTransformOfADrawable", &DrawableScenario},
                                           Testing::NamedScenario{"CompareMergeCopyChannelAndCopyPixelsOfDrawables", &DrawableSourcesScenario}),
                         Testing::ScenarioName);

}  // namespace
}  // namespace Calyxa::Render::D3D1x
