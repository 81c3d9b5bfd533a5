/*
 * Reads compacted font blocks through CompactedFontBytes, where a single buffer or a list of
 * 4096-byte pages hands out bytes and zero-fills anything past the end.
 * CompactedFontView::ReadHeader must run once the block is complete: it caches the offsets and
 * counts, each clamped to the block, that every later lookup depends on. Glyph and kerning lookups
 * are binary searches on the sorted tables. An outline is walked by ReadGlyphHeader, then ReadPath
 * for each path, then ReadEdge for each edge. CompactedFontBase scales the view's font units by
 * 1024 / n into em units and writes outlines into a ShapeData sink. ReadDefineCompactedFont fills
 * the buffer from the tag, reads the header and sets the font metrics.
 */
#include "uikit/orl/font/compacted_font.h"

#include "uikit/kernel/log.h"
#include "uikit/kernel/stream.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/movie_load_task.h"
#include "uikit/render/text/packed_path_data.h"

#include <cmath>
#include <cstring>

namespace Calyxa::Orl {

namespace {

// Bytes after the first, by edge kind.
constexpr uint8_t kEdgeExtraBytes[16] = {1, 2, 1, 2, 1, 2, 3, 4, 2, 3, 4, 5, 6, 7, 8, 9};

// Keeps the low `bits` bits and sign-extends them: for bits 5 and v 28 (11100), sign is 16, 28 ^
// 16 is 12, and 12 - 16 gives -4.
int32_t SignExtend(uint64_t v, unsigned bits) {
  const uint64_t sign = uint64_t(1) << (bits - 1);
  v &= (uint64_t(1) << bits) - 1;
  return int32_t(int64_t(v ^ sign) - int64_t(sign));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The view.

uint32_t CompactedFontView::U16(uint32_t pos) const {
  // Little-endian; bytes past the block come back from Read as zero, so a read at the end yields a
  // partial or zero value.
  uint8_t b[2];
  bytes_->Read(pos, b, 2);
  return uint32_t(b[0]) | (uint32_t(b[1]) << 8);
}

uint32_t CompactedFontView::U32(uint32_t pos) const {
  uint8_t b[4];
  bytes_->Read(pos, b, 4);
  return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

int32_t CompactedFontView::SVar15(uint32_t* pos) const {
  uint8_t b0;
  bytes_->Read((*pos)++, &b0, 1);
  // Low bit clear: one byte holding -64..63 in its upper seven bits, so 0xF8 gives -4. Low bit
  // set: a second signed byte supplies the high part, b1 * 128 + (b0 >> 1), covering
  // -16384..16383.
  if (!(b0 & 1)) return int32_t(int8_t(b0)) >> 1;
  uint8_t b1;
  bytes_->Read((*pos)++, &b1, 1);
  return int32_t(int8_t(b1)) * 128 + (b0 >> 1);
}

uint32_t CompactedFontView::UVar15(uint32_t* pos) const {
  uint8_t b0;
  bytes_->Read((*pos)++, &b0, 1);
  // Same layout, unsigned: one byte reaches 127, two bytes reach 255 * 128 + 127 = 32767.
  if (!(b0 & 1)) return b0 >> 1;
  uint8_t b1;
  bytes_->Read((*pos)++, &b1, 1);
  return uint32_t(b1) * 128 + (b0 >> 1);
}

uint32_t CompactedFontView::VarInt2(uint32_t* pos) const {
  uint8_t b[4] = {0, 0, 0, 0};
  bytes_->Read((*pos)++, b, 1);
  // The low two bits count the extra bytes, 0 to 3; the value is b0 >> 2 plus the extra bytes
  // times 64. So 63 fits in one byte, and 64 is 0x01 0x01, which is 0 + 1 * 64.
  const unsigned k = b[0] & 3;
  bytes_->Read(*pos, b + 1, k);
  *pos += k;
  const uint32_t rest = uint32_t(b[1]) | (uint32_t(b[2]) << 8) | (uint32_t(b[3]) << 16);
  return (b[0] >> 2) + rest * 64;
}

uint32_t CompactedFontView::ReadHeader(uint32_t start) {
  const uint32_t size = bytes_->GetSize();
  // With fewer than 15 bytes from start nothing is read, and the view keeps whatever it held
  // before.
  if (size < start || size - start < 15) return 0;
  uint32_t pos = start;
  name_.Clear();
  for (;;) {
    uint8_t c = 0;
    // A name without its NUL inside the block ends at the block's end.
    const bool inside = pos < size && bytes_->Read(pos, &c, 1);
    if (inside) ++pos;
    if (!inside) c = 0;
    // The loop ends on the NUL, at the block's end (where a 0 is pushed), or when the name buffer
    // cannot grow.
    if (!name_.PushBack(c) || c == 0) break;
  }
  // The fixed header follows the name: 18 bytes of flags, size, three metrics, glyph count and
  // data size, with the glyph data right after it.
  flags_ = U16(pos);
  nominalSize_ = U16(pos + 2);
  Ascent = float(int16_t(U16(pos + 4)));
  Descent = float(int16_t(U16(pos + 6)));
  Leading = float(int16_t(U16(pos + 8)));
  uint64_t glyphs = U32(pos + 10);
  const uint64_t dataSize = U32(pos + 14);
  dataStart_ = pos + 18;
  uint64_t table = uint64_t(dataStart_) + dataSize;
  // A data size running past the block is cut to the block's end, and the glyph table is placed
  // there too.
  if (table > size) table = size;
  dataEnd_ = uint32_t(table);
  // Only records that lie in the block count.
  if (glyphs > (size - table) / 8) glyphs = (size - table) / 8;
  // n = 0 drops every glyph, so every index becomes a default index and nothing scales by 1024 /
  // n.
  if (nominalSize_ == 0) glyphs = 0;
  glyphCount_ = uint32_t(glyphs);
  glyphTable_ = uint32_t(table);
  // The kerning table follows the glyph count as the header states it, not the capped or n = 0
  // count, and it is clamped to the block's end.
  uint32_t kernPos = uint32_t(table + uint64_t(U32(pos + 10)) * 8 > size ? size : table + uint64_t(U32(pos + 10)) * 8);
  // At the block's end the kerning count is 0 and no bytes are read.
  uint64_t kerning = kernPos < size ? VarInt2(&kernPos) : 0;
  if (kernPos > size) kernPos = size;
  // The count is capped so that every six-byte pair lies inside the block.
  if (kerning > (size - kernPos) / 6) kerning = (size - kernPos) / 6;
  kerningCount_ = uint32_t(kerning);
  kerningTable_ = kernPos;
  // The block's size as read: from start to the end of the kerning table.
  return kerningTable_ + 6 * kerningCount_ - start;
}

int32_t CompactedFontView::FindGlyph(uint16_t code) const {
  uint32_t lo = 0, hi = glyphCount_;
  // The search needs the glyph table sorted by code; when codes repeat, any one of the matches may
  // be returned.
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    const uint32_t c = U16(glyphTable_ + mid * 8);
    if (c == code) return int32_t(mid);
    if (c < code) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return -1;
}

int32_t CompactedFontView::GetKerning(uint16_t code1, uint16_t code2) const {
  // Pairs are sorted by code1, then code2, and this 32-bit key compares both as one number.
  const uint32_t key = (uint32_t(code1) << 16) | code2;
  uint32_t lo = 0, hi = kerningCount_;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    const uint32_t at = kerningTable_ + mid * 6;
    const uint32_t k = (U16(at) << 16) | U16(at + 2);
    if (k == key) return int16_t(U16(at + 4));
    if (k < key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return 0;
}

bool CompactedFontView::GetGlyphRecord(uint32_t index, uint16_t* code, int16_t* advance, uint32_t* outline) const {
  if (index >= glyphCount_) return false;
  const uint32_t at = glyphTable_ + index * 8;
  if (code) *code = uint16_t(U16(at));
  if (advance) *advance = int16_t(U16(at + 2));
  if (outline) *outline = U32(at + 4);
  return true;
}

bool CompactedFontView::ReadGlyphHeader(uint32_t index, CompactedGlyphReader* reader) const {
  uint32_t pos = 0;
  if (!GetGlyphRecord(index, nullptr, nullptr, &pos)) return false;
  *reader = CompactedGlyphReader();
  if (pos < dataStart_ || pos >= dataEnd_) return false;
  reader->XMin = SVar15(&pos);
  reader->YMin = SVar15(&pos);
  reader->XMax = SVar15(&pos);
  reader->YMax = SVar15(&pos);
  reader->PathCount = UVar15(&pos);
  reader->Pos = pos;
  // Fields read past the data end are still stored; only the returned value reports it.
  return pos <= dataEnd_;
}

bool CompactedFontView::ReadPath(CompactedGlyphReader* reader, CompactedPath* path) const {
  if (reader->PathCount == 0 || reader->Pos >= dataEnd_) return false;
  // The path counts as taken before its record is checked any further.
  --reader->PathCount;
  uint32_t pos = reader->Pos;
  path->X = SVar15(&pos);
  path->Y = SVar15(&pos);
  const uint32_t word = VarInt2(&pos);
  reader->Pos = pos;
  // Low bit clear: the word is an inline edge count and the edges follow it. Low bit set: word >>
  // 1 is the block offset of another path's edge word.
  path->Inline = !(word & 1);
  if (path->Inline) {
    path->EdgeCount = word >> 1;
    path->EdgePos = pos;
  } else {
    // The referenced word must be an inline list of the glyph data: a reference to a reference
    // could loop.
    uint32_t at = word >> 1;
    if (at < dataStart_ || at >= dataEnd_) return false;
    const uint32_t target = VarInt2(&at);
    if (target & 1) return false;
    path->EdgeCount = target >> 1;
    path->EdgePos = at;
  }
  // Every edge takes at least two bytes.
  if (path->EdgePos > dataEnd_ || path->EdgeCount > (dataEnd_ - path->EdgePos) / 2) return false;
  if (path->Inline) {
    // The next path record follows the edges.
    uint32_t at = path->EdgePos;
    // Each edge is skipped by its kind's size: edges 0x04 0x3F (kind 4, two bytes) and a kind-8
    // curve (three bytes) move `at` by five.
    for (uint32_t i = 0; i < path->EdgeCount && at < dataEnd_; ++i) {
      uint8_t kind = 0;
      bytes_->Read(at, &kind, 1);
      at += 1 + kEdgeExtraBytes[kind & 15];
    }
    // An edge running past the data end fails the path. A referenced path leaves Pos just after
    // its own reference word.
    if (at > dataEnd_) return false;
    reader->Pos = at;
  }
  return true;
}

bool CompactedFontView::ReadEdge(uint32_t* pos, CompactedEdge* edge) const {
  uint8_t b[10] = {};
  // The kind byte plus at most nine extra bytes, which is the size of kind 15.
  if (*pos >= dataEnd_) return false;
  bytes_->Read(*pos, b, 1);
  // The kind is the low four bits. kEdgeExtraBytes is the remaining bit count rounded up to bytes:
  // 4 + 12 or 4 + 20 for kinds 0-3, 4 + 2 × (6 + 4k) for kinds 4-7, and 4 + 4 × (5 + 2k) for kinds
  // 8-15.
  const unsigned kind = b[0] & 15;
  const unsigned extra = kEdgeExtraBytes[kind];
  if (*pos + 1 + extra > dataEnd_) return false;
  bytes_->Read(*pos + 1, b + 1, extra);
  *pos += 1 + extra;
  uint64_t lo = 0, hi = 0;
  // The bytes form one little-endian 80-bit value: lo holds bytes 0-7, hi holds bytes 8 and 9, and
  // field joins the two across bit 64.
  for (unsigned i = 0; i < 8; ++i) lo |= uint64_t(b[i]) << (8 * i);
  hi = uint64_t(b[8]) | (uint64_t(b[9]) << 8);
  auto field = [&](unsigned at, unsigned bits) {
    const uint64_t v = at >= 64 ? hi >> (at - 64) : (lo >> at) | (at ? hi << (64 - at) : 0);
    return SignExtend(v, bits);
  };
  *edge = CompactedEdge();
  // Kinds 0-3 are one-axis lines: 0 and 1 move along x, 2 and 3 along y, with 20 bits for odd
  // kinds and 12 for even ones.
  if (kind < 4) {
    const unsigned bits = (kind & 1) ? 20 : 12;
    const int32_t d = field(4, bits);
    if (kind < 2) {
      edge->Cx = d;
    } else {
      edge->Cy = d;
    }
  } else if (kind < 8) {
    // Kinds 4-7 are two-axis lines with 6, 10, 14 or 18 bits per field. For 0x04 0x3F, bits 4-9
    // are 110000, which sign-extends to -16, and bits 10-15 are 001111, which is 15.
    const unsigned bits = 6 + 4 * (kind - 4);
    edge->Cx = field(4, bits);
    edge->Cy = field(4 + bits, bits);
  } else {
    // Kinds 8-15 are curves with four fields of 5 to 19 bits: the control offset, then the anchor
    // offset from the control point.
    const unsigned bits = 5 + 2 * (kind - 8);
    edge->Curve = true;
    edge->Cx = field(4, bits);
    edge->Cy = field(4 + bits, bits);
    edge->Ax = field(4 + 2 * bits, bits);
    edge->Ay = field(4 + 3 * bits, bits);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Font operations.

float CompactedFontBase::GetAdvance(uint32_t index) const {
  int16_t advance = 0;
  // A default or out-of-range index returns 512 as is, already in em units; any other index
  // scales, so advance 640 at n = 512 gives 1280.
  if (IsDefaultIndex(index) || !view_.GetGlyphRecord(index, nullptr, &advance, nullptr)) return 512;
  return float(advance) * Scale();
}

float CompactedFontBase::GetKerningAdjustment(uint16_t code1, uint16_t code2) const {
  // n = 0 is checked before Scale, which divides by it.
  if (view_.GetNominalSize() == 0) return 0;
  return float(view_.GetKerning(code1, code2)) * Scale();
}

float CompactedFontBase::GetGlyphWidth(uint32_t index) const {
  if (IsDefaultIndex(index)) return 512;
  CompactedGlyphReader r;
  // The result is ignored: a failed header leaves a zero box, which falls back to the advance.
  view_.ReadGlyphHeader(index, &r);
  if (r.XMin < r.XMax && r.YMin < r.YMax) return float(r.XMax - r.XMin) * Scale();
  return GetAdvance(index);
}

float CompactedFontBase::GetGlyphHeight(uint32_t index) const {
  if (IsDefaultIndex(index)) return 1024;
  CompactedGlyphReader r;
  view_.ReadGlyphHeader(index, &r);
  if (r.XMin < r.XMax && r.YMin < r.YMax) return float(r.YMax - r.YMin) * Scale();
  return 0;
}

RectF CompactedFontBase::GetGlyphBounds(uint32_t index) const {
  RectF out;
  // The nominal box is already in em units: it is not rescaled.
  if (IsDefaultIndex(index)) {
    out.x2 = 512;
    out.y2 = 1024;
    return out;
  }
  CompactedGlyphReader r;
  view_.ReadGlyphHeader(index, &r);
  const float s = Scale();
  if (r.XMin < r.XMax && r.YMin < r.YMax) {
    out.x1 = float(r.XMin) * s;
    out.y1 = float(r.YMin) * s;
    out.x2 = float(r.XMax) * s;
    out.y2 = float(r.YMax) * s;
  } else {
    // An empty box still spans the advance along x.
    out.x2 = GetAdvance(index);
  }
  return out;
}

bool CompactedFontBase::DecodeGlyphShape(uint32_t index, Render::ShapeData* sink) const {
  CompactedGlyphReader reader;
  // An index past the glyph count leaves the sink untouched; with n = 0 there are no glyphs, so n
  // is never used as a divisor here.
  if (index >= view_.GetGlyphCount()) return false;
  sink->ClearBytes();
  view_.ReadGlyphHeader(index, &reader);
  const float s = sink->WriteScale;
  const int32_t n = int32_t(view_.GetNominalSize());
  // Edges may add up past any real glyph: output coordinates stay within the writer's range.
  auto out = [&](int64_t v) {
    // Converts font units to em units times WriteScale, truncates toward zero and clamps to -2^29
    // .. 2^29 - 1.
    const double d = std::trunc(double(float(v) * 1024.0f / float(n) * s));
    return int32_t(d < -536870912.0 ? -536870912.0 : d > 536870911.0 ? 536870911.0 : d);
  };
  CompactedPath path;
  while (view_.ReadPath(&reader, &path)) {
    Render::PathWriteState state;
    sink->StartPath(&state, 1, 1, 0, 0, float(path.X) * 1024.0f / float(n), float(path.Y * 1024 / n));
    // The position is kept absolute, in 64-bit font units, and each step is written as its output
    // point minus state.X/Y, so the truncation of one point does not carry into the next.
    int64_t x = path.X, y = path.Y;
    uint32_t pos = path.EdgePos;
    CompactedEdge e;
    // Reading stops at the path's edge count or at the first edge that lies outside the block.
    for (uint32_t i = 0; i < path.EdgeCount && view_.ReadEdge(&pos, &e); ++i) {
      if (!e.Curve) {
        x += e.Cx;
        y += e.Cy;
        sink->WriteLine(&state, out(x) - state.X, out(y) - state.Y);
      } else {
        const int64_t cx = x + e.Cx, cy = y + e.Cy;
        x = cx + e.Ax;
        y = cy + e.Ay;
        sink->WriteCurve(&state, out(cx) - state.X, out(cy) - state.Y, out(x) - state.X, out(y) - state.Y);
      }
    }
    sink->WriteClosingLine(&state);
    sink->EndPath();
  }
  // A failed write skips EndShape and makes the whole decode fail.
  if (sink->HasFailed()) return false;
  sink->EndShape();
  return !sink->HasFailed();
}

int32_t CompactedFontBase::GetCharCode(uint32_t index) const {
  uint16_t code = 0;
  return view_.GetGlyphRecord(index, &code, nullptr, nullptr) ? int32_t(code) : -1;
}

String CompactedFontBase::GetCharRanges() const {
  ArrayBuf<CodeRange> ranges;
  uint16_t code = 0;
  for (uint32_t i = 0; view_.GetGlyphRecord(i, &code, nullptr, nullptr); ++i) {
    // Records follow the table's code order, and a code one past the last range's end extends that
    // range, so 'A' and 'B' give 0x41-0x42. A failed push returns an empty string.
    if (ranges.GetSize() > 0 && ranges[ranges.GetSize() - 1].End + 1 == code) {
      ranges[ranges.GetSize() - 1].End = code;
    } else if (!ranges.PushBack(CodeRange{code, code})) {
      return String();
    }
  }
  return FormatCodeRanges(ranges.GetData(), ranges.GetSize());
}

// ---------------------------------------------------------------------------------------------
// Storage.

bool CompactedFont::Read(uint32_t pos, uint8_t* out, uint32_t count) const {
  const uint32_t size = uint32_t(data_.GetSize());
  // Example: size 10, pos 8 and count 4 copy two bytes, zero the other two and return false.
  const uint32_t have = pos < size ? (size - pos < count ? size - pos : count) : 0;
  if (have) std::memcpy(out, data_.GetData() + pos, have);
  if (have < count) std::memset(out + have, 0, count - have);
  return have == count;
}

CompactedFontPaged::~CompactedFontPaged() {
  for (size_t i = 0; i < pages_.GetSize(); ++i) GlobalHeap->Free(pages_[i]);
}

bool CompactedFontPaged::Append(const uint8_t* data, uint32_t count) {
  while (count > 0) {
    // With 4096-byte pages, size_ >> 12 is the page index. A page is added only when writing
    // starts at a boundary that has no page yet: size_ 4000 with count 200 puts 96 bytes in page
    // 0, then adds page 1 for the other 104.
    const uint32_t offset = size_ & (kPageSize - 1);
    if (offset == 0 && (size_ >> 12) >= pages_.GetSize()) {
      auto* page = static_cast<uint8_t*>(GlobalHeap->AllocInHeapOf(this, kPageSize));
      // On failure, the bytes copied in earlier rounds stay counted in size_.
      if (!page) return false;
      if (!pages_.PushBack(page)) {
        GlobalHeap->Free(page);
        return false;
      }
    }
    const uint32_t n = kPageSize - offset < count ? kPageSize - offset : count;
    std::memcpy(pages_[size_ >> 12] + offset, data, n);
    size_ += n;
    data += n;
    count -= n;
  }
  return true;
}

bool CompactedFontPaged::Read(uint32_t pos, uint8_t* out, uint32_t count) const {
  bool all = true;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t p = pos + i;
    // p >= pos catches pos + i wrapping past 2^32.
    if (p < size_ && p >= pos) {
      out[i] = pages_[p >> 12][p & (kPageSize - 1)];
    } else {
      out[i] = 0;
      all = false;
    }
  }
  return all;
}

// ---------------------------------------------------------------------------------------------
// DefineCompactedFont.

void ReadDefineCompactedFont(CompactedFont* font, MovieLoadTask* task, const TagInfo& info) {
  Stream& stream = task->GetStream();
  // The two bytes of the font id are left out.
  const uint32_t length = info.TagLength >= 2 ? info.TagLength - 2 : 0;
  ArrayBuf<uint8_t>& buffer = font->GetBuffer();
  buffer.Clear();
  // When Reserve fails the buffer stays empty, and the header read below then finds fewer than 15
  // bytes.
  if (buffer.Reserve(length)) {
    uint8_t scratch[4096];
    for (uint32_t done = 0; done < length;) {
      const uint32_t want = length - done < sizeof scratch ? length - done : uint32_t(sizeof scratch);
      const int32_t got = stream.ReadToBuffer(scratch, int32_t(want));
      for (int32_t i = 0; i < got; ++i) buffer.PushBack(scratch[i]);
      done += uint32_t(got > 0 ? got : 0);
      // A short read logs once and keeps the bytes read so far.
      if (uint32_t(got) < want) {
        task->GetLoadStates()->LogError("Could not read tag DefineCompactedFont. Broken orl file.");
        break;
      }
    }
  }
  // The header can be read only now that the block is complete.
  font->ReadHeader();
  const CompactedFontView& view = font->GetView();
  const uint32_t n = view.GetNominalSize();
  // Metrics are converted to em units by 1024 / n. With n = 0 the error is logged, fixed defaults
  // are taken and the flags are left unset.
  if (n != 0) {
    font->Ascent = 1024.0f / float(n) * view.Ascent;
    font->Descent = 1024.0f / float(n) * view.Descent;
    font->Leading = 1024.0f / float(n) * view.Leading;
    font->SetFontFlags(view.GetFlags());
    stream.LogParse("read font \"%s\"\n", view.GetName());
  } else {
    task->GetLoadStates()->LogError("Invalid nominal size for DefineCompactedFont, font %s. Broken orl file.",
                                    view.GetName());
    font->Ascent = 960;
    font->Descent = 64;
    font->Leading = 0;
  }
}

}  // namespace Calyxa::Orl
