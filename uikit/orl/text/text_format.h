#pragma once
// The character format of styled text. Each attribute may be absent, so that formats layer: a
// field's default, a style, a tag and a script call each set only what they name, and Merge lays
// one over another. Formats are shared by count through their allocator's cache; one that dies
// leaves that cache itself.

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/orl/text/format_cache_set.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {
class MemoryHeap;
}

namespace Calyxa::Orl {

class FontHandle;
class ImageDesc;
class TextAllocator;

// A format's font name or URL: never changed once made, and shared by the formats that copy or
// merge it, so that copying a format copies no text. Counted like the kit's strings, so formats
// on different threads may copy one source as before.
class FormatText : public RefCountBase {
 public:
  // Null for an empty text (or when the heap refuses); count 1 otherwise.
  static FormatText* Make(MemoryHeap* heap, const char* text, size_t size);
  const String& Get() const { return text_; }
  bool Equals(const char* text, size_t size) const;

 private:
  explicit FormatText(MemoryHeap* heap) : text_(heap) {}
  HeapString text_;
};

class TextFormat : public RefCountBaseNTS {
 public:
  enum Present : uint16_t {
    Present_Color = 0x0001,
    Present_LetterSpacing = 0x0002,
    Present_FontName = 0x0004,
    Present_FontSize = 0x0008,
    Present_Bold = 0x0010,
    Present_Italic = 0x0020,
    Present_Underline = 0x0040,
    Present_Kerning = 0x0080,
    Present_Url = 0x0100,
    Present_Image = 0x0200,
    Present_Alpha = 0x0400,
    Present_FontHandle = 0x0800,
    Present_SingleFace = 0x1000,
  };
  enum Style : uint8_t { Style_Bold = 1, Style_Italic = 2, Style_Underline = 4, Style_Kerning = 8 };

  // Strings on `heap` (the global heap when null).
  explicit TextFormat(MemoryHeap* heap = nullptr);
  // A copy owned by `allocator` (may be null), count 1.
  TextFormat(const TextFormat& other, TextAllocator* allocator);
  // Copies every field but the count.
  TextFormat& operator=(const TextFormat& other);

  TextAllocator* GetAllocator() const { return allocator_; }
  // This object's own identity (NextFormatStamp): kept through assignment, never given to
  // another format, so that caches can name a format that may die before them.
  uint64_t GetStamp() const { return stamp_; }
  uint16_t GetPresent() const { return present_; }
  bool IsPresent(uint16_t bits) const { return (present_ & bits) != 0; }

  void SetBold(bool on) { SetStyleWithHandle(Style_Bold, Present_Bold, on); }
  void SetItalic(bool on) { SetStyleWithHandle(Style_Italic, Present_Italic, on); }
  void SetUnderline(bool on) { SetStyleBit(Style_Underline, Present_Underline, on); }
  void SetKerning(bool on) { SetStyleBit(Style_Kerning, Present_Kerning, on); }
  bool IsBold() const { return (style_ & Style_Bold) != 0; }
  bool IsItalic() const { return (style_ & Style_Italic) != 0; }
  bool IsUnderline() const { return (style_ & Style_Underline) != 0; }
  bool IsKerning() const { return (style_ & Style_Kerning) != 0; }
  uint8_t GetStyle() const { return style_; }

  // size -1: up to the NUL. A different name (ASCII case aside) drops the font handle.
  void SetFontName(const char* text, ptrdiff_t size = -1);
  void SetFontName(const String& name) { SetFontName(name.ToCStr(), ptrdiff_t(name.GetSize())); }
  void SetFontName(const char16_t* text, ptrdiff_t count);
  // The name when present, else a shared empty string.
  const String& GetFontName() const;

  void SetUrl(const char* text, ptrdiff_t size = -1);
  void SetUrl(const String& url) { SetUrl(url.ToCStr(), ptrdiff_t(url.GetSize())); }
  void SetUrl(const char16_t* text, ptrdiff_t count);
  void ClearUrl();
  const String& GetUrl() const;
  bool HasUrl() const { return IsPresent(Present_Url) && url_; }

  // Pixels; 3276.8 and above saturate at 0xFFFF twips.
  void SetFontSize(float pixels);
  void SetFontSizeTwips(uint16_t twips) {
    size_ = twips;
    present_ |= Present_FontSize;
  }
  uint16_t GetFontSizeTwips() const { return size_; }

  // RGB and alpha; each sets its own present bit.
  void SetColor(uint32_t argb) {
    color_ = argb;
    present_ |= Present_Color;
  }
  void SetAlpha(uint8_t alpha) {
    color_ = (color_ & 0x00FFFFFFu) | (uint32_t(alpha) << 24);
    present_ |= Present_Alpha;
  }
  uint32_t GetColor() const { return color_; }

  // Twips.
  void SetLetterSpacing(float twips) {
    letterSpacing_ = twips;
    present_ |= Present_LetterSpacing;
  }
  float GetLetterSpacing() const { return letterSpacing_; }

  // Counted; null allowed, and still marks the handle present.
  void SetFontHandle(FontHandle* handle);
  FontHandle* GetFontHandle() const { return IsPresent(Present_FontHandle) ? fontHandle_ : nullptr; }
  FontHandle* GetFontHandleField() const { return fontHandle_; }
  void ClearFontHandle();

  // Counted; null allowed.
  void SetImageDesc(ImageDesc* image);
  ImageDesc* GetImageDesc() const { return IsPresent(Present_Image) ? image_ : nullptr; }
  ImageDesc* GetImageDescField() const { return image_; }
  // Drops the image reference but keeps the present bit (a default format's image slot).
  void ReleaseImage();

  void InitByDefaultValues();
  // New free-standing formats, count 1 (null when the heap refuses).
  TextFormat* Merge(const TextFormat& other) const;
  // What Merge gives, made in this format itself.
  void MergeInPlace(const TextFormat& other);
  // False when Merge would give a format equal to this one in every field: then this format
  // can stand for the merge.
  bool MergeChanges(const TextFormat& other) const;
  TextFormat* Intersection(const TextFormat& other) const;
  bool operator==(const TextFormat& other) const;
  bool operator!=(const TextFormat& other) const { return !(*this == other); }
  // Equal field by field with nothing left to the equality's leniency: names and URLs byte for
  // byte, the same font handle, image and heap.
  bool IsIdentical(const TextFormat& other) const;
  uint64_t GetHash() const;
  bool IsFontSame(const TextFormat& other) const;
  bool IsSameFontTag(const TextFormat& other) const;

 // Public so that defaults and results can live inside other records; counted formats still go
  // through Release.
  ~TextFormat() override;

 private:
  friend class TextAllocator;
  void SetStyleWithHandle(uint8_t bit, uint16_t presentBit, bool on);
  void SetStyleBit(uint8_t bit, uint16_t presentBit, bool on) {
    style_ = on ? uint8_t(style_ | bit) : uint8_t(style_ & ~bit);
    present_ |= presentBit;
  }
  void ReplaceFontName(const char* text, size_t size);
  void ReplaceUrl(const char* text, size_t size);

  uint64_t stamp_ = NextFormatStamp();
  TextAllocator* allocator_ = nullptr;
  // Where new names and URLs go (null: the global heap).
  MemoryHeap* heap_ = nullptr;
  // Counted; null for an empty text.
  FormatText* fontName_ = nullptr;
  FormatText* url_ = nullptr;
  ImageDesc* image_ = nullptr;
  FontHandle* fontHandle_ = nullptr;
  uint32_t color_ = 0xFF000000u;
  float letterSpacing_ = 0;
  uint16_t size_ = 0;
  uint8_t style_ = 0;
  uint16_t present_ = 0;
};

// The letter spacing as Merge stores it: whole twips in 16 signed bits.
float TruncateLetterSpacing(float twips);

}  // namespace Calyxa::Orl
