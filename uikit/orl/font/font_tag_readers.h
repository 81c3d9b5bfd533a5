#pragma once
// Readers of the SWF font tags: DefineFont (10), DefineFont2 (48) and DefineFont3 (75) into a
// FontData, or DefineFont2/3 compacted at load into a CompactedFontPaged; DefineFontInfo (13) and
// DefineFontInfo2 (62) complete a DefineFont font. The font tag loaders pick the reader.

#include "uikit/kernel/state_bag.h"

#include <cstdint>

namespace Calyxa::Orl {

class CompactedFontPaged;
class FontData;
class MovieLoadTask;
class Stream;
struct TagInfo;

// Loader state 30: fonts of DefineFont2/3 tags are compacted while loading.
class FontCompactorParams : public State {
 public:
  explicit FontCompactorParams(uint32_t nominalSize = 256, bool mergeEdges = true)
      : State(State_FontCompactorParams), NominalSize(nominalSize), MergeEdges(mergeEdges) {}
  uint32_t NominalSize;  // units to the em of the compacted outlines
  bool MergeEdges;       // identical contours and glyphs are stored once
};

// The stream stands after the font id.
void ReadDefineFont(FontData* font, MovieLoadTask* task, const TagInfo& info);
void ReadDefineFontCompacted(CompactedFontPaged* font, MovieLoadTask* task, const TagInfo& info,
                             const FontCompactorParams& params);
void ReadDefineFontInfo(FontData* font, Stream& stream, uint32_t tagType, MovieLoadTask* task);
// One code per glyph shape into the code table.
void ReadCodeTable(FontData* font, Stream& stream);

// Tag loaders: 10, 48, 75 and 1005; 13 and 62.
void FontLoader(MovieLoadTask* task, const TagInfo& info);
void Orl_DefineFontInfoLoader(MovieLoadTask* task, const TagInfo& info);

}  // namespace Calyxa::Orl
