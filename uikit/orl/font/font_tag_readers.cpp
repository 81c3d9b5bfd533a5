/*
 * Parses SWF font tag bodies into fonts. FontLoader reads the font id, picks a reader by tag type,
 * compactor params and exporter flags, and registers the result as a font resource.
 * Orl_DefineFontInfoLoader finds an earlier FontData by id and lets ReadDefineFontInfo add its
 * name, style and codes. Both DefineFont2/3 readers use ApplyFont2Flags and ReadGlyphTable, then
 * read outlines, the codes and an optional layout block. Tag-end checks bound the allocations and
 * reads wherever a count claims more than the tag holds.
 */
#include "uikit/orl/font/font_tag_readers.h"

#include "uikit/kernel/stream.h"
#include "uikit/orl/font/compacted_font.h"
#include "uikit/orl/font/font.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_load_data.h"
#include "uikit/orl/movie_load_task.h"
#include "uikit/orl/resource_handle.h"
#include "uikit/orl/shape/shape_data.h"
#include "uikit/orl/text/font_compactor.h"

#include <algorithm>
#include <vector>

namespace Calyxa::Orl {

namespace {

// The style and code-page bits of a DefineFont2/3 flags byte; every bit set or cleared.
uint32_t ApplyFont2Flags(uint32_t flags, uint8_t bits) {
  // All seven flags are cleared first, so the result depends only on these bits, whatever the font
  // held before.
  flags &= ~uint32_t(Font::Flag_HasLayout | Font::Flag_CodePageShiftJis | Font::Flag_CodePageAnsi |
                     Font::Flag_SmallText | Font::Flag_WideCodes | Font::Flag_Italic | Font::Flag_Bold);
  if (bits & 0x80) flags |= Font::Flag_HasLayout;
  // Shift-JIS wins when both 0x40 and 0x10 are set. Bit 0x08 selects wide offsets, which the
  // callers read; it is not a font flag.
  if (bits & 0x40) {
    flags |= Font::Flag_CodePageShiftJis;
  } else if (bits & 0x10) {
    flags |= Font::Flag_CodePageAnsi;
  }
  if (bits & 0x20) flags |= Font::Flag_SmallText;
  if (bits & 0x04) flags |= Font::Flag_WideCodes;
  if (bits & 0x02) flags |= Font::Flag_Italic;
  if (bits & 0x01) flags |= Font::Flag_Bold;
  return flags;
}

// Inside a tag, at its end: every read from here gives zeros and leaves the stream where it is.
// A few bytes can declare 65535 glyphs; the tables of those past the tag's end are then filled
// at once rather than read value by value.
bool AtTagEnd(const Stream& s) {
  const int32_t end = s.GetTagEndPosition();
  // An end of 0 or less means no tag end is known, and the answer is then false.
  return end > 0 && s.GetPosition() >= end;
}

// The offset table of DefineFont2/3 after the glyph count: offsets from `base`, the code table
// offset, and whether the offsets describe glyphs that lie in the tag one after the other.
struct GlyphTable {
  // This is the stream position just after the glyph count, and every offset, including the code
  // table's, counts from here.
  int32_t Base = 0;
  std::vector<uint32_t> Offsets;
  uint32_t CodeTableOffset = 0;
  // This is true only when all offsets were read, never decrease, and end at or before a code
  // table that lies inside the tag. Offsets is empty otherwise.
  bool HasShapes = false;
};

GlyphTable ReadGlyphTable(Stream& s, uint32_t count, bool wideOffsets) {
  GlyphTable t;
  t.Base = s.GetPosition();
  auto read = [&] { return wideOffsets ? s.ReadU32() : uint32_t(s.ReadU16()); };
  // This is the number of bytes from Base to the tag's end; it is zero or negative when no end is
  // known or the end is passed.
  const int64_t inTag = int64_t(s.GetTagEndPosition()) - t.Base;
  if (count > 0) {
    const uint32_t first = read();
    // A first offset of 0 means no outlines: no further offsets are read, and the value read next
    // becomes the code table offset.
    if (first != 0) {
      // No more offsets than the tag can hold.
      const uint64_t room = inTag > 0 ? uint64_t(inTag) / (wideOffsets ? 4 : 2) : 0;
      t.Offsets.reserve(count <= room ? count : size_t(room));
      t.Offsets.push_back(first);
      t.HasShapes = true;
      for (uint32_t i = 1; i < count; ++i) {
        if (AtTagEnd(s)) {
          // The rest read as zeros, which run backwards from the first offset.
          t.HasShapes = false;
          t.Offsets.clear();
          break;
        }
        t.Offsets.push_back(read());
      }
    }
  }
  // This is read even when count is 0, and it then directly follows the count.
  t.CodeTableOffset = read();
  if (t.HasShapes) {
    // Glyphs lie one after the other inside the tag, before the code table.
    uint64_t prev = 0;
    for (uint32_t o : t.Offsets) {
      // For example, offsets 10, 40, 30 fail at 30, and the outlines are dropped rather than read
      // out of order.
      if (o < prev) t.HasShapes = false;
      prev = o;
    }
    // When no tag end is known, inTag is negative and this check fails for every offset.
    if (t.CodeTableOffset < prev || int64_t(t.CodeTableOffset) > inTag) t.HasShapes = false;
    if (!t.HasShapes) t.Offsets.clear();
  }
  return t;
}

// A bound in 1/20 em unit; outlines past the 16-bit range keep the nearest value it holds.
int16_t Twentieths(float v) {
  // For example, 12.34 gives 246.8, which truncates to 246; 2000 gives 40000, which is held at
  // 32767; NaN fails the first test and gives -32768.
  const float t = v * 20.0f;
  if (!(t > -32768.0f)) return -32768;
  if (t > 32767.0f) return 32767;
  return int16_t(t);
}

uint16_t ReadCode(Stream& s, bool wide) { return wide ? s.ReadU16() : s.ReadU8(); }

}  // namespace

void ReadCodeTable(FontData* font, Stream& stream) {
  // The glyph count that the tag's reader set decides how many codes are read.
  const uint32_t count = font->GetGlyphShapeCount();
  const bool wide = (font->GetFontFlags() & Font::Flag_WideCodes) != 0;
  // Room for the codes the tag holds (those past its end all add the one code 0), not for every
  // glyph declared.
  size_t codes = count;
  if (const int32_t end = stream.GetTagEndPosition(); end > 0) {
    const int64_t left = int64_t(end) - stream.GetPosition();
    const size_t inTag = left > 0 ? size_t(left) / (wide ? 2 : 1) : 0;
    // For example, 65535 glyphs with only 10 bytes left and wide codes make room for 6 codes: 5
    // are read and one is the code 0.
    if (inTag < codes) codes = inTag + 1;
  }
  // The table is sized a quarter above the expected codes, so 6 codes ask for 7.
  font->ClearCodes(codes * 5 / 4);
  for (uint32_t i = 0; i < count; ++i) {
    if (AtTagEnd(stream)) {
      // Code 0 for every glyph left, each taking it from the one before: the last keeps it.
      font->AddCode(0, uint16_t(count - 1));
      break;
    }
    // A code read again moves to the later glyph, so codes 'q', 'r', 'q' map 'q' to glyph 2.
    font->AddCode(ReadCode(stream, wide), uint16_t(i));
  }
}

void ReadDefineFont(FontData* font, MovieLoadTask* task, const TagInfo& info) {
  Stream& s = task->GetStream();
  MemoryHeap* heap = task->GetLoadData()->GetHeap();
  const int32_t tagEnd = s.GetTagEndPosition();
  // DefineFont's table holds two bytes per glyph, so its first offset also gives the count: a
  // first offset of 6 means three glyphs.
  if (info.TagType == 10) {
    s.LogParse("reading DefineFont\n");
    const int32_t base = s.GetPosition();
    const uint32_t first = s.ReadU16();
    const uint32_t count = first / 2;
    std::vector<uint32_t> offsets{first};
    // A first offset below 2 gives no glyphs and makes the table invalid.
    bool valid = count > 0;
    for (uint32_t i = 1; i < count && valid; ++i) {
      const uint32_t o = s.ReadU16();
      // Zero ends the table as invalid; so do offsets that run backwards or past the tag.
      if (o == 0 || o < offsets.back() || base + int64_t(o) > tagEnd) valid = false;
      offsets.push_back(o);
    }
    if (base + int64_t(first) > tagEnd) valid = false;
    // The glyph slots are sized before the validity check, so an invalid table still leaves count
    // glyphs, flagged as having no outlines.
    font->ResizeGlyphShapes(count);
    if (!valid) {
      font->SetFontFlags(font->GetFontFlags() | Font::Flag_NoGlyphShapes);
      return;
    }
    for (uint32_t i = 0; i < count; ++i) {
      const int32_t start = base + int32_t(offsets[i]);
      s.SetPosition(start);
      // The last glyph runs to the tag's end, and each other glyph runs up to the next offset,
      // which the checks above keep from going backwards.
      const uint32_t length = i + 1 < count ? offsets[i + 1] - offsets[i] : uint32_t(tagEnd - start);
      auto* shape = new (heap) GlyphShapeData;
      if (!shape) return;
      shape->Read(task, 2, length, false);
      font->SetGlyphShape(i, shape);
      shape->Release();
    }
    return;
  }
  if (info.TagType != 48 && info.TagType != 75) return;
  s.LogParse(info.TagType == 75 ? "reading DefineFont3: " : "reading DefineFont2: ");
  const uint8_t bits = s.ReadU8();
  font->SetFontFlags(ApplyFont2Flags(font->GetFontFlags(), bits));
  s.ReadU8();  // language code
  font->SetName(s.ReadStringWithLength(heap));
  const uint32_t count = s.ReadU16();
  // Bit 0x08 selects 32-bit offsets, and bit 0x80 the layout block that follows the code table.
  const bool wideOffsets = (bits & 0x08) != 0;
  const bool hasLayout = (bits & 0x80) != 0;
  GlyphTable table = ReadGlyphTable(s, count, wideOffsets);
  font->ResizeGlyphShapes(count);
  auto& advances = font->GetAdvanceTable();
  // DefineFont2 outlines are read as shape type 22 and DefineFont3 outlines as 75.
  const uint32_t shapeType = info.TagType == 75 ? 75 : 22;
  if (table.HasShapes) {
    // Layout records are zeroed up front so that each glyph's bounds can be filled in as its
    // outline is read.
    if (hasLayout && advances.Resize(count)) std::fill_n(advances.GetData(), count, AdvanceRecord());
    for (uint32_t i = 0; i < count; ++i) {
      s.SetPosition(table.Base + int32_t(table.Offsets[i]));
      const uint32_t next = i + 1 < count ? table.Offsets[i + 1] : table.CodeTableOffset;
      auto* shape = new (heap) GlyphShapeData;
      // Each glyph's length is the gap to the next offset, or to the code table for the last
      // glyph.
      const bool ok = shape && shape->Read(task, shapeType, next - table.Offsets[i], false);
      if (!ok) {
        if (shape) shape->Release();
        // On a failed read the font keeps only the i glyphs read so far, the advance table is cut
        // to match, and neither codes nor layout are read.
        font->ResizeGlyphShapes(i);
        if (advances.GetSize() > 0) advances.Resize(i);
        return;
      }
      font->SetGlyphShape(i, shape);
      if (i < advances.GetSize()) {
        const RectF b = ComputeBounds(*shape);
        AdvanceRecord& a = advances[i];
        // Empty or inverted bounds leave the zeroed record.
        if (b.x2 >= b.x1 && b.y2 >= b.y1) {
          // Bounds are stored in twentieths, so x running from 0 to 600 stores XMin 0 and Width
          // 12000.
          a.XMin = Twentieths(b.x1);
          a.YMin = Twentieths(b.y1);
          a.Width = Twentieths(b.x2 - b.x1);
          a.Height = Twentieths(b.y2 - b.y1);
        }
      }
      shape->Release();
    }
    if (s.GetPosition() != table.Base + int32_t(table.CodeTableOffset)) {
      // The outlines do not end where the code table starts: no codes, no layout.
      return;
    }
  } else {
    // Without outlines the code table is read only when its offset lands before the tag's end;
    // otherwise the font keeps its glyph count but gets no codes.
    if (table.Base + int64_t(table.CodeTableOffset) >= tagEnd) return;
    s.SetPosition(table.Base + int32_t(table.CodeTableOffset));
    font->SetFontFlags(font->GetFontFlags() | Font::Flag_NoGlyphShapes);
  }
  s.LogParse("reading code table at offset %d\n", int(table.CodeTableOffset));
  ReadCodeTable(font, s);
  if (!hasLayout) return;
  // DefineFont3 layout values are in twentieths: an ascent of 18000 becomes 900 and a kerning of
  // -40 becomes -2, while DefineFont2 values are kept as they are.
  const float scale = info.TagType == 75 ? 0.05f : 1.0f;
  font->Ascent = float(s.ReadS16()) * scale;
  font->Descent = float(s.ReadS16()) * scale;
  font->Leading = float(s.ReadS16()) * scale;
  const uint32_t shapes = font->GetGlyphShapeCount();
  // The advance table may be missing (no outlines) or larger than the shapes left after a failed
  // read, so it is fitted to the shape count and any new records are zeroed.
  if (advances.GetSize() != shapes) {
    const size_t old = advances.GetSize();
    if (!advances.Resize(shapes)) return;
    if (shapes > old) std::fill_n(advances.GetData() + old, shapes - old, AdvanceRecord());
  }
  uint32_t read = 0;
  for (; read < shapes && !AtTagEnd(s); ++read) advances[read].Advance = float(s.ReadU16()) * scale;
  // The advances past the tag's end read as zeros.
  std::for_each(advances.GetData() + read, advances.GetData() + shapes, [](AdvanceRecord& a) { a.Advance = 0; });
  // The per-glyph bounds rectangles in the tag are skipped, because the bounds come from the
  // outlines instead.
  for (uint32_t i = 0; i < shapes && !AtTagEnd(s); ++i) {
    RectF dropped;
    s.ReadRect(&dropped);
  }
  const bool wideCodes = (bits & 0x04) != 0;
  const uint32_t kerningCount = s.ReadU16();
  // Unlike the tables above, the kerning loop logs an error when the tag ends early, and the pairs
  // read before that point stay.
  for (uint32_t i = 0; i < kerningCount; ++i) {
    if (s.GetPosition() >= tagEnd) {
      task->GetLoadStates()->LogError("Corrupted file %s, kerning table of the font '%s' is longer than tagLength.",
                                      s.GetFileName(), font->GetName() ? font->GetName() : "<noname>");
      break;
    }
    const uint16_t c1 = ReadCode(s, wideCodes);
    const uint16_t c2 = ReadCode(s, wideCodes);
    const float adjustment = float(s.ReadS16()) * scale;
    font->GetKerningTable().Set(KerningPair{c1, c2}, adjustment);
  }
  // Fonts without outlines have every bound field cleared, which leaves only the advances.
  if (!table.HasShapes) {
    std::for_each(advances.GetData(), advances.GetData() + advances.GetSize(),
                  [](AdvanceRecord& a) { a.XMin = a.YMin = a.Width = a.Height = 0; });
  }
}

void ReadDefineFontCompacted(CompactedFontPaged* font, MovieLoadTask* task, const TagInfo& info,
                             const FontCompactorParams& params) {
  // Only DefineFont2/3 are compacted, and any other tag leaves the font untouched.
  if (info.TagType != 48 && info.TagType != 75) return;
  Stream& s = task->GetStream();
  const int32_t tagEnd = s.GetTagEndPosition();
  const uint8_t bits = s.ReadU8();
  // Compacted fonts never carry the small-text flag.
  font->SetFontFlags(ApplyFont2Flags(font->GetFontFlags(), bits) & ~uint32_t(Font::Flag_SmallText));
  s.ReadU8();  // language code
  String name;
  s.ReadStringWithLength(&name);
  const uint32_t count = s.ReadU16();
  // The declared glyph count is kept even when the compactor ends up holding fewer glyphs.
  font->TagGlyphCount = count;
  GlyphTable table = ReadGlyphTable(s, count, (bits & 0x08) != 0);
  // A nominal size of 0 in the params falls back to 1024 units to the em.
  const int32_t n = int32_t(params.NominalSize ? params.NominalSize : 1024);
  std::vector<uint8_t> block;
  FontCompactor compactor(&block);
  compactor.StartFont(name.ToCStr(), font->GetFontFlags(), uint32_t(n), 0, 0, 0);
  // Outline coordinates in compactor units; coordinates past its 16-bit range are clamped there.
  auto units = [n](float v) {
    // For example, with n = 256 an outline coordinate of 600 becomes 150 compactor units.
    const float u = float(n) * v / 1024.0f;
    if (!(u > -32768.0f)) return int32_t(-32768);
    return u > 32767.0f ? int32_t(32767) : int32_t(u);
  };
  if (table.HasShapes) {
    const uint32_t shapeType = info.TagType == 75 ? 75 : 22;
    for (uint32_t i = 0; i < count; ++i) {
      s.SetPosition(table.Base + int32_t(table.Offsets[i]));
      const uint32_t next = i + 1 < count ? table.Offsets[i + 1] : table.CodeTableOffset;
      auto* shape = new GlyphShapeData;
      if (!shape) return;
      shape->Read(task, shapeType, next - table.Offsets[i], false);
      ShapePathState state;
      float start[2], coords[4];
      uint32_t styles[3];
      // Each path is walked in turn. A new-styles record carries no geometry and is skipped;
      // otherwise the start point opens a contour, and lines and quadratic curves follow until its
      // edges end.
      for (int r; (r = shape->ReadPathInfo(&state, start, styles)) != ShapeData::Path_End;) {
        if (r == ShapeData::Path_NewStyles) continue;
        compactor.MoveTo(units(start[0]), units(start[1]));
        for (int e; (e = shape->ReadEdge(&state, coords)) != ShapeData::Edge_End;) {
          if (e == ShapeData::Edge_Line) {
            compactor.LineTo(units(coords[0]), units(coords[1]));
          } else {
            compactor.QuadTo(units(coords[0]), units(coords[1]), units(coords[2]), units(coords[3]));
          }
        }
      }
      shape->Release();
      // Each tag glyph ends with one EndGlyph call, which merges edges when the params ask for it.
      compactor.EndGlyph(params.MergeEdges);
    }
    if (s.GetPosition() != table.Base + int32_t(table.CodeTableOffset)) return;
  } else {
    if (table.Base + int64_t(table.CodeTableOffset) >= tagEnd) return;
    s.SetPosition(table.Base + int32_t(table.CodeTableOffset));
    font->SetFontFlags(font->GetFontFlags() | Font::Flag_NoGlyphShapes);
  }
  const bool wideCodes = (bits & 0x04) != 0;
  // Past the tag's end every value reads as zero; the compactor keeps values of its own glyphs only.
  const uint32_t kept = std::min(count, compactor.GetGlyphCount());
  uint32_t k = 0;
  for (; k < count && !AtTagEnd(s); ++k) compactor.SetGlyphCode(k, ReadCode(s, wideCodes));
  for (; k < kept; ++k) compactor.SetGlyphCode(k, 0);
  if (bits & 0x80) {
    const float scale = info.TagType == 75 ? 0.05f : 1.0f;
    const float ascent = float(s.ReadS16()) * scale;
    const float descent = float(s.ReadS16()) * scale;
    const float leading = float(s.ReadS16()) * scale;
    font->Ascent = ascent;
    font->Descent = descent;
    font->Leading = leading;
    // Metrics are truncated to whole units before scaling, so an ascent of 900.6 with n = 256
    // gives 256 * 900 / 1024 = 225.
    compactor.SetFontMetrics(n * int32_t(ascent) / 1024, n * int32_t(descent) / 1024, n * int32_t(leading) / 1024);
    for (k = 0; k < count && !AtTagEnd(s); ++k) compactor.SetGlyphAdvance(k, n * int32_t(float(s.ReadU16()) * scale) / 1024);
    for (; k < kept; ++k) compactor.SetGlyphAdvance(k, 0);
    for (uint32_t k = 0; k < count && !AtTagEnd(s); ++k) {
      RectF dropped;
      s.ReadRect(&dropped);
    }
    const uint32_t kerningCount = s.ReadU16();
    // The records stop at the tag's end.
    for (uint32_t i = 0; i < kerningCount && s.GetPosition() < tagEnd; ++i) {
      const uint16_t c1 = ReadCode(s, wideCodes);
      const uint16_t c2 = ReadCode(s, wideCodes);
      compactor.AddKerningPair(c1, c2, n * int32_t(float(s.ReadS16()) * scale) / 1024);
    }
  }
  compactor.EndFont();
  // The compacted block is appended to the paged font, and its header is read only when the append
  // succeeds.
  if (font->Append(block.data(), uint32_t(block.size()))) font->ReadHeader();
}

void ReadDefineFontInfo(FontData* font, Stream& stream, uint32_t tagType, MovieLoadTask* task) {
  stream.LogParse(tagType == 62 ? "reading DefineFontInfo2\n" : "reading DefineFontInfo\n");
  font->SetName(nullptr);
  font->SetName(stream.ReadStringWithLength(task->GetLoadData()->GetHeap()));
  const uint8_t bits = stream.ReadU8();
  if (tagType == 62) stream.ReadU8();  // language code
  uint32_t flags = font->GetFontFlags() & ~uint32_t(Font::Flag_CodePageShiftJis | Font::Flag_CodePageAnsi |
                                                    Font::Flag_Italic | Font::Flag_Bold | Font::Flag_WideCodes);
  // These bits sit one place lower than in DefineFont2: 0x10 Shift-JIS, 0x08 ANSI, 0x04 italic,
  // 0x02 bold and 0x01 wide codes. The small-text and layout flags are kept.
  if (bits & 0x10) {
    flags |= Font::Flag_CodePageShiftJis;
  } else if (bits & 0x08) {
    flags |= Font::Flag_CodePageAnsi;
  }
  if (bits & 0x04) flags |= Font::Flag_Italic;
  if (bits & 0x02) flags |= Font::Flag_Bold;
  if (bits & 0x01) flags |= Font::Flag_WideCodes;
  font->SetFontFlags(flags);
  // The codes follow the glyph count that the DefineFont tag set, one code per glyph.
  ReadCodeTable(font, stream);
}

void FontLoader(MovieLoadTask* task, const TagInfo& info) {
  const uint32_t id = task->ReadU16();
  MemoryHeap* heap = task->GetLoadData()->GetHeap();
  Font* font = nullptr;
  // Tag 1005 carries an already compacted font. Tags 48 and 75 are compacted at load only when the
  // bind states hold FontCompactorParams and the exporter has not set bit 0x10. Every other case
  // reads into a FontData.
  if (info.TagType == 1005) {
    auto* compacted = new (heap) CompactedFont;
    if (compacted) ReadDefineCompactedFont(compacted, task, info);
    font = compacted;
  } else {
    const auto* params = static_cast<const FontCompactorParams*>(
        task->GetLoadStates()->GetBindStates()->GetState(5));
    const ExporterInfo* exporter = task->GetDataDef()->GetExporterInfo();
    const bool keepShapes = exporter && (exporter->Flags & 0x10);
    if ((info.TagType == 48 || info.TagType == 75) && params && !keepShapes) {
      auto* paged = new (heap) CompactedFontPaged;
      if (paged) ReadDefineFontCompacted(paged, task, info, *params);
      font = paged;
    } else {
      auto* data = new (heap) FontData;
      if (data) ReadDefineFont(data, task, info);
      font = data;
    }
  }
  // Only a failed allocation skips the resource; a font from a damaged tag is still added with
  // whatever was read.
  if (!font) return;
  ResourceHandle handle;
  task->AddFontResource(&handle, id, font);
  font->Release();
}

void Orl_DefineFontInfoLoader(MovieLoadTask* task, const TagInfo& info) {
  const uint32_t id = task->ReadU16();
  // Only a FontData can take the info, so both an unknown id and a font of another class give null
  // and are logged.
  auto* font = dynamic_cast<FontData*>(task->GetDataDef()->FindFont(id));
  if (!font) {
    task->GetLoadStates()->LogError("Orl_DefineFontInfoLoader - can't find FontResource w/ id %d", int(id));
    return;
  }
  ReadDefineFontInfo(font, task->GetStream(), info.TagType, task);
}

}  // namespace Calyxa::Orl
