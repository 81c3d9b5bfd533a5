#pragma once
// Pre-rendered glyph textures of a font: per glyph its image and where the glyph lies in it. The
// records come from the font texture information tag or the font texture packer; the images are
// bound per movie, by the image resource index of each record.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/orl/resource_handle.h"

#include <cstdint>

namespace Calyxa {
namespace Render {
class Image;
}
namespace Orl {

class Resource;

class TextureGlyph : public RefCountBase {
 public:
  TextureGlyph() = default;
  // The same image (counted), rectangles and index.
  void CopyFrom(const TextureGlyph& other);

  Render::Image* GetImage() const { return image_; }
  // Counted; null clears it.
  void SetImage(Render::Image* image);

  float UvBounds[4] = {0, 0, 0, 0};  // x1, y1, x2, y2 in texture coordinates
  float UvOrigin[2] = {0, 0};
  // The movie binding's entry that supplies the image; -1 when the image is set.
  int32_t ImageResourceIndex = -1;

 protected:
  ~TextureGlyph() override;

 private:
  Render::Image* image_ = nullptr;
};

class TextureGlyphData : public RefCountBase {
 public:
  TextureGlyphData(uint32_t glyphCount, bool readFromTag);
  // A copy of the sizes, the records (images counted), the read-from-tag mark and the images.
  explicit TextureGlyphData(const TextureGlyphData& source);

  uint32_t NominalGlyphSize = 48;  // pixel size at which 1536 em units fit the glyph box
  uint32_t PadPixels = 3;
  uint32_t TextureWidth = 1024, TextureHeight = 1024;

  uint32_t GetGlyphCount() const { return uint32_t(glyphs_.GetSize()); }
  // The record below the count; else one shared empty record, never null.
  TextureGlyph* GetTextureGlyph(uint32_t index) const;
  // Grows the records to index + 1 (new ones empty) and copies `glyph` into the index's record.
  bool SetTextureGlyph(uint32_t index, const TextureGlyph& glyph);
  // Inserts or replaces the image of an index.
  bool AddImage(uint32_t imageIndex, const ResourceHandle& handle);
  bool AddImageResource(uint32_t imageIndex, Resource* resource) { return AddImage(imageIndex, ResourceHandle(resource)); }
  const ResourceHandle* GetImage(uint32_t imageIndex) const { return images_.Get(imageIndex); }
  bool IsReadFromTag() const { return readFromTag_; }

 protected:
  ~TextureGlyphData() override;

 private:
  // Records are owned, one reference each.
  ArrayBuf<TextureGlyph*> glyphs_;
  mutable HashTable<uint32_t, ResourceHandle, IntHash4> images_;
  bool readFromTag_;
};

}  // namespace Orl
}  // namespace Calyxa
