/*
 * Caches styled and sized glyph outlines keyed by font, glyph index, sizes, style and outline
 * level. Each entry is a reference-counted GlyphShape held in a hash table and in a doubly linked
 * list running from least to most recently used. GetGlyphShape and GetPlainShape move a hit to the
 * tail; on a miss they call Trim and build a new shape. BuildGlyphShape either copies the source
 * through an italic shear or passes it through the stroker into PolygonCollector buffers for bold
 * and outlined glyphs. The stroker and collectors are reused across calls.
 */
#include "uikit/render/text/glyph_shape_cache.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/render/mesh/curve_flattening.h"
#include "uikit/render/mesh/mesh_key.h"
#include "uikit/render/mesh/path_bounds.h"
#include "uikit/render/mesh/tess_outline_base.h"
#include "uikit/render/text/glyph_cache_types.h"
#include "uikit/render/text/packed_path_data.h"
#include "uikit/render/text/packed_path_reader.h"

#include <algorithm>
#include <cmath>

namespace Calyxa::Render {

namespace {

// The italic shear about the descent line: x' = x + k (y + descent).
struct Shear {
  // A K of zero leaves every point in place, which is how non-italic glyphs pass through Map.
  float K = 0, Descent = 0;
  void Map(float x, float y, float* ox, float* oy) const {
    *ox = x + K * (y + Descent);
    *oy = y;
  }
};

// Scaling happens in double, and the clamp keeps the result in a range that converts to int32
// without overflow.
int32_t Truncated(float v, float scale) {
  const double d = std::trunc(double(v) * double(scale));
  return int32_t(std::clamp(d, -536870912.0, 536870911.0));
}

// Passes points on to the stroker with y stretched a thousand times, so that the stroke's
// width acts on x alone; keeps the last point in the caller's units for curve flattening.
class StretchAdapter : public TessOutlineBase {
 public:
  // Clear and ClosePath do nothing here; BuildGlyphShape closes paths on the stroker itself.
  explicit StretchAdapter(TessBase* sink) : sink_(sink) {}
  void Clear() override {}
  float GetLastX() const override { return lastX_; }
  float GetLastY() const override { return lastY_; }
  void AddVertex(float x, float y) override {
    lastX_ = x;
    lastY_ = y;
    sink_->AddVertex(x, y * 1000.0f);
  }
  void ClosePath() override {}

 private:
  TessBase* sink_;
  float lastX_ = 0, lastY_ = 0;
};

// The four floats go in the order x1, y1, x2, y2, the layout of GlyphShape::Bounds and
// GlyphRequest::Bounds.
void StoreBounds(const RectF& b, float* out) {
  out[0] = b.x1, out[1] = b.y1, out[2] = b.x2, out[3] = b.y2;
}

// Writes one polygon of points as a packed path with lines between truncated points.
template <typename PointAt>
void WritePolygon(ShapeData* out, uint32_t kind, uint32_t count, PointAt at) {
  // The start point goes in as floats, and each later point as a delta from the writer's current
  // truncated position st.X, st.Y. Absolute positions therefore equal the truncated points, with
  // no rounding carried over.
  PathWriteState st;
  float x, y;
  at(0, &x, &y);
  out->StartPath(&st, kind, 1, 0, 0, x, y);
  for (uint32_t i = 1; i < count; ++i) {
    at(i, &x, &y);
    out->WriteLine(&st, Truncated(x, out->WriteScale) - st.X, Truncated(y, out->WriteScale) - st.Y);
  }
  out->WriteClosingLine(&st);
  out->EndPath();
}

}  // namespace

// Every shape starts with an empty ShapeData of its own, which GetPlainShape replaces with the
// font's outline.
GlyphShape::GlyphShape(const GlyphShapeKey& key) : Key(key), Outline(new ShapeData) {}

// This releases whichever outline the shape holds, its own or a shared one.
GlyphShape::~GlyphShape() {
  if (Outline) Outline->Release();
}

// A shape counts as in use while its KeySet is present and non-empty, and Trim spares such shapes.
bool GlyphShape::IsInUse() const { return KeySet && !KeySet->IsEmpty(); }

GlyphShapeCache::GlyphShapeCache(MemoryHeap* heap, const GlyphCacheParams* params)
    : heap_(heap),
      params_(params),
      strokerArena_(heap, 8192),
      firstArena_(heap, 8192),
      secondArena_(heap, 8192),
      stroker_(&strokerArena_),
      first_(&firstArena_),
      second_(&secondArena_) {}

GlyphShapeCache::~GlyphShapeCache() { Clear(); }

// Each conditional reference picks either the neighbour's link or the list end (head_ or tail_) to
// patch.
void GlyphShapeCache::Unlink(GlyphShape* s) {
  (s->Prev ? s->Prev->Next : head_) = s->Next;
  (s->Next ? s->Next->Prev : tail_) = s->Prev;
  s->Prev = s->Next = nullptr;
}

void GlyphShapeCache::Append(GlyphShape* s) {
  s->Prev = tail_;
  s->Next = nullptr;
  (tail_ ? tail_->Next : head_) = s;
  tail_ = s;
}

// The cache's reference is released last, and callers holding their own references keep the shape
// alive.
void GlyphShapeCache::Drop(GlyphShape* s) {
  Unlink(s);
  table_.Remove(s->Key);
  s->Release();
}

void GlyphShapeCache::Clear() {
  while (head_) Drop(head_);
  table_.Clear();
}

// The next pointer is taken before Drop, which unlinks s and may free it.
void GlyphShapeCache::RemoveFont(const void* fontHandle) {
  for (GlyphShape* s = head_; s;) {
    GlyphShape* next = s->Next;
    if (s->Key.Font == fontHandle) Drop(s);
    s = next;
  }
}

// Shape and Bitmap point into the cached shape, so they stay valid only while the caller keeps its
// reference.
void GlyphShapeCache::CopyOut(const GlyphShape* s, GlyphRequest* r) const {
  r->HintedShapeSize = s->Key.HintedSize;
  r->BitmapSize = s->Key.BitmapSize;
  r->Shape = s->Outline;
  r->Bitmap = s->HasBitmap ? &s->Bitmap : nullptr;
  std::copy(s->Bounds, s->Bounds + 4, r->Bounds);
  r->ShapeNominalSize = s->Outline->NominalSize;
}

// Only the least recently used end is visited, at most min(excess, limit) entries, and shapes in
// use are skipped but still counted. With limit 100 and 130 entries, 30 entries are checked, and
// the table can stay above the limit.
void GlyphShapeCache::Trim() {
  const size_t limit = params_->ShapeCacheLimit;
  if (table_.GetSize() > limit) {
    size_t visits = std::min(table_.GetSize() - limit, limit);
    for (GlyphShape* s = head_; s && visits; --visits) {
      GlyphShape* next = s->Next;
      if (!s->IsInUse()) Drop(s);
      s = next;
    }
  }
}

GlyphShape* GlyphShapeCache::GetPlainShape(const void* fontHandle, const GlyphOutlineSource* font, uint16_t glyphIndex) {
  // Index 0xFFFF and glyphs without an outline yield null.
  if (!font || glyphIndex == 0xFFFF) return nullptr;
  const ShapeData* own = font->GetGlyphOutline(glyphIndex);
  if (!own) return nullptr;
  GlyphShapeKey key;
  // Without a handle, the source pointer itself identifies the font in the key.
  key.Font = fontHandle ? fontHandle : font;
  key.GlyphIndex = glyphIndex;
  key.Style = GlyphShape::Style_Plain;
  // A hit moves to the tail as most recently used and gains a reference for the caller.
  if (GlyphShape** found = table_.Get(key)) {
    GlyphShape* s = *found;
    Unlink(s);
    Append(s);
    s->AddRef();
    return s;
  }
  Trim();
  auto* shape = new (heap_) GlyphShape(key);
  if (!shape) return nullptr;
  // The font's own outline, shared.
  if (shape->Outline) shape->Outline->Release();
  shape->Outline = const_cast<ShapeData*>(own);
  shape->Outline->AddRef();
  StoreBounds(font->GetGlyphBounds(glyphIndex), shape->Bounds);
  // When the table refuses the key, the shape is returned outside the list and table, held by the
  // caller alone.
  if (!table_.Add(key, shape)) return shape;
  Append(shape);
  // The cache keeps a reference of its own, which Drop releases.
  shape->AddRef();
  return shape;
}

GlyphShape* GlyphShapeCache::GetGlyphShape(GlyphRequest* r, const void* fontHandle, const GlyphOutlineSource* font,
                                           const MeshTolerances& tol, uint16_t glyphIndex, float size, bool bold, bool italic,
                                           uint16_t outlineLevel) {
  // All outputs are reset first so that every early return leaves the request zeroed. Source and
  // NominalSize are filled as soon as the font is known.
  r->HintedShapeSize = r->BitmapSize = r->ShapeNominalSize = 0;
  r->Shape = nullptr;
  r->Bitmap = nullptr;
  std::fill(r->Bounds, r->Bounds + 4, 0.0f);
  r->Source = font;
  if (!font) return nullptr;
  r->NominalSize = font->GetReferenceSize();
  if (glyphIndex == 0xFFFF) return nullptr;

  GlyphShapeKey key;
  key.Font = fontHandle ? fontHandle : font;
  key.GlyphIndex = glyphIndex;
  // Sized outlines and bitmaps exist only for whole sizes 1 to 255 because the key holds them in a
  // byte; a size of 12.7 looks up size 12.
  if (font->MakesSizedGlyphs() && size >= 1 && size < 256) {
    const uint32_t n = uint32_t(size);
    if (font->HasSizedOutline(glyphIndex, n)) key.HintedSize = uint8_t(n);
    if (font->HasSizedBitmap(glyphIndex, n)) key.BitmapSize = uint8_t(n);
  }
  key.Style = uint16_t((bold ? GlyphShape::Style_Bold : 0) | (italic ? GlyphShape::Style_Italic : 0));
  key.OutlineLevel = outlineLevel;

  const ShapeData* own = font->GetGlyphOutline(glyphIndex);
  // A request with no style, size or outline level uses the font's outline directly and returns
  // null with no cache entry. Without such an outline it falls through to the cache.
  if (!key.Style && !key.HintedSize && !key.BitmapSize && !key.OutlineLevel) {
    r->Shape = own;
    if (own) {
      StoreBounds(font->GetGlyphBounds(glyphIndex), r->Bounds);
      return nullptr;
    }
  }

  if (GlyphShape** found = table_.Get(key)) {
    GlyphShape* s = *found;
    Unlink(s);
    Append(s);
    CopyOut(s, r);
    s->AddRef();
    return s;
  }

  Trim();

  auto* shape = new (heap_) GlyphShape(key);
  if (!shape) return nullptr;
  // A shape whose outline allocation failed is released and not cached.
  if (!shape->Outline) {
    shape->Release();
    return nullptr;
  }
  const float reference = font->GetReferenceSize();
  // Unsized glyphs with an outline are styled from the font's own outline. Otherwise the font
  // writes the outline for HintedSize: straight into the shape when no style or outline level
  // applies, or into a temporary that is measured and then styled.
  if (!key.HintedSize && own) {
    StoreBounds(font->GetGlyphBounds(glyphIndex), shape->Bounds);
    BuildGlyphShape(shape, tol, *own, bold, italic, outlineLevel, font->GetDescent(), reference);
  } else if (!key.Style && !key.OutlineLevel) {
    font->WriteSizedOutline(glyphIndex, key.HintedSize, shape->Outline);
    ComputeShapeBounds(shape, *shape->Outline, font);
  } else {
    auto* made = new ShapeData;
    if (made) {
      font->WriteSizedOutline(glyphIndex, key.HintedSize, made);
      ComputeShapeBounds(shape, *made, font);
      BuildGlyphShape(shape, tol, *made, bold, italic, outlineLevel, font->GetDescent(), reference);
      made->Release();
    }
  }
  if (key.BitmapSize) {
    shape->HasBitmap = true;
    font->WriteSizedBitmap(glyphIndex, key.BitmapSize, &shape->BitmapRows, &shape->Bitmap);
    // The rows live in the shape; a bitmap that claims more than it holds keeps what is there.
    shape->Bitmap.Data = shape->BitmapRows.data();
    // With width 10, 95 bytes and a claimed height of 12, the height becomes 9.
    if (size_t(shape->Bitmap.Width) * shape->Bitmap.Height > shape->BitmapRows.size())
      shape->Bitmap.Height = shape->Bitmap.Width ? uint32_t(shape->BitmapRows.size() / shape->Bitmap.Width) : 0;
    shape->Bitmap.Size = key.BitmapSize;
  }
  CopyOut(shape, r);
  if (!table_.Add(key, shape)) return shape;  // no room in the table: the caller's reference only
  Append(shape);
  shape->AddRef();
  return shape;
}

// Unsized shapes keep the font's box unless it is empty or inverted and the outline has content.
// Sized shapes measure their outline whenever it has content.
void GlyphShapeCache::ComputeShapeBounds(GlyphShape* shape, const ShapeData& outline,
                                         const GlyphOutlineSource* font) const {
  const RectF fb = font->GetGlyphBounds(shape->Key.GlyphIndex);
  RectF b = fb;
  if (!shape->Key.HintedSize) {
    if ((fb.x1 >= fb.x2 || fb.y1 >= fb.y2) && !outline.IsEmpty()) b = ComputeOutlineBounds(outline);
  } else if (!outline.IsEmpty()) {
    b = ComputeOutlineBounds(outline);
  }
  StoreBounds(b, shape->Bounds);
}

// Curved edges go to the bounds with their control points, and straight ones as lines.
RectF GlyphShapeCache::ComputeOutlineBounds(const ShapeData& outline) {
  OutlineBounds bounds;
  PackedPathReader reader(outline);
  PackedPath path;
  while (reader.NextPath(&path)) {
    bounds.StartPath(float(path.StartX), float(path.StartY));
    PackedEdge e;
    while (reader.NextEdge(&e)) {
      if (e.EdgeType == PackedEdge::Curve) {
        bounds.QuadTo(float(e.CX), float(e.CY), float(e.AX), float(e.AY));
      } else {
        bounds.LineTo(float(e.AX), float(e.AY));
      }
    }
  }
  return bounds.Bounds;
}

// The box accumulates across filled paths without reset, and the path that last widened it decides
// the result: a positive area gives true. Control points count as polygon vertices, a path not
// ending at its start is closed for the area, and with no filled path the result is true.
bool GlyphShapeCache::GetOutlineOrientation(const ShapeData& outline) {
  bool result = true;
  float box[4] = {1e10f, 1e10f, -1e10f, -1e10f};
  float best[4] = {1e10f, 1e10f, -1e10f, -1e10f};
  auto include = [&](float x, float y) {
    box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
    box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
  };
  PackedPathReader reader(outline);
  PackedPath path;
  while (reader.NextFilledPath(&path)) {
    double area = 0;
    float px = float(path.StartX), py = float(path.StartY);
    include(px, py);
    auto lineTo = [&](float x, float y) {
      area += double(px) * y - double(x) * py;
      px = x, py = y;
      include(x, y);
    };
    PackedEdge e;
    while (reader.NextEdge(&e)) {
      if (e.EdgeType == PackedEdge::Curve) lineTo(float(e.CX), float(e.CY));
      lineTo(float(e.AX), float(e.AY));
    }
    if (px != float(path.StartX) || py != float(path.StartY)) lineTo(float(path.StartX), float(path.StartY));
    if (box[0] < best[0] || box[1] < best[1] || box[2] > best[2] || box[3] > best[3]) {
      std::copy(box, box + 4, best);
      result = area > 0;
    }
  }
  return result;
}

void GlyphShapeCache::BuildGlyphShape(GlyphShape* shape, const MeshTolerances& tolerances, const ShapeData& source,
                                      bool bold, bool italic, uint16_t outlineLevel, float descent,
                                      float referenceSize) {
  if (source.IsEmpty()) return;
  ShapeData* out = shape->Outline;
  MeshTolerances tol = tolerances;
  // Tolerances scale with the reference size over 64, so a reference of 1024 multiplies them by
  // 16.
  tol.CurveTolerance *= referenceSize / 64;
  tol.SecondCurveTolerance *= referenceSize / 64;
  Shear m;
  if (italic) {
    // The tangent of the negated slant angle gives the shear applied about the descent line.
    m.K = std::tan(-params_->SlantAngle);
    m.Descent = descent;
  }
  const float ws = out->WriteScale;

  // Without bold or an outline level, the source is copied path by path through the shear, and its
  // curves are kept.
  if (!bold && !outlineLevel) {
    PackedPathReader reader(source);
    PackedPath path;
    while (reader.NextFilledPath(&path)) {
      PathWriteState st;
      float x, y;
      m.Map(float(path.StartX), float(path.StartY), &x, &y);
      out->StartPath(&st, path.Kind, path.Fill0, path.Fill1, path.Stroke, x, y);
      PackedEdge e;
      while (reader.NextEdge(&e)) {
        if (e.EdgeType == PackedEdge::Curve) {
          float cx, cy;
          m.Map(float(e.CX), float(e.CY), &cx, &cy);
          m.Map(float(e.AX), float(e.AY), &x, &y);
          // Both the control point and the anchor of a curve are written as offsets from the
          // edge's start.
          const int32_t x0 = st.X, y0 = st.Y;
          out->WriteCurve(&st, Truncated(cx, ws) - x0, Truncated(cy, ws) - y0, Truncated(x, ws) - x0,
                          Truncated(y, ws) - y0);
        } else {
          m.Map(float(e.AX), float(e.AY), &x, &y);
          out->WriteLine(&st, Truncated(x, ws) - st.X, Truncated(y, ws) - st.Y);
        }
      }
      out->WriteClosingLine(&st);
      out->EndPath();
    }
    out->EndShape();
    return;
  }

  // The winding of the path with the largest box decides which side GenerateSide keeps.
  const bool orientation = GetOutlineOrientation(source);
  stroker_.Clear();
  first_.Clear();
  stroker_.SetTolerances(tol);
  // Bold always strokes with round joins, whatever an outlined glyph made before asked for.
  stroker_.SetLineJoin(OutlineStroker::Join_Round);
  stroker_.SetHalfWidth(bold ? referenceSize * params_->EmboldenRatio * 0.5f : 0.0f);
  StretchAdapter adapter(&stroker_);
  {
    PackedPathReader reader(source);
    PackedPath path;
    while (reader.NextFilledPath(&path)) {
      float x, y;
      m.Map(float(path.StartX), float(path.StartY), &x, &y);
      adapter.AddVertex(x, y);
      PackedEdge e;
      while (reader.NextEdge(&e)) {
        if (e.EdgeType == PackedEdge::Curve) {
          float cx, cy;
          m.Map(float(e.CX), float(e.CY), &cx, &cy);
          m.Map(float(e.AX), float(e.AY), &x, &y);
          QuadTo(&adapter, tol, cx, cy, x, y);
        } else {
          m.Map(float(e.AX), float(e.AY), &x, &y);
          adapter.AddVertex(x, y);
        }
      }
      stroker_.ClosePath();
      stroker_.GenerateSide(&first_, !orientation);
    }
  }
  // first_ holds y still stretched a thousand times by the adapter, and this restores the caller's
  // units.
  auto firstPoint = [this](uint32_t i, float* x, float* y) {
    const PolygonCollector::Point& p = first_.GetPoint(i);
    *x = p.x;
    *y = p.y * 0.001f;
  };
  PolygonCollector* result = &first_;
  // The outline level strokes first_'s polygons again with miter joins at level x
  // OutlineWidthRatio x reference / 2 per side. These are unstretched units, so second_ is read
  // without scaling.
  if (outlineLevel) {
    second_.Clear();
    stroker_.Clear();
    stroker_.SetLineJoin(OutlineStroker::Join_Miter);
    stroker_.SetHalfWidth(float(outlineLevel) * params_->OutlineWidthRatio * referenceSize * 0.5f);
    for (uint32_t k = 0; k < first_.GetPolygonCount(); ++k) {
      const PolygonCollector::Polygon& poly = first_.GetPolygon(k);
      if (poly.count <= 2) continue;
      for (uint32_t i = 0; i < poly.count; ++i) {
        float x, y;
        firstPoint(poly.first + i, &x, &y);
        stroker_.AddVertex(x, y);
      }
      stroker_.ClosePath();
      stroker_.GenerateStroke(&second_);
    }
    result = &second_;
  }
  bool written = false;
  for (uint32_t k = 0; k < result->GetPolygonCount(); ++k) {
    const PolygonCollector::Polygon& poly = result->GetPolygon(k);
    // Polygons of two points or fewer are skipped in both passes.
    if (poly.count <= 2) continue;
    // The first polygon written gets kind 2 and every later one gets kind 1.
    const uint32_t kind = written ? 1 : 2;
    written = true;
    if (result == &first_) {
      WritePolygon(out, kind, poly.count, [&](uint32_t i, float* x, float* y) { firstPoint(poly.first + i, x, y); });
    } else {
      WritePolygon(out, kind, poly.count, [&](uint32_t i, float* x, float* y) {
        const PolygonCollector::Point& p = second_.GetPoint(poly.first + i);
        *x = p.x;
        *y = p.y;
      });
    }
  }
  // The shared stroker and collectors are left empty for the next call.
  out->EndShape();
  stroker_.Clear();
  first_.Clear();
  second_.Clear();
}

}  // namespace Calyxa::Render
