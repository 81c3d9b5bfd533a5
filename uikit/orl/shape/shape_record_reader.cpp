// Reading a shape: its bounds and style arrays from the tag, then its records copied into the
// movie's page memory and validated in place, each new-styles record's style arrays read and
// replaced by style-base markers.

#include "uikit/kernel/log.h"
#include "uikit/orl/linear_page_allocator.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_load_task.h"
#include "uikit/orl/shape/shape_data.h"
#include "uikit/orl/shape/shape_style_reader.h"

#include <cstring>

namespace Calyxa::Orl {

namespace {

// A marker: one zero byte when the array added no style, else 0xFF and the count of the styles
// before it, 24 bits big-endian.
uint32_t ShapeWriteMarker(uint8_t* at, bool added, size_t before) {
  if (!added) {
    at[0] = 0;
    return 1;
  }
  at[0] = 0xFF;
  at[1] = uint8_t(before >> 16);
  at[2] = uint8_t(before >> 8);
  at[3] = uint8_t(before);
  return 4;
}

// A new-styles record at the stream's position (after its flags): its two style arrays join the
// tables and shrink, in place, to their markers; the rest of the block moves down behind them.
bool ShapeRewriteNewStyles(MovieLoadTask* task, uint32_t tagType, uint8_t* block, uint32_t* dataLength,
                           ShapeStyleTables* tables, uint32_t* fillBits, uint32_t* lineBits) {
  Stream& stream = task->GetStream();
  const size_t fillsBefore = tables->Fills.GetSize();
  const size_t strokesBefore = tables->Strokes.GetSize();
  stream.Align();
  const int32_t p0 = stream.GetPosition();
  int32_t p1 = 0, p3 = 0;
  ReadFillStyles(task, tagType, tables, &p1);
  ReadStrokeStyles(task, tagType, tables, &p3);
  const int32_t p4 = stream.GetPosition();
  if (stream.HasReadPastEnd() || p4 > int32_t(*dataLength)) return false;
  const bool fills = tables->Fills.GetSize() > fillsBefore;
  const bool strokes = tables->Strokes.GetSize() > strokesBefore;
  // The markers never take more room than the arrays they replace: arrays too short for them
  // (an unknown fill type reads one byte) are damaged.
  if (p0 + (fills ? 4 : 1) + (strokes ? 4 : 1) > p4) return false;
  uint32_t end = uint32_t(p0);
  end += ShapeWriteMarker(block + end, fills, fillsBefore);
  end += ShapeWriteMarker(block + end, strokes, strokesBefore);
  const uint32_t removed = uint32_t(p4) - end;
  if (removed > 0) {
    std::memmove(block + end, block + p4, *dataLength - uint32_t(p4));
    *dataLength -= removed;
    std::memset(block + *dataLength, 0, removed);
  }
  stream.SetPosition(int32_t(end));
  *fillBits = stream.ReadUInt(4);
  *lineBits = stream.ReadUInt(4);
  return true;
}

// The validating pass over the block on the task's current stream. Every record other than the
// end record must lie within the data.
bool ShapeValidateRecords(MovieLoadTask* task, uint32_t tagType, uint8_t* block, uint32_t* length,
                          ShapeStyleTables* tables) {
  Stream& stream = task->GetStream();
  uint32_t dataLength = *length;
  uint32_t fillBits = stream.ReadUInt(4);
  uint32_t lineBits = stream.ReadUInt(4);
  for (;;) {
    if (stream.ReadUInt(1)) {
      const bool straight = stream.ReadUInt(1) != 0;
      const unsigned bits = stream.ReadUInt(4) + 2;
      if (straight) {
        if (stream.ReadUInt(1)) {
          stream.ReadSInt(bits);
          stream.ReadSInt(bits);
        } else {
          stream.ReadUInt(1);
          stream.ReadSInt(bits);
        }
      } else {
        for (int i = 0; i < 4; ++i) stream.ReadSInt(bits);
      }
    } else {
      const uint32_t flags = stream.ReadUInt(5);
      if (flags == 0) break;
      if (flags & 0x01) {
        const unsigned bits = stream.ReadUInt(5);
        stream.ReadSInt(bits);
        stream.ReadSInt(bits);
      }
      if ((flags & 0x02) && fillBits) stream.ReadUInt(fillBits);
      if ((flags & 0x04) && fillBits) stream.ReadUInt(fillBits);
      if ((flags & 0x08) && lineBits) stream.ReadUInt(lineBits);
      if ((flags & 0x10) &&
          !ShapeRewriteNewStyles(task, tagType, block, &dataLength, tables, &fillBits, &lineBits)) {
        return false;
      }
    }
    if (stream.HasReadPastEnd() || stream.GetPosition() > int32_t(dataLength)) return false;
  }
  *length = dataLength;
  return true;
}

}  // namespace

bool ShapeData::ReadShape(MovieLoadTask* task, uint32_t tagType, uint32_t byteCount, bool withStyles,
                          ShapeStyleTables* tables) {
  flags_ = 0;
  SetEmptyRecords();
  Stream& stream = task->GetStream();
  const int32_t start = stream.GetPosition();
  if (withStyles) {
    flags_ |= Flag_WithStyles;
    RectF bounds;
    stream.ReadRect(&bounds);
    SetBounds(bounds);
    if (tagType == ShapeTag_DefineShape4) {
      RectF edges;
      stream.ReadRect(&edges);
      SetEdgeBounds(edges);
      stream.ReadU8();
    } else {
      SetEdgeBounds(bounds);
    }
    int32_t afterCount = 0;
    ReadFillStyles(task, tagType, tables, &afterCount);
    ReadStrokeStyles(task, tagType, tables, &afterCount);
  }
  const int64_t remaining = int64_t(byteCount) - (int64_t(stream.GetPosition()) - start);
  const char* file = task->GetDataDef()->GetFileURL();
  auto corrupted = [&] {
    Log::LogGlobalMessage(LogMessageId::Warning, "Corrupted shape detected in file %s", file);
    flags_ &= Flag_WithStyles | Flag_GlyphUnits;
    return false;
  };
  if (tagType == ShapeTag_DefineFont3) flags_ |= Flag_GlyphUnits;
  if (remaining <= 0 || remaining > kMaxRecordBytes) return corrupted();
  uint32_t got = 0;
  const uint8_t* bytes = task->ReadTagBytes(uint32_t(remaining), &got);
  LinearPageAllocator& pages = task->GetLoadData()->GetPageAllocator();
  auto* block = got > 0 ? static_cast<uint8_t*>(pages.Alloc(got)) : nullptr;
  if (!block) return corrupted();
  std::memcpy(block, bytes, got);

  Stream memory(block, got, nullptr);
  Stream* previous = task->GetOverrideStream();
  task->SetOverrideStream(&memory);
  uint32_t length = got;
  const bool valid = ShapeValidateRecords(task, tagType, block, &length, tables);
  task->SetOverrideStream(previous);
  if (!valid || length > kMaxRecordBytes) {
    pages.ShrinkLast(block, got, 0);
    return corrupted();
  }
  if (length < got) pages.ShrinkLast(block, got, length);
  records_ = block;
  recordsSize_ = length;
  return true;
}

}  // namespace Calyxa::Orl
