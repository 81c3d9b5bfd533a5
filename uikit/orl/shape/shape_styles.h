#pragma once
// The fill and stroke styles of a shape, as its style arrays give them: a colour (0xAARRGGBB)
// and, for gradients and bitmaps, a counted PaintFill; strokes add their width, caps, joins and
// scaling.

#include "uikit/render/image/paint_fill.h"

#include <cstdint>

namespace Calyxa::Orl {

// The tags whose outlines the shape readers read.
enum ShapeTagType : uint32_t {
  ShapeTag_DefineShape = 2,
  ShapeTag_DefineShape2 = 22,
  ShapeTag_DefineShape3 = 32,
  ShapeTag_DefineFont3 = 75,
  ShapeTag_DefineShape4 = 83,
};

// The colour of a bitmap fill that lost its image.
constexpr uint32_t kMissingImageColor = 0xFFA7DD39u;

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
  void SetFill(Render::PaintFill* fill) {
    if (fill) fill->AddRef();
    if (Fill) Fill->Release();
    Fill = fill;
  }

  uint32_t Color = 0;
  Render::PaintFill* Fill = nullptr;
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
  void SetFill(Render::PaintFill* fill) {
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
  Render::PaintFill* Fill = nullptr;
  RefCountBase* Second = nullptr;  // null after loading
};

}  // namespace Calyxa::Orl
