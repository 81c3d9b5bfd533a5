/*
 * Implements a font's glyph store, read from tags, and a wrapper that gives one movie its own
 * texture glyphs. FontData holds a counted reference per glyph shape, a code-to-index hash table,
 * and a reverse index-to-code array that AddCode keeps beside that table. It also keeps advance
 * records in twentieths and kerning values keyed by code pair. Queries fall back to nominal sizes
 * when a glyph or table is absent. BoundFont holds a reference to another font and copies its
 * texture glyph data, resolving each glyph's image resource index through the binding.
 * SetGlyphShape only stores below the glyph count, so AddGlyph or ResizeGlyphShapes must raise
 * that count first.
 */
#include "uikit/orl/font/font.h"

#include "uikit/kernel/kit_string.h"
#include "uikit/orl/font/texture_glyph_data.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/resource_binding.h"
#include "uikit/orl/shape/shape_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Calyxa::Orl {

// The input must be sorted by start. A run absorbs each following range that starts at most one
// past its end, so {0x20,0x7e},{0x7f,0x80},{0xa0,0xa0} prints "0x20-0x80, 0xa0".
String FormatCodeRanges(const CodeRange* ranges, size_t count) {
  String out;
  size_t written = 0;
  for (size_t i = 0; i < count;) {
    uint32_t start = ranges[i].Start, end = ranges[i].End;
    for (++i; i < count && ranges[i].Start <= end + 1; ++i) end = std::max<uint32_t>(end, ranges[i].End);
    // This test runs only after a sixth merged run has been found, so exactly five runs print
    // without " (truncated)".
    if (written == 5) {
      out.AppendText(" (truncated)");
      break;
    }
    // The longest piece, ", 0xffff-0xffff", is 15 characters plus the terminator.
    char text[32];
    if (start == end) {
      std::snprintf(text, sizeof text, "%s0x%x", written ? ", " : "", start);
    } else {
      std::snprintf(text, sizeof text, "%s0x%x-0x%x", written ? ", " : "", start, end);
    }
    out.AppendText(text);
    ++written;
  }
  return out;
}

// A null name, or a failed allocation, leaves the font nameless without reporting it.
FontData::FontData(const char* name, uint32_t flags) {
  flags_ = flags | Flag_HasLayout;
  if (!name) return;
  const size_t length = std::strlen(name);
  name_ = static_cast<char*>(GlobalHeap->AllocInHeapOf(this, length + 1));
  if (name_) std::memcpy(name_, name, length + 1);
}

// Drops the shape references taken by AddGlyph or SetGlyphShape, then the name block and the
// texture data reference.
FontData::~FontData() {
  GlyphShapeData** shapes = glyphShapes_.GetData();
  for (size_t i = 0; i < glyphShapes_.GetSize(); ++i) {
    if (shapes[i]) shapes[i]->Release();
  }
  GlobalHeap->Free(name_);
  if (textureData_) textureData_->Release();
}

// The block becomes the font's, freed by the destructor or the next SetName; TakeName hands
// ownership back and leaves the font nameless.
void FontData::SetName(char* name) {
  GlobalHeap->Free(name_);
  name_ = name;
}

char* FontData::TakeName() {
  char* name = name_;
  name_ = nullptr;
  return name;
}

// The new glyph's index is the current count, so indices 0 to 65534 fit the uint16_t. A null shape
// only raises the count, leaving glyphShapes_ shorter than it. The glyph stays counted even if
// mapping its code fails.
bool FontData::AddGlyph(uint16_t code, GlyphShapeData* shape) {
  if (glyphCount_ >= 0xFFFF) return false;
  const uint16_t index = uint16_t(glyphCount_);
  if (shape && !StoreShapesUpTo(index)) return false;
  ++glyphCount_;
  if (shape) {
    shape->AddRef();
    glyphShapes_[index] = shape;
  }
  return AddCode(code, index);
}

// Grows without shrinking, nulling new slots: size 3 and index 5 adds nulls at 3, 4 and 5.
bool FontData::StoreShapesUpTo(uint32_t index) {
  const size_t old = glyphShapes_.GetSize();
  if (index < old) return true;
  if (!glyphShapes_.Resize(size_t(index) + 1)) return false;
  std::fill_n(glyphShapes_.GetData() + old, size_t(index) + 1 - old, nullptr);
  return true;
}

// Also restarts the reverse array, so AddCode rebuilds it from scratch.
void FontData::ClearCodes(size_t capacity) {
  codeTable_.Clear();
  codeTable_.SetCapacity(capacity);
  charCodes_.Clear();
  charCodesLost_ = false;
}

// An unmapped code sets `before` to the array size, which skips the clearing step. A remapped code
// whose old reverse entry names it has that entry cleared to kNoCode. A kManyCodes entry is left
// as it is.
bool FontData::AddCode(uint16_t code, uint16_t index) {
  const uint16_t* found = codeTable_.Get(code);
  const size_t before = found ? *found : charCodes_.GetSize();
  if (!codeTable_.Set(code, index)) return false;
  if (charCodesLost_) return true;
  if (before < charCodes_.GetSize() && charCodes_[before] == code) charCodes_[before] = kNoCode;
  if (index >= charCodes_.GetSize()) {
    const size_t old = charCodes_.GetSize();
    // The mapping still succeeds; from now on GetCharCode answers by walking the table's slots.
    if (!charCodes_.Resize(size_t(index) + 1)) {
      charCodesLost_ = true;
      return true;
    }
    std::fill(charCodes_.GetData() + old, charCodes_.GetData() + charCodes_.GetSize(), kNoCode);
  }
  int32_t& entry = charCodes_[index];
  // Index 4 given 0x41 stores 0x41; adding 0x41 again keeps it; adding 0x61 as well makes it
  // kManyCodes.
  entry = entry == kNoCode || entry == int32_t(code) ? int32_t(code) : kManyCodes;
  return true;
}

// A larger count only raises glyphCount_; the new glyphs read as shapeless because GetGlyphShape
// returns null past the array.
bool FontData::ResizeGlyphShapes(uint32_t count) {
  if (count < glyphShapes_.GetSize()) {
    for (size_t i = count; i < glyphShapes_.GetSize(); ++i) {
      if (glyphShapes_[i]) glyphShapes_[i]->Release();
    }
    glyphShapes_.Resize(count);
  }
  glyphCount_ = count;
  return true;
}

// Storing null past the array is already the state, so it is not grown. AddRef comes before
// Release so that storing the same shape again keeps it alive.
void FontData::SetGlyphShape(uint32_t index, GlyphShapeData* shape) {
  if (index >= glyphCount_) return;
  if (!shape && index >= glyphShapes_.GetSize()) return;
  if (!StoreShapesUpTo(index)) return;
  if (shape) shape->AddRef();
  if (glyphShapes_[index]) glyphShapes_[index]->Release();
  glyphShapes_[index] = shape;
}

int32_t FontData::GetGlyphIndex(uint16_t code) const {
  const uint16_t* index = codeTable_.Get(code);
  return index ? int32_t(*index) : -1;
}

// Without an advance table every glyph advances 512; with one, an index past its end advances 0.
float FontData::GetAdvance(uint32_t index) const {
  if (index == kNoGlyph) return GetNominalGlyphWidth();
  if (advances_.GetSize() == 0) return 512;
  return index < advances_.GetSize() ? advances_[index].Advance : 0;
}

float FontData::GetKerningAdjustment(uint16_t code1, uint16_t code2) const {
  const float* value = kerning_.Get(KerningPair{code1, code2});
  return value ? *value : 0;
}

float FontData::GetGlyphWidth(uint32_t index) const {
  if (index == kNoGlyph) return 512;
  // Width is in twentieths: 300 gives 15.0. A zero width falls back to the advance.
  if (index < advances_.GetSize() && advances_[index].Width != 0) return advances_[index].Width / 20.0f;
  return GetAdvance(index);
}

float FontData::GetGlyphHeight(uint32_t index) const {
  if (index == kNoGlyph || advances_.GetSize() == 0) return GetNominalGlyphHeight();
  return index < advances_.GetSize() ? advances_[index].Height / 20.0f : 0;
}

// Tries three sources in order: a nominal box for kNoGlyph, then the advance record, then the
// shape's bounds. Inverted shape bounds fall through to the default rectangle. XMin -40, YMin 100,
// Width 0, Advance 12 and Height 200 give (-2, 5, 10, 15).
RectF FontData::GetGlyphBounds(uint32_t index) const {
  RectF r;
  if (index == kNoGlyph) {
    r.x2 = GetGlyphWidth(index);
    r.y2 = GetGlyphHeight(index);
    return r;
  }
  if (index < advances_.GetSize()) {
    const AdvanceRecord& a = advances_[index];
    const float width = a.Width != 0 ? a.Width / 20.0f : a.Advance;
    r.x1 = a.XMin / 20.0f;
    r.y1 = a.YMin / 20.0f;
    r.x2 = r.x1 + width;
    r.y2 = r.y1 + a.Height / 20.0f;
    return r;
  }
  if (const GlyphShapeData* shape = GetGlyphShape(index)) {
    const RectF b = ComputeBounds(*shape);
    if (b.x2 >= b.x1 && b.y2 >= b.y1) return b;
  }
  return r;
}

TextureGlyph* FontData::GetTextureGlyph(uint32_t index) const {
  return textureData_ && index < textureData_->GetGlyphCount() ? textureData_->GetTextureGlyph(index) : nullptr;
}

// AddRef comes first so that setting the current data again does not free it.
void FontData::SetTextureGlyphData(TextureGlyphData* data) {
  if (data) data->AddRef();
  if (textureData_) textureData_->Release();
  textureData_ = data;
}

// A NominalGlyphSize of 96 gives 64.
float FontData::GetTextureGlyphHeight() const {
  return textureData_ ? float(textureData_->NominalGlyphSize) * 1024.0f / 1536.0f : 0;
}

// A reverse entry of kManyCodes, or a lost array, sends the lookup to the slot walk. That walk
// returns the key of the first matching slot in table order, or -1.
int32_t FontData::GetCharCode(uint32_t index) const {
  if (!charCodesLost_) {
    if (index >= charCodes_.GetSize()) return kNoCode;
    if (charCodes_[index] != kManyCodes) return charCodes_[index];
  }
  // The walk stops once every entry has been seen: a table sized for a declared count may hold
  // far fewer codes than slots.
  int32_t found = -1;
  size_t left = codeTable_.GetSize();
  for (size_t i = 0; found < 0 && left > 0 && i < codeTable_.GetCapacity(); ++i) {
    const auto& slot = codeTable_.GetSlot(i);
    if (slot.next == CodeTable::kEmpty) continue;
    --left;
    if (slot.value == index) found = slot.key;
  }
  return found;
}

// Slots are visited in table order, not key order. Ranges extended there are then sorted, and
// FormatCodeRanges joins the neighbours left apart. An allocation failure returns an empty String.
String FontData::GetCharRanges() const {
  ArrayBuf<CodeRange> ranges;
  size_t left = codeTable_.GetSize();
  for (size_t i = 0; left > 0 && i < codeTable_.GetCapacity(); ++i) {
    const auto& slot = codeTable_.GetSlot(i);
    if (slot.next == CodeTable::kEmpty) continue;
    --left;
    if (ranges.GetSize() > 0 && ranges[ranges.GetSize() - 1].End + 1 == slot.key) {
      ranges[ranges.GetSize() - 1].End = slot.key;
    } else if (!ranges.PushBack(CodeRange{slot.key, slot.key})) {
      return String();
    }
  }
  std::sort(ranges.GetData(), ranges.GetData() + ranges.GetSize(),
            [](const CodeRange& a, const CodeRange& b) { return a.Start < b.Start; });
  return FormatCodeRanges(ranges.GetData(), ranges.GetSize());
}

// Metrics and flags are copied once here, not read through the wrapped font. The texture copy
// lives on this object's heap. Without a binding its glyphs keep their unresolved indexes.
BoundFont::BoundFont(Font* font, ResourceBinding* binding) : font_(font) {
  font_->AddRef();
  Ascent = font->Ascent;
  Descent = font->Descent;
  Leading = font->Leading;
  flags_ = font->GetFontFlags();
  LowerCaseTop = font->LowerCaseTop;
  CapitalTop = font->CapitalTop;
  TextureGlyphData* source = font->GetTextureGlyphData();
  if (!source) return;
  textureData_ = new (GlobalHeap->GetHeapOf(this)) TextureGlyphData(*source);
  if (!textureData_ || !binding) return;
  for (uint32_t i = 0; i < textureData_->GetGlyphCount(); ++i) {
    TextureGlyph* glyph = textureData_->GetTextureGlyph(i);
    // Skips glyphs that already have an image or name no resource.
    if (glyph->GetImage() || glyph->ImageResourceIndex < 0) continue;
    ResourceBindData entry;
    binding->Resolve(&entry, uint32_t(glyph->ImageResourceIndex));
    Resource* resource = entry.GetResource();
    const uint32_t type = resource ? resource->GetResourceTypeCode() : 0;
    // Only type codes from 256 to 511 are taken as image resources; other glyphs keep their index
    // for later. Setting the index to -1 marks the glyph as resolved.
    if (type < 256 || type > 511) continue;
    glyph->SetImage(static_cast<ImageResource*>(resource)->GetImage());
    glyph->ImageResourceIndex = -1;
  }
}

// Drops the texture copy, then the wrapped-font reference taken by the constructor.
BoundFont::~BoundFont() {
  if (textureData_) textureData_->Release();
  font_->Release();
}

TextureGlyph* BoundFont::GetTextureGlyph(uint32_t index) const {
  return textureData_ && index < textureData_->GetGlyphCount() ? textureData_->GetTextureGlyph(index) : nullptr;
}

}  // namespace Calyxa::Orl
