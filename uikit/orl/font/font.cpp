#include "uikit/orl/font/font.h"

#include "uikit/kernel/kit_string.h"
#include "uikit/orl/shape/shape_data.h"

#include <cstring>

namespace Calyxa::Orl {

bool Font::HasName(const char* name) const {
  const char* own = GetName();
  return own && name && String::CompareNoCase(own, name) == 0;
}

FontData::FontData(const char* name, uint32_t flags) {
  flags_ = flags | Flag_HasLayout;
  if (!name) return;
  const size_t length = std::strlen(name);
  name_ = static_cast<char*>(GlobalHeap->AllocInHeapOf(this, length + 1));
  if (name_) std::memcpy(name_, name, length + 1);
}

FontData::~FontData() {
  for (size_t i = 0; i < glyphShapes_.GetSize(); ++i) {
    if (glyphShapes_[i]) glyphShapes_[i]->Release();
  }
  GlobalHeap->Free(name_);
}

bool FontData::AddGlyph(uint16_t code, GlyphShapeData* shape) {
  if (glyphShapes_.GetSize() >= 0xFFFF) return false;
  const uint16_t index = uint16_t(glyphShapes_.GetSize());
  if (!glyphShapes_.PushBack(shape)) return false;
  if (shape) shape->AddRef();
  return codeTable_.Set(code, index);
}

int32_t FontData::GetGlyphIndex(uint16_t code) const {
  const uint16_t* index = codeTable_.Get(code);
  return index ? int32_t(*index) : -1;
}

}  // namespace Calyxa::Orl
