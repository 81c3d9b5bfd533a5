#pragma once
// Readers of the SWF text tags: DefineEditText (37) into an EditTextChar, DefineText (11) and
// DefineText2 (33) into a TextCharacter, and CSMTextSettings (74), which marks a text definition
// for advanced anti-aliasing. The loaders register what they read under its character id; inside
// a sprite's tag stream a definition is read and dropped.

#include <cstdint>

namespace Calyxa {
class MemoryHeap;
}

namespace Calyxa::Orl {

class EditTextChar;
class MovieDataDef;
class MovieLoadTask;
class Stream;
class TextCharacter;
struct TagInfo;

// The readers start after the character id, inside the open tag. Fonts are looked up in
// `resources`; with none, definitions keep their font ids alone.
void ReadEditTextChar(EditTextChar* def, Stream& stream, MovieDataDef* resources);
// `tagType` 11 reads three colour bytes, any other four. Records come from `heap`.
void ReadTextRecords(TextCharacter* def, Stream& stream, uint32_t tagType, MovieDataDef* resources,
                     MemoryHeap* heap);
// Sets the advanced anti-aliasing flag of the text definition `id` names; anything else is left.
void ApplyTextSettings(MovieDataDef* resources, uint32_t id);

// Tag loaders: 37; 11 and 33; 74.
void EditTextLoader(MovieLoadTask* task, const TagInfo& info);
void DefineTextLoader(MovieLoadTask* task, const TagInfo& info);
void CSMTextSettingsLoader(MovieLoadTask* task, const TagInfo& info);

}  // namespace Calyxa::Orl
