/*
 * Stores and looks up font-name mappings in a case-insensitive table; MapFont replaces any earlier
 * entry under an equal name.
 */
#include "uikit/render/text/font_map.h"

namespace Calyxa::Render {

bool FontMap::MapFont(const char* name, const char* mappedName, float scale, uint32_t flags) {
  Entry entry;
  entry.MappedName = mappedName;
  entry.Scale = scale;
  entry.Flags = flags;
  return table_.Set(String(name), entry);
}

bool FontMap::GetFontMapping(const char* name, Entry* out) {
  // An empty table or a null name answers false before any String is built.
  if (table_.GetSize() == 0 || !name) return false;
  const Entry* entry = table_.Get(String(name));
  if (!entry) return false;
  *out = *entry;
  return true;
}

}  // namespace Calyxa::Render
