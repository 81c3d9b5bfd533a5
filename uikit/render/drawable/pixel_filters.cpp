#include "uikit/render/drawable/pixel_filters.h"

#include "uikit/render/color.h"
#include "uikit/render/context/filter_set.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <new>

namespace Calyxa::Render {

namespace {

uint32_t ToByte(float v) {
  if (!(v > 0.0f)) return 0;  // a NaN gives 0
  return v >= 254.5f ? 255u : uint32_t(v + 0.5f);
}

// The box of one axis: its radius in pixels (a whole or a half number) from the blur in twips,
// as the GPU filters count it.
float BoxRadius(float blurTwips) {
  const float pixels = blurTwips * 0.05f;
  if (!(pixels >= 1.0f)) return 0.0f;  // NaN as well
  // Far past any blur a script can set (255 pixels): the reach stays a small whole number.
  return (std::trunc(std::min(pixels, 1024.0f)) - 1.0f) * 0.5f;
}

// Blurs along one axis by the box of `radius`, nothing outside: `count` positions `step` floats
// apart, each a run of `lanes` floats blurred side by side (the channels of a pixel, or a whole
// row), from `in` into `out`; `sums` holds `lanes` doubles. A sliding sum keeps the cost per
// value constant whatever the radius.
void BoxAxis(const float* in, float* out, size_t count, size_t step, size_t lanes, float radius, double* sums) {
  const size_t whole = size_t(radius);  // the box's full taps reach this far
  const bool half = radius > float(whole);  // then the next position on each side weighs half
  const double taps = double(2 * whole + 1) + (half ? 1.0 : 0.0);
  const auto at = [&](size_t i) { return in + i * step; };
  for (size_t l = 0; l < lanes; ++l) sums[l] = 0;
  for (size_t j = 0; j <= whole && j < count; ++j) {
    for (size_t l = 0; l < lanes; ++l) sums[l] += at(j)[l];
  }
  for (size_t i = 0; i < count; ++i) {
    float* o = out + i * step;
    const float* before = half && i >= whole + 1 ? at(i - whole - 1) : nullptr;
    const float* after = half && i + whole + 1 < count ? at(i + whole + 1) : nullptr;
    for (size_t l = 0; l < lanes; ++l) {
      double s = sums[l];
      if (before) s += 0.5 * before[l];
      if (after) s += 0.5 * after[l];
      o[l] = float(s / taps);
    }
    // The window moves on by one position.
    if (i + whole + 1 < count) {
      const float* entering = at(i + whole + 1);
      for (size_t l = 0; l < lanes; ++l) sums[l] += entering[l];
    }
    if (i >= whole) {
      const float* leaving = at(i - whole);
      for (size_t l = 0; l < lanes; ++l) sums[l] -= leaving[l];
    }
  }
}

void RoundToBytes(float* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) pixels[i] = std::round(std::clamp(pixels[i], 0.0f, 255.0f));
}

bool Blur(PixelSurface& target, PixelSurface& source, const SourceClip& clip, const Filter& filter) {
  const uint32_t passes = std::min<uint32_t>(filter.Passes, 15);
  const float rx = passes ? BoxRadius(filter.BlurX) : 0.0f, ry = passes ? BoxRadius(filter.BlurY) : 0.0f;
  // The area the passes spread the rectangle over, inside the target.
  const int64_t reachX = int64_t(std::ceil(rx)) * passes, reachY = int64_t(std::ceil(ry)) * passes;
  const Rect& d = clip.Dest;
  const int64_t x1 = std::max<int64_t>(int64_t(d.x1) - reachX, 0), y1 = std::max<int64_t>(int64_t(d.y1) - reachY, 0);
  const int64_t x2 = std::min<int64_t>(int64_t(d.x2) + reachX, target.Width());
  const int64_t y2 = std::min<int64_t>(int64_t(d.y2) + reachY, target.Height());
  if (x2 <= x1 || y2 <= y1) return true;
  const size_t w = size_t(x2 - x1), h = size_t(y2 - y1), n = w * h * 4;
  std::unique_ptr<float[]> pixels(new (std::nothrow) float[n]()), other(new (std::nothrow) float[n]);
  std::unique_ptr<double[]> sums(new (std::nothrow) double[w * 4]);
  if (!pixels || !other || !sums) return false;
  // The source rectangle, premultiplied; transparent around it.
  for (int64_t y = d.y1; y < d.y2; ++y) {
    float* row = &pixels[(size_t(y - y1) * w + size_t(d.x1 - x1)) * 4];
    for (int64_t x = d.x1; x < d.x2; ++x, row += 4) {
      const uint32_t c = source.ReadColor(uint32_t(x - clip.OffsetX), uint32_t(y - clip.OffsetY));
      const float a = float(c >> 24);
      row[0] = float((c >> 16) & 0xFF) * a / 255.0f;
      row[1] = float((c >> 8) & 0xFF) * a / 255.0f;
      row[2] = float(c & 0xFF) * a / 255.0f;
      row[3] = a;
    }
  }
  // A wide blur goes one axis at a time, each kept in bytes as a layer would keep it.
  const bool byAxis = filter.BlurX * filter.BlurY >= 12800.0f;
  for (uint32_t pass = 0; pass < passes; ++pass) {
    if (rx > 0) {
      for (size_t y = 0; y < h; ++y) BoxAxis(&pixels[y * w * 4], &other[y * w * 4], w, 4, 4, rx, sums.get());
      pixels.swap(other);
      if (byAxis) RoundToBytes(pixels.get(), n);
    }
    if (ry > 0) {
      BoxAxis(pixels.get(), other.get(), h, w * 4, w * 4, ry, sums.get());
      pixels.swap(other);
    }
    RoundToBytes(pixels.get(), n);
  }
  // Back to straight colours.
  for (size_t y = 0; y < h; ++y) {
    const float* p = &pixels[y * w * 4];
    for (size_t x = 0; x < w; ++x, p += 4) {
      uint32_t c = 0;
      if (p[3] > 0.0f) {
        const float scale = 255.0f / p[3];
        c = (ToByte(p[3]) << 24) | (ToByte(p[0] * scale) << 16) | (ToByte(p[1] * scale) << 8) | ToByte(p[2] * scale);
      }
      target.WriteColor(uint32_t(x1 + int64_t(x)), uint32_t(y1 + int64_t(y)), c);
    }
  }
  return true;
}

bool ColorMatrix(PixelSurface& target, PixelSurface& source, const SourceClip& clip, const Filter& filter) {
  const Rect& d = clip.Dest;
  const size_t w = size_t(int64_t(d.x2) - d.x1), h = size_t(int64_t(d.y2) - d.y1);
  // Read first: the source may be the target, shifted.
  std::unique_ptr<uint32_t[]> read(new (std::nothrow) uint32_t[w * h]);
  if (!read) return false;
  for (size_t y = 0; y < h; ++y) {
    for (size_t x = 0; x < w; ++x) {
      read[y * w + x] = source.ReadColor(uint32_t(int64_t(d.x1) + int64_t(x) - clip.OffsetX), uint32_t(int64_t(d.y1) + int64_t(y) - clip.OffsetY));
    }
  }
  const float* m = filter.ColorMatrix;
  for (size_t y = 0; y < h; ++y) {
    for (size_t x = 0; x < w; ++x) {
      const uint32_t c = read[y * w + x];
      const float in[4] = {float((c >> 16) & 0xFF), float((c >> 8) & 0xFF), float(c & 0xFF), float(c >> 24)};
      uint32_t out[4];
      for (int row = 0; row < 4; ++row) {
        const float v = m[row * 4] * in[0] + m[row * 4 + 1] * in[1] + m[row * 4 + 2] * in[2] + m[row * 4 + 3] * in[3] + m[16 + row] * 255.0f;
        out[row] = ToByte(v);
      }
      target.WriteColor(uint32_t(int64_t(d.x1) + int64_t(x)), uint32_t(int64_t(d.y1) + int64_t(y)),
                        (out[3] << 24) | (out[0] << 16) | (out[1] << 8) | out[2]);
    }
  }
  return true;
}

// The drop shadow, the glow and the bevel, as their GPU programs draw them: the source's alpha
// blurred as the blur is; the effect is that alpha seen from the distance back (the bevel: the
// difference of the two sides, light where it is positive), times the strength, in the filter's
// colour; then placed against the source: around it, over it (inner, and the bevel), alone
// where the object is hidden, or only where the object is not (knockout).
bool Shadow(PixelSurface& target, PixelSurface& source, const SourceClip& clip, const Filter& filter) {
  const uint32_t passes = std::min<uint32_t>(filter.Passes, 15);
  const float rx = passes ? BoxRadius(filter.BlurX) : 0.0f, ry = passes ? BoxRadius(filter.BlurY) : 0.0f;
  const bool bevel = filter.Type == Filter::Type_Bevel;
  // The effect at p is the blurred alpha at p minus the distance (the bevel's other side at p
  // plus it).
  const float ox = std::isfinite(filter.OffsetX) ? filter.OffsetX * 0.05f : 0.0f;
  const float oy = std::isfinite(filter.OffsetY) ? filter.OffsetY * 0.05f : 0.0f;
  const int64_t reachX = int64_t(std::ceil(rx)) * passes + int64_t(std::ceil(std::min(std::fabs(ox), 4096.0f)));
  const int64_t reachY = int64_t(std::ceil(ry)) * passes + int64_t(std::ceil(std::min(std::fabs(oy), 4096.0f)));
  const Rect& d = clip.Dest;
  const int64_t x1 = std::max<int64_t>(int64_t(d.x1) - reachX, 0), y1 = std::max<int64_t>(int64_t(d.y1) - reachY, 0);
  const int64_t x2 = std::min<int64_t>(int64_t(d.x2) + reachX, target.Width());
  const int64_t y2 = std::min<int64_t>(int64_t(d.y2) + reachY, target.Height());
  if (x2 <= x1 || y2 <= y1) return true;
  const size_t w = size_t(x2 - x1), h = size_t(y2 - y1), n = w * h;
  std::unique_ptr<float[]> alpha(new (std::nothrow) float[n]()), other(new (std::nothrow) float[n]);
  std::unique_ptr<float[]> base(new (std::nothrow) float[n * 4]());
  std::unique_ptr<double[]> sums(new (std::nothrow) double[w]);
  if (!alpha || !other || !base || !sums) return false;
  // The source rectangle: premultiplied colours and its alpha; transparent around it.
  for (int64_t y = d.y1; y < d.y2; ++y) {
    const size_t row = size_t(y - y1) * w + size_t(d.x1 - x1);
    for (int64_t x = d.x1; x < d.x2; ++x) {
      const size_t i = row + size_t(x - d.x1);
      const uint32_t c = source.ReadColor(uint32_t(x - clip.OffsetX), uint32_t(y - clip.OffsetY));
      const float a = float(c >> 24) / 255.0f;
      base[i * 4] = float((c >> 16) & 0xFF) / 255.0f * a;
      base[i * 4 + 1] = float((c >> 8) & 0xFF) / 255.0f * a;
      base[i * 4 + 2] = float(c & 0xFF) / 255.0f * a;
      base[i * 4 + 3] = a;
      alpha[i] = float(c >> 24);
    }
  }
  const bool byAxis = filter.BlurX * filter.BlurY >= 12800.0f;
  for (uint32_t pass = 0; pass < passes; ++pass) {
    if (rx > 0) {
      for (size_t y = 0; y < h; ++y) BoxAxis(&alpha[y * w], &other[y * w], w, 1, 1, rx, sums.get());
      alpha.swap(other);
      if (byAxis) RoundToBytes(alpha.get(), n);
    }
    if (ry > 0) {
      BoxAxis(alpha.get(), other.get(), h, w, w, ry, sums.get());
      alpha.swap(other);
    }
    RoundToBytes(alpha.get(), n);
  }
  // The blurred alpha (0..1) between pixels, nothing outside the area.
  const auto at = [&](float fx, float fy) {
    const float gx = std::floor(fx), gy = std::floor(fy), tx = fx - gx, ty = fy - gy;
    const auto texel = [&](int64_t x, int64_t y) {
      return x >= 0 && y >= 0 && x < int64_t(w) && y < int64_t(h) ? alpha[size_t(y) * w + size_t(x)] / 255.0f : 0.0f;
    };
    const int64_t ix = int64_t(gx), iy = int64_t(gy);
    return (texel(ix, iy) * (1 - tx) + texel(ix + 1, iy) * tx) * (1 - ty) + (texel(ix, iy + 1) * (1 - tx) + texel(ix + 1, iy + 1) * tx) * ty;
  };
  const Orl::ColorRGBA hi = Orl::Color(filter.Color).GetRGBAFloats(), lo = Orl::Color(filter.Color2).GetRGBAFloats();
  const bool inner = (filter.Mode & Filter::Mode_Inner) != 0, knockout = (filter.Mode & Filter::Mode_Knockout) != 0;
  const bool hidden = !knockout && (filter.Mode & Filter::Mode_HideObject) != 0;
  const float strength = std::isfinite(filter.Strength) ? filter.Strength : 0.0f;
  for (size_t y = 0; y < h; ++y) {
    for (size_t x = 0; x < w; ++x) {
      const size_t i = y * w + x;
      const float* b = &base[i * 4];
      const float blurred = at(float(x) - ox, float(y) - oy);
      float e[4];
      if (bevel) {
        const float diff = std::clamp((at(float(x) + ox, float(y) + oy) - blurred) * strength, -1.0f, 1.0f);
        const Orl::ColorRGBA& side = diff > 0 ? hi : lo;
        const float k = std::fabs(diff);
        e[0] = side.R * side.A * k, e[1] = side.G * side.A * k, e[2] = side.B * side.A * k, e[3] = side.A * k;
      } else {
        const float amount = std::clamp((inner ? 1.0f - blurred : blurred) * strength, 0.0f, 1.0f);
        e[0] = hi.R * hi.A * amount, e[1] = hi.G * hi.A * amount, e[2] = hi.B * hi.A * amount, e[3] = hi.A * amount;
      }
      if (inner || bevel) {
        for (float& v : e) v *= b[3];
      }
      float c[4];
      for (int k = 0; k < 4; ++k) {
        if (!inner && !bevel && (knockout || hidden)) {
          c[k] = e[k] * (hidden ? 1.0f : 1.0f - b[3]);
        } else if (knockout || hidden) {
          c[k] = e[k];
        } else if (inner || bevel) {
          c[k] = e[k] + b[k] * (1.0f - e[3]);
        } else {
          c[k] = b[k] + e[k] * (1.0f - b[3]);
        }
      }
      uint32_t word = 0;
      if (c[3] > 0.0f) {
        const float scale = 255.0f / c[3];
        word = (ToByte(c[3] * 255.0f) << 24) | (ToByte(c[0] * scale) << 16) | (ToByte(c[1] * scale) << 8) | ToByte(c[2] * scale);
      }
      target.WriteColor(uint32_t(x1 + int64_t(x)), uint32_t(y1 + int64_t(y)), word);
    }
  }
  return true;
}

// The displacement map over the source rectangle: the pixel at (i, j) of the rectangle takes the
// rectangle's pixel at (i, j) moved by (c - 128) x scale / 256, c the map's channel under it
// (the map's top-left corner at the map point; no move off the map). A move past the rectangle
// wraps, clamps, keeps the pixel where it is, or takes the filter's colour, by the mode.
bool Displace(PixelSurface& target, PixelSurface& source, const SourceClip& clip, const Filter& filter, PixelSurface& map) {
  const Rect& d = clip.Dest;
  const int64_t w = int64_t(d.x2) - d.x1, h = int64_t(d.y2) - d.y1;
  if (w <= 0 || h <= 0) return true;
  std::unique_ptr<uint32_t[]> read(new (std::nothrow) uint32_t[size_t(w * h)]);
  if (!read) return false;
  for (int64_t y = 0; y < h; ++y) {
    for (int64_t x = 0; x < w; ++x) {
      read[size_t(y * w + x)] = source.ReadColor(uint32_t(d.x1 + x - clip.OffsetX), uint32_t(d.y1 + y - clip.OffsetY));
    }
  }
  // Channel codes (1 red, 2 green, 4 blue, 8 alpha) to the shift of their byte; others read red.
  const auto shiftOf = [](uint32_t code) { return code == 2 ? 8 : code == 4 ? 0 : code == 8 ? 24 : 16; };
  const int sx = shiftOf(filter.ComponentX), sy = shiftOf(filter.ComponentY);
  const float scaleX = std::isfinite(filter.ScaleX) ? filter.ScaleX : 0.0f, scaleY = std::isfinite(filter.ScaleY) ? filter.ScaleY : 0.0f;
  const int64_t mapX = std::isfinite(filter.MapPointX) ? int64_t(std::floor(std::clamp(filter.MapPointX, -1e9f, 1e9f))) : 0;
  const int64_t mapY = std::isfinite(filter.MapPointY) ? int64_t(std::floor(std::clamp(filter.MapPointY, -1e9f, 1e9f))) : 0;
  const auto wrap = [](int64_t v, int64_t n) { return ((v % n) + n) % n; };
  for (int64_t y = 0; y < h; ++y) {
    for (int64_t x = 0; x < w; ++x) {
      float dx = 0, dy = 0;
      if (map.Contains(x - mapX, y - mapY)) {
        const uint32_t m = map.ReadColor(uint32_t(x - mapX), uint32_t(y - mapY));
        dx = (float((m >> sx) & 0xFF) - 128.0f) * scaleX / 256.0f;
        dy = (float((m >> sy) & 0xFF) - 128.0f) * scaleY / 256.0f;
      }
      int64_t u = x + int64_t(std::floor(std::clamp(dx, -1e9f, 1e9f) + 0.5f));
      int64_t v = y + int64_t(std::floor(std::clamp(dy, -1e9f, 1e9f) + 0.5f));
      uint32_t c = 0;
      if (u < 0 || v < 0 || u >= w || v >= h) {
        switch (filter.MapMode) {
          case 1:  // clamp
            u = std::clamp<int64_t>(u, 0, w - 1), v = std::clamp<int64_t>(v, 0, h - 1);
            c = read[size_t(v * w + u)];
            break;
          case 2:  // ignore
            c = read[size_t(y * w + x)];
            break;
          case 3:  // color
            c = filter.MapColor;
            break;
          default:  // wrap
            c = read[size_t(wrap(v, h) * w + wrap(u, w))];
            break;
        }
      } else {
        c = read[size_t(v * w + u)];
      }
      target.WriteColor(uint32_t(d.x1 + x), uint32_t(d.y1 + y), c);
    }
  }
  return true;
}

}  // namespace

bool HasFilterBody(const Filter& filter) {
  return filter.Type == Filter::Type_Blur || filter.Type == Filter::Type_ColorMatrix || filter.Type == Filter::Type_DropShadow ||
         filter.Type == Filter::Type_Glow || filter.Type == Filter::Type_Bevel;
}

bool DrawableApplyFilter(PixelSurface& target, PixelSurface& source, const SourceClip& clip, const Filter& filter, PixelSurface* map) {
  if (filter.Type == Filter::Type_DisplacementMap) return map && Displace(target, source, clip, filter, *map);
  if (filter.Type == Filter::Type_Blur) return Blur(target, source, clip, filter);
  if (filter.Type == Filter::Type_ColorMatrix) return ColorMatrix(target, source, clip, filter);
  if (filter.Type == Filter::Type_DropShadow || filter.Type == Filter::Type_Glow || filter.Type == Filter::Type_Bevel) {
    return Shadow(target, source, clip, filter);
  }
  return false;
}

}  // namespace Calyxa::Render
