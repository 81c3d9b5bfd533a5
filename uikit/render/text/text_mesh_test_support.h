/*
 * Supplies test doubles for text mesh builds: a font whose glyphs are axis-aligned rectangles,
 * turned into outlines lazily and cached, a layout that replays a vector of records in order, an
 * output that copies whatever a layer writes into byte and index buffers for inspection, and a
 * fixture that owns a glyph cache over memory textures. Tests call Init, optionally with cache
 * params, before building, because that is where the cache is connected to the texture manager,
 * queue lock holders, tolerances and fill manager. The fixture creates manager, fills and cache in
 * SetUp and releases them in reverse order in TearDown.
 */
#pragma once
// Test support for text meshes: a font of rectangle glyphs, a layout of records written by the
// test, a glyph cache on memory textures, and an output that records what a layer writes.

#include "uikit/kernel/test_support.h"
#include "uikit/render/hal/hal_types.h"
#include "uikit/render/hal/render_queue.h"
#include "uikit/render/image/test_memory_textures.h"
#include "uikit/render/mesh/fill_manager.h"
#include "uikit/render/mesh/vertex_format.h"
#include "uikit/render/text/glyph_cache.h"
#include "uikit/render/text/glyph_shape_cache.h"
#include "uikit/render/text/packed_path_data.h"
#include "uikit/render/text/text_mesh_layout.h"
#include "uikit/render/text/text_mesh_output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace Calyxa::Render::Testing {

// Glyph i is the rectangle Boxes[i] in font units (y down, baseline 0); 0xFFFF has none.
class BoxFont final : public TextMeshFont, public GlyphOutlineSource {
 public:
  BoxFont() = default;
  ~BoxFont() override {
    // Outlines are created on demand by GetGlyphOutline and owned by the font, so each cached
    // shape is released once here.
    for (auto& [index, shape] : outlines_) shape->Release();
  }
  void SetBox(uint16_t index, RectF box) { boxes_[index] = box; }

  // TextMeshFont.
  uint32_t GetFlags() const override { return Flags; }
  // The width is the box width in font units: the default box gives 500 - 100 = 400. Advances come
  // from the layout's glyph records, not from this.
  float GetGlyphWidth(uint16_t index) const override { return Box(index).x2 - Box(index).x1; }
  RectF GetGlyphBounds(uint16_t index) const override { return Box(index); }
  const GlyphOutlineSource* GetOutlineSource() const override { return this; }
  // The font itself is the handle, whichever cache asks.
  const void* GetHandle(GlyphCache*) override { return this; }
  float GetTextureGlyphHeight() const override { return TextureHeight; }
  bool GetTextureGlyph(uint16_t index, TextureGlyphInfo* out) const override {
    auto it = Textures.find(index);
    // A glyph with no entry in Textures reports no prerendered image and leaves out untouched.
    if (it == Textures.end()) return false;
    *out = it->second;
    return true;
  }

  // GlyphOutlineSource.
  float GetReferenceSize() const override { return 1024; }
  float GetDescent() const override { return 200; }
  const ShapeData* GetGlyphOutline(uint16_t index) const override {
    // 0xFFFF gets no shape at all, unlike a degenerate box, which still gets an ended shape with
    // no path.
    if (index == 0xFFFF) return nullptr;
    auto it = outlines_.find(index);
    // Shapes are memoized, so repeated calls return the same pointer; the map is mutable so this
    // const method can fill it.
    if (it != outlines_.end()) return it->second;
    auto* shape = new ShapeData;
    const RectF b = Box(index);
    // Only a box with positive width and height gets a path; a space box such as {0, 0, 0, 0} ends
    // up as an empty shape.
    if (b.x2 > b.x1 && b.y2 > b.y1) {
      PathWriteState st;
      // The path starts at the top-left corner and traces right, down, then left before closing.
      // The relative steps are truncated to int32: the default box {100, -700, 500, 0} writes
      // (+400, 0), (0, +700), (-400, 0).
      shape->StartPath(&st, 2, 1, 0, 0, b.x1, b.y1);
      shape->WriteLine(&st, int32_t(b.x2 - b.x1), 0);
      shape->WriteLine(&st, 0, int32_t(b.y2 - b.y1));
      shape->WriteLine(&st, int32_t(b.x1 - b.x2), 0);
      shape->WriteClosingLine(&st);
      shape->EndPath();
    }
    shape->EndShape();
    outlines_[index] = shape;
    return shape;
  }

  uint32_t Flags = 0;
  float TextureHeight = 0;
  std::map<uint16_t, TextureGlyphInfo> Textures;

 private:
  RectF Box(uint16_t index) const {
    auto it = boxes_.find(index);
    // An index with no SetBox falls back to a 400 x 700 box resting on the baseline, so most tests
    // need no SetBox.
    return it != boxes_.end() ? it->second : RectF{100, -700, 500, 0};
  }
  std::map<uint16_t, RectF> boxes_;
  mutable std::map<uint16_t, ShapeData*> outlines_;
};

class RecordLayout final : public TextMeshLayout {
 public:
  // position is a cursor advanced by one per record read; at the end it returns false without
  // touching out.
  bool ReadRecord(size_t* position, TextMeshRecord* out) const override {
    if (*position >= Records.size()) return false;
    *out = Records[(*position)++];
    return true;
  }
  const TextMeshParams& GetParams() const override { return Params; }
  RectF GetRect() const override { return Rect; }
  RectF GetClipRect() const override { return Clip; }

  // Each helper appends one record, so the order of calls is the order in which the provider reads
  // them.
  void Font(TextMeshFont* font, float size) {
    TextMeshRecord r;
    r.Type = TextMeshRecord::Kind_Font;
    r.Font = font;
    r.Size = size;
    Records.push_back(r);
  }
  void At(float x, float y) {
    TextMeshRecord r;
    r.Type = TextMeshRecord::Kind_Position;
    r.X = x, r.Y = y;
    Records.push_back(r);
  }
  void Color(uint32_t argb) {
    TextMeshRecord r;
    r.Type = TextMeshRecord::Kind_Color;
    r.Color = argb;
    Records.push_back(r);
  }
  void Glyph(uint16_t index, float advance, uint8_t flags = 0) {
    TextMeshRecord r;
    r.Type = TextMeshRecord::Kind_Glyph;
    r.GlyphIndex = index;
    r.Advance = advance;
    r.GlyphFlagBits = flags;
    Records.push_back(r);
  }
  void Box(TextMeshRecord::Kind kind, RectF rect, uint32_t argb) {
    TextMeshRecord r;
    r.Type = kind;
    r.Rect = rect;
    r.Color = argb;
    Records.push_back(r);
  }
  void Underline(float x, float y, float length, uint16_t style, uint32_t argb) {
    TextMeshRecord r;
    r.Type = TextMeshRecord::Kind_Underline;
    r.X = x, r.Y = y, r.Length = length;
    r.UnderlineStyle = style;
    r.Color = argb;
    Records.push_back(r);
  }
  void Background(uint32_t fill, uint32_t border) {
    TextMeshRecord r;
    r.Type = TextMeshRecord::Kind_Background;
    r.Color = fill;
    r.BorderColor = border;
    Records.push_back(r);
  }

  std::vector<TextMeshRecord> Records;
  TextMeshParams Params;
  RectF Rect{0, 0, 200, 50};
  RectF Clip;
};

// What a layer wrote: the counts, the format's size, the vertex matrix, the vertices as bytes.
class RecordingOutput final : public TextMeshOutput {
 public:
  bool Begin(uint32_t vertexCount, uint32_t indexCount, const VertexFormat* format, const Matrix2x4& vertexMatrix) override {
    ++Begins;
    // Begins is counted even when refusing, so a refused attempt stays visible; on refusal nothing
    // else is stored.
    if (Refuse) return false;
    // A null format gives a stride of 0, so no vertex bytes are kept.
    VertexCount = vertexCount, IndexCount = indexCount, Stride = format ? format->Size : 0;
    Matrix = vertexMatrix;
    // Filling with 0xCD, and the indices with 0xFFFF, makes slots that were never written stand
    // out.
    Vertices.assign(size_t(vertexCount) * Stride, 0xCD);
    Indices.assign(indexCount, 0xFFFF);
    return true;
  }
  void WriteVertices(uint32_t first, const void* vertices, uint32_t count) override {
    // ASSERT_LE returns from this void function when the range exceeds the buffer, so the test
    // fails instead of the copy running past the end.
    ASSERT_LE(size_t(first + count) * Stride, Vertices.size());
    std::memcpy(Vertices.data() + size_t(first) * Stride, vertices, size_t(count) * Stride);
  }
  void WriteIndices(uint32_t first, const uint16_t* indices, uint32_t count) override {
    ASSERT_LE(size_t(first + count), Indices.size());
    // Two bytes are copied per 16-bit index.
    std::memcpy(Indices.data() + first, indices, size_t(count) * 2);
  }
  void End() override { ++Ends; }

  template <typename T>
  T Vertex(uint32_t i) const {
    T v;
    // Reads the first sizeof(T) bytes of vertex i, so T must be no larger than Stride.
    std::memcpy(&v, Vertices.data() + size_t(i) * Stride, sizeof(T));
    return v;
  }
  // A 16-bit position mapped through the vertex matrix.
  void Position16(uint32_t i, float* x, float* y) const {
    // The first four bytes are read as two int16 values. For example, p = (10, -4) with M00 = M11
    // = 0.5 and translation (3, 1) maps to (8, -1).
    int16_t p[2];
    std::memcpy(p, Vertices.data() + size_t(i) * Stride, 4);
    *x = Matrix.M[0][0] * p[0] + Matrix.M[0][1] * p[1] + Matrix.M[0][3];
    *y = Matrix.M[1][0] * p[0] + Matrix.M[1][1] * p[1] + Matrix.M[1][3];
  }

  bool Refuse = false;
  int Begins = 0, Ends = 0;
  uint32_t VertexCount = 0, IndexCount = 0, Stride = 0;
  Matrix2x4 Matrix;
  std::vector<uint8_t> Vertices;
  std::vector<uint16_t> Indices;
};

// A glyph cache on memory textures, with fills.
class TextMeshFixture : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    Calyxa::Testing::KitTest::SetUp();
    manager = new MemoryTextureManager;
    fills = new FillManager(nullptr);
    cache = new GlyphCache(nullptr);
  }
  void TearDown() override {
    // The cache, which Init handed the fills and the manager, is released first, and then the
    // objects it was given.
    cache->Release();
    fills->Release();
    manager->Release();
    Calyxa::Testing::KitTest::TearDown();
  }
  void Init(const GlyphCacheParams& params = GlyphCacheParams()) {
    cache->SetParams(params);
    // The params are set before InitializeWith connects the cache to the manager, holders,
    // tolerances and fills.
    cache->InitializeWith(manager, &holders, tolerances, fills);
  }

  MemoryTextureManager* manager = nullptr;
  FillManager* fills = nullptr;
  GlyphCache* cache = nullptr;
  QueueLockHolders holders;
  MeshTolerances tolerances;
};

}  // namespace Calyxa::Render::Testing
