/*
 * Reads the definition tags for text: an edit text body into an EditTextChar, DefineText glyph
 * records into a TextCharacter's records, and text settings that mark an already-read text
 * definition for advanced anti-aliasing. Each loader reads the id, creates the definition on the
 * load data's heap, runs the reader on the task's stream and registers the result only when
 * reading the root tag list. Font ids are resolved through the data def while reading, so a font
 * defined later leaves the record's handle empty.
 */
#include "uikit/orl/text/text_tag_readers.h"

#include "uikit/kernel/stream.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_load_data.h"
#include "uikit/orl/movie_load_task.h"
#include "uikit/orl/resource_handle.h"
#include "uikit/orl/text/edit_text_char.h"
#include "uikit/orl/text/text_character.h"

namespace Calyxa::Orl {

namespace {

// The font handle `id` names, or an empty one.
ResourceHandle LookUpFont(MovieDataDef* resources, uint32_t id) {
  ResourceHandle handle;
  // A failed lookup clears the handle; with no data def the default handle is returned.
  if (resources && !resources->GetResourceHandle(id, &handle)) handle.Clear();
  return handle;
}

// Example: flags 0x0005, flag 0x0004 off gives 0x0001; other bits keep their value.
uint16_t SetFlag(uint16_t flags, uint16_t flag, bool on) { return on ? uint16_t(flags | flag) : uint16_t(flags & ~flag); }

// Bits a bit field needs of the tag's bytes, past the current byte boundary.
int64_t BytesForBits(uint64_t bits) { return int64_t((bits + 7) / 8); }

}  // namespace

void ReadEditTextChar(EditTextChar* def, Stream& s, MovieDataDef* resources) {
  s.ReadRect(&def->TextRect);
  s.LogParse("  TextRect = { l: %f, t: %f, r: %f, b: %f }\n", double(def->TextRect.x1), double(def->TextRect.y1),
             double(def->TextRect.x2), double(def->TextRect.y2));
  s.Align();
  // Starts from the definition's flags, so bits the tag does not carry are kept.
  uint16_t flags = def->TextFlags;
  // The flag bits are read in the tag's fixed order; changing the order shifts every flag.
  const bool hasText = s.ReadUInt1();
  flags = SetFlag(flags, EditTextChar::WordWrap, s.ReadUInt1());
  flags = SetFlag(flags, EditTextChar::Multiline, s.ReadUInt1());
  flags = SetFlag(flags, EditTextChar::Password, s.ReadUInt1());
  flags = SetFlag(flags, EditTextChar::ReadOnly, s.ReadUInt1());
  s.LogParse("  WordWrap = %d, Multiline = %d, Password = %d, ReadOnly = %d\n", (flags & EditTextChar::WordWrap) != 0,
             (flags & EditTextChar::Multiline) != 0, (flags & EditTextChar::Password) != 0,
             (flags & EditTextChar::ReadOnly) != 0);
  const bool hasColor = s.ReadUInt1();
  const bool hasMaxLength = s.ReadUInt1();
  const bool hasFont = s.ReadUInt1();
  const bool hasFontClass = s.ReadUInt1();
  flags = SetFlag(flags, EditTextChar::AutoSize, s.ReadUInt1());
  const bool hasLayout = s.ReadUInt1();
  // Stored inverted: a set bit clears Selectable, as the next set bit after Html clears
  // UseDeviceFont.
  flags = SetFlag(flags, EditTextChar::Selectable, !s.ReadUInt1());
  flags = SetFlag(flags, EditTextChar::Border, s.ReadUInt1());
  flags = SetFlag(flags, EditTextChar::WasStatic, s.ReadUInt1());
  flags = SetFlag(flags, EditTextChar::Html, s.ReadUInt1());
  flags = SetFlag(flags, EditTextChar::UseDeviceFont, !s.ReadUInt1());
  def->TextFlags = flags;
  s.LogParse("  AutoSize = %d, Selectable = %d, Border = %d, Html = %d, UseDeviceFont = %d\n",
             (flags & EditTextChar::AutoSize) != 0, (flags & EditTextChar::Selectable) != 0,
             (flags & EditTextChar::Border) != 0, (flags & EditTextChar::Html) != 0,
             (flags & EditTextChar::UseDeviceFont) != 0);
  // A font id wins over a font class; the height follows either one.
  if (hasFont) {
    def->FontId = s.ReadU16();
    s.LogParse("  HasFont: font id = %d\n", int(def->FontId));
    def->Font = LookUpFont(resources, def->FontId);
  } else if (hasFontClass) {
    s.ReadString(&def->FontClass);
    s.LogParse("  HasFontClass: font class = %s\n", def->FontClass.ToCStr());
  }
  if (hasFont || hasFontClass) {
    def->TextHeight = float(s.ReadU16());
    // Stored as read; the log shows it divided by 20.
    s.LogParse("  FontHeight = %f\n", double(def->TextHeight) * 0.05);
  }
  if (hasColor) {
    def->Color = s.ReadRgba();
    s.LogParse("  HasColor\n");
  }
  if (hasMaxLength) {
    def->MaxLength = s.ReadU16();
    s.LogParse("  HasMaxLength: len = %d\n", int(def->MaxLength));
  }
  if (hasLayout) {
    // Set on def->TextFlags directly, after flags was written back, so it is not lost.
    def->TextFlags |= EditTextChar::HasLayout;
    def->Alignment = s.ReadU8();
    def->LeftMargin = float(s.ReadU16());
    def->RightMargin = float(s.ReadU16());
    def->Indent = float(s.ReadS16());
    def->Leading = float(s.ReadS16());
    s.LogParse("  HasLayout: alignment = %d, leftmarg = %f, rightmarg = %f, indent = %f, leading = %f\n",
               int(def->Alignment), double(def->LeftMargin), double(def->RightMargin), double(def->Indent),
               double(def->Leading));
  }
  s.ReadString(&def->VariableName);
  // The variable name is always present; the initial text only with the has-text bit.
  if (hasText) s.ReadString(&def->InitialText);
  s.LogParse("EditTextChar, varname = %s, text = %s\n", def->VariableName.ToCStr(), def->InitialText.ToCStr());
}

void ReadTextRecords(TextCharacter* def, Stream& s, uint32_t tagType, MovieDataDef* resources, MemoryHeap* heap) {
  s.ReadRect(&def->TextRect);
  s.LogParse("  TextRect = { l: %f, t: %f, r: %f, b: %f }\n", double(def->TextRect.x1), double(def->TextRect.y1),
             double(def->TextRect.x2), double(def->TextRect.y2));
  s.ReadMatrix(&def->Matrix);
  s.LogParse("  mat:\n");
  const unsigned glyphBits = s.ReadU8();
  const unsigned advanceBits = s.ReadU8();
  s.LogParse("begin text records\n");
  // The bit reader holds at most 32 bits a field: wider fields are damage, and nothing that
  // follows them can be read in step.
  if (glyphBits > 32 || advanceBits > 32) return;
  const uint64_t entryBits = glyphBits + advanceBits;
  // Reads are bounded by the current tag's end, or by the data's end when no tag is open.
  const int64_t end = s.GetTagDepth() > 0 ? s.GetTagEndPosition() : s.GetDataLimit();

  ResourceHandle font;
  uint16_t fontId = 0;
  // Font, colour, offsets and height carry from a style record to every later run until changed.
  uint32_t color = 0xFF000000u;  // before any style gives one: opaque black, as text fields start
  float x = 0, y = 0, height = 0, lastY = 0;
  bool styleNext = true;
  for (;;) {
    const uint8_t byte = s.ReadU8();
    if (byte == 0) {
      s.LogParse("end text records\n");
      break;
    }
    // Records alternate: a style record, then a glyph run whose first byte is its glyph count; a
    // zero byte ends the list.
    if (styleNext) {
      s.LogParse("  text style change\n");
      if (byte & 0x08) {
        fontId = s.ReadU16();
        s.LogParse("  HasFont: font id = %d\n", int(fontId));
        font = LookUpFont(resources, fontId);
      }
      if (byte & 0x04) {
        // Tag type 11 stores three-byte RGB colours; other text tags store RGBA.
        color = tagType == 11 ? s.ReadRgb() : s.ReadRgba();
        s.LogParse("  HasColor\n");
      }
      if (byte & 0x01) {
        x = float(s.ReadS16());
        s.LogParse("  XOffset = %g\n", double(x));
      }
      if (byte & 0x02) {
        y = float(s.ReadS16());
        s.LogParse("  YOffset = %g\n", double(y));
      }
      if (byte & 0x08) {
        height = float(s.ReadU16());
        s.LogParse("  TextHeight = %g\n", double(height));
      }
      styleNext = false;
      continue;
    }
    styleNext = true;
    const uint32_t count = byte;
    // A run that the tag cannot hold is cut short: it and what follows are dropped.
    if (BytesForBits(count * entryBits) > end - s.GetPosition()) break;
    // A Y offset is signed 16-bit, so an offset past 32767 reads as negative after a positive one.
    if (y < 0 && lastY > 0) {
      // A 16-bit offset that rolled over: the run is read past and dropped.
      s.LogParse("  Negative Y-offset, 16-bit value rollover, skipping the line...\n");
      for (uint32_t i = 0; i < count; ++i) {
        s.ReadUInt(glyphBits);
        s.ReadSInt(advanceBits);
      }
      continue;
    }
    TextRecord* record = def->AddRecord(heap);
    // A failed record or glyph array allocation ends reading; records already added stay.
    if (!record || !record->Glyphs.Resize(count)) break;
    record->X = x;
    record->Y = y;
    record->RunFont = font;
    record->TextHeight = height;
    record->Color = color;
    record->FontId = fontId;
    for (uint32_t i = 0; i < count; ++i) {
      record->Glyphs[i].Index = s.ReadUInt(glyphBits);
      record->Glyphs[i].Advance = float(s.ReadSInt(advanceBits));
      // The next run starts where this one's advances end unless a style record sets x.
      x += record->Glyphs[i].Advance;
    }
    lastY = y;
    s.LogParse("  GlyphRecords: count = %d\n", int(count));
  }
}

void ApplyTextSettings(MovieDataDef* resources, uint32_t id) {
  ResourceHandle handle;
  // A missing id or resource leaves everything unchanged; types other than the two text
  // definitions are ignored.
  if (!resources->GetResourceHandle(id, &handle)) return;
  Resource* resource = handle.GetResource();
  if (!resource) return;
  switch (resource->GetResourceTypeCode() >> 8) {
    case ResourceType_EditTextDef >> 8:
      static_cast<EditTextChar*>(resource)->TextFlags |= EditTextChar::AdvancedAA;
      break;
    case ResourceType_TextDef >> 8:
      static_cast<TextCharacter*>(resource)->TextFlags |= TextCharacter::AdvancedAA;
      break;
    default:
      break;
  }
}

void EditTextLoader(MovieLoadTask* task, const TagInfo&) {
  const uint32_t id = task->ReadU16();
  auto* def = new (task->GetLoadData()->GetHeap()) EditTextChar;
  if (!def) return;
  task->GetStream().LogParse("EditTextChar, id = %d\n", int(id));
  ReadEditTextChar(def, task->GetStream(), task->GetDataDef());
  def->SetId(id);
  // Only definitions from the root tag list are registered under their id; Release then drops the
  // reference this loader holds.
  if (task->GetTagListSelector() == MovieLoadTask::List_Root) task->GetDataDef()->AddResource(id, def);
  def->Release();
}

void DefineTextLoader(MovieLoadTask* task, const TagInfo& info) {
  const uint32_t id = task->ReadU16();
  MemoryHeap* heap = task->GetLoadData()->GetHeap();
  auto* def = new (heap) TextCharacter;
  if (!def) return;
  task->GetStream().LogParse("TextCharacter, id = %d\n", int(id));
  ReadTextRecords(def, task->GetStream(), info.TagType, task->GetDataDef(), heap);
  def->SetId(id);
  if (task->GetTagListSelector() == MovieLoadTask::List_Root) task->GetDataDef()->AddResource(id, def);
  def->Release();
}

void CSMTextSettingsLoader(MovieLoadTask* task, const TagInfo&) {
  Stream& s = task->GetStream();
  const uint32_t id = s.ReadU16();
  // Two- and three-bit fields follow the id; every field is read even when nothing is logged.
  const uint32_t flashType = s.ReadUInt(2);
  const uint32_t gridFit = s.ReadUInt(3);
  const float thickness = s.ReadFloat();
  const float sharpness = s.ReadFloat();
  if (s.IsVerboseParse()) {
    static const char* const kGridFit[] = {"None", "Pixel", "LCD"};
    s.LogParse("CSMTextSettings, id = %d\n", int(id));
    s.LogParse("  FlagType = %s, GridFit = %s\n", flashType ? "Internal" : "System",
               gridFit < 3 ? kGridFit[gridFit] : "Unknown");
    s.LogParse("  Thinkness = %f, Sharpnesss = %f\n", double(thickness), double(sharpness));
  }
  // The values read only reach the log; the single effect on the definition is the anti-aliasing
  // flag.
  ApplyTextSettings(task->GetDataDef(), id);
}

}  // namespace Calyxa::Orl
