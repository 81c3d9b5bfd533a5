// Reading a shape: its bounds and style arrays from the tag, then its records copied into the
// movie's page memory and validated in place, each new-styles record's style arrays read and
// replaced by style-base markers.

#include "uikit/kernel/log.h"
#include "uikit/orl/linear_page_allocator.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_load_task.h"
#include "uikit/orl/shape/shape_bit_cursor.h"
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

// A new-styles record whose arrays start at byte `p0`: the arrays join the tables (read through
// the task's stream, which runs over the block) and shrink, in place, to their markers; the rest
// of the block moves down behind them. The byte after the markers, or 0 when the arrays are
// damaged.
uint32_t ShapeRewriteNewStyles(MovieLoadTask* task, uint32_t tagType, uint8_t* block, uint32_t p0,
                               uint32_t* dataLength, ShapeStyleTables* tables) {
  Stream& stream = task->GetStream();
  const size_t fillsBefore = tables->Fills.GetSize();
  const size_t strokesBefore = tables->Strokes.GetSize();
  stream.SetPosition(int32_t(p0));
  int32_t p1 = 0, p3 = 0;
  ReadFillStyles(task, tagType, tables, &p1);
  ReadStrokeStyles(task, tagType, tables, &p3);
  const int32_t p4 = stream.GetPosition();
  if (stream.HasReadPastEnd() || p4 > int32_t(*dataLength)) return 0;
  const bool fills = tables->Fills.GetSize() > fillsBefore;
  const bool strokes = tables->Strokes.GetSize() > strokesBefore;
  // The markers never take more room than the arrays they replace: arrays too short for them
  // (an unknown fill type reads one byte) are damaged.
  if (p0 + (fills ? 4u : 1u) + (strokes ? 4u : 1u) > uint32_t(p4)) return 0;
  uint32_t end = p0;
  end += ShapeWriteMarker(block + end, fills, fillsBefore);
  end += ShapeWriteMarker(block + end, strokes, strokesBefore);
  const uint32_t removed = uint32_t(p4) - end;
  if (removed > 0) {
    std::memmove(block + end, block + p4, *dataLength - uint32_t(p4));
    *dataLength -= removed;
    std::memset(block + *dataLength, 0, removed);
  }
  return end;
}

// The validating pass over the block: every record other than the end record must lie within
// the data. Edges and style changes are read with a bit cursor; style arrays through the task's
// stream, which runs over the same block.
bool ShapeValidateRecords(MovieLoadTask* task, uint32_t tagType, uint8_t* block, uint32_t* length,
                          ShapeStyleTables* tables) {
  uint32_t dataLength = *length;
  ShapeBitCursor cursor(block, dataLength);
  uint32_t fillBits = cursor.Read(4);
  uint32_t lineBits = cursor.Read(4);
  for (;;) {
    if (cursor.Read(1)) {
      const bool straight = cursor.Read(1) != 0;
      const unsigned bits = cursor.Read(4) + 2;
      if (!straight) {
        cursor.Read(4 * bits);
      } else if (cursor.Read(1)) {
        cursor.Read(2 * bits);
      } else {
        cursor.Read(1 + bits);
      }
    } else {
      const uint32_t flags = cursor.Read(5);
      if (flags == 0) break;
      if (flags & 0x01) cursor.Read(2 * cursor.Read(5));
      if ((flags & 0x02) && fillBits) cursor.Read(fillBits);
      if ((flags & 0x04) && fillBits) cursor.Read(fillBits);
      if ((flags & 0x08) && lineBits) cursor.Read(lineBits);
      if (flags & 0x10) {
        cursor.Align();
        if (cursor.PastEnd()) return false;
        const uint32_t end = ShapeRewriteNewStyles(task, tagType, block, cursor.Byte(), &dataLength, tables);
        if (end == 0) return false;
        cursor = ShapeBitCursor(block, dataLength);
        cursor.Seek(end, 0);
        fillBits = cursor.Read(4);
        lineBits = cursor.Read(4);
      }
    }
    if (cursor.PastEnd()) return false;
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
