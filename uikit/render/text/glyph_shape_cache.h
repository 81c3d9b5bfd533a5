#pragma once
// Glyph outlines in the form text needs them: the font's own outline, an outline the font made
// for one pixel size, or one derived here with synthesized italic (a shear about the descent
// line), bold (strokes widened horizontally) or an outline stroke. Derived shapes are kept in
// a table with a least-recently-used list; they are mesh providers, so the mesh cache can keep
// their tessellated meshes, and a shape a mesh still uses is not dropped for room.

#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/render/context/linear_arena.h"
#include "uikit/render/hal/hal_types.h"
#include "uikit/render/mesh/mesh_provider.h"
#include "uikit/render/mesh/outline_stroker.h"
#include "uikit/render/text/glyph_cache_types.h"

#include <cstdint>
#include <vector>

namespace Calyxa::Render {

class ShapeData;
struct GlyphCacheParams;

// What a font offers the shape cache. Shapes are keyed by the font's handle, not by this.
class GlyphOutlineSource {
 public:
  // Units of the outline coordinates per em (1024 in the usual fonts).
  virtual float GetReferenceSize() const = 0;
  virtual float GetDescent() const = 0;
  // The font's own outline of the glyph; none when it has none.
  virtual const ShapeData* GetGlyphOutline(uint16_t index) const = 0;
  virtual RectF GetGlyphBounds(uint16_t index) const = 0;
  // The heights glyph fitting aligns to (capitals' and lower case's tops, outline units); 0
  // when the font has none. Asked only when a glyph is fitted.
  virtual void GetFitHeights(int32_t* capitals, int32_t* lowerCase) const { *capitals = *lowerCase = 0; }
  // Fonts that make outlines or bitmaps for given pixel sizes.
  virtual bool MakesSizedGlyphs() const { return false; }
  virtual bool HasSizedOutline(uint16_t index, uint32_t size) const { return (void)index, (void)size, false; }
  virtual bool HasSizedBitmap(uint16_t index, uint32_t size) const { return (void)index, (void)size, false; }
  virtual void WriteSizedOutline(uint16_t index, uint32_t size, ShapeData* out) const { (void)index, (void)size, (void)out; }
  // Fills the rows (width x height bytes) and the rest of the bitmap's fields.
  virtual void WriteSizedBitmap(uint16_t index, uint32_t size, std::vector<uint8_t>* rows, GlyphBitmap* out) const {
    (void)index, (void)size, (void)rows, (void)out;
  }

 protected:
  ~GlyphOutlineSource() = default;
};

struct GlyphShapeKey {
  const void* Font = nullptr;  // the font's handle
  uint16_t GlyphIndex = 0;
  uint8_t HintedSize = 0, BitmapSize = 0;
  uint16_t Style = 0, OutlineLevel = 0;
  bool operator==(const GlyphShapeKey& o) const {
    return Font == o.Font && GlyphIndex == o.GlyphIndex && HintedSize == o.HintedSize && BitmapSize == o.BitmapSize &&
           Style == o.Style && OutlineLevel == o.OutlineLevel;
  }
};

struct GlyphShapeKeyHash {
  uint64_t operator()(const GlyphShapeKey& k) const {
    const uint64_t font = uint64_t(reinterpret_cast<uintptr_t>(k.Font));
    return uint64_t(k.GlyphIndex) ^ k.Style ^ k.OutlineLevel ^ k.BitmapSize ^ k.HintedSize ^ (font >> 6) ^ font;
  }
};

class GlyphShape : public RefCountBase, public MeshProvider {
 public:
  // Style_Plain: the font's own outline, kept so that its meshes last across texts.
  enum Style : uint16_t { Style_Italic = 1, Style_Bold = 2, Style_Plain = 4 };

  explicit GlyphShape(const GlyphShapeKey& key);
  ~GlyphShape() override;

  // The outline tessellated (see glyph_shape_mesh.h); its bounds whatever the matrix.
  bool GetMeshData(HAL* hal, MeshBase* mesh, MeshGenerationRequest* request, uint32_t variant) override;
  RectF* GetIdentityBounds(RectF* out, uint32_t) override;
  RectF* GetBounds(RectF* out, const Matrix2x4&, uint32_t) override;
  RectF* GetCorrectBounds(RectF* out, const Matrix2x4&, uint32_t) override;
  uint32_t GetLayerCount() override { return 1; }
  uint32_t GetFillMatrixCount(uint32_t, uint32_t) override { return 1; }
  void GetFillData(FillData* out, uint32_t variant, uint32_t styleIndex, uint32_t value) override;
  void GetFillMatrix(HAL*, MeshBase*, Matrix2x4* out, uint32_t, uint32_t, uint32_t) override { out->SetIdentity(); }
  // A mesh still uses the shape.
  bool IsInUse() const;

  GlyphShapeKey Key;
  GlyphShape* Prev = nullptr;
  GlyphShape* Next = nullptr;
  ShapeData* Outline;
  std::vector<uint8_t> BitmapRows;
  GlyphBitmap Bitmap;
  bool HasBitmap = false;
  float Bounds[4] = {0, 0, 0, 0};
};

class GlyphShapeCache {
 public:
  GlyphShapeCache(MemoryHeap* heap, const GlyphCacheParams* params);
  ~GlyphShapeCache();
  GlyphShapeCache(const GlyphShapeCache&) = delete;
  GlyphShapeCache& operator=(const GlyphShapeCache&) = delete;

  // The shape of a glyph at a pixel size with synthesized styles; fills the request's outline
  // fields. A plain glyph of a font with its own outline gives none (the request's Shape is the
  // font's outline); otherwise a new reference, or none for glyph 0xFFFF.
  GlyphShape* GetGlyphShape(GlyphRequest* request, const void* fontHandle, const GlyphOutlineSource* font,
                            const MeshTolerances& tolerances, uint16_t glyphIndex, float size, bool bold, bool italic, uint16_t outlineLevel);
  // The font's own outline of a glyph as a shape (counted; none without an outline), for the
  // meshes of vector text: kept in the table like derived shapes.
  GlyphShape* GetPlainShape(const void* fontHandle, const GlyphOutlineSource* font, uint16_t glyphIndex);
  // Writes the shape's outline from a source outline.
  void BuildGlyphShape(GlyphShape* shape, const MeshTolerances& tolerances, const ShapeData& source, bool bold,
                       bool italic, uint16_t outlineLevel, float descent, float referenceSize);
  // True when the first sub-shape's outermost path turns positively (y down).
  static bool GetOutlineOrientation(const ShapeData& outline);
  // The bounds of an outline with curve extremes; empty (1e30, 1e30, -1e30, -1e30) without paths.
  static RectF ComputeOutlineBounds(const ShapeData& outline);

  void RemoveFont(const void* fontHandle);
  void Clear();
  size_t GetCount() const { return table_.GetSize(); }
  GlyphShape* GetOldest() const { return head_; }

 private:
  // Drops unused shapes from the oldest end while the table is over its limit.
  void Trim();
  void Unlink(GlyphShape* s);
  void Append(GlyphShape* s);
  void Drop(GlyphShape* s);
  void CopyOut(const GlyphShape* s, GlyphRequest* request) const;
  void ComputeShapeBounds(GlyphShape* shape, const ShapeData& outline, const GlyphOutlineSource* font) const;

  MemoryHeap* heap_;
  const GlyphCacheParams* params_;
  HashTable<GlyphShapeKey, GlyphShape*, GlyphShapeKeyHash> table_;
  GlyphShape* head_ = nullptr;  // oldest
  GlyphShape* tail_ = nullptr;  // newest
  LinearArena strokerArena_, firstArena_, secondArena_;
  OutlineStroker stroker_;
  PolygonCollector first_, second_;
};

}  // namespace Calyxa::Render
