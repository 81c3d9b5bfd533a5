#pragma once
// The font map (state 23): which font a requested font name is drawn with. Names compare
// without regard to case.

#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/state_bag.h"

#include <cstdint>

namespace Calyxa::Render {

struct FontNameEqualNoCase {
  bool operator()(const String& a, const String& b) const { return String::CompareNoCase(a.ToCStr(), b.ToCStr()) == 0; }
};

class FontMap : public State {
 public:
  struct Entry {
    String MappedName;
    float Scale = 1.0f;
    uint32_t Flags = 0;
  };

  FontMap() : State(State_FontMap) {}

  // Replaces the mapping of an equal name.
  bool MapFont(const char* name, const char* mappedName, float scale = 1.0f, uint32_t flags = 0);
  // False when the name has no mapping.
  bool GetFontMapping(const char* name, Entry* out);

 private:
  HashTable<String, Entry, StringHashNoCase, FontNameEqualNoCase> table_;
};

}  // namespace Calyxa::Render
