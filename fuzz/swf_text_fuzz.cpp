// libFuzzer target of the UI kit's text tag readers. The first byte picks the tag the rest is
// read as: DefineEditText (37), DefineText (11) or DefineText2 (33), loaded in a movie after a
// font with id 1 and followed by a CSMTextSettings naming the definition. Every run of a static
// text is then walked (font id, font handle, glyph indices, advances), the runs are made into a
// static text's lines and those laid out, and a text field's strings are measured.

#include "fuzz/swf_tag_fuzz.h"
#include "fuzz/type_check_cache.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/test_swf_font_writer.h"
#include "uikit/orl/test_swf_text_writer.h"
#include "uikit/orl/text/edit_text_char.h"
#include "uikit/orl/text/static_text_character.h"
#include "uikit/orl/text/text_character.h"
#include "uikit/orl/text/text_layout.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace Calyxa;

namespace {

constexpr uint32_t kTagTypes[3] = {37, 11, 33};
volatile uint64_t gSink = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SwfTagFuzz::GetLoader();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  if (size < 1 || size > (1u << 20)) return 0;
  const uint32_t tagType = kTagTypes[data[0] % 3];
  const uint32_t id = size >= 3 ? uint32_t(data[1] | (data[2] << 8)) : 0;
  Testing::SwfFont2 font;
  font.Codes = {'A'};
  Testing::SwfGlyphRecords glyph(75);
  glyph.Rect(0, -700, 600, 0);
  font.Glyphs = {glyph.Finish()};
  font.Advances = {600};
  Orl::MovieDefImpl* def =
      SwfTagFuzz::LoadTagMovie({font.Tag()}, Testing::SwfTag(tagType, Testing::SwfBytes(data + 1, data + size), true),
                               {Testing::SwfCSMTextSettingsTag(uint16_t(id))});
  if (!def) return 0;
  // The handle goes before the movie that owns its resource.
  if (Orl::ResourceHandle handle; def->GetDataDef()->GetResourceHandle(id, &handle) && handle.GetResource()) {
    Orl::Resource* r = handle.GetResource();
    if (r->GetResourceTypeCode() == Orl::ResourceType_TextDef) {
      auto* text = static_cast<Orl::TextCharacter*>(r);
      for (size_t i = 0; i < text->Records.GetSize(); ++i) {
        const Orl::TextRecord& run = *text->Records[i];
        uint64_t sum = run.FontId + (run.RunFont.IsIndex() ? run.RunFont.GetBindingIndex() : 0);
        for (size_t g = 0; g < run.Glyphs.GetSize(); ++g) {
          sum += run.Glyphs[g].Index;
          sum += uint64_t(int64_t(run.Glyphs[g].Advance));
        }
        gSink = gSink + sum;
      }
      text->DefPointTestLocal(0, 0, false);
      // Without a movie the static text has no node: its lines are laid out here instead.
      auto* shown = new Orl::StaticTextCharacter(text, def, nullptr, nullptr, 2);
      Orl::TextLayout::Builder builder;
      Orl::TextFilterDesc params;
      shown->GetLayoutParams(&params);
      Orl::TextLayout::Build(shown->GetLineBuffer(), &builder, nullptr, params);
      gSink = gSink + builder.GetRecordsSize() + shown->GetLineBuffer().GetLineCount();
      shown->Release();
    } else if (r->GetResourceTypeCode() == Orl::ResourceType_EditTextDef) {
      const auto* field = static_cast<Orl::EditTextChar*>(r);
      gSink = gSink + std::strlen(field->InitialText.ToCStr()) + std::strlen(field->VariableName.ToCStr()) +
              std::strlen(field->FontClass.ToCStr()) + field->TextFlags;
    }
  }
  def->Release();
  return 0;
}
