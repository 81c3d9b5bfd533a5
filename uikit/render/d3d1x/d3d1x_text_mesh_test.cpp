// A laid-out text drawn through the back end on the real driver (Mesa's llvmpipe headless):
// "Hello" in DejaVu Sans, its glyph outlines read with FreeType, made into raster glyphs by the
// HAL's glyph cache and into layer meshes by the text mesh provider, drawn and read back. Ink
// must lie inside each glyph's box as FreeType gives it, and every box must hold ink. A second
// frame draws the same text as anti-aliased vector glyphs, and a third clips it with a
// bordered background. The raster text's ink adds up to what FreeType's own rasteriser (through
// Pillow) gives the same word at the same size, so that a glyph drawn as its filled box fails;
// it is drawn once more after a host that shares the context cleared its state between frames,
// as the viewer does when it draws its scene.

#include "uikit/render/d3d1x/d3d1x_hal.h"
#include "uikit/render/d3d1x/test_gpu_scenario.h"

#include "platform/gpu/gpu_context.h"
#include "uikit/kernel/test_child_process.h"
#include "uikit/render/hal/mesh_cache.h"
#include "uikit/render/mesh/matrix_pool.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/primitive.h"
#include "uikit/render/text/glyph_cache.h"
#include "uikit/render/text/glyph_shape_cache.h"
#include "uikit/render/text/packed_path_data.h"
#include "uikit/render/text/test_freetype_outline.h"
#include "uikit/render/text/text_mesh_provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifdef VISTREL_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace Calyxa::Render::D3D1x {
namespace {

constexpr int kTextSide = 96;
constexpr const char* kTextFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";


// The glyphs of a few characters of DejaVu Sans, indexed by character code.
class FreeTypeFont final : public TextMeshFont, public GlyphOutlineSource {
 public:
  ~FreeTypeFont() override {
    for (auto& [code, glyph] : glyphs_) glyph.Outline->Release();
  }
  bool Load(FT_Face face, const std::string& text) {
    upem_ = float(face->units_per_EM);
    for (char ch : text) {
      const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(ch));
      if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return false;
      Glyph g;
      g.Outline = new ShapeData;
      if (!Testing::WriteFreeTypeOutline(face->glyph->outline, g.Outline)) return false;
      FT_BBox box;
      FT_Outline_Get_CBox(&face->glyph->outline, &box);
      g.Bounds = RectF{float(box.xMin), float(-box.yMax), float(box.xMax), float(-box.yMin)};
      g.Advance = float(face->glyph->metrics.horiAdvance);
      glyphs_[uint16_t(ch)] = g;
    }
    return true;
  }
  float Advance(uint16_t code) const { return glyphs_.at(code).Advance; }

  uint32_t GetFlags() const override { return 0; }
  float GetNominalGlyphHeight() const override { return upem_; }
  float GetGlyphWidth(uint16_t index) const override { return GetGlyphBounds(index).x2 - GetGlyphBounds(index).x1; }
  RectF GetGlyphBounds(uint16_t index) const override {
    auto it = glyphs_.find(index);
    return it != glyphs_.end() ? it->second.Bounds : RectF();
  }
  const GlyphOutlineSource* GetOutlineSource() const override { return this; }
  const void* GetHandle(GlyphCache*) override { return this; }
  float GetReferenceSize() const override { return upem_; }
  float GetDescent() const override { return upem_ * 0.236f; }
  const ShapeData* GetGlyphOutline(uint16_t index) const override {
    auto it = glyphs_.find(index);
    return it != glyphs_.end() ? it->second.Outline : nullptr;
  }

 private:
  struct Glyph {
    ShapeData* Outline = nullptr;
    RectF Bounds;
    float Advance = 0;
  };
  std::map<uint16_t, Glyph> glyphs_;
  float upem_ = 2048;
};

class Layout final : public TextMeshLayout {
 public:
  bool ReadRecord(size_t* position, TextMeshRecord* out) const override {
    if (*position >= Records.size()) return false;
    *out = Records[(*position)++];
    return true;
  }
  const TextMeshParams& GetParams() const override { return Params; }
  RectF GetRect() const override { return Rect; }
  RectF GetClipRect() const override { return Clip; }
  std::vector<TextMeshRecord> Records;
  TextMeshParams Params;
  RectF Rect, Clip;
};

using TextHarness = Testing::GpuHarness;

// The anti-aliased coverage "Hello" at 24 pixels adds up to under Pillow's FreeType rasteriser;
// read by the test before the scenario's child process starts. 0 when Pillow is missing.
double gReferenceInk = 0;

// Debian's python3, which python3-pil installs Pillow for (a python3 earlier on PATH may lack it).
#ifdef VISTREL_PIL_PYTHON3
constexpr const char* kPillowPython = VISTREL_PIL_PYTHON3;
#else
constexpr const char* kPillowPython = "python3";
#endif

double ReferenceInk(const char* text, float size) {
  const Calyxa::Testing::ChildResult made =
      Calyxa::Testing::RunChildProcess({kPillowPython, std::string(VISTREL_SOURCE_DIR) + "/uikit/render/text/testdata/ink_coverage.py",
                                kTextFontPath, std::to_string(size), text});
  double total = 0;
  std::istringstream(made.Output) >> total;
  return made.ExitCode == 0 ? total : 0;
}

// Draws every layer of the built text: plain meshes (the quad layers) in a primitive of the
// layer's fill through the render queue, which makes their batch items; complex meshes made
// ready in the mesh cache and drawn with the layer's matrix.
std::string DrawText(HAL* hal, TextMeshProvider& text, std::vector<Primitive*>* primitives) {
  GPU_CHECK(text.GetLayerCount() > 0, "layers");
  for (uint32_t i = 0; i < text.GetLayerCount(); ++i) {
    const TextMeshProvider::Layer& layer = text.GetLayer(i);
    GPU_CHECK(layer.Mesh, "layer " + std::to_string(i) + " has a mesh");
    if (layer.Simple) continue;
    auto* mesh = static_cast<ComplexMesh*>(layer.Mesh);
    GPU_CHECK(hal->GetMeshCache()->PrepareComplexMesh(hal, mesh, false) && mesh->GetCacheItem() && !mesh->IsFailed(),
              "layer " + std::to_string(i) + " generated");
  }
  // The glyph pixels reach the texture before the draws that sample them.
  hal->GetGlyphCache()->CommitTextures();
  for (uint32_t i = 0; i < text.GetLayerCount(); ++i) {
    const TextMeshProvider::Layer& layer = text.GetLayer(i);
    if (layer.Simple) {
      GPU_CHECK(layer.Fill, "layer " + std::to_string(i) + " has a fill");
      Primitive* primitive = Primitive::Create(layer.Fill);
      GPU_CHECK(primitive && primitive->Insert(hal, 0, static_cast<Mesh*>(layer.Mesh), layer.Matrix), "a primitive");
      primitives->push_back(primitive);
      hal->Draw(primitive, primitive);
    } else {
      hal->DrawProcessedComplexMeshes(static_cast<ComplexMesh*>(layer.Mesh), &layer.Matrix, 1, sizeof(MatrixHandle), 0);
    }
  }
  hal->FinishQueue();
  text.LinkToFrame();
  GPU_CHECK(hal->GetSkippedDraws() == 0, "nothing skipped");
  return "";
}

std::string HelloScenario() {
  FT_Library lib;
  if (FT_Init_FreeType(&lib) != 0) return "FreeType";
  FT_Face face;
  if (FT_New_Face(lib, kTextFontPath, 0, &face) != 0) {
    FT_Done_FreeType(lib);
    return "";  // no font: nothing to compare against (the caller skips)
  }
  TextHarness h;
  std::string opened = h.Open("text mesh test", kTextSide, ShaderManager::kConfigLazyPrograms);
  if (!opened.empty()) return opened;
  std::string failure;
  {
    HAL* hal = h.hal;
    GlyphCache* cache = hal->GetGlyphCache();
    cache->OnBeginFrame();
    GPU_CHECK(cache->IsInitialized(), "glyph cache");
    auto* font = new FreeTypeFont;
    GPU_CHECK(font->Load(face, "Hello"), "outlines");
    const float size = 24, penX = 6, baseline = 40;
    const float k = size / font->GetNominalGlyphHeight();
    Layout layout;
    layout.Rect = RectF{0, 0, float(kTextSide), float(kTextSide)};
    TextMeshRecord r;
    r.Type = TextMeshRecord::Kind_Font, r.Font = font, r.Size = size;
    layout.Records.push_back(r);
    r = TextMeshRecord();
    r.Type = TextMeshRecord::Kind_Position, r.X = penX, r.Y = baseline;
    layout.Records.push_back(r);
    r = TextMeshRecord();
    r.Type = TextMeshRecord::Kind_Color, r.Color = 0xFFFFFFFFu;
    layout.Records.push_back(r);
    // Each glyph's box in pixels from FreeType's bounds and advances.
    std::vector<RectF> boxes;
    float x = penX;
    for (char ch : std::string("Hello")) {
      r = TextMeshRecord();
      r.Type = TextMeshRecord::Kind_Glyph, r.GlyphIndex = uint16_t(ch), r.Advance = font->Advance(uint16_t(ch)) * k;
      layout.Records.push_back(r);
      const RectF b = font->GetGlyphBounds(uint16_t(ch));
      boxes.push_back(RectF{x + b.x1 * k, baseline + b.y1 * k, x + b.x2 * k, baseline + b.y2 * k});
      x += r.Advance;
    }
    Matrix2x4 identity;
    identity.SetIdentity();
    MatrixHandle placed = hal->GetMatrixPool()->CreateMatrix2D(identity);

    // Ink only inside the boxes (grown by the pixel that anti-aliasing and raster rounding may
    // add), and some in every box.
    auto check = [&](const char* pass, bool raster) -> std::string {
      std::vector<int> ink(boxes.size(), 0);
      double coverage = 0;
      for (int py = 0; py < kTextSide; ++py) {
        for (int px = 0; px < kTextSide; ++px) {
          const uint8_t* p = h.At(px, py);
          coverage += p[0] / 255.0;
          if (p[0] < 24) continue;
          bool inside = false;
          for (size_t g = 0; g < boxes.size(); ++g) {
            const RectF& b = boxes[g];
            if (px + 1 > b.x1 - 1.5f && px < b.x2 + 1.5f && py + 1 > b.y1 - 1.5f && py < b.y2 + 1.5f) {
              inside = true;
              if (p[0] > 128) ++ink[g];
            }
          }
          GPU_CHECK(inside, std::string(pass) + ": ink at " + std::to_string(px) + ", " + std::to_string(py) + " outside every glyph");
        }
      }
      for (size_t g = 0; g < boxes.size(); ++g) {
        const float area = (boxes[g].x2 - boxes[g].x1) * (boxes[g].y2 - boxes[g].y1);
        GPU_CHECK(ink[g] > area / 8, std::string(pass) + ": glyph " + std::to_string(g) + " drawn");
      }
      // White on black: a pixel's red is its coverage. Glyphs drawn as their boxes give about
      // twice the ink; two rasterisers' edges differ by a few percent.
      if (raster && gReferenceInk > 0) {
        const double ratio = coverage / gReferenceInk;
        GPU_CHECK(ratio > 0.85 && ratio < 1.18, std::string(pass) + ": ink " + std::to_string(coverage) + " against FreeType's " +
                                                    std::to_string(gReferenceInk));
      }
      return "";
    };

    const uint32_t buildFlags = TextMeshProvider::Build_EdgeAA;
    for (const char* pass : {"raster", "vector", "raster after the host's frame"}) {
      const bool vector = std::string(pass) == "vector";
      // A host drawing on the same context between the kit's frames leaves its own bindings, or
      // none: the kit's textures must be bound again.
      if (std::string(pass) == "raster after the host's frame") h.device.GetContext().ClearState();
      // Key flag 0x400 asks for outlines instead of rasters.
      layout.Params.Text.Flags = vector ? 0x400 : 0;
      TextMeshProvider text(cache);
      GPU_CHECK(text.Build(hal, layout, placed, buildFlags), std::string(pass) + ": built");
      uint32_t raster = 0, vectors = 0;
      for (uint32_t i = 0; i < text.GetLayerCount(); ++i) {
        raster += text.GetLayer(i).Type == TextMeshProvider::Layer_Raster ? text.GetLayer(i).Count : 0;
        vectors += text.GetLayer(i).Type == TextMeshProvider::Layer_Vector;
      }
      GPU_CHECK(vector ? vectors == 5 : raster == 5, std::string(pass) + ": five glyphs");
      GPU_CHECK(h.BeginDisplay(0xFF000000), "a frame");
      std::vector<Primitive*> primitives;
      failure = DrawText(hal, text, &primitives);
      if (!failure.empty()) return failure;
      if (!vector) {
        // The drawn glyph layers are in use this frame; their slots take the draws' fence.
        GPU_CHECK(text.UseState() >= 3, "raster: in use");
        text.OfferFences();
        for (uint32_t i = 0; i < text.GetEntryCount(); ++i) {
          GPU_CHECK(text.GetEntry(i).Node && text.GetEntry(i).Node->Slot->Fence, "raster: glyph " + std::to_string(i) + " slot fenced");
        }
      }
      GPU_CHECK(h.Read(), "read back");
      h.EndDisplay();
      for (Primitive* p : primitives) p->Release();
      uint32_t simple = 0;
      for (uint32_t i = 0; i < text.GetLayerCount(); ++i) simple += text.GetLayer(i).Simple;
      GPU_CHECK(vector ? simple == 0 : simple == text.GetLayerCount(), std::string(pass) + ": glyph quads in plain meshes");
      failure = check(pass, !vector);
      if (!failure.empty()) return failure;
      if (vector) {
        // Drawn meshes stay with their glyphs' keys: the text made again finds them.
        std::vector<MeshBase*> drawn;
        for (uint32_t i = 0; i < text.GetLayerCount(); ++i) drawn.push_back(text.GetLayer(i).Mesh);
        text.Clear();
        GPU_CHECK(text.Build(hal, layout, placed, buildFlags), "vector: built again");
        for (uint32_t i = 0; i < text.GetLayerCount(); ++i) {
          GPU_CHECK(std::find(drawn.begin(), drawn.end(), text.GetLayer(i).Mesh) != drawn.end(), "vector: layer " + std::to_string(i) + " found its mesh again");
        }
      }
    }

    // Clipped below the x-height, with a background: the text's lower part and the
    // background's border within the layout rectangle.
    {
      layout.Params.Text.Flags = 0;
      Layout clipped = layout;
      clipped.Rect = RectF{2, 2, 90, 60};
      clipped.Clip = RectF{0, 30, float(kTextSide), float(kTextSide)};
      r = TextMeshRecord();
      r.Type = TextMeshRecord::Kind_Background, r.Color = 0, r.BorderColor = 0xFF00FF00u;
      clipped.Records.insert(clipped.Records.begin(), r);
      TextMeshProvider text(cache);
      GPU_CHECK(text.Build(hal, clipped, placed, 0), "clipped: built");
      GPU_CHECK(h.BeginDisplay(0xFF000000), "a frame");
      std::vector<Primitive*> primitives;
      failure = DrawText(hal, text, &primitives);
      if (!failure.empty()) return failure;
      GPU_CHECK(h.Read(), "read back");
      h.EndDisplay();
      for (Primitive* p : primitives) p->Release();
      // The border: green on the rectangle's edge, nothing just inside it.
      GPU_CHECK(h.At(40, 2)[1] > 200 && h.At(2, 30)[1] > 200 && h.At(89, 30)[1] > 200 && h.At(40, 59)[1] > 200, "the border ring");
      GPU_CHECK(h.At(40, 4)[1] < 24 && h.At(4, 45)[1] < 24, "nothing inside the ring");
      int above = 0, below = 0;
      for (int py = 3; py < 59; ++py) {
        for (int px = 3; px < 89; ++px) {
          if (h.At(px, py)[0] > 128) (py < 30 ? above : below)++;
        }
      }
      GPU_CHECK(above == 0, "nothing of the text above the clip");
      GPU_CHECK(below > 20, "the text below it");
    }
    placed.Release();
    font->Release();
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return h.Close();
}

TEST(GpuTextMeshTest, HelloInDejaVuInkStaysInsideEachGlyphsBox) {
  {
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    const bool found = FT_New_Face(lib, kTextFontPath, 0, &face) == 0;
    if (found) FT_Done_Face(face);
    FT_Done_FreeType(lib);
    if (!found) GTEST_SKIP() << "fonts-dejavu-core is needed";
  }
  gReferenceInk = ReferenceInk("Hello", 24);
  if (gReferenceInk <= 0) std::fprintf(stderr, "python3 with Pillow is missing: the ink is not compared with FreeType's\n");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(Testing::RunScenarioAndExit("text mesh scenario", &HelloScenario), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace Calyxa::Render::D3D1x
#endif  // VISTREL_HAVE_FREETYPE
