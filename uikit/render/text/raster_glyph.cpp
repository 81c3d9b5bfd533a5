// Raster glyphs: snapped sizes, the slot a glyph needs, its coverage from the outline or from
// the font's bitmap, and the pixel effects.

#include "uikit/render/image/image_resampler.h"
#include "uikit/render/mesh/curve_flattening.h"
#include "uikit/render/text/cell_rasterizer.h"
#include "uikit/render/text/glyph_cache.h"
#include "uikit/render/text/glyph_fitter.h"
#include "uikit/render/text/packed_path_data.h"
#include "uikit/render/text/packed_path_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Calyxa::Render {

// The ascending pixel sizes (2 to 256) that outline glyphs snap to, indexed through sizeBuckets_.
const uint16_t GlyphCache::kRasterSizes[kRasterSizeCount] = {2,  4,  6,  8,  12, 16,  18,  22,  26,  32,  36,  40,  45,
                                                              50, 56, 64, 72, 80, 90, 108, 128, 147, 168, 194, 222, 256};

namespace {

// The pixel bounds of the rasterizer widened by (px, py); all 0 when it holds nothing.
struct PixelBounds {
  // Inclusive: the width is X2 - X1 + 1.
  int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// A key's blur radius (1/16 pixel) in raster pixels. The factor comes from the text's scale: a
// factor that is not a finite positive number blurs nothing, and no radius passes the largest
// texture side, so the margins stay in integer range.
float BlurRadius(uint16_t radius16, float factor) {
  // For example, radius16 = 32 with factor 1.5 gives 2 × 1.5 = 3 pixels. NaN fails r > 0, and
  // infinity is held to 4096.
  const float r = float(radius16) / 16 * factor;
  return r > 0 ? std::min(r, 4096.0f) : 0.0f;
}

// A slot corner relative to the glyph origin in 1/16 pixel, held in 16 bits: an outline more than
// 2048 pixels from its origin is placed at the edge of that range instead of wrapping round.
int16_t Origin16(double sixteenths) {
  // Clamps in double before narrowing: 16 × -3000 = -48000 becomes -32768.
  return int16_t(std::clamp(sixteenths, -32768.0, 32767.0));
}

PixelBounds Widened(const CellRasterizer& r, bool any, int32_t px, int32_t py) {
  if (!any) return {};
  return {r.GetMinX() - px, r.GetMinY() - py, r.GetMaxX() + px, r.GetMaxY() + py};
}

}  // namespace

float GlyphCache::GetRasterSize(const GlyphKey& key, float x, bool hasBitmap) const {
  const float maxSize = float(MaxRasterSize());
  if (!hasBitmap) {
    if (key.Flags & GlyphKey_QuarterSizes) {
      // Rounds to the nearest quarter: 10.3 gives floor(41.2 + 0.5) / 4 = 10.25.
      x = std::floor(4 * x + 0.5f) / 4;
    } else {
      const int64_t n = x > 0 ? int64_t(std::floor(std::min(x, 1e6f))) : 0;
      // Looks up a quarter above the size: n = 20 gives m = 20 + 23 / 4 = 25. The int64 keeps this
      // exact for x up to 1e6.
      const int64_t m = n + (n + 3) / 4;
      x = m > 255 ? 255.0f : float(kRasterSizes[sizeBuckets_[m]]);
    }
  }
  // Sizes at most RasterScaleLimit times the largest raster are drawn at that largest size; larger
  // ones return unchanged.
  if (x <= maxSize * params_.RasterScaleLimit && x > maxSize) return maxSize;
  return x;
}

float GlyphCache::GetEffectRasterSize(float x, const GlyphBitmap* bitmap) const {
  if (bitmap) return float(bitmap->Size);
  const int64_t n = x > 0 ? int64_t(std::floor(std::min(x, 1e6f))) : 0;
  // Unlike outlines, effect sizes are bucketed without the quarter step.
  const float r = n > 255 ? 255.0f : float(kRasterSizes[sizeBuckets_[n]]);
  return std::min(r, float(MaxRasterSize()));
}

GlyphNode* GlyphCache::Allocate(const GlyphKey& key, uint32_t w, uint32_t h) {
  GlyphNode* node = packer_.Allocate(key, w, h);
  if (!node) {
    lastFailure_ = GlyphFailure_CacheFull;
    LogWarning(&warnCapacity_, "Warning: Increase raster glyph cache capacity - see GlyphCacheParams");
  }
  return node;
}

GlyphNode* GlyphCache::Finish(GlyphNode* node) {
  rasterizer_->Clear();
  if (UpdateTexture(*node)) return node;
  // Drawing from the slot would show whatever pixels it held before: give it up.
  packer_.Remove(node);
  node->Key.FontHandle = nullptr;
  lastFailure_ = GlyphFailure_UpdateFailed;
  return nullptr;
}

// Only the one-sided paths of the first sub-shape are drawn. Their integer points are scaled by
// (sx, sy), curves are flattened by QuadTo within tol, and each path is closed.
void GlyphCache::RasterizeShape(const ShapeData& shape, const MeshTolerances& tol, float sx, float sy) {
  PackedPathReader reader(shape);
  PackedPath path;
  while (reader.NextFilledPath(&path)) {
    rasterizer_->MoveTo(float(path.StartX) * sx, float(path.StartY) * sy);
    PackedEdge e;
    while (reader.NextEdge(&e)) {
      if (e.EdgeType == PackedEdge::Curve) {
        QuadTo(rasterizer_, tol, float(e.CX) * sx, float(e.CY) * sy, float(e.AX) * sx, float(e.AY) * sy);
      } else {
        rasterizer_->LineTo(float(e.AX) * sx, float(e.AY) * sy);
      }
    }
    rasterizer_->ClosePath();
  }
}

void GlyphCache::RasterizeFitted(const ShapeData& shape, int32_t d, int32_t h1, int32_t h2, float p, float hf) {
  fitter_->Clear();
  // The fitter works at 64 units per pixel, held to 2048. The y axis is negated going in and
  // restored coming out.
  const int32_t u = std::min(int32_t(p * 64), 2048);
  fitter_->SetNominalSize(u);
  const float v = float(u) / float(d);
  MeshTolerances tol = tolerances_;
  // With u = 64p the factor is 32. When u is capped it is smaller: p = 40 gives 2048 × 0.5 / 40 =
  // 25.6.
  tol.CurveTolerance *= float(u) * 0.5f / p;
  tol.SecondCurveTolerance *= float(u) * 0.5f / p;

  PackedPathReader reader(shape);
  PackedPath path;
  while (reader.NextFilledPath(&path)) {
    fitter_->MoveTo(float(path.StartX) * v, float(path.StartY) * -v);
    PackedEdge e;
    while (reader.NextEdge(&e)) {
      if (e.EdgeType == PackedEdge::Curve) {
        QuadTo(fitter_, tol, float(e.CX) * v, float(e.CY) * -v, float(e.AX) * v, float(e.AY) * -v);
      } else {
        fitter_->LineTo(float(e.AX) * v, float(e.AY) * -v);
      }
    }
    fitter_->ClosePath();
  }
  const int32_t pixels = int32_t(p);
  fitter_->FitGlyph(pixels, 0, int32_t(float(h1) * v), int32_t(float(h2) * v));
  // u / pixels divides integers: p = 12.5 gives u = 800, pixels = 12 and r = 66.
  const float r = float(u / pixels);
  for (size_t c = 0; c < fitter_->GetContourCount(); ++c) {
    const uint32_t start = fitter_->GetContourStart(c), count = fitter_->GetContourCount(c);
    // A contour of two points or fewer encloses no area.
    if (count <= 2) continue;
    for (uint32_t i = 0; i < count; ++i) {
      const float x = float(fitter_->GetPointX(start + i)) * hf / r;
      const float y = float(-fitter_->FitY(fitter_->GetPointY(start + i))) / r;
      if (i == 0) {
        rasterizer_->MoveTo(x, y);
      } else {
        rasterizer_->LineTo(x, y);
      }
    }
    rasterizer_->ClosePath();
  }
  fitter_->Clear();
}

GlyphNode* GlyphCache::CreateRasterGlyph(const GlyphRequest& req, const GlyphKey& key) {
  if (!activeTextures_) return lastFailure_ = GlyphFailure_NoTextures, nullptr;
  if (req.BitmapSize && req.Bitmap) return CreateImageGlyph(req, key);
  if (!req.Shape) return lastFailure_ = GlyphFailure_NoOutline, nullptr;

  // RasterHeight is in 1/16 pixel.
  const float p = float(key.RasterHeight) / 16;
  bool fit = params_.EnableFitting && (key.Flags & GlyphKey_Fit);
  int32_t fitHeight1 = req.FitHeight1, fitHeight2 = req.FitHeight2;
  // The font measures its heights on first use: only asked when a glyph is fitted.
  if (fit && !fitHeight1 && !fitHeight2 && req.Source) req.Source->GetFitHeights(&fitHeight1, &fitHeight2);
  if (fitHeight1 <= 0 || fitHeight2 <= 0) fit = false;
  const float hf = key.Flags & GlyphKey_Oversample ? 2.5f : 1.0f;
  float d = req.NominalSize;
  // An outline made for a pixel size is drawn as it is, without fitting.
  if (req.ShapeNominalSize) {
    d = float(req.ShapeNominalSize);
    fit = false;
  }
  // Fitting works in whole pixels of the size and whole font units: below a pixel, or for a
  // reference size under one unit, it has nothing to snap to.
  if (p < 1 || d < 1) fit = false;
  // This also catches a NaN or negative size.
  if (!(d > 0)) return lastFailure_ = GlyphFailure_NoOutline, nullptr;
  const float s = p / d;

  float top = std::floor(s * req.Bounds[1]), bottom = std::ceil(s * req.Bounds[3]);
  if (top >= bottom) top = bottom = 0;
  // For example, with slot height 64, padding 2 and scaled bounds 0 to 61: 61 + 4 = 65 ≥ 64, so
  // the glyph is too tall.
  if (bottom - top + 2 * float(padding_) >= float(slotHeight_)) return lastFailure_ = GlyphFailure_TooTall, nullptr;

  rasterizer_->Clear();
  if (fit) {
    RasterizeFitted(*req.Shape, int32_t(d), fitHeight1, fitHeight2, p, hf);
  } else {
    RasterizeShape(*req.Shape, tolerances_, s * hf, s);
  }
  const bool any = rasterizer_->SortCells();
  const PixelBounds b = Widened(*rasterizer_, any, int32_t(padding_), int32_t(padding_));
  const uint32_t w = uint32_t(b.X2 - b.X1 + 1);
  // Clamping to the slot cuts off rows; the row loop below stops at h as well.
  const uint32_t h = std::min(uint32_t(b.Y2 - b.Y1 + 1), slotHeight_);

  GlyphNode* node = Allocate(key, w, h);
  // Clears here because Finish, which would clear, is not reached.
  if (!node) return rasterizer_->Clear(), nullptr;
  node->Scale = 1;
  node->OriginX = Origin16(16.0 * b.X1);
  node->OriginY = Origin16(16.0 * b.Y1);
  raster_.assign(size_t(w) * h, 0);
  rasterPitch_ = w;
  // Table 0 is reset to linear when its midpoint shows another gamma.
  if (rasterizer_->GetGammaTable(0)[128] != 128) rasterizer_->SetGamma(0, 1.0f);
  if (any) {
    for (uint32_t i = 0; i + padding_ < h && int32_t(i) <= rasterizer_->GetMaxY() - rasterizer_->GetMinY(); ++i) {
      uint8_t* row = raster_.data() + size_t(i + padding_) * w;
      rasterizer_->RenderRow(int32_t(i), row + padding_, 1, 0);
      // Oversampled rows (2.5 × wide) are filtered back in place; rows narrower than 5 are left as
      // drawn.
      if (w >= 5 && hf > 1) OversampleRow(filterTables_, row, w);
    }
  }
  return Finish(node);
}

void GlyphCache::ApplyEffects(uint8_t* pixels, uint32_t w, uint32_t h, const GlyphKey& key, float bx, float by) {
  const size_t n = size_t(w) * h;
  // Keeps the unblurred coverage, which Knockout combines with the result at the end.
  if (key.Flags & GlyphKey_Knockout) knockout_.assign(pixels, pixels + n);
  int pivot = 0;
  bool blurred = false;
  if (bx > 0 || by > 0) {
    BlurImage(pixels, w, h, w, bx, by, &blurFloats_, &blurBytes_);
    pivot = 8;
    blurred = true;
  }
  const float t = float(key.FilterValue) / 16;
  // A strength above 1 works around pivot 8 only for a blurred image.
  ApplyStrength(pixels, w, h, w, t, t > 1 && blurred ? pivot : 0);
  if (key.Flags & GlyphKey_Knockout) Knockout(pixels, knockout_.data(), n);
}

GlyphNode* GlyphCache::CreateEffectGlyph(const GlyphRequest& req, const GlyphKey& key, float textSize) {
  if (!activeTextures_) return lastFailure_ = GlyphFailure_NoTextures, nullptr;
  if (req.BitmapSize && req.Bitmap) {
    // If the bitmap glyph gets no slot, the outline is tried next.
    if (GlyphNode* node = CreateScaledImageGlyph(req, key, textSize)) return node;
  }
  if (!req.Shape) return lastFailure_ = GlyphFailure_NoOutline, nullptr;

  const float p = float(key.RasterHeight) / 16;
  // Converts the key's blur from text pixels to raster pixels.
  const float k = textSize > 0 ? p / textSize : 1.0f;
  float bx = BlurRadius(key.BlurX, k * req.ScaleFactor);
  float by = BlurRadius(key.BlurY, k * req.ScaleFactor);
  const float d = req.ShapeNominalSize ? float(req.ShapeNominalSize) : req.NominalSize;
  if (!(d > 0)) return lastFailure_ = GlyphFailure_NoOutline, nullptr;
  float s = p / d;

  const float limit = float(slotHeight_) * slotHeightFactor_ - 2 * float(padding_);
  float y1 = req.Bounds[1], y2 = req.Bounds[3];
  if (y1 >= y2) y1 = y2 = 0;
  const float need = (s * y2 + by) - (s * y1 - by);
  float scale = 1;
  // Shrinks the glyph and blur to fit the slot and records the inverse as Scale. For example,
  // limit 100 and need 200 give r = 0.5 and Scale 2.
  if (need >= limit && need > 0) {
    const float r = std::max(limit, 1.0f) / need;
    s *= r;
    bx *= r;
    by *= r;
    scale = 1 / r;
  }

  rasterizer_->Clear();
  RasterizeShape(*req.Shape, tolerances_, s, s);
  // Margins hold the blur rounded up, plus padding.
  const int32_t px = int32_t(std::ceil(bx)) + int32_t(padding_), py = int32_t(std::ceil(by)) + int32_t(padding_);
  const bool any = rasterizer_->SortCells();
  const PixelBounds b = Widened(*rasterizer_, any, px, py);
  const uint32_t w = uint32_t(b.X2 - b.X1 + 1);
  const uint32_t h = std::min(uint32_t(b.Y2 - b.Y1 + 1), slotHeight_);

  GlyphNode* node = Allocate(key, w, h);
  if (!node) return rasterizer_->Clear(), nullptr;
  node->Scale = scale;
  node->OriginX = Origin16(16.0 * b.X1);
  node->OriginY = Origin16(16.0 * b.Y1);
  raster_.assign(size_t(w) * h, 0);
  rasterPitch_ = w;
  if (w > 1 && h > 1) {
    const float gamma = key.BlurX || key.BlurY ? 0.4f : 1.0f;
    // gamma1_ remembers table 1's gamma, so the table is rebuilt only when it changes.
    if (gamma != gamma1_) {
      rasterizer_->SetGamma(1, gamma);
      gamma1_ = gamma;
    }
    for (uint32_t i = 0; int32_t(i) + py < int32_t(h) && int32_t(i) <= rasterizer_->GetMaxY() - rasterizer_->GetMinY(); ++i)
      rasterizer_->RenderRow(int32_t(i), raster_.data() + size_t(i + uint32_t(py)) * w + px, 1, 1);
    // A slot of 1 pixel or less in either direction stays blank.
    ApplyEffects(raster_.data(), w, h, key, bx, by);
  }
  return Finish(node);
}

GlyphNode* GlyphCache::CreateImageGlyph(const GlyphRequest& req, const GlyphKey& key) {
  const GlyphBitmap& bm = *req.Bitmap;
  const bool hasOutline = req.Shape && !req.Shape->IsEmpty();
  // A bitmap with no outline is not refused; it is cut to the slot height instead.
  if (bm.Height + 2 * padding_ >= slotHeight_ && hasOutline) return lastFailure_ = GlyphFailure_TooTall, nullptr;
  // The padding sits on both sides, plus one spare column and row.
  const uint32_t w = bm.Width + 2 * padding_ + 1;
  uint32_t h = bm.Height + 2 * padding_ + 1;
  if (h > slotHeight_) {
    h = slotHeight_;
    LogWarning(&warnTooBig_, "Warning: Raster glyph is too big - increase GlyphCacheParams.MaxSlotHeight");
  }
  GlyphNode* node = Allocate(key, w, h);
  if (!node) return nullptr;
  node->OriginX = Origin16(-16.0 * (double(bm.OriginX) + padding_));
  node->OriginY = Origin16(-16.0 * (double(bm.OriginY) + padding_));
  node->Scale = 1;
  raster_.assign(size_t(w) * h, 0);
  rasterPitch_ = w;
  // Rows go padding_ down and padding_ in. A null Data leaves the slot blank.
  for (uint32_t i = 0; padding_ + i < h && i < bm.Height && bm.Data; ++i)
    std::memcpy(raster_.data() + size_t(padding_ + i) * w + padding_, bm.Data + size_t(i) * bm.Width, bm.Width);
  return Finish(node);
}

GlyphNode* GlyphCache::CreateScaledImageGlyph(const GlyphRequest& req, const GlyphKey& key, float textSize) {
  const GlyphBitmap& bm = *req.Bitmap;
  const float p = float(key.RasterHeight) / 16;
  const float k = textSize > 0 ? p / textSize : 1.0f;
  float bx = BlurRadius(key.BlurX, k * req.ScaleFactor);
  float by = BlurRadius(key.BlurY, k * req.ScaleFactor);
  const float limit = float(slotHeight_) * slotHeightFactor_ - 2 * float(padding_);
  const float need = 2 * by + float(bm.Height);
  float r = 1;
  if (need >= limit && need > 0) {
    // Effects run at full size in work_; the result is then shrunk by r to fit the slot.
    r = std::max(limit, 1.0f) / need;
    bx *= r;
    by *= r;
  }
  const uint32_t px = uint32_t(std::ceil(bx)) + padding_, py = uint32_t(std::ceil(by)) + padding_;
  const uint32_t w0 = bm.Width + 2 * px + 1, h0 = bm.Height + 2 * py + 1;
  const uint32_t w1 = uint32_t(std::ceil(float(w0) * r));
  const uint32_t h1 = std::min(uint32_t(std::ceil(float(h0) * r)), slotHeight_);
  GlyphNode* node = Allocate(key, w1, h1);
  if (!node) return nullptr;
  // Scales the padded origin by the same shrink as the pixels, then truncates.
  node->OriginX = Origin16(std::trunc(-16.0 * (double(bm.OriginX) + px) * w1 / w0));
  node->OriginY = Origin16(std::trunc(-16.0 * (double(bm.OriginY) + py) * h1 / h0));
  // Rounding makes the two ratios differ (w0 = 101 and r = 0.5 give w1 = 51, a ratio of 1.98), so
  // Scale is their mean.
  node->Scale = (float(w0) / float(w1) + float(h0) / float(h1)) / 2;
  work_.assign(size_t(w0) * h0, 0);
  if (w0 > 1 && h0 > 1) {
    for (uint32_t i = 0; i < bm.Height && i + py < h0 && bm.Data; ++i)
      std::memcpy(work_.data() + size_t(i + py) * w0 + px, bm.Data + size_t(i) * bm.Width, bm.Width);
    ApplyEffects(work_.data(), w0, h0, key, bx, by);
  }
  rasterPitch_ = w1;
  // With no shrink, the work buffer is copied as it is, without resampling.
  if (w1 == w0 && h1 == h0) {
    raster_ = work_;
  } else {
    raster_.assign(size_t(w1) * h1, 0);
    ImageResampler::Resample(raster_.data(), int32_t(w1), int32_t(h1), int32_t(w1), work_.data(), int32_t(w0), int32_t(h0),
                             int32_t(w0), ImageResampler::Kind_A);
  }
  return Finish(node);
}

}  // namespace Calyxa::Render
