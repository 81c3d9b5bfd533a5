/*
 * Holds the records of pre-rendered glyphs, each with a counted image reference and texture
 * rectangles, plus a map from image index to resource handle. The data object owns each record
 * through one reference. The copy constructor builds fresh records by copying into them, so a copy
 * shares the images but not the records.
 */
#include "uikit/orl/font/texture_glyph_data.h"

#include "uikit/orl/resource.h"
#include "uikit/render/image/image.h"

namespace Calyxa::Orl {

void TextureGlyph::SetImage(Render::Image* image) {
  // Takes the new reference before dropping the old one, so setting the image a glyph already
  // holds does not release it.
  if (image) image->AddRef();
  if (image_) image_->Release();
  image_ = image;
}

void TextureGlyph::CopyFrom(const TextureGlyph& other) {
  SetImage(other.image_);
  for (int i = 0; i < 4; ++i) UvBounds[i] = other.UvBounds[i];
  UvOrigin[0] = other.UvOrigin[0];
  UvOrigin[1] = other.UvOrigin[1];
  ImageResourceIndex = other.ImageResourceIndex;
}

TextureGlyph::~TextureGlyph() {
  if (image_) image_->Release();
}

TextureGlyphData::TextureGlyphData(uint32_t glyphCount, bool readFromTag) : readFromTag_(readFromTag) {
  // On a failed reservation or push, construction stops early with fewer records than glyphCount;
  // GetGlyphCount reports how many there are.
  if (!glyphs_.Reserve(glyphCount)) return;
  for (uint32_t i = 0; i < glyphCount; ++i) {
    auto* glyph = new TextureGlyph;
    if (!glyph || !glyphs_.PushBack(glyph)) {
      if (glyph) glyph->Release();
      return;
    }
  }
}

TextureGlyphData::TextureGlyphData(const TextureGlyphData& source)
    : NominalGlyphSize(source.NominalGlyphSize),
      PadPixels(source.PadPixels),
      TextureWidth(source.TextureWidth),
      TextureHeight(source.TextureHeight),
      readFromTag_(source.readFromTag_) {
  for (size_t i = 0; i < source.glyphs_.GetSize(); ++i) SetTextureGlyph(uint32_t(i), *source.glyphs_[i]);
  source.images_.ForEach([this](const uint32_t& key, const ResourceHandle& handle) { AddImage(key, handle); });
}

TextureGlyphData::~TextureGlyphData() {
  for (size_t i = 0; i < glyphs_.GetSize(); ++i) glyphs_[i]->Release();
}

TextureGlyph* TextureGlyphData::GetTextureGlyph(uint32_t index) const {
  if (index < glyphs_.GetSize()) return glyphs_[index];
  // One empty record for every miss, kept for the life of the process.
  static TextureGlyph* const empty = new TextureGlyph;
  return empty;
}

bool TextureGlyphData::SetTextureGlyph(uint32_t index, const TextureGlyph& glyph) {
  // For example, index 5 with 2 records creates records 2 to 5 and then copies into 5. On a failed
  // push, the records already added stay.
  while (glyphs_.GetSize() <= index) {
    auto* fresh = new TextureGlyph;
    if (!fresh) return false;
    if (!glyphs_.PushBack(fresh)) {
      fresh->Release();
      return false;
    }
  }
  // Copies the fields into the existing record, so pointers handed out earlier by GetTextureGlyph
  // stay valid.
  glyphs_[index]->CopyFrom(glyph);
  return true;
}

bool TextureGlyphData::AddImage(uint32_t imageIndex, const ResourceHandle& handle) { return images_.Set(imageIndex, handle); }

}  // namespace Calyxa::Orl
