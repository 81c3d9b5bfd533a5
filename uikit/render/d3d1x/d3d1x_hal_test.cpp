// The back end's HAL on the real driver (Mesa's llvmpipe headless): its programs, states, uniform
// uploads and draws, read back from a 64 x 64 frame. Each scenario runs in a child process with a
// kit heap of its own, because the driver keeps threads and allocations until the process ends.

#include "uikit/render/d3d1x/d3d1x_hal.h"
#include "uikit/render/d3d1x/d3d1x_texture.h"
#include "uikit/render/d3d1x/test_gpu_scenario.h"

#include "platform/gpu/gpu_context.h"
#include "platform/gpu/gpu_device.h"
#include "platform/scoped_environment.h"
#include "platform/window/platform_window.h"
#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_support.h"
#include "uikit/render/mesh/fill_manager.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/primitive.h"
#include "uikit/render/mesh/primitive_fill.h"
#include "uikit/render/mesh/test_mesh_provider.h"

#include <cstring>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace Calyxa::Render::D3D1x {
namespace {

// The frame's side in pixels; BlendScenario's sixteen 4-pixel cells in a row fill it exactly.
constexpr int kSize = 64;

// A device on an offscreen window, the kit on its own allocator, and a HAL drawing a scene into
// the device's frame with pixel coordinates (y down) for the combined matrix.
struct HalHarness : Testing::GpuHarness {
  // Lazy programs by default; ProgramsScenario passes 0 so every program is made at
  // initialisation.
  std::string Open(uint32_t configFlags = ShaderManager::kConfigLazyPrograms) {
    return GpuHarness::Open("hal test", kSize, configFlags);
  }
  // Returns an empty string on success, otherwise a short reason that the scenario hands back as
  // its failure.
  std::string BeginScene() {
    device.BeginFrame(0, 0, 0, 1);
    if (!hal->BeginFrame() || !hal->BeginScene()) return "scene";
    device.GetContext().SetViewport(GpuViewport{0, 0, float(kSize), float(kSize), 0, 0});
    // Pixel coordinates with y down: x 0 and 64 map to -1 and 1, and y 0 and 64 to 1 and -1; pixel
    // x 16 goes to 16 × 2/64 - 1 = -0.5.
    Matrix2x4& m = hal->GetMatrixState()->Combined2D;
    m.SetIdentity();
    m.M[0][0] = 2.0f / kSize, m.M[0][3] = -1.0f;
    m.M[1][1] = -2.0f / kSize, m.M[1][3] = 1.0f;
    return "";
  }
  void EndScene() {
    hal->EndScene();
    hal->EndFrame();
  }
  // The unit square onto the pixel rectangle, then to device coordinates.
  Matrix2x4 RectMatrix(float x1, float y1, float x2, float y2) const {
    Matrix2x4 r;
    r.SetIdentity();
    // The rectangle (2, 2, 10, 10) gives a scale of 8 and a translation of 2 on each axis.
    r.M[0][0] = x2 - x1, r.M[0][3] = x1;
    r.M[1][1] = y2 - y1, r.M[1][3] = y1;
    Matrix2x4 out;
    // The pixel placement comes first, then the scene's combined matrix.
    out.SetToProduct(r, hal->GetMatrixState()->Combined2D);
    return out;
  }
  // A solid fill of the colour over the rectangle in the current blend mode, as a colour fill
  // draws: the kind from the HAL's fill flags, one batch slot.
  bool Fill(const RectI& rect, uint32_t color) {
    uint32_t flags = hal->GetFillFlags();
    // The kind is chosen from the fill flags as a colour fill would choose it, for one batch slot.
    const uint32_t kind = hal->GetShaderManager().StaticShaderForFill(nullptr, &flags, 1);
    ShaderInterface& si = hal->GetShaderInterface();
    if (!si.SetStaticShader(kind, hal->GetScreenQuadFormat(2, 1))) return false;
    si.BeginUniforms();
    const Matrix2x4 m = RectMatrix(float(rect.x1), float(rect.y1), float(rect.x2), float(rect.y2));
    si.SetUniform(Uniform_mvp, &m.M[0][0], 8, 0, 0);
    // The word's red, green, blue and alpha bytes as 0..1 floats, sent through cxmul: red 0x33
    // gives 0.2.
    const float c[4] = {float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f, float(color & 0xFF) / 255.0f,
                        float(color >> 24) / 255.0f};
    si.SetUniform(Uniform_cxmul, c, 4, 0, 0);
    si.Finish();
    hal->drawScreenQuad();
    return true;
  }
};

std::string ProgramsScenario() {
  HalHarness h;
  // Config 0: the HAL's manager makes all its programs when it initialises.
  std::string opened = h.Open(0);
  if (!opened.empty()) return opened;
  {
    // Made at initialisation: every distinct program of level 3 compiles on the driver.
    const ShaderTable& table = ShaderTable::Get();
    ShaderManager& all = h.hal->GetShaderManager();
    GPU_CHECK(all.GetShaderLevel() == 3, "a 4.5 context stands for level 3");
    // The count must equal the table's distinct texts at level 3 under both values of its flag, so
    // programs that share a text are made once.
    GPU_CHECK(all.GetProgramCount() == table.CountDistinctSources(3, false) + table.CountDistinctSources(3, true),
              "one program per distinct text");

    // Made on first use, and shared by text.
    ShaderManager lazy;
    // A second manager over the same device, lazy, so the counts below start at zero.
    GPU_CHECK(lazy.Initialize(nullptr, &h.device, ShaderManager::kConfigLazyPrograms), "lazy initialise");
    GPU_CHECK(lazy.GetProgramCount() == 0, "nothing made yet");
    ShaderInterface si(&lazy, nullptr);
    si.SetContext(&h.device.GetContext());
    const VertexFormat *single = nullptr, *batch = nullptr, *instanced = nullptr;
    // The batch format of the default vertex layout, used for every bind below.
    lazy.MapVertexFormat(2, GetDefaultVertexFormat(), &single, &batch, &instanced);
    // The screen quad's kind makes a vertex program, a pixel program and an input layout.
    GPU_CHECK(si.SetStaticShader(0x80002, batch) && si.IsComplete() && si.HasInputLayout(), "the screen quad's programs");
    GPU_CHECK(lazy.GetProgramCount() == 2, "its two programs");
    // A second kind reuses the vertex program and adds only its pixel program, so the count goes
    // from 2 to 3.
    GPU_CHECK(si.SetStaticShader(0x80003, batch) && lazy.GetProgramCount() == 3, "the second pixel program shares the vertex one");
    GPU_CHECK(si.SetStaticShader(0x80002, batch) && lazy.GetProgramCount() == 3, "nothing remade");
    // A kind without programs fails and leaves the interface incomplete.
    GPU_CHECK(!si.SetStaticShader(0x200, batch) && !si.IsComplete(), "a kind without programs binds nothing");
    // The lazy manager is reset before the harness closes the device.
    lazy.Reset();
  }
  return h.Close();
}

std::string StatesScenario() {
  HalHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    HAL* hal = h.hal;
    std::string scene = h.BeginScene();
    if (!scene.empty()) return scene;
    // Counters of the context's state and draw calls, read as differences below.
    GpuCallCounts& counts = h.device.GetContext().GetCounts();

    // A depth-stencil mode that writes no colour switches to blend state 40 and back.
    hal->applyBlendMode(3, true, false);
    GPU_CHECK(hal->GetBlendStateIndex() == 23, "premultiplied multiply");
    const uint32_t blendCalls = counts.blendStates;
    const struct {
      uint32_t mode;
      uint32_t blend;
      uint32_t newBlendCalls;
    } switches[] = {{2, 40, 1}, {3, 40, 0}, {4, 40, 0}, {5, 23, 1}, {0, 23, 0}, {6, 40, 1}, {7, 23, 1}, {2, 40, 1}, {1, 23, 1}};
    uint32_t before = blendCalls;
    for (const auto& s : switches) {
      hal->applyDepthStencilMode(s.mode, 1);
      GPU_CHECK(hal->GetDepthStencilMode() == s.mode, "mode " + std::to_string(s.mode) + " recorded");
      GPU_CHECK(hal->GetBlendStateIndex() == s.blend, "mode " + std::to_string(s.mode) + ": blend state");
      GPU_CHECK(counts.blendStates - before == s.newBlendCalls, "mode " + std::to_string(s.mode) + ": blend re-applied only on a change");
      before = counts.blendStates;
    }
    const uint32_t dsCalls = counts.depthStencilStates;
    // The last row left mode 1 with reference 1, so repeating them changes nothing.
    hal->applyDepthStencilMode(1, 1);
    GPU_CHECK(counts.depthStencilStates == dsCalls, "the same mode and reference set nothing");
    hal->applyDepthStencilMode(1, 0);
    GPU_CHECK(counts.depthStencilStates == dsCalls + 1, "a new reference is set");

    // Viewports: without a valid view 1 x 1 (never 0) at depth 0.
    hal->updateViewport();
    GPU_CHECK(hal->GetLastViewport().width == 1.0f && hal->GetLastViewport().height == 1.0f, "a width of 0 goes out as 1");
    GPU_CHECK(hal->GetLastViewport().maxDepth == 0.0f, "depth range 0..0");

    // Depth-stencil caps: the frame's D32F S8 allows both; a D16 target depth masks only.
    GPU_CHECK(hal->checkDepthStencilBufferCaps(), "the frame has depth and stencil");
    const RenderTargetStackEntry* top = hal->GetRenderTargetTop();
    GPU_CHECK(top && top->Caps[0] && top->Caps[1] && top->Caps[3], "stencil and depth");
    struct CapsRow {
      int32_t depth, stencil;
      bool any;
      uint8_t stencilCap, depthCap;
    } caps[] = {{16, 0, true, 0, 1}, {32, 0, true, 0, 1}, {24, 8, true, 1, 1}, {0, 0, false, 0, 0}};
    for (const CapsRow& c : caps) {
      // A default target whose back-end views report only the row's bits, pushed without clearing.
      auto* target = new RenderTarget(RenderTarget::Kind_Default, kSize, kSize);
      auto* views = new RenderTargetViews;
      views->DepthBits = c.depth, views->StencilBits = c.stencil;
      target->BackEndData = views;
      hal->PushRenderTarget(target, HAL::Push_NoClear, RectI{0, 0, kSize, kSize}, 0);
      target->Release();
      const bool any = hal->checkDepthStencilBufferCaps();
      const RenderTargetStackEntry* e = hal->GetRenderTargetTop();
      GPU_CHECK(any == c.any && e->Caps[1] == c.stencilCap && e->Caps[3] == c.depthCap,
                "caps of depth " + std::to_string(c.depth) + " stencil " + std::to_string(c.stencil));
      // Popped again, so each row starts from the frame's own target.
      hal->PopRenderTarget(0);
    }

    // Uploads: a uniform both programs read goes to the pixel stage only; nothing written maps
    // nothing.
    ShaderInterface& si = hal->GetShaderInterface();
    // Hand-made records: cxmul in both stages at offset 0 and mvp only in the vertex stage at
    // offset 16; the pixel record keeps its shadow copy from kShadowPixelStart.
    ShaderRecord vertexRecord, pixelRecord;
    vertexRecord.Uniforms[Uniform_cxmul] = UniformRecord{0, 0, 4, 0, 4, 0, 0};
    pixelRecord.Uniforms[Uniform_cxmul] = UniformRecord{0, int16_t(ShaderTable::kShadowPixelStart), 4, 0, 4, 0, 0};
    vertexRecord.Uniforms[Uniform_mvp] = UniformRecord{1, 4, 4, 0, 8, 0, 0};
    ShaderEntry vertexEntry{&vertexRecord, nullptr, {}}, pixelEntry{&pixelRecord, nullptr, {}};
    for (int32_t& o : vertexEntry.Offsets) o = -1;
    for (int32_t& o : pixelEntry.Offsets) o = -1;
    vertexEntry.Offsets[Uniform_cxmul] = 0, vertexEntry.Offsets[Uniform_mvp] = 16, pixelEntry.Offsets[Uniform_cxmul] = 0;
    si.SetEntriesForTest(&vertexEntry, &pixelEntry);
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    si.BeginUniforms();
    si.SetUniform(Uniform_cxmul, color, 4, 0, 0);
    GPU_CHECK(si.GetShadow()[0] == 0.25f && si.GetShadow()[ShaderTable::kShadowPixelStart + 2] == 0.75f, "both shadow copies written");
    uint32_t maps = counts.constantMaps, binds = counts.constantBinds;
    si.Finish();
    GPU_CHECK(counts.constantMaps == maps + 1 && counts.constantBinds == binds + 1, "one buffer, the pixel stage's");
    GPU_CHECK(!si.IsWritten(Uniform_cxmul), "the flags are cleared");
    si.BeginUniforms();
    const float mvp[8] = {1, 0, 0, 0, 0, 1, 0, 0};
    // mvp belongs to the vertex stage, so both stages' buffers are now written.
    si.SetUniform(Uniform_mvp, mvp, 8, 0, 0);
    si.SetUniform(Uniform_cxmul, color, 4, 0, 0);
    maps = counts.constantMaps, binds = counts.constantBinds;
    si.Finish();
    GPU_CHECK(counts.constantMaps == maps + 2 && counts.constantBinds == binds + 2, "one buffer a stage");
    maps = counts.constantMaps;
    const uint32_t programs = counts.programs, layouts = counts.inputLayouts;
    // A third Finish with nothing written since the last one.
    si.Finish();
    GPU_CHECK(counts.constantMaps == maps && counts.programs == programs && counts.inputLayouts == layouts,
              "nothing written maps nothing and rebinds nothing");
    // Gives the context back after the hand-made entries.
    si.ResetContext();

    // Thirty mask rectangles are two draws of 24 and 6 quads.
    std::vector<Matrix2x4> rects(30, h.RectMatrix(0, 0, 4, 4));
    const uint32_t draws = counts.draws;
    hal->drawMaskClearRectangles(rects.data(), uint32_t(rects.size()));
    GPU_CHECK(counts.draws == draws + 2, "two draws");
    hal->drawMaskClearRectangles(rects.data(), 24);
    GPU_CHECK(counts.draws == draws + 3, "24 in one");

    // A colour fill with alpha 255 under the normal mode draws unblended, with 254 blended.
    hal->applyBlendMode(1, false, false);
    for (uint32_t alpha : {0xFFu, 0xFEu}) {
      PrimitiveFillKey key;
      // Type 2, a fill of one colour word: 0x336699 under each alpha tried.
      key.Type = 2;
      key.Color = (alpha << 24) | 0x336699;
      PrimitiveFill* fill = new PrimitiveFill(key);
      uint32_t flags = hal->GetFillFlags();
      si.BeginUniforms();
      const bool bound = hal->GetShaderManager().SetFill(fill, &flags, 1, hal->GetScreenQuadFormat(2, 1), 0, hal->GetMatrixState(),
                                                         nullptr, 0, nullptr, &si);
      si.Finish();
      fill->Release();
      GPU_CHECK(bound, "the colour fill binds");
      // Flag 0x20 asks for blending: clear for alpha 255, set for 254.
      GPU_CHECK(((flags & 0x20) != 0) == (alpha != 0xFF), "blending for alpha " + std::to_string(alpha));
    }
    // None of the draws above was left out for a missing program.
    GPU_CHECK(hal->GetSkippedDraws() == 0, "nothing skipped");
    h.EndScene();
  }
  return h.Close();
}

// Every blend mode, plain and premultiplied, at several alphas over a known background: one
// 4 x 4 cell a case, the cells' centres written for the numpy model.
std::string BlendScenario() {
  HalHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  // Set by the blend test below for this child process to write into.
  const char* casesPath = std::getenv("VISTREL_BLEND_CASES");
  GPU_CHECK(casesPath, "a cases file");
  {
    std::string scene = h.BeginScene();
    if (!scene.empty()) return scene;
    struct Case {
      uint32_t mode;
      bool premultiplied;
      uint32_t src, dst;
    };
    std::vector<Case> cases;
    // Three alphas, each with one of the two backgrounds, chosen by the parity of mode plus alpha.
    const uint32_t alphas[] = {0x40, 0x99, 0xFF};
    const uint32_t backgrounds[] = {0xB428A0DC, 0xFF5A1E78};
    for (uint32_t mode = 0; mode < 20; ++mode) {
      for (int premultiplied = 0; premultiplied < 2; ++premultiplied) {
        for (uint32_t a : alphas) {
          // Premultiplied sources scale each channel by alpha with integer division: at 0x40, red
          // 200 × 64 / 255 gives 50, green 25 and blue 7.
          const uint32_t rgb = premultiplied ? (((0xC8 * a / 255) << 16) | ((0x64 * a / 255) << 8) | (0x1E * a / 255)) : 0xC8641E;
          cases.push_back({mode, premultiplied != 0, (a << 24) | rgb, backgrounds[(mode + a) & 1]});
        }
      }
    }
    // 20 modes × 2 × 3 alphas = 120 cases, within the frame's 16 × 16 cells.
    GPU_CHECK(cases.size() <= 256, "one cell a case");
    for (size_t i = 0; i < cases.size(); ++i) {
      // Case i sits in column i % 16 and row i / 16, so case 37 starts at pixel (20, 8).
      const int x = int(i % 16) * 4, y = int(i / 16) * 4;
      const RectI cell{x, y, x + 4, y + 4};
      // The background overwrites the cell, alpha included (mode 16).
      h.hal->ClearSolidRectangle(cell, cases[i].dst, false);
      h.hal->applyBlendMode(cases[i].mode, cases[i].premultiplied, false);
      GPU_CHECK(h.Fill(cell, cases[i].src), "fill in mode " + std::to_string(cases[i].mode));
    }
    GPU_CHECK(h.Read(), "read back");
    std::ofstream out(casesPath);
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      // The cell's centre, away from its edges.
      const uint8_t* p = h.At(int(i % 16) * 4 + 2, int(i / 16) * 4 + 2);
      // One line for each case, fourteen numbers: mode, premultiplied, source red, green, blue and
      // alpha, the background in the same order, and the pixel read back.
      out << c.mode << ' ' << int(c.premultiplied) << ' ' << ((c.src >> 16) & 0xFF) << ' ' << ((c.src >> 8) & 0xFF) << ' '
          << (c.src & 0xFF) << ' ' << (c.src >> 24) << ' ' << ((c.dst >> 16) & 0xFF) << ' ' << ((c.dst >> 8) & 0xFF) << ' '
          << (c.dst & 0xFF) << ' ' << (c.dst >> 24) << ' ' << int(p[0]) << ' ' << int(p[1]) << ' ' << int(p[2]) << ' ' << int(p[3])
          << '\n';
    }
    h.EndScene();
  }
  return h.Close();
}

// A solid colour reaches the pixel stage through the vertex stage, interpolated across the
// triangles: every byte must still come out exact, on flat and on perspective (w varying)
// rectangles, for channel values next to the ends and the middle of the range.
std::string SolidColoursScenario() {
  HalHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    HAL* hal = h.hal;
    std::string scene = h.BeginScene();
    if (!scene.empty()) return scene;
    hal->applyBlendMode(1, false, false);
    // Channels next to 0, next to the middle and next to 255, and one mixed colour.
    const uint32_t colors[] = {0xFF010203u, 0xFF7F8081u, 0xFFFEFDFCu, 0xFF3366CCu};
    for (const uint32_t color : colors) {
      for (const bool perspective : {false, true}) {
        // Opaque black before each draw, so a missed pixel shows.
        hal->ClearSolidRectangle(RectI{0, 0, kSize, kSize}, 0xFF000000, false);
        // Flag 0x10 asks for the perspective (3D) kind.
        uint32_t flags = hal->GetFillFlags() | (perspective ? 0x10u : 0u);
        const uint32_t kind = hal->GetShaderManager().StaticShaderForFill(nullptr, &flags, 1);
        GPU_CHECK(kind == (perspective ? 0x8000Au : 0x80002u), "a batched solid kind, 3D in perspective");
        ShaderInterface& si = hal->GetShaderInterface();
        GPU_CHECK(si.SetStaticShader(kind, hal->GetScreenQuadFormat(2, 1)), "the solid programs");
        si.BeginUniforms();
        // The unit square over the whole target; in perspective w grows from 1 to 1.5 across x.
        const float mvp[16] = {2, 0, 0, -1, 0, -2, 0, 1, 0, 0, 0, 0, perspective ? 0.5f : 0.0f, 0, 0, 1};
        si.SetUniform(Uniform_mvp, mvp, perspective ? 16 : 8, 0, 0);
        const float c[4] = {float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f, float(color & 0xFF) / 255.0f,
                            1.0f};
        si.SetUniform(Uniform_cxmul, c, 4, 0, 0);
        si.Finish();
        hal->drawScreenQuad();
        GPU_CHECK(h.Read(), "read back");
        const std::string name = std::to_string(color) + (perspective ? " in perspective" : "");
        // Inside the perspective trapezoid too: the left third, away from its top and bottom.
        for (int y = 12; y < 52; y += 5) {
          for (int x = 1; x < 20; x += 3) {
            const uint8_t* p = h.At(x, y);
            // Every byte must match exactly, alpha included.
            GPU_CHECK(p[0] == ((color >> 16) & 0xFF) && p[1] == ((color >> 8) & 0xFF) && p[2] == (color & 0xFF) && p[3] == 0xFF,
                      name + ": exact at " + std::to_string(x) + ", " + std::to_string(y));
          }
        }
      }
    }
    h.EndScene();
  }
  return h.Close();
}

std::string PixelsScenario() {
  HalHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    HAL* hal = h.hal;
    std::string scene = h.BeginScene();
    if (!scene.empty()) return scene;
    // Batched rectangles land where their matrices say: the mask colour (blue 127, opaque).
    hal->ClearSolidRectangle(RectI{0, 0, kSize, kSize}, 0xFF000000, false);
    const Matrix2x4 rects[3] = {h.RectMatrix(2, 2, 10, 10), h.RectMatrix(20, 4, 30, 12), h.RectMatrix(40, 40, 60, 62)};
    hal->drawMaskClearRectangles(rects, 3);
    GPU_CHECK(h.Read(), "read back");
    // The blue channel may be 126 to 128 around the mask colour's 127.
    auto blue = [&](int x, int y) { return h.At(x, y)[2] >= 126 && h.At(x, y)[2] <= 128 && h.At(x, y)[0] == 0; };
    auto black = [&](int x, int y) { return h.At(x, y)[0] == 0 && h.At(x, y)[1] == 0 && h.At(x, y)[2] == 0; };
    const struct {
      int x1, y1, x2, y2;
    } placed[] = {{2, 2, 10, 10}, {20, 4, 30, 12}, {40, 40, 60, 62}};
    for (const auto& r : placed) {
      // Inside one pixel from the edges, outside one pixel beyond them.
      GPU_CHECK(blue(r.x1 + 1, r.y1 + 1) && blue(r.x2 - 2, r.y2 - 2), "a rectangle's inside");
      // Points left of the rectangle, right of it and below it.
      GPU_CHECK(black(r.x1 - 1, r.y1 + 1) && black(r.x2 + 1, r.y2 - 2) && black(r.x1 + 1, r.y2 + 1), "and its outside");
    }
    // Points between the three rectangles.
    GPU_CHECK(black(15, 30) && black(35, 20), "between them");

    // A clear without blending overwrites alpha too.
    hal->ClearSolidRectangle(RectI{0, 0, kSize, kSize}, 0x80FF0000, false);
    // Alpha 0x80 reads back as 127 to 129.
    GPU_CHECK(h.Read() && h.At(5, 5)[0] == 255 && h.At(5, 5)[3] >= 127 && h.At(5, 5)[3] <= 129, "mode 16 writes the colour as it is");

    // A mask rectangle limits a later fill: drawn into the stencil (modes 2 then 5) or the depth
    // buffer (modes 6 then 7).
    const struct {
      uint32_t drawMode, testMode;
      const char* name;
    } masks[] = {{2, 5, "stencil"}, {6, 7, "depth"}};
    for (const auto& m : masks) {
      hal->ClearSolidRectangle(RectI{0, 0, kSize, kSize}, 0xFF000000, false);
      // Depth is cleared to 1 and stencil to 0, so only the mask marks either buffer.
      h.device.GetContext().ClearDepthStencil(true, 1.0f, true, 0);
      hal->applyDepthStencilMode(m.drawMode, 1);
      // The mask covers pixels 16 to 32 across and 16 to 48 down.
      const Matrix2x4 mask = h.RectMatrix(16, 16, 32, 48);
      hal->drawMaskClearRectangles(&mask, 1);
      hal->applyDepthStencilMode(m.testMode, 1);
      // A blended red over the whole target, limited to the mask by the test mode.
      hal->ClearSolidRectangle(RectI{0, 0, kSize, kSize}, 0xFFFF0000, true);
      // Mode 1 with reference 0 ends the test before the next case.
      hal->applyDepthStencilMode(1, 0);
      GPU_CHECK(h.Read(), "read back");
      auto red = [&](int x, int y) { return h.At(x, y)[0] == 255 && h.At(x, y)[2] == 0; };
      GPU_CHECK(red(17, 17) && red(30, 46) && red(24, 30), std::string(m.name) + ": the fill inside the mask");
      GPU_CHECK(black(14, 30) && black(34, 30) && black(24, 50) && black(2, 2) && black(60, 60),
                std::string(m.name) + ": nothing outside it (the mask itself wrote no colour)");
    }
    h.EndScene();
  }
  return h.Close();
}

// Opaque rectangles over the whole target may become clears: they must still keep to the
// display's viewport, to their own rectangle, and to the exact colour.
std::string BackgroundClearsScenario() {
  HalHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    HAL* hal = h.hal;
    auto is = [&](int x, int y, uint32_t argb) {
      const uint8_t* p = h.At(x, y);
      return p[0] == ((argb >> 16) & 0xFF) && p[1] == ((argb >> 8) & 0xFF) && p[2] == (argb & 0xFF) && p[3] == (argb >> 24);
    };
    // A display over the middle of the target: its background stays inside the view.
    h.device.BeginFrame(0, 0, 0, 1);
    GPU_CHECK(hal->BeginFrame(), "a frame");
    Viewport view;
    view.BufferWidth = view.BufferHeight = kSize;
    // The view covers pixels 16 to 47 on both axes.
    view.Left = view.Top = 16;
    view.Width = view.Height = 32;
    Matrix2x4 identity;
    identity.SetIdentity();
    hal->BeginDisplay(0xFF00FF00, view, false, identity);
    GPU_CHECK(h.Read(), "read back");
    // Pixels 20 and 47 are inside; 8, 50 and 60 are outside on one axis or the other.
    GPU_CHECK(is(20, 20, 0xFF00FF00) && is(47, 47, 0xFF00FF00), "the background inside the view");
    GPU_CHECK(is(8, 8, 0xFF000000) && is(50, 30, 0xFF000000) && is(30, 60, 0xFF000000), "nothing outside it");
    h.EndDisplay();

    // The harness's own display over the whole target.
    GPU_CHECK(h.BeginDisplay(0xFF123456), "a display of the whole target");
    GPU_CHECK(h.Read() && is(0, 0, 0xFF123456) && is(63, 63, 0xFF123456), "its background everywhere, exactly");
    // Blending or not, an opaque colour over the whole target is written as it is; a part
    // of the target or a translucent colour is not.
    hal->ClearSolidRectangle(RectI{0, 0, kSize, kSize}, 0xFFFF8000, true);
    GPU_CHECK(h.Read() && is(5, 60, 0xFFFF8000), "opaque with blending");
    // Half the target: x 0 to 31.
    hal->ClearSolidRectangle(RectI{0, 0, kSize / 2, kSize}, 0xFF0000FF, true);
    GPU_CHECK(h.Read() && is(10, 10, 0xFF0000FF) && is(40, 10, 0xFFFF8000), "the left half only");
    hal->ClearSolidRectangle(RectI{0, 0, kSize, kSize}, 0x80FFFFFF, true);
    // 0x80FFFFFF over 0xFFFF8000, with alpha 128/255 ≈ 0.502: green is 255 × 0.502 + 128 × 0.498 ≈
    // 192, blue is 255 × 0.502 ≈ 128, and red stays 255.
    const uint8_t* blended = (h.Read(), h.At(40, 10));
    GPU_CHECK(blended[0] == 255 && blended[1] >= 190 && blended[1] <= 193 && blended[2] >= 127 && blended[2] <= 129,
              "a translucent colour blends over what is there");
    h.EndDisplay();
  }
  return h.Close();
}

// Vertex-colour squares drawn as one merged batch and as one instanced batch, each entry with its
// own matrix and colour transform; and the batches the HAL must leave out.
std::string PrimitivesScenario() {
  HalHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    HAL* hal = h.hal;
    FillManager* fills = new FillManager(GlobalHeap);
    FillData data(FillData::Kind_FillType);
    // Fill type 3 takes its colour from each vertex.
    data.FillType = 3;
    PrimitiveFill* fill = fills->MakeFill(data, nullptr, nullptr, 0);
    GPU_CHECK(fill && fill->GetType() == 3, "a vertex-colour fill");
    const VertexFormat *single = nullptr, *batch = nullptr, *instanced = nullptr;
    hal->MapVertexFormat(3, fill->GetFormat(), &single, &batch, &instanced, 0);
    // The batch format adds a four-byte batch index to the 12 bytes of colour and position; the
    // instanced format has no index, since the instance gives the entry.
    GPU_CHECK(single && batch && instanced && batch->Size == 16 && instanced->Size == 12, "colour, position and batch index");

    Testing::TestMeshProvider provider;
    Matrix2x4 identity;
    identity.SetIdentity();
    Mesh* meshes[3];
    // Three meshes over the test provider, one for each entry.
    for (Mesh*& m : meshes) m = Mesh::Create(&provider, identity, 0, 0, 0);
    // Where each entry goes and how it is tinted: red kept, green kept, half grey plus blue.
    const float places[3][2] = {{4, 4}, {24, 4}, {40, 36}};
    // Starting from default transforms: the first keeps only red, the second only green, and the
    // third halves every channel and adds 0.5 to blue, so white becomes 128, 128, 255.
    Cxform tints[3];
    tints[0].M[Cxform::Mult][1] = tints[0].M[Cxform::Mult][2] = 0;
    tints[1].M[Cxform::Mult][0] = tints[1].M[Cxform::Mult][2] = 0;
    tints[2].M[Cxform::Mult][0] = tints[2].M[Cxform::Mult][1] = tints[2].M[Cxform::Mult][2] = 0.5f;
    tints[2].M[Cxform::Add][2] = 0.5f;

    // One square of 16 x 16 white vertices in the format of `f`, with the batch index when asked.
    auto writeSquares = [&](Render::MeshCacheItem* item, const VertexFormat* f, uint32_t squares) {
      uint8_t *v = nullptr, *ix = nullptr;
      if (!hal->GetMeshCache()->LockItemBuffers(item, &v, &ix)) return false;
      const float corners[4][2] = {{0, 0}, {16, 0}, {16, 16}, {0, 16}};
      for (uint32_t s = 0; s < squares; ++s) {
        for (uint32_t c = 0; c < 4; ++c) {
          uint8_t* vertex = v + (s * 4 + c) * f->Size;
          std::memset(vertex, 0xFF, 4);
          std::memcpy(vertex + 4, corners[c], 8);
          if (f->Size == 16) std::memset(vertex + 12, int(s), 4);
        }
        // Two triangles for each square, with indices offset by 4 for each square.
        const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
        for (uint32_t k = 0; k < 6; ++k) {
          const uint16_t index = uint16_t(quad[k] + s * 4);
          std::memcpy(ix + (s * 6 + k) * 2, &index, 2);
        }
      }
      hal->GetMeshCache()->UnlockBuffers();
      return true;
    };
    struct Run {
      int32_t type;
      const VertexFormat* format;
      uint32_t squares;
      const char* name;
    } runs[] = {{PrimitiveBatch::Type_Merged, batch, 3, "merged"}, {PrimitiveBatch::Type_Instanced, instanced, 1, "instanced"}};
    for (const Run& run : runs) {
      Primitive* primitive = Primitive::Create(fill);
      for (uint32_t i = 0; i < 3; ++i) {
        Matrix2x4 m;
        m.SetIdentity();
        m.M[0][3] = places[i][0], m.M[1][3] = places[i][1];
        // Each entry gets its place and tint through a 2D matrix with a colour transform.
        primitive->Insert(nullptr, i, meshes[i], hal->GetMatrixPool()->CreateMatrix2D(m, tints[i], MatrixElement::Has_Cxform));
      }
      while (primitive->First() != primitive->End()) primitive->First()->Destroy();
      PrimitiveBatch* drawn = PrimitiveBatch::Create(primitive, run.type, 0, 3);
      drawn->Format = run.format;
      primitive->LinkBefore(drawn, primitive->End());
      // A batch without a cache item is left out.
      PrimitiveBatch* empty = PrimitiveBatch::Create(primitive, run.type, 0, 3);
      empty->Format = run.format;
      primitive->LinkBefore(empty, primitive->End());
      Render::MeshCacheItem* item = nullptr;
      // Vertex bytes are the stride × 4 vertices for each square, with 4 vertices and 6 indices
      // for each square.
      hal->GetMeshCache()->AllocCacheItem(&item, 0, MeshListView{}, uint64_t(run.format->Size) * 4 * run.squares, 4 * run.squares,
                                          6 * run.squares, false);
      GPU_CHECK(item && writeSquares(item, run.format, run.squares), std::string(run.name) + ": the item");
      drawn->SetCacheItem(item);

      GPU_CHECK(h.BeginDisplay(0xFF000000), "a frame with a valid view");
      GpuCallCounts& counts = h.device.GetContext().GetCounts();
      const uint32_t draws = counts.draws;
      hal->DrawProcessedPrimitive(primitive, nullptr, nullptr);
      // Three entries in one draw; the empty batch adds none.
      GPU_CHECK(counts.draws == draws + 1, std::string(run.name) + ": one draw for three entries");
      // The item moves to the in-use list, with a fence for the draw.
      GPU_CHECK(item->GetListIndex() == MeshCacheLists::List_InUse && item->GetFence(), std::string(run.name) + ": the item is in use, fenced");
      GPU_CHECK(hal->GetAlphaSwitch(), "vertex colours blend");
      GPU_CHECK(h.Read(), "read back");
      h.EndDisplay();
      // Each channel must be within 1 of the expected value.
      auto near = [&](int x, int y, int r, int g, int b) {
        const uint8_t* p = h.At(x, y);
        return std::abs(p[0] - r) <= 1 && std::abs(p[1] - g) <= 1 && std::abs(p[2] - b) <= 1;
      };
      for (uint32_t i = 0; i < 3; ++i) {
        const int x = int(places[i][0]), y = int(places[i][1]);
        // The tints from above, applied to white.
        const int want[3][3] = {{255, 0, 0}, {0, 255, 0}, {128, 128, 255}};
        GPU_CHECK(near(x + 1, y + 1, want[i][0], want[i][1], want[i][2]) && near(x + 14, y + 14, want[i][0], want[i][1], want[i][2]),
                  std::string(run.name) + ": entry " + std::to_string(i) + " inside, in its tint");
        // One pixel left of the 16-pixel square, one right of it and one below it.
        GPU_CHECK(near(x - 1, y + 8, 0, 0, 0) && near(x + 17, y + 8, 0, 0, 0) && near(x + 8, y + 17, 0, 0, 0),
                  std::string(run.name) + ": entry " + std::to_string(i) + " nothing past its edges");
      }
      GPU_CHECK(hal->GetSkippedDraws() == 0, "nothing skipped");
      primitive->Release();
    }
    // The profile quad: white over the unit square placed by the first entry's matrix.
    {
      Primitive* primitive = Primitive::Create(fill);
      Matrix2x4 m;
      m.SetIdentity();
      // Scale 16 at (8, 40): the quad covers x 8 to 24 and y 40 to 56.
      m.M[0][0] = m.M[1][1] = 16, m.M[0][3] = 8, m.M[1][3] = 40;
      primitive->Insert(nullptr, 0, meshes[0], hal->GetMatrixPool()->CreateMatrix2D(m, Cxform(), 0));
      GPU_CHECK(h.BeginDisplay(0xFF000000), "a frame for the profile quad");
      hal->drawProfileQuad(primitive);
      GPU_CHECK(h.Read(), "read back");
      h.EndDisplay();
      auto white = [&](int x, int y) { return h.At(x, y)[0] == 255 && h.At(x, y)[1] == 255 && h.At(x, y)[2] == 255; };
      GPU_CHECK(white(9, 41) && white(22, 54), "the profile quad covers its entry");
      // Pixels just past each of the four edges.
      GPU_CHECK(!white(7, 48) && !white(25, 48) && !white(16, 39) && !white(16, 57), "nothing past the entry's edges");
      const uint32_t skipped = hal->GetSkippedDraws();
      Primitive* none = Primitive::Create(fill);
      hal->drawProfileQuad(none);
      // A primitive with no entries draws nothing and is counted as a skip.
      GPU_CHECK(hal->GetSkippedDraws() == skipped + 1, "a primitive without entries is skipped");
      none->Release();
      primitive->Release();
    }
    for (Mesh* m : meshes) m->Release();
    fill->Release();
    fills->Release();
  }
  return h.Close();
}

// A complex mesh of one solid layer drawn at 50 places: instanced in draws of 24, 24 and 2, or
// one draw a place when there is a single instance.
std::string ComplexMeshScenario() {
  HalHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    HAL* hal = h.hal;
    Testing::TestMeshProvider provider;
    Matrix2x4 identity;
    identity.SetIdentity();
    ComplexMesh* mesh = ComplexMesh::Create(&provider, hal->GetFillManager(), identity, 0, 0, 0);
    // One layer of 4 vertices and 6 indices in the default vertex format.
    const ComplexLayerDesc layer{4, 6, GetDefaultVertexFormat(), 1, 0, 0, 0};
    uint64_t vertexBytes = 0;
    uint32_t vertexCount = 0, indexCount = 0;
    // InitFills reports the bytes, vertices and indices that the cache item must hold.
    GPU_CHECK(mesh && mesh->InitFills(hal, &layer, 1, identity, &vertexBytes, &vertexCount, &indexCount), "the layer");
    const ComplexFillRecord& record = mesh->GetFillRecord(0);
    GPU_CHECK(record.MappedFormat && record.MappedCompanion && record.MappedCompanion->Size == record.MappedFormat->Size,
              "single and instanced formats of one stride");
    MeshBase* list[1] = {mesh};
    Render::MeshCacheItem* item = nullptr;
    hal->GetMeshCache()->AllocCacheItem(&item, Render::MeshCacheItem::Kind_Complex, MeshListView{list, 1, MeshListView::KeyOf(list, 1)},
                                        vertexBytes, vertexCount, indexCount, false);
    GPU_CHECK(item && mesh->GetCacheItem() == item, "the mesh's item");
    uint8_t *v = nullptr, *ix = nullptr;
    GPU_CHECK(hal->GetMeshCache()->LockItemBuffers(item, &v, &ix), "locked");
    // A 6 x 6 square; only the positions are written, the first 8 bytes of each vertex.
    const float corners[4][2] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}};
    for (uint32_t c = 0; c < 4; ++c) std::memcpy(v + c * record.MappedFormat->Size, corners[c], 8);
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(ix, quad, sizeof(quad));
    hal->GetMeshCache()->UnlockBuffers();

    std::vector<MatrixHandle> places;
    for (uint32_t i = 0; i < 50; ++i) {
      Matrix2x4 m;
      m.SetIdentity();
      // Eight places in a row, 8 pixels apart and offset by 1: place 9 is at (9, 9) and place 49
      // at (9, 49).
      m.M[0][3] = float(i % 8) * 8 + 1, m.M[1][3] = float(i / 8) * 8 + 1;
      places.push_back(hal->GetMatrixPool()->CreateMatrix2D(m));
    }
    const struct {
      uint32_t count, draws, instances;
    } runs[] = {{50, 3, 50}, {1, 1, 1}};
    for (const auto& run : runs) {
      GPU_CHECK(h.BeginDisplay(0xFFFFFFFF), "a frame with a valid view");
      GpuCallCounts& counts = h.device.GetContext().GetCounts();
      const uint32_t draws = counts.draws, instances = counts.instances;
      HalStats before;
      hal->GetStats(&before, false);
      hal->DrawProcessedComplexMeshes(mesh, places.data(), run.count, sizeof(MatrixHandle), 0);
      HalStats after;
      hal->GetStats(&after, false);
      GPU_CHECK(counts.draws - draws == run.draws, std::to_string(run.count) + " places: draws");
      GPU_CHECK(counts.instances - instances == run.instances, std::to_string(run.count) + " places: instances");
      GPU_CHECK(after.Counters[HalStats::Stat_ComplexMeshDraws] - before.Counters[HalStats::Stat_ComplexMeshDraws] == run.draws,
                "each draw counted");
      GPU_CHECK(h.Read(), "read back");
      h.EndDisplay();
      // Drawn places are the layer's colour (blue 1), the gaps and the rest the white background.
      auto dark = [&](int x, int y) { return h.At(x, y)[0] < 2 && h.At(x, y)[2] < 3; };
      auto white = [&](int x, int y) { return h.At(x, y)[0] == 255 && h.At(x, y)[2] == 255; };
      for (uint32_t i = 0; i < 50; ++i) {
        const int x = int(i % 8) * 8 + 1, y = int(i / 8) * 8 + 1;
        const bool drawn = i < run.count;
        // x + 3 lies inside the 6-pixel square and x + 7 in the gap before the next place; places
        // past the run's count stay white.
        GPU_CHECK((drawn ? dark(x + 3, y + 3) : white(x + 3, y + 3)) && white(x + 7, y + 3),
                  std::to_string(run.count) + " places: place " + std::to_string(i));
      }
    }
    GPU_CHECK(hal->GetSkippedDraws() == 0, "nothing skipped");

    // Invert on a 3D instance asks for a solid-colour kind that has no programs: the draw is
    // left out and counted, and no GL error is left behind.
    GPU_CHECK(h.BeginDisplay(0xFFFFFFFF), "a frame with a valid view");
    // Mode 10 is the invert named above.
    hal->applyBlendMode(10, false, false);
    Matrix3x4 flat;
    flat.SetIdentity();
    // The 3D matrix makes the instance ask for the 3D kind.
    MatrixHandle placed3D = hal->GetMatrixPool()->CreateMatrix3D(flat);
    const uint32_t draws = h.device.GetContext().GetCounts().draws;
    hal->DrawProcessedComplexMeshes(mesh, &placed3D, 1, sizeof(MatrixHandle), 0);
    // The count was 0 before, so this draw is the only skip.
    GPU_CHECK(h.device.GetContext().GetCounts().draws == draws && hal->GetSkippedDraws() == 1, "skipped and counted");
    GPU_CHECK(h.device.GetContext().CheckError("a skipped draw"), "no GL error");
    h.EndDisplay();
    placed3D.Release();
    places.clear();
    mesh->Release();
  }
  return h.Close();
}

// Targets over textures and over a framebuffer of the host: which can be made, their pool type,
// their depth-stencil buffers and what masks they allow; a target over a texture draws into it.
std::string RenderTargetsScenario() {
  HalHarness h;
  std::string opened = h.Open();
  if (!opened.empty()) return opened;
  {
    HAL* hal = h.hal;
    Render::TextureManager* manager = hal->GetTextureManager();
    // Mapped for reading and writing, but without ImageUse_Bit10 as the drawable texture below
    // has.
    Render::Texture* plain = manager->CreateTexture(Format_R8G8B8A8, 1, {16, 16}, ImageUse_MapRead | ImageUse_MapWrite, nullptr, nullptr);
    Render::Texture* drawable = manager->CreateTexture(Format_R8G8B8A8, 1, {16, 16}, ImageUse_Bit10, nullptr, nullptr);
    GPU_CHECK(plain && drawable, "textures");
    GPU_CHECK(!hal->CreateRenderTarget(plain, false) && !hal->CreateRenderTarget(static_cast<Render::Texture*>(nullptr), false),
              "only a texture made for drawing into becomes a target");
    RenderTarget* colorOnly = hal->CreateRenderTarget(drawable, false);
    // The same texture, once without and once with a depth-stencil buffer.
    RenderTarget* withStencil = hal->CreateRenderTarget(drawable, true);
    GPU_CHECK(colorOnly && withStencil && colorOnly->GetKind() == HAL::kTextureTargetType, "targets over the texture");
    auto* colorViews = static_cast<RenderTargetViews*>(colorOnly->BackEndData);
    auto* stencilViews = static_cast<RenderTargetViews*>(withStencil->BackEndData);
    GPU_CHECK(colorViews->StencilBits == 0 && !colorViews->DepthStencil, "no depth-stencil buffer unless asked");
    auto* entry = static_cast<DepthStencilEntry*>(stencilViews->DepthStencil);
    GPU_CHECK(entry && entry->GetType() == DepthStencilEntry::Type_SingleUse && stencilViews->StencilBits == 8,
              "a depth-stencil buffer of its own");

    // Over the host's framebuffers: the colour-only one allows no masks, the one with the
    // depth-stencil texture both kinds.
    GPU_CHECK(!hal->CreateRenderTarget(static_cast<GpuRenderTarget*>(nullptr)), "no framebuffer, no target");
    // Host targets over the framebuffers that the two texture targets made.
    RenderTarget* hostColor = hal->CreateRenderTarget(colorViews->Target);
    RenderTarget* hostBoth = hal->CreateRenderTarget(stencilViews->Target);
    GPU_CHECK(hostColor && hostBoth && hostColor->GetKind() == HAL::kViewTargetType && hostColor->GetBufferWidth() == 16,
              "targets over host framebuffers");
    GPU_CHECK(h.BeginDisplay(0xFF000000), "a display");
    struct Case {
      RenderTarget* target;
      bool masks;
      const char* name;
    } cases[] = {{hostColor, false, "colour only"}, {hostBoth, true, "with depth and stencil"}};
    for (const Case& c : cases) {
      // Each push clears its 16 x 16 rectangle to green.
      GPU_CHECK(hal->PushRenderTarget(c.target, HAL::Push_TargetViewport, RectI{0, 0, 16, 16}, 0xFF00FF00), c.name);
      GPU_CHECK(hal->checkDepthStencilBufferCaps() == c.masks, std::string(c.name) + ": masks");
      hal->PopRenderTarget(0);
    }
    // A clear pushed onto the texture's own target lands in the texture.
    GPU_CHECK(hal->PushRenderTarget(colorOnly, HAL::Push_TargetViewport, RectI{0, 0, 16, 16}, 0xFF3366CC), "push the texture's target");
    hal->PopRenderTarget(0);
    h.EndDisplay();
    std::vector<uint8_t> out(16 * 16 * 4);
    auto* texture = static_cast<Texture*>(drawable);
    // Plane 0, in rows of 16 × 4 bytes.
    GPU_CHECK(h.device.GetContext().ReadTexture(texture->GetPlaneTexture(0), 0, out.data(), 16 * 4, out.size()), "read back");
    // The first pixel's bytes are 0x33, 0x66, 0xCC and 0xFF; out[size - 3] is the last pixel's
    // green.
    GPU_CHECK(out[0] == 0x33 && out[1] == 0x66 && out[2] == 0xCC && out[3] == 0xFF && out[out.size() - 3] == 0x66, "the texture holds the clear");
    for (RenderTarget* t : {colorOnly, withStencil, hostColor, hostBoth}) t->Release();
    plain->Release();
    drawable->Release();
  }
  return h.Close();
}

class GpuHalTest : public ::testing::TestWithParam<Testing::NamedScenario> {};

TEST_P(GpuHalTest, Passes) {
  // The threadsafe style starts the child afresh rather than forking the running process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The scenario runs in the child and must exit with code 0.
  EXPECT_EXIT(Testing::RunScenarioAndExit("HAL scenario", GetParam().run), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Scenarios, GpuHalTest,
                         ::testing::Values(Testing::NamedScenario{"EveryProgramOfTheLevelCompilesAndProgramsAreShared", &ProgramsScenario},
                                           Testing::NamedScenario{"StatesUploadsAndDrawCounts", &StatesScenario},
                                           Testing::NamedScenario{"RectanglesLandWhereTheirMatricesSayAndMasksLimitFills", &PixelsScenario},
                                           Testing::NamedScenario{"SolidColoursArriveExactlyThroughTheVertexStage", &SolidColoursScenario},
                                           Testing::NamedScenario{"OpaqueBackgroundsKeepToTheirViewAndColour", &BackgroundClearsScenario},
                                           Testing::NamedScenario{"BatchedAndInstancedEntriesInTheirPlacesAndTints", &PrimitivesScenario},
                                           Testing::NamedScenario{"ComplexMeshInstancesGoInDrawsOfAtMost24", &ComplexMeshScenario},
                                           Testing::NamedScenario{"TargetsOverTexturesAndHostFramebuffers", &RenderTargetsScenario}),
                         Testing::ScenarioName);

TEST(GpuHalBlendTest, BlendModesFollowTheBlendTable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The cases file lives in the test's temporary directory.
  const std::string cases = ::testing::TempDir() + "hal_blend_cases.txt";
  {
    // The variable is set only for this block, and the child started inside it inherits it.
    ScopedEnvironment path("VISTREL_BLEND_CASES", cases.c_str());
    EXPECT_EXIT(Testing::RunScenarioAndExit("HAL scenario", &BlendScenario), ::testing::ExitedWithCode(0), "");
  }
  const std::string script = std::string(VISTREL_SOURCE_DIR) + "/uikit/render/d3d1x/testdata/blend_check.py";
  // The script reads the cases file, and its exit code decides the test.
  const Calyxa::Testing::ChildResult r = Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), script, cases});
  // The file is removed before the result is judged, on every path.
  std::remove(cases.c_str());
  // Exit code 77, or -1 when the child could not run, skips the test rather than failing it.
  if (r.ExitCode == 77 || r.ExitCode == -1) GTEST_SKIP() << "python3 with numpy is not available: " << r.Output;
  EXPECT_EQ(r.ExitCode, 0) << r.Output;
}

}  // namespace
}  // namespace Calyxa::Render::D3D1x
