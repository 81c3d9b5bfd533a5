/*
 * Turns gradient stops into a 256-entry colour ramp and draws it as an RGBA image. A linear
 * gradient writes the ramp as one repeated row; radial and focal ones map each pixel's distance to
 * a ramp index. The image keeps its gradient counted for its lifetime. When that gradient has a
 * morph end, it decodes from a scratch gradient morphed at the stored ratio. RadialSize picks the
 * square side from the steepest colour change between stops.
 */
#include "uikit/render/image/gradient_image.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/render/image/gradient_data.h"
#include "uikit/render/image/texture.h"

#include <cmath>
#include <cstring>
#include <new>

namespace Calyxa::Render {

namespace {

inline uint32_t Channel(uint32_t color, int shift) { return (color >> shift) & 0xFF; }

// Maps a byte through the power onto 0..65535 so interpolation keeps precision. FromLinear takes
// the inverse root back to 0..255, and 0 and 255 both map to themselves.
inline uint32_t ToLinear(uint32_t c, double power) { return uint32_t(std::floor(std::pow(c / 255.0, power) * 65535.0 + 0.5)); }

inline uint32_t FromLinear(int64_t l, double power) {
  return uint32_t(std::floor(std::pow(double(l) / 65535.0, 1.0 / power) * 255.0 + 0.5));
}

// Entry k of a segment of n entries from colour a to colour b (J = max(n - 1, 1)).
uint32_t SegmentColor(uint32_t a, uint32_t b, int64_t k, int64_t j, double power) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int64_t ca = Channel(a, shift), cb = Channel(b, shift);
    uint32_t v;
    // Alpha, and every channel when power is 1, interpolate straight on bytes with truncating
    // integer division; the other channels go through linear light.
    if (power == 1.0 || shift == 24) {
      v = uint32_t(ca + k * (cb - ca) / j);
    } else {
      const int64_t la = ToLinear(uint32_t(ca), power), lb = ToLinear(uint32_t(cb), power);
      v = FromLinear(la + k * (lb - la) / j, power);
    }
    out |= (v & 0xFF) << shift;
  }
  return out;
}

}  // namespace

void BuildRamp(const GradientRecord* records, uint32_t count, double power, uint32_t out[256]) {
  static const GradientRecord kBlack{0, 0xFF000000u};
  if (count == 0 || !records) {
    records = &kBlack;
    count = 1;
  }
  if (count == 1) {
    for (int i = 0; i < 256; ++i) out[i] = records[0].Color;
    return;
  }
  uint32_t index = 0;
  for (; index < records[0].Ratio; ++index) out[index] = records[0].Color;
  for (uint32_t r = 0; r + 1 < count; ++r) {
    const GradientRecord& a = records[r];
    const GradientRecord& b = records[r + 1];
    // A stop below the running index gives an empty segment (end = index), so stops out of order
    // never move the index back. Since ratios are bytes, the index never passes 255.
    const uint32_t end = b.Ratio > index ? b.Ratio : index;
    const int64_t n = int64_t(end) - index;
    // j is at least 1, so a one-entry segment holds a's colour, while longer segments reach b's
    // colour exactly at k = n - 1.
    const int64_t j = n - 1 < 1 ? 1 : n - 1;
    for (int64_t k = 0; k < n; ++k) out[index + k] = SegmentColor(a.Color, b.Color, k, j, power);
    index = end;
  }
  for (; index < 256; ++index) out[index] = records[count - 1].Color;
}

uint32_t RadialSize(const GradientData& gradient) {
  static const uint16_t kSizes[18] = {16, 32, 32, 64, 64, 64, 64, 128, 128, 128, 128, 128, 128, 256, 256, 256, 256, 256};
  const uint16_t count = gradient.GetRecordCount();
  if (count <= 1) return 64;
  const GradientRecord* r = gradient.GetRecords();
  double b = 0;
  for (uint16_t i = 0; i + 1 < count; ++i) {
    const int dr = int(r[i + 1].Ratio) - int(r[i].Ratio);
    if (dr <= 0) continue;
    for (int shift = 0; shift < 32; shift += 8) {
      // Takes the steepest per-channel change per ratio step, alpha included; pairs with equal or
      // falling ratios are skipped.
      const int dc = std::abs(int(Channel(r[i + 1].Color, shift)) - int(Channel(r[i].Color, shift)));
      const double slope = double(dc) / dr;
      if (slope > b) b = slope;
    }
  }
  if (b == 0) return 64;
  if (gradient.IsLinearRgb()) b *= 1.5;
  double focal = std::fabs(double(gradient.GetFocalRatio()));
  if (!(focal <= 1.0)) focal = 1.0;
  // A focal point past half the radius steepens b by 1 / (1.01 - focal), so focal 1 multiplies it
  // by 100.
  if (gradient.GetKind() == GradientData::Kind_Focal && focal > 0.5) b /= 1.01 - focal;
  if (b < 0) b = 0;
  // A b of about 57.6 or more reaches index 17, which gives side 256.
  uint32_t i = uint32_t(std::sqrt((b + 0.18) * 5));
  if (i > 17) i = 17;
  return kSizes[i];
}

GradientImage::GradientImage(GradientImageCache* cache, GradientData* gradient, float morphRatio)
    : cache_(cache), gradient_(gradient), morphRatio_(morphRatio) {
  // With no gradient the image stays 1 x 1 and decodes as one transparent black pixel. Linear
  // gradients keep the initial height of 1.
  if (!gradient_) return;
  gradient_->AddRef();
  if (gradient_->GetKind() == GradientData::Kind_Linear) {
    width_ = 256;
  } else {
    width_ = height_ = RadialSize(*gradient_);
  }
}

GradientImage::~GradientImage() {
  if (cache_) cache_->OnGradientImageDestroyed(this);
  if (gradient_) gradient_->Release();
}

Texture* GradientImage::GetTexture(TextureManager* manager) {
  Texture* current = PeekTexture();
  // A texture is reused only when it belongs to the manager asked; otherwise the old one is
  // dropped and a new one is made for this image.
  if (current && current->GetManager() == manager) return current;
  if (!manager) return nullptr;
  DropTexture();
  Texture* texture = manager->CreateTexture(Format_R8G8B8A8, 1, GetSize(), ImageUse_Bit0, this, nullptr);
  SetTexture(texture);
  return texture;
}

namespace {

void ToRgbaBytes(uint32_t argb, uint8_t* out) {
  out[0] = uint8_t(argb >> 16);
  out[1] = uint8_t(argb >> 8);
  out[2] = uint8_t(argb);
  out[3] = uint8_t(argb >> 24);
}

// The ramp index of an inner pixel of a radial (focal 0 and kind 1) or focal pattern.
uint32_t RadialIndex(uint8_t kind, double dx, double dy, double r, double fx, double fy) {
  double i;
  if (kind == GradientData::Kind_Radial) {
    // Distance from the centre is scaled so the radius maps to 256: a pixel r / 2 out gets
    // floor(128.5) = 128.
    i = std::floor(std::sqrt(dx * dx + dy * dy) * 256.0 / r + 0.5);
  } else {
    // The denominator is r*r less the focal point's squared distance, which Decode keeps from
    // being zero; fabs keeps the square root real.
    const double k = r / (r * r - fx * fx - fy * fy);
    const double u = dx - fx, v = dy - fy;
    const double w = fy * u - fx * v;
    const double t = std::sqrt(std::fabs((u * u + v * v) * r * r - w * w));
    i = std::floor((t + fx * u + fy * v) * k * 256.0 / r + 0.5);
  }
  // The index comes from the gradient's geometry: keep it inside the ramp whatever it is.
  if (!(i >= 0)) return 0;
  return i > 255 ? 255 : uint32_t(i);
}

}  // namespace

bool GradientImage::Decode(ImageData* dest, ScanlineFunc f, void* arg) const {
  ImagePlane plane;
  dest->GetPlane(0, &plane);
  if (!plane.Data) return false;
  if (!gradient_) {
    uint8_t pixel[4] = {0, 0, 0, 0};
    f(plane.Data, pixel, 4, nullptr, arg);
    return true;
  }
  const GradientData* gradient = gradient_;
  GradientData* scratch = nullptr;
  // A morphing gradient is drawn from a scratch copy morphed at morphRatio_. The copy is released
  // as soon as the ramp, kind and focal ratio have been taken from it.
  if (gradient_->GetMorphEnd()) {
    scratch = new GradientData(gradient_->GetKind(), 0, gradient_->IsLinearRgb());
    if (!scratch) return false;
    if (!scratch->MorphTo(*gradient_, *gradient_->GetMorphEnd(), morphRatio_)) {
      scratch->Release();
      return false;
    }
    gradient = scratch;
  }
  uint32_t ramp[256];
  BuildRamp(gradient->GetRecords(), gradient->GetRecordCount(), gradient->IsLinearRgb() ? 2.17 : 1.0, ramp);
  const uint8_t kind = gradient->GetKind();
  double focal = gradient->GetFocalRatio();
  if (scratch) scratch->Release();

  // One row of bytes, reused for every row.
  const size_t rowBytes = size_t(width_) * 4;
  AllocInfo info;
  uint8_t* row = static_cast<uint8_t*>(GlobalHeap->Alloc(rowBytes, &info));
  if (!row) return false;
  uint8_t* d = plane.Data;
  if (kind == GradientData::Kind_Linear) {
    for (uint32_t x = 0; x < width_; ++x) ToRgbaBytes(ramp[x < 256 ? x : 255], row + 4 * x);
    for (uint32_t y = 0; y < height_; ++y, d += plane.Pitch) f(d, row, rowBytes, nullptr, arg);
  } else {
    const uint32_t n = width_;
    // n / 2 divides as integers first: n = 64 gives centre 32 and radius 31.
    const double c = double(n / 2);
    const double r = c - 1;
    // A focal ratio from a file may lie anywhere: keep the focal point inside the circle.
    if (kind != GradientData::Kind_Focal) focal = 0;
    if (!(focal >= -1.0)) focal = -1.0;
    if (!(focal <= 1.0)) focal = 1.0;
    double fx = r * focal, fy = 0;
    // Focal ±1 puts the focal point on the circle and zeroes the denominator; moving it one pixel
    // inwards avoids that. For n = 64, fx = 31 becomes 30.
    if (r * r - fx * fx - fy * fy == 0) {
      fx += fx > 0 ? -1 : 1;
      if (fy != 0) fy += fy > 0 ? -1 : 1;
    }
    for (uint32_t y = 0; y < n; ++y, d += plane.Pitch) {
      for (uint32_t x = 0; x < n; ++x) {
        uint32_t index = 255;
        // The outer ring of pixels takes entry 255, the outer colour; only inner pixels get a
        // computed index, measured from pixel centres.
        if (x >= 1 && y >= 1 && x + 1 < n && y + 1 < n) {
          index = RadialIndex(kind, double(x) - c + 0.5, double(y) - c + 0.5, r, fx, fy);
        }
        ToRgbaBytes(ramp[index], row + 4 * x);
      }
      f(d, row, rowBytes, nullptr, arg);
    }
  }
  GlobalHeap->Free(row);
  return true;
}

}  // namespace Calyxa::Render
