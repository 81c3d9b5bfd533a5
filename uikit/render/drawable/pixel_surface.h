#pragma once
// The pixels a drawable-image command reads or writes on the CPU: mapped image data of one
// plane, read and written as 32-bit ARGB words through the kit's pixel accessor, together with
// the image's opacity. An opaque image has no alpha of its own: its pixels read as alpha 255
// where the commands say so, and the commands write alpha 255 into it.

#include "uikit/render/image/image_convert.h"
#include "uikit/render/image/image_format.h"

#include <cstdint>

namespace Calyxa::Render {

class PixelSurface {
 public:
  PixelSurface(const ImageData& data, bool transparent, PixelAccess* access = PixelAccess::GetDefault())
      : transparent_(transparent), width_(data.Planes[0].Width), height_(data.Planes[0].Height) {
    // B8G8R8A8 in memory is the pixel word itself on this (little-endian) system: the bodies
    // may walk such rows as words.
    const uint32_t format = data.Format & ~uint32_t(Format_Converted);
    if (access == PixelAccess::GetDefault() && (format == Format_B8G8R8A8 || format == Format_R8G8B8A8)) {
      stored_ = &data.Planes[0];
      redBlueSwapped_ = format == Format_R8G8B8A8;
      if (!redBlueSwapped_) plane_ = stored_;
    }
    cursor_.Access = access;
    cursor_.Data = &data;
    access->Begin(&cursor_);
  }

  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  bool Transparent() const { return transparent_; }
  // The first byte of the pixels: two surfaces over the same pixels answer the same.
  const uint8_t* Memory() const { return cursor_.Data && cursor_.Data->Planes ? cursor_.Data->Planes[0].Data : nullptr; }
  bool Contains(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // Row y as pixel words, or none when the pixels are stored otherwise.
  uint32_t* Words(uint32_t y) const { return plane_ ? reinterpret_cast<uint32_t*>(plane_->Data + uint64_t(y) * plane_->Pitch) : nullptr; }

  // Row y as stored words of either 32-bit format, or none: B8G8R8A8 stores the pixel word itself,
  // R8G8B8A8 the word with its red and blue bytes swapped (RedBlueSwapped). Bodies whose work is
  // the same for every colour byte, or that convert with ToStored and FromStored, walk these.
  uint32_t* StoredWords(uint32_t y) const {
    return stored_ ? reinterpret_cast<uint32_t*>(stored_->Data + uint64_t(y) * stored_->Pitch) : nullptr;
  }
  bool RedBlueSwapped() const { return redBlueSwapped_; }
  // Whether two surfaces store their words alike.
  bool StoresLike(const PixelSurface& other) const {
    return stored_ && other.stored_ && redBlueSwapped_ == other.redBlueSwapped_;
  }
  static uint32_t SwapRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16); }
  // A pixel word to its stored form and back (the one swap serves both ways).
  uint32_t ToStored(uint32_t c) const { return redBlueSwapped_ ? SwapRedBlue(c) : c; }
  uint32_t FromStored(uint32_t c) const { return ToStored(c); }

  // The word as stored.
  uint32_t Read(uint32_t x, uint32_t y) {
    SelectRow(y);
    uint32_t c = 0;
    cursor_.Access->ReadPixel(&c, &cursor_, x);
    return c;
  }
  // The word with alpha 255 when the image is opaque.
  uint32_t ReadColor(uint32_t x, uint32_t y) { return transparent_ ? Read(x, y) : Read(x, y) | 0xFF000000u; }
  void Write(uint32_t x, uint32_t y, uint32_t c) {
    SelectRow(y);
    cursor_.Access->WritePixel(&cursor_, x, c);
  }
  // What a pixel keeps of a colour a script stores in it: a transparent image holds its colour
  // multiplied by its alpha, so under alpha 0 no colour is left.
  static uint32_t Kept(uint32_t c, bool transparent) { return transparent && (c >> 24) == 0 ? 0u : c; }
  // Alpha 255 when the image is opaque.
  void WriteColor(uint32_t x, uint32_t y, uint32_t c) { Write(x, y, transparent_ ? c : c | 0xFF000000u); }

 private:
  void SelectRow(uint32_t y) {
    if (y != row_) {
      cursor_.Access->SetRow(&cursor_, y);
      row_ = y;
    }
  }

  PixelCursor cursor_;
  const ImagePlane* plane_ = nullptr;
  const ImagePlane* stored_ = nullptr;
  bool redBlueSwapped_ = false;
  bool transparent_;
  uint32_t width_, height_;
  uint32_t row_ = 0xFFFFFFFFu;
};

}  // namespace Calyxa::Render
