#pragma once
// The render side's picture of a text field: a packed stream of drawing records (glyphs,
// colours, fonts, underlines, backgrounds, images, caret) with the fonts, images and font handles
// it references, the view and clip rectangles and the text filter descriptor. Build turns the
// visible part of a line buffer into records through a Builder; a TextLayout made from the
// builder is one object with one data block, shared by count.

#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/orl/text/text_filter_params.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {
class Log;
class MemoryHeap;
}  // namespace Calyxa

namespace Calyxa::Render {
class Image;
}

namespace Calyxa::Orl {

class FontHandle;
class FontResource;
class Highlighter;
class LineBuffer;

class TextLayout : public RefCountBase {
 public:
  enum RecordType : uint8_t {
    Record_Glyph = 0,
    Record_Color = 1,
    Record_FrameColors = 2,
    Record_LineStart = 3,
    Record_Font = 4,
    Record_Background = 5,
    Record_Underline = 6,
    Record_Cursor = 7,
    Record_Image = 8,
    Record_FontHandle = 9,
    Record_TypeCount = 10,
  };
  enum GlyphFlags : uint8_t { Glyph_Invisible = 1, Glyph_FauxBold = 2, Glyph_FauxItalic = 4 };

  // The size of a record of the type; 0 for an unknown type.
  static size_t RecordSize(uint8_t type);

  // A growing list that keeps its first N entries inline.
  template <class T, size_t N>
  class InlineArray {
   public:
    explicit InlineArray(MemoryHeap* heap) : heap_(heap) {}
    InlineArray(const InlineArray&) = delete;
    InlineArray& operator=(const InlineArray&) = delete;
    ~InlineArray();
    // False when the heap refuses (nothing is added then).
    bool Append(const T* values, size_t count);
    // Room for `count` more entries at the end, left unset; null when the heap refuses.
    T* Extend(size_t count) {
      if (count > capacity_ - size_) return Grow(count);
      T* at = data_ + size_;
      size_ += count;
      return at;
    }
    // Capacity for at least `count` entries; false when the heap refuses.
    bool Reserve(size_t count) {
      if (count <= capacity_) return true;
      const size_t size = size_;
      if (!Extend(count - size_)) return false;
      size_ = size;
      return true;
    }
    T* GetData() { return data_; }
    const T* GetData() const { return data_; }
    size_t GetSize() const { return size_; }
    bool IsInline() const { return data_ == inline_; }

   private:
    T* Grow(size_t count);

    T inline_[N];
    T* data_ = inline_;
    size_t size_ = 0;
    size_t capacity_ = N;
    MemoryHeap* heap_;
  };

  class Builder {
   public:
    // Storage beyond the inline room comes from `heap` (the global heap when null).
    explicit Builder(MemoryHeap* heap = nullptr);
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;
    ~Builder();

    void AddGlyph(uint16_t index, float advance, bool invisible, bool bold, bool italic);
    void SetColor(uint32_t argb);
    void SetFrameColors(uint32_t first, uint32_t second);
    void SetLineStart(float x, float baselineY);
    // Also records the font and makes it current, with its scale (size over the nominal size).
    void SetFont(FontResource* font, float size);
    void AddBackground(const Render::RectF& rect, uint32_t argb);
    void AddUnderline(float x, float y, float length, uint16_t style, uint32_t argb);
    void AddCursor(const Render::RectF& rect, uint32_t argb);
    void AddImage(Render::Image* image, float scaleX, float scaleY, float baselineOffset, float advance);
    void SetFontHandle(FontHandle* handle);
    // Room for this many bytes of records, so that a known amount is written without regrowing.
    bool ReserveRecords(size_t bytes) { return stream_.Reserve(bytes); }

    const uint8_t* GetRecords() const { return stream_.GetData(); }
    size_t GetRecordsSize() const { return stream_.GetSize(); }
    bool IsStreamInline() const { return stream_.IsInline(); }
    size_t GetFontCount() const { return fonts_.GetSize(); }
    FontResource* GetFont(size_t i) const { return fonts_.GetData()[i]; }
    size_t GetImageCount() const { return images_.GetSize(); }
    Render::Image* GetImage(size_t i) const { return images_.GetData()[i]; }
    size_t GetFontHandleCount() const { return handles_.GetSize(); }
    FontHandle* GetFontHandle(size_t i) const { return handles_.GetData()[i]; }
    FontResource* GetCurrentFont() const { return currentFont_; }
    float GetCurrentScale() const { return currentScale_; }

    TextFilterDesc Filter;
    Render::RectF ViewRect;
    Render::RectF ClipRect;  // all zero: no clipping

   private:
    uint8_t* Append(uint8_t type);

    InlineArray<uint8_t, 1024> stream_;
    InlineArray<FontResource*, 32> fonts_;
    InlineArray<Render::Image*, 32> images_;
    InlineArray<FontHandle*, 32> handles_;
    FontResource* currentFont_ = nullptr;
    float currentScale_ = 1.0f;
  };

  // Copies the builder into one block and references every font, image and font handle.
  explicit TextLayout(const Builder& builder);

  // Writes the visible lines of `lines` into the builder. Warnings go to `log` (may be null).
  static void Build(const LineBuffer& lines, Builder* builder, const Highlighter* highlighter,
                    const TextFilterDesc& filter, Log* log = nullptr);

  // Copies the record at `position` into `out` (room for the largest record, 32 bytes) and
  // returns the position after it; null at the end of the stream or at an unknown type.
  const uint8_t* ReadRecord(const uint8_t* position, uint8_t* out) const;
  const uint8_t* GetRecords() const { return block_; }
  size_t GetRecordsSize() const { return recordsSize_; }
  const TextFilterDesc& GetFilter() const { return filter_; }
  const Render::RectF& GetViewRect() const { return viewRect_; }
  const Render::RectF& GetClipRect() const { return clipRect_; }
  uint32_t GetFontCount() const { return fontCount_; }
  FontResource* GetFont(uint32_t i) const { return fonts_[i]; }
  uint32_t GetImageCount() const { return imageCount_; }
  Render::Image* GetImage(uint32_t i) const { return images_[i]; }
  uint32_t GetFontHandleCount() const { return handleCount_; }
  FontHandle* GetFontHandle(uint32_t i) const { return handles_[i]; }

 protected:
  ~TextLayout() override;

 private:
  TextFilterDesc filter_;
  Render::RectF viewRect_;
  Render::RectF clipRect_;
  uint8_t* block_ = nullptr;
  size_t recordsSize_ = 0;
  FontResource** fonts_ = nullptr;
  Render::Image** images_ = nullptr;
  FontHandle** handles_ = nullptr;
  uint32_t fontCount_ = 0;
  uint32_t imageCount_ = 0;
  uint32_t handleCount_ = 0;
};

}  // namespace Calyxa::Orl
