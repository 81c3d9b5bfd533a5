// The GPU layer on the real driver (Mesa's llvmpipe headless): each scenario runs in a child
// process, because the driver keeps threads and allocations until the process ends.
#include "platform/gpu/gpu_device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/scoped_environment.h"
#include "platform/window/platform_window.h"

namespace {

// Ends the enclosing scenario with the message plus the condition's text; a scenario returns ""
// only when every check passed.
#define GPU_CHECK(condition, message)                                    \
  do {                                                                   \
    if (!(condition)) return std::string(message) + " (" #condition ")"; \
  } while (false)

// Adds the xy of the constant buffer at binding 0 to each 2D position; gl_PerVertex is redeclared
// because GLSL requires it of separable programs in the core profile.
const char* const kGpuTestVertex = R"(#version 450 core
layout(std140, binding = 0) uniform cbOffset { vec4 gOffset; };
layout(location = 0) in vec2 inPosition;
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = vec4(inPosition + gOffset.xy, 0.5, 1.0); }
)";

// Writes opaque red, the colour IsRed looks for.
const char* const kGpuTestPixel = R"(#version 450 core
layout(location = 0) out vec4 outColor;
void main() { outColor = vec4(1.0, 0.0, 0.0, 1.0); }
)";

// Tightly packed RGBA rows, top row first; for example (32, 20) in a 64-wide frame is byte (20 ×
// 64 + 32) × 4 = 5248.
struct GpuTestPixels {
  int32_t width, height;
  std::vector<uint8_t> data;
  bool IsRed(int32_t x, int32_t y) const {
    const uint8_t* p = &data[(size_t(y) * width + x) * 4];
    // The thresholds allow for rounding; alpha is not checked.
    return p[0] > 250 && p[1] < 5 && p[2] < 5;
  }
};

GpuTestPixels GpuTestRead(GpuDevice& device) {
  GpuTestPixels pixels{device.GetWidth(), device.GetHeight(), {}};
  pixels.data.assign(size_t(pixels.width) * pixels.height * 4, 0);
  // The result is not checked: on failure the buffer stays zero and every IsRed is false.
  device.ReadBack(pixels.data.data(), pixels.width, pixels.height);
  return pixels;
}

std::string GpuTestTriangleScenario() {
  PlatformWindow window;
  GPU_CHECK(window.Create("gpu test", 64, 64, 16, 16), "window: " + window.GetError());
  GpuDevice device;
  GPU_CHECK(device.Create(window, 64, 64), "device: " + device.GetError());
  GpuContext& context = device.GetContext();
  GpuProgram* vertex = nullptr;
  GpuProgram* pixel = nullptr;
  GPU_CHECK(device.CreateProgram(GpuStage::kVertex, &kGpuTestVertex, 1, &vertex), device.GetError());
  GPU_CHECK(device.CreateProgram(GpuStage::kPixel, &kGpuTestPixel, 1, &pixel), device.GetError());
  const char* broken = "#version 450 core\nvoid main() { nonsense; }\n";
  GpuProgram* failed = nullptr;
  // A failed compile must return false and leave the output null.
  GPU_CHECK(!device.CreateProgram(GpuStage::kPixel, &broken, 1, &failed) && !failed, "a broken program fails");

  // A triangle counter-clockwise in clip space (y up) over the upper half of the frame.
  const float triangle[6] = {-0.5f, 0.1f, 0.5f, 0.1f, 0.0f, 0.9f};
  GpuBuffer* vertices = nullptr;
  GPU_CHECK(device.CreateBuffer(GpuBufferKind::kVertex, GpuUsage::kDefault, sizeof(triangle), triangle, &vertices), "vertex buffer");
  GpuBuffer* constants = nullptr;
  // 16 bytes hold the one vec4 gOffset; dynamic, so draw writes it through a write-discard Map.
  GPU_CHECK(device.CreateBuffer(GpuBufferKind::kConstant, GpuUsage::kDynamic, 16, nullptr, &constants), "constant buffer");
  GpuBuffer* large = nullptr;
  GPU_CHECK(device.GetMaxUniformBlockSize() >= 16384, "the uniform block limit comes from the driver");
  // One vec4 past the driver's limit, e.g. 16384 + 16 = 16400.
  const uint32_t pastBlock = uint32_t(device.GetMaxUniformBlockSize()) + 16;
  GPU_CHECK(device.CreateBuffer(GpuBufferKind::kConstant, GpuUsage::kDynamic, pastBlock, nullptr, &large) && large->IsStorage(),
            "a constant buffer past the largest uniform block is a storage buffer");
  GpuBuffer* ring = nullptr;
  // Storage only when the limit is below 16576; under a 65536 limit it stays a uniform block.
  GPU_CHECK(device.CreateBuffer(GpuBufferKind::kConstant, GpuUsage::kDynamic, 16576, nullptr, &ring) &&
                ring->IsStorage() == (device.GetMaxUniformBlockSize() < 16576),
            "a 16576-byte buffer stays a uniform block where the driver allows it");
  GpuRelease(ring);
  // Location 0 with two components matches the shader's vec2 inPosition.
  GpuVertexAttribute attribute;
  attribute.location = 0;
  attribute.components = 2;
  GpuInputLayout* layout = nullptr;
  GPU_CHECK(device.CreateInputLayout(&attribute, 1, &layout), "layout");
  GpuRasterizerDesc cullBack;
  cullBack.frontCounterClockwise = true;
  GpuRasterizerDesc cullFront = cullBack;
  // cullFront differs from cullBack only in the faces it culls.
  cullFront.cull = GpuCull::kFront;
  GpuRasterizerState* back = nullptr;
  GpuRasterizerState* front = nullptr;
  GPU_CHECK(device.CreateRasterizerState(cullBack, &back) && device.CreateRasterizerState(cullFront, &front), "states");

  auto draw = [&](GpuRasterizerState* state, float offsetY) {
    // ClearState first, so every draw starts from the defaults and rebinds all it needs; the
    // stride of 8 is two floats a vertex.
    context.ClearState();
    context.ClearColor(0, 0, 0, 1);
    context.ClearDepthStencil(true, 1.0f, false, 0);
    context.SetViewport(GpuViewport{0, 0, 64, 64, 0, 1});
    context.SetRasterizerState(state);
    float offset[4] = {0, offsetY, 0, 0};
    void* mapped = context.Map(constants, true);
    if (mapped) std::memcpy(mapped, offset, sizeof(offset));
    context.Unmap(constants);
    context.SetConstantBuffer(GpuStage::kVertex, 0, constants);
    context.SetProgram(GpuStage::kVertex, vertex);
    context.SetProgram(GpuStage::kPixel, pixel);
    context.SetInputLayout(layout);
    context.SetVertexBuffer(vertices, 8, 0);
    context.SetTopology(GpuTopology::kTriangleList);
    context.Draw(3, 0);
  };
  // Direct3D's rules: clip-space y up is the top of the picture, the read-back's first row
  // is the top, and a counter-clockwise triangle is front-facing with frontCounterClockwise.
  draw(back, 0.0f);
  // The triangle spans clip y 0.1 to 0.9, rows 3.2 to 28.8 from the top; at x = 32 row 20 (clip y
  // ≈ 0.36) lies inside, row 44 (≈ −0.39) and the corner (2, 2) do not.
  GpuTestPixels shown = GpuTestRead(device);
  GPU_CHECK(shown.IsRed(32, 20), "the triangle lies in the upper half");
  GPU_CHECK(!shown.IsRed(32, 44), "nothing in the lower half");
  GPU_CHECK(!shown.IsRed(2, 2), "the corner keeps the clear colour");
  draw(front, 0.0f);
  GPU_CHECK(!GpuTestRead(device).IsRed(32, 20), "culling front faces hides it");
  // The constant buffer moves it down by half the frame.
  draw(back, -1.0f);
  GpuTestPixels moved = GpuTestRead(device);
  GPU_CHECK(moved.IsRed(32, 52) && !moved.IsRed(32, 20), "the constant buffer's offset applies");

  // Byte ranges: the triangle written through a map of the second half of a dynamic buffer,
  // and its 16-bit indices from the second half of a buffer updated there.
  GpuBuffer* halves = nullptr;
  GPU_CHECK(device.CreateBuffer(GpuBufferKind::kVertex, GpuUsage::kDynamic, 2 * sizeof(triangle), nullptr, &halves), "halves");
  // 40 + 16 = 56 bytes passes the 48-byte buffer, so the map returns null.
  GPU_CHECK(!context.MapRange(halves, 40, 16), "a range past the end is refused");
  // Maps bytes 24 to 47, the second half.
  void* second = context.MapRange(halves, sizeof(triangle), sizeof(triangle));
  GPU_CHECK(second, "range map");
  std::memcpy(second, triangle, sizeof(triangle));
  context.Unmap(halves);
  GpuBuffer* shortIndices = nullptr;
  // Twelve bytes hold six 16-bit indices; the update at byte 6 writes indices 3 to 5.
  GPU_CHECK(device.CreateBuffer(GpuBufferKind::kIndex, GpuUsage::kDefault, 12, nullptr, &shortIndices), "index buffer");
  const uint16_t order[3] = {0, 1, 2};
  context.UpdateBufferRange(shortIndices, 6, order, sizeof(order));
  // No ClearState here, so the programs, layout, topology and back culling of the last draw stay
  // bound.
  context.ClearColor(0, 0, 0, 1);
  context.ClearDepthStencil(true, 1.0f, false, 0);
  float noOffset[4] = {0, 0, 0, 0};
  // The last draw left an offset of −1, which would move the triangle out of row 20.
  if (void* mapped = context.Map(constants, true)) std::memcpy(mapped, noOffset, sizeof(noOffset));
  context.Unmap(constants);
  context.SetConstantBuffer(GpuStage::kVertex, 0, constants);
  context.SetVertexBuffer(halves, 8, sizeof(triangle));
  context.SetIndexBuffer(shortIndices, GpuIndexFormat::kUInt16);
  // Three indices starting at index 3, byte 6 of the index buffer.
  context.DrawIndexed(3, 3, 0);
  GPU_CHECK(GpuTestRead(device).IsRed(32, 20), "drawn from the written ranges, the first index counted in 16-bit indices");
  GpuRelease(shortIndices);
  GpuRelease(halves);

  // Read-back is bounded by the frame; the rest of a larger destination is untouched.
  std::vector<uint8_t> big(size_t(80) * 80 * 4, 0xCD);
  // An 80 × 80 destination over the 64 × 64 frame: only the frame's pixels are copied, with rows
  // 80 pixels apart.
  GPU_CHECK(device.ReadBack(big.data(), 80, 80), "bounded read-back");
  // Byte 256 is pixel 64 of the first row and the other is the start of row 79, both outside the
  // frame.
  GPU_CHECK(big[64 * 4] == 0xCD && big[size_t(79) * 80 * 4] == 0xCD, "outside the frame untouched");

  GpuFence* fence = nullptr;
  GPU_CHECK(device.CreateFence(&fence), "fence");
  // Blits and swaps without waiting for vertical sync.
  device.Present(false);
  // Everything is released before Destroy, since the last Release deletes the GL object and needs
  // the context current.
  GpuRelease(fence);
  GpuRelease(back);
  GpuRelease(front);
  GpuRelease(layout);
  GpuRelease(large);
  GpuRelease(constants);
  GpuRelease(vertices);
  GpuRelease(pixel);
  GpuRelease(vertex);
  device.Destroy();
  return "";
}

// Runs inside the child process with the offscreen SDL video driver; stderr is flushed by hand
// because _Exit neither flushes stdio nor runs destructors or atexit handlers, and the exit code
// is 0 only when the scenario passed.
void GpuTestRunAndExit(std::string (*scenario)()) {
  ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
  std::string failure = scenario();
  if (!failure.empty()) std::fprintf(stderr, "gpu scenario: %s\n", failure.c_str());
  std::fflush(stderr);
  std::_Exit(failure.empty() ? 0 : 1);
}

TEST(GpuDeviceTest, DrawsWithDirect3DOrientationAndReadsBack) {
  // The threadsafe style re-runs the test binary for the child instead of forking the current
  // process; the empty pattern accepts any stderr.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(GpuTestRunAndExit(&GpuTestTriangleScenario), ::testing::ExitedWithCode(0), "");
}

}  // namespace
