#pragma once
// The fill and stroke styles that packed paths name by index: a colour (0xAARRGGBB) and, for
// gradients and bitmaps, a counted PaintFill; strokes add their width, caps, joins and scaling.
// The movie layer's shapes and the glyph outlines share them.

#include "uikit/kernel/ref_count.h"
#include "uikit/render/image/paint_fill.h"

#include <cstdint>

namespace Calyxa::Render {

struct FillStyle {
  FillStyle() = default;
  FillStyle(const FillStyle& other) : Color(other.Color) { SetFill(other.Fill); }
  FillStyle& operator=(const FillStyle& other) {
    Color = other.Color;
    SetFill(other.Fill);
    return *this;
  }
  ~FillStyle() { SetFill(nullptr); }
  // Takes a reference to the new fill and drops the old one.
  void SetFill(PaintFill* fill) {
    if (fill) fill->AddRef();
    if (Fill) Fill->Release();
    Fill = fill;
  }

  uint32_t Color = 0;
  PaintFill* Fill = nullptr;
};

struct StrokeStyle {
  // Flag bits, as the LINESTYLE2 word gives them (its first byte low).
  enum Flags : uint32_t {
    Flag_PixelHinting = 0x001,
    Flag_NoVScale = 0x002,
    Flag_NoHScale = 0x004,
    Flag_HasFill = 0x008,
    Flag_JoinMask = 0x030,  // 0 round, 1 bevel, 2 miter
    Flag_StartCapMask = 0x0C0,  // 0 round, 1 none, 2 square
    Flag_EndCapMask = 0x300,
  };

  StrokeStyle() = default;
  StrokeStyle(const StrokeStyle& other) { *this = other; }
  StrokeStyle& operator=(const StrokeStyle& other) {
    Width = other.Width;
    Units = other.Units;
    Flags = other.Flags;
    MiterLimit = other.MiterLimit;
    Color = other.Color;
    SetFill(other.Fill);
    SetSecond(other.Second);
    return *this;
  }
  ~StrokeStyle() {
    SetFill(nullptr);
    SetSecond(nullptr);
  }
  void SetFill(PaintFill* fill) {
    if (fill) fill->AddRef();
    if (Fill) Fill->Release();
    Fill = fill;
  }
  void SetSecond(RefCountBase* second) {
    if (second) second->AddRef();
    if (Second) Second->Release();
    Second = second;
  }

  float Width = 0;  // twips
  float Units = 0.05f;
  uint32_t Flags = 0;
  float MiterLimit = 3.0f;
  uint32_t Color = 0;
  PaintFill* Fill = nullptr;
  RefCountBase* Second = nullptr;  // null after loading
};

}  // namespace Calyxa::Render
