/*
 * Rasterizes the glyph outlines of fonts into shared 8-bit alpha textures and gives each font
 * per-glyph texture coordinates. CollectGlyphs reads each outline once, keeping its steps, padded
 * pixel box and hash, and points an outline repeated within one font at its first record.
 * PackRects places the remaining boxes with the rectangle packer, in one batch or one batch per
 * font. CreateTextures sizes each texture to its content, rasterizes the kept steps into it and
 * writes every glyph's coordinates, with duplicates taking their source's rectangle. The hash and
 * comparison helpers fold and compare outline bytes the same way the packer does.
 */
#include "uikit/orl/font/font_packer.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/font/font.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/font/texture_glyph_data.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/shape/shape_data.h"
#include "uikit/orl/text/rect_packer.h"
#include "uikit/render/hal/hal_types.h"
#include "uikit/render/image/raw_image.h"
#include "uikit/render/mesh/curve_flattening.h"
#include "uikit/render/text/cell_rasterizer.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace Calyxa::Orl {

namespace {

// One path or edge of an outline as its reader delivers it.
struct OutlineStep {
  // Path results stay below 10 and edge results are shifted up by 10, so later passes tell the two
  // kinds apart by Result < 10.
  int Result;  // the path result, or 10 + the edge result
  // A path's start point, a line's end point, or a curve's control point followed by its anchor
  // point.
  float Values[4];
  // A path's three style values. OutlineBounds compares the first two to decide whether the path
  // widens the box.
  uint32_t Styles[3];
};

// Walks an outline, calling visit(step) for every path and edge.
template <typename F>
void WalkOutline(const ShapeData& outline, F&& visit) {
  ShapePathState state;
  OutlineStep step{};
  for (int r; (r = outline.ReadPathInfo(&state, step.Values, step.Styles)) != ShapeData::Path_End;) {
    step.Result = r;
    // Zeroed so that the unused half of a kept path step holds zeros rather than whatever the
    // reader left there.
    step.Values[2] = step.Values[3] = 0;
    visit(step, true);
    // One edge buffer per path, reused for each edge within it. This is why line steps clear their
    // second pair, so that a line after a curve does not keep the curve's anchor.
    OutlineStep edge{};
    for (int e; (e = outline.ReadEdge(&state, edge.Values)) != ShapeData::Edge_End;) {
      edge.Result = 10 + e;
      if (e == ShapeData::Edge_Line) edge.Values[2] = edge.Values[3] = 0;
      visit(edge, false);
    }
  }
}

void FoldBytes(uint32_t* h, const void* data, size_t size) {
  const auto* b = static_cast<const uint8_t*>(data);
  // Folds the bytes from last to first as h = h * 33 ^ byte. For example, h 5381 and the single
  // byte 1 give 177573 ^ 1 = 177572. The unsigned arithmetic wraps.
  for (size_t i = size; i-- > 0;) *h = (*h * 33) ^ b[i];
}

// The bounds of the paths that fill one side only, with the extreme points of curves; with
// `hash`, the outline's hash (GlyphShapeHash) from the same walk.
// With `keep`, every step is appended there as well, so that later passes need not read the
// outline again.
bool OutlineBounds(const ShapeData& outline, float box[4], uint32_t* hash = nullptr, ArrayBuf<OutlineStep>* keep = nullptr) {
  // Seeded like GlyphShapeHash and folded over the same bytes in the same order, so both give one
  // value for one outline.
  if (hash) *hash = 5381;
  bool any = false;
  float x = 0, y = 0;
  // True while the current path's first two styles differ. Only such paths widen the box, but
  // every path and edge is still hashed and kept.
  bool counting = false;
  auto add = [&](float px, float py) {
    if (!any) {
      box[0] = box[2] = px, box[1] = box[3] = py;
      any = true;
      return;
    }
    box[0] = std::fmin(box[0], px), box[1] = std::fmin(box[1], py);
    box[2] = std::fmax(box[2], px), box[3] = std::fmax(box[3], py);
  };
  WalkOutline(outline, [&](const OutlineStep& s, bool path) {
    if (keep) keep->PushBack(s);
    if (hash) {
      if (path) {
        FoldBytes(hash, s.Values, 8);
        FoldBytes(hash, s.Styles, sizeof(s.Styles));
      } else {
        FoldBytes(hash, s.Values, s.Result == 10 + ShapeData::Edge_Line ? 8 : 16);
      }
    }
    if (path) {
      counting = s.Styles[0] != s.Styles[1];
      x = s.Values[0], y = s.Values[1];
      if (counting) add(x, y);
      return;
    }
    if (!counting) return;
    if (s.Result == 10 + ShapeData::Edge_Line) {
      x = s.Values[0], y = s.Values[1];
      add(x, y);
      return;
    }
    const float cx = s.Values[0], cy = s.Values[1], ax = s.Values[2], ay = s.Values[3];
    // Where the derivative of each coordinate is zero inside the curve.
    auto extreme = [](float p0, float p1, float p2, float* t) {
      // The parameter where the coordinate's derivative vanishes. For example, p0 0, p1 10, p2 0
      // give d -20 and t 0.5, and the curve point there is 5, so the box reaches 5 rather than the
      // control point 10.
      const float d = p0 - 2 * p1 + p2;
      if (d == 0) return false;
      *t = (p0 - p1) / d;
      // The ends are excluded because they are added as anchors anyway.
      return *t > 0 && *t < 1;
    };
    float t;
    auto at = [&](float tt) {
      const float u = 1 - tt;
      add(u * u * x + 2 * u * tt * cx + tt * tt * ax, u * u * y + 2 * u * tt * cy + tt * tt * ay);
    };
    if (extreme(x, cx, ax, &t)) at(t);
    if (extreme(y, cy, ay, &t)) at(t);
    // The anchor becomes the start point of the next edge.
    x = ax, y = ay;
    add(x, y);
  });
  // False when nothing was counted, or when the box has no positive width and height, as with a
  // lone horizontal line.
  return any && box[2] > box[0] && box[3] > box[1];
}

// Whether two runs of steps are one outline: the same results, and byte-identical start points,
// styles and edges.
bool SameSteps(const OutlineStep* a, const OutlineStep* b, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (a[i].Result != b[i].Result) return false;
    const bool path = a[i].Result < 10;
    // The same byte counts the hash folds: 8 for starts and line ends, 16 for curves.
    const size_t bytes = path ? 8 : (a[i].Result == 10 + ShapeData::Edge_Line ? 8 : 16);
    if (std::memcmp(a[i].Values, b[i].Values, bytes) != 0) return false;
    if (path && std::memcmp(a[i].Styles, b[i].Styles, sizeof(a[i].Styles)) != 0) return false;
  }
  return true;
}

// One glyph to pack. Box starts as the padded outline box in pixels and, once placed, becomes the
// rectangle in texture pixels. Origin is then the glyph's origin in those same pixels.
struct GlyphRecord {
  FontResource* Font;
  uint32_t GlyphIndex;
  uint32_t StepFirst, StepCount;  // the outline's steps in the packer's step list
  int32_t Source;   // an earlier record of the same font with the same outline, or -1
  int32_t Texture;  // -1 when the packer could not place it
  float Box[4];
  float Origin[2];
};

class FontPacker {
 public:
  // Without a heap, the packer falls back to the global heap.
  FontPacker(FontPackParams* params, Render::ImageCreator* creator, uint32_t* idCounter, MemoryHeap* heap)
      : params_(params), nominal_(params->NominalGlyphSize), pad_(params->PadPixels), width_(params->TextureWidth),
        height_(params->TextureHeight), idCounter_(idCounter), heap_(heap ? heap : GlobalHeap) {
    (void)creator;
    // Each bin the packer fills becomes one texture of the configured size.
    packer_.SetBinSize(width_, height_);
  }

  void PackFonts(FontResource* const* fonts, uint32_t count) {
    size_t reserve = 0;
    // This first pass runs before any font gets data, so a font listed twice is counted twice;
    // that only reserves extra room.
    for (uint32_t i = 0; i < count; ++i) {
      if (Packs(fonts[i])) reserve += fonts[i]->GetFont()->GetGlyphShapeCount();
    }
    records_.Reserve(reserve);
    // A glyph outline is a few dozen paths and edges: room for them up front saves regrowing.
    steps_.Reserve(reserve * 32);
    duplicates_.clear();
    for (uint32_t i = 0; i < count; ++i) {
      // Packs is asked again here. A font already collected earlier in this loop now has glyph
      // data and is skipped.
      if (Packs(fonts[i])) CollectGlyphs(fonts[i]);
    }
    // Textures can only be made once every record exists and has been placed; PackRects returns
    // how many there are.
    CreateTextures(PackRects());
  }

 private:
  bool Packs(FontResource* resource) const {
    Font* font = resource ? resource->GetFont() : nullptr;
    // A font that already has texture glyph data is left alone.
    if (!font || font->GetTextureGlyphData()) return false;
    return params_->MaxGlyphCount == 0 || font->GetGlyphShapeCount() <= params_->MaxGlyphCount;
  }

  // Pixels per outline unit: 1536 units map to the nominal size, for example 48 / 1536 = 1/32.
  float Scale() const { return float(nominal_) / 1536.0f; }

  void CollectGlyphs(FontResource* resource) {
    Font* font = resource->GetFont();
    const uint32_t count = font->GetGlyphShapeCount();
    if (count == 0) return;
    auto* data = new (heap_) TextureGlyphData(count, false);
    if (!data) return;
    data->NominalGlyphSize = nominal_;
    data->PadPixels = pad_;
    data->TextureWidth = width_;
    data->TextureHeight = height_;
    // Setting the data at once also makes later Packs calls skip this font.
    font->SetTextureGlyphData(data);
    data->Release();
    const float s = Scale();
    for (uint32_t i = 0; i < count; ++i) {
      if (data->GetTextureGlyph(i)->GetImage()) continue;
      const GlyphShapeData* outline = font->GetGlyphShape(i);
      float b[4];
      uint32_t hash = 0;
      const size_t firstStep = steps_.GetSize();
      // The steps are appended while the box is computed. A glyph that is not kept takes them back
      // off, so steps_ holds only recorded glyphs.
      if (!outline || !OutlineBounds(*outline, b, &hash, &steps_)) {
        steps_.Truncate(firstStep);
        continue;
      }
      // Texture is set later by PackBatch. For example, outline box (0, -1024, 512, 0) at 1/32
      // pixel per unit with pad 3 gives (-3, -35, 19, 3).
      GlyphRecord r{resource, i, uint32_t(firstStep), uint32_t(steps_.GetSize() - firstStep), -1, 0,
                    {b[0] * s - float(pad_), b[1] * s - float(pad_), b[2] * s + float(pad_), b[3] * s + float(pad_)}, {0, 0}};
      // Drops boxes that scale to nothing. For example, a zero nominal size with no padding leaves
      // all four values at 0.
      if (!(r.Box[2] > r.Box[0] && r.Box[3] > r.Box[1])) {
        steps_.Truncate(firstStep);
        continue;
      }
      const uint64_t address = reinterpret_cast<uintptr_t>(resource);
      // Mixing in the font's address spreads identical outlines of different fonts over different
      // keys. A match below still needs the same font, the same step count and byte-equal steps.
      const uint64_t key = (address >> 6) ^ hash ^ address;
      auto range = duplicates_.equal_range(key);
      for (auto it = range.first; it != range.second && r.Source < 0; ++it) {
        const GlyphRecord& other = records_[it->second];
        if (other.Font == resource && other.StepCount == r.StepCount &&
            SameSteps(&steps_[other.StepFirst], &steps_[r.StepFirst], r.StepCount)) {
          r.Source = int32_t(it->second);
        }
      }
      // Only originals are indexed, so a Source always names a record with no Source of its own.
      // Placed relies on this single level.
      if (r.Source < 0) duplicates_.emplace(key, uint32_t(records_.GetSize()));
      records_.PushBack(r);
    }
  }

  uint32_t PackBatch(size_t first, size_t end, uint32_t base) {
    // Each batch starts from an empty packer. Its bins become textures base, base + 1, and so on.
    packer_.Clear();
    for (size_t j = first; j < end; ++j) {
      GlyphRecord& r = records_[j];
      // Duplicates take no rectangle; they read their source's placement later.
      if (r.Source >= 0) continue;
      // Until placed, a record belongs to no texture: rectangles the packer leaves out stay so.
      r.Texture = -1;
      // The width in whole pixels, for example 22 for a box from -3 to 19.
      const float w = std::ceil(r.Box[2]) - std::floor(r.Box[0]);
      const float h = std::ceil(r.Box[3]) - std::floor(r.Box[1]);
      // A box larger than a texture is never added and keeps Texture -1.
      if (w > float(width_) || h > float(height_)) continue;
      packer_.AddRect(uint32_t(w), uint32_t(h), uint32_t(j));
    }
    packer_.Pack();
    for (size_t p = 0; p < packer_.GetBinCount(); ++p) {
      const RectPacker::Bin& bin = packer_.GetBin(p);
      for (uint32_t k = 0; k < bin.Count; ++k) {
        const RectPacker::Placement& at = packer_.GetPlacement(bin.First + k);
        GlyphRecord& r = records_[at.Id];
        const float w = std::ceil(r.Box[2]) - std::floor(r.Box[0]);
        const float h = std::ceil(r.Box[3]) - std::floor(r.Box[1]);
        // Origin must be taken before Box is overwritten, as the placement minus the old box
        // corner. Placed at (0, 0) with corner (-3, -35), the origin is (3, 35).
        r.Origin[0] = float(at.X) - r.Box[0];
        r.Origin[1] = float(at.Y) - r.Box[1];
        r.Box[0] = float(at.X), r.Box[1] = float(at.Y);
        r.Box[2] = float(at.X) + w, r.Box[3] = float(at.Y) + h;
        r.Texture = int32_t(base + p);
      }
    }
    return uint32_t(packer_.GetBinCount());
  }

  uint32_t PackRects() {
    uint32_t total = 0;
    size_t first = 0;
    // Records are appended font by font, so each font's records are contiguous and a duplicate's
    // source lies in the same batch. A batch ends where the font changes.
    if (params_->SeparateTextures) {
      for (size_t j = 1; j < records_.GetSize(); ++j) {
        if (records_[j].Font != records_[j - 1].Font) {
          total += PackBatch(first, j, total);
          first = j;
        }
      }
    }
    total += PackBatch(first, records_.GetSize(), total);
    return total;
  }

  const GlyphRecord& Placed(const GlyphRecord& r) const { return r.Source >= 0 ? records_[size_t(r.Source)] : r; }

  // Rounds the extent up to a power of two, or to the limit once it exceeds half the limit. With
  // limit 1024, extent 300 gives 512 and extent 600 gives 1024.
  static uint32_t TextureSide(float extent, uint32_t limit) {
    const uint32_t a = uint32_t(std::ceil(extent));
    if (a > limit / 2) return limit;
    uint32_t side = 1;
    while (side < a) side <<= 1;
    return side;
  }

  void CreateTextures(uint32_t textures) {
    for (uint32_t t = 0; t < textures; ++t) {
      // a and b are the largest right and bottom edges of the originals on this texture. The
      // texture covers them from its corner.
      float a = 0, b = 0;
      for (size_t j = 0; j < records_.GetSize(); ++j) {
        const GlyphRecord& r = records_[j];
        if (r.Source >= 0 || r.Texture != int32_t(t)) continue;
        a = std::fmax(a, std::ceil(r.Box[2]));
        b = std::fmax(b, std::ceil(r.Box[3]));
      }
      const Render::ImageSize size{TextureSide(a, width_), TextureSide(b, height_)};
      Render::RawImage* image = Render::RawImage::Create(Render::Format_A8, 1, size, 0, heap_, nullptr);
      // When creation fails the texture is skipped, and no id is taken from the counter.
      if (!image) continue;
      Render::ImagePlane& plane = image->GetData().Planes[0];
      // Cleared so that pixels outside every glyph read 0.
      if (plane.Data) std::memset(plane.Data, 0, size_t(plane.Pitch) * plane.Height);
      for (size_t j = 0; j < records_.GetSize(); ++j) {
        const GlyphRecord& r = records_[j];
        // Only originals are rasterized; duplicates share their source's pixels.
        if (r.Source < 0 && r.Texture == int32_t(t)) RasterizeGlyph(plane, r);
      }
      const uint32_t id = (*idCounter_)++;
      auto* resource = new (heap_) ImageResource(image, 3);
      // One record object carries each glyph's values into the data, which copies them.
      auto* glyph = resource ? new TextureGlyph : nullptr;
      if (glyph) glyph->SetImage(image);
      const float W = float(size.Width), H = float(size.Height);
      TextureGlyphData* lastData = nullptr;
      for (size_t j = 0; glyph && j < records_.GetSize(); ++j) {
        const GlyphRecord& r = records_[j];
        // A duplicate finds its texture and rectangle through its source.
        const GlyphRecord& placed = Placed(r);
        if (placed.Texture != int32_t(t)) continue;
        TextureGlyphData* data = r.Font->GetFont()->GetTextureGlyphData();
        if (!data) continue;
        // UV values are texture pixels over the texture size. For example, 22 pixels on a 512-wide
        // texture span about 0.043.
        glyph->UvBounds[0] = placed.Box[0] / W, glyph->UvBounds[1] = placed.Box[1] / H;
        glyph->UvBounds[2] = placed.Box[2] / W, glyph->UvBounds[3] = placed.Box[3] / H;
        glyph->UvOrigin[0] = placed.Origin[0] / W, glyph->UvOrigin[1] = placed.Origin[1] / H;
        glyph->ImageResourceIndex = -1;
        data->SetTextureGlyph(r.GlyphIndex, *glyph);
        // lastData spares the lookup for consecutive records of one font. The GetImage check adds
        // the resource to one font's data at most once under this id.
        if (data != lastData && !data->GetImage(id)) data->AddImageResource(id, resource);
        lastData = data;
      }
      // Only the references this function created are dropped here.
      if (glyph) glyph->Release();
      if (resource) resource->Release();
      image->Release();
    }
  }

  void RasterizeGlyph(Render::ImagePlane& plane, const GlyphRecord& r) {
    if (!plane.Data || r.StepCount == 0) return;
    raster_.Clear();
    const float s = Scale();
    Render::MeshTolerances tolerances;
    bool open = false;
    for (uint32_t k = 0; k < r.StepCount; ++k) {
      const OutlineStep& step = steps_[r.StepFirst + k];
      // Each path start closes the previous contour and opens a new one.
      if (step.Result < 10) {
        if (open) raster_.ClosePath();
        raster_.MoveTo(step.Values[0] * s, step.Values[1] * s);
        open = true;
      } else if (step.Result == 10 + ShapeData::Edge_Line) {
        raster_.LineTo(step.Values[0] * s, step.Values[1] * s);
      } else {
        Render::QuadTo(&raster_, tolerances, step.Values[0] * s, step.Values[1] * s, step.Values[2] * s, step.Values[3] * s);
      }
    }
    if (open) raster_.ClosePath();
    if (raster_.SortCells()) {
      // Rows go through a scratch row and are clipped to the texture: a glyph whose raster
      // runs a pixel past its box never writes outside the image.
      const int32_t cols = raster_.GetMaxX() - raster_.GetMinX() + 1;
      const int32_t rows = raster_.GetMaxY() - raster_.GetMinY() + 1;
      // The raster is written from pad pixels inside the placed rectangle's corner, where the
      // padding put the outline's edge. Box[0] is already whole after placement.
      const int64_t x0 = int64_t(pad_) + int64_t(std::floor(r.Box[0]));
      const int64_t y0 = int64_t(pad_) + int64_t(std::floor(r.Box[1]));
      const bool inside = x0 >= 0 && y0 >= 0 && x0 + cols <= int64_t(plane.Width) && y0 + rows <= int64_t(plane.Height);
      if (cols > 0 && rows > 0 && inside) {
        for (int32_t i = 0; i < rows; ++i) {
          raster_.RenderRow(i, plane.Data + size_t(y0 + i) * plane.Pitch + size_t(x0), 1, 0);
        }
      } else if (cols > 0 && rows > 0 && row_.Resize(size_t(cols))) {
        for (int32_t i = 0; i < rows; ++i) {
          const int64_t y = y0 + i;
          if (y < 0 || y >= int64_t(plane.Height)) continue;
          std::memset(row_.GetData(), 0, size_t(cols));
          raster_.RenderRow(i, row_.GetData(), 1, 0);
          for (int32_t c = 0; c < cols; ++c) {
            const int64_t x = x0 + c;
            // Only nonzero coverage is written; columns outside the image are dropped.
            if (x >= 0 && x < int64_t(plane.Width) && row_[size_t(c)]) plane.Data[size_t(y) * plane.Pitch + size_t(x)] = row_[size_t(c)];
          }
        }
      }
    }
    raster_.Clear();
  }

  FontPackParams* params_;
  uint32_t nominal_, pad_, width_, height_;
  uint32_t* idCounter_;
  MemoryHeap* heap_;
  RectPacker packer_;
  Render::CellRasterizer raster_;
  ArrayBuf<GlyphRecord> records_;
  ArrayBuf<OutlineStep> steps_;
  ArrayBuf<uint8_t> row_;
  // Maps an outline key to record indices, to find an earlier identical outline of the same font.
  std::unordered_multimap<uint64_t, uint32_t> duplicates_;
};

}  // namespace

uint32_t GlyphShapeHash(const GlyphShapeData& outline) {
  uint32_t h = 5381;
  WalkOutline(outline, [&](const OutlineStep& s, bool path) {
    if (path) {
      FoldBytes(&h, s.Values, 8);
      FoldBytes(&h, s.Styles, sizeof(s.Styles));
    } else {
      FoldBytes(&h, s.Values, s.Result == 10 + ShapeData::Edge_Line ? 8 : 16);
    }
  });
  return h;
}

bool GlyphShapesEqual(const GlyphShapeData& a, const GlyphShapeData& b) {
  ArrayBuf<OutlineStep> steps;
  // The first outline is kept whole. The second is then compared step by step as it is read.
  WalkOutline(a, [&](const OutlineStep& s, bool) { steps.PushBack(s); });
  size_t i = 0;
  bool equal = true;
  WalkOutline(b, [&](const OutlineStep& s, bool path) {
    if (!equal) return;
    if (i >= steps.GetSize() || steps[i].Result != s.Result) {
      equal = false;
      return;
    }
    const OutlineStep& o = steps[i++];
    const size_t bytes = path ? 8 : (s.Result == 10 + ShapeData::Edge_Line ? 8 : 16);
    equal = std::memcmp(o.Values, s.Values, bytes) == 0 && (!path || std::memcmp(o.Styles, s.Styles, sizeof(s.Styles)) == 0);
  });
  // Equal only when every step matched and both outlines have the same number of steps.
  return equal && i == steps.GetSize();
}

void GenerateFontTextures(FontPackParams* params, FontResource* const* fonts, uint32_t fontCount,
                          Render::ImageCreator* creator, Log* log, uint32_t* imageIdCounter, MemoryHeap* heap) {
  (void)log;
  // The glyph data goes to the movie's font, which every binding shares and which may outlive
  // the binding that packed it: neither it nor its textures may live on a binding's heap.
  (void)heap;
  heap = GlobalHeap;
  if (!params || !creator || !imageIdCounter) return;
  auto* packer = new FontPacker(params, creator, imageIdCounter, heap);
  if (!packer) return;
  packer->PackFonts(fonts, fontCount);
  delete packer;
}

}  // namespace Calyxa::Orl
