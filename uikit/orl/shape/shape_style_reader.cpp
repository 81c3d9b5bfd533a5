/*
 * Reads a shape's fill and line style arrays from the load task's stream into ShapeStyleTables,
 * and turns gradient and bitmap fills into heap-allocated PaintFills. ReadFillStyles and
 * ReadStrokeStyles each read a count and clip it against the bytes left in the current tag or
 * data. They then grow the table and read each style in place. A line style that has a fill reuses
 * the fill-style reader. Fill matrices are inverted in double precision, gradient ones then mapped
 * to a unit square, and image flags build up in the tables' Flags as fills are read.
 */
#include "uikit/orl/shape/shape_style_reader.h"

#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/log.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_load_task.h"
#include "uikit/orl/shape/shape_data.h"
#include "uikit/render/image/gradient_data.h"

#include <cmath>

namespace Calyxa::Orl {

void InvertFillMatrix(const Render::Matrix2x4& m, Render::Matrix2x4* out) {
  const double a = m.M[0][0], b = m.M[0][1], c = m.M[1][0], d = m.M[1][1];
  const double tx = m.M[0][3], ty = m.M[1][3];
  const double det = a * d - b * c;
  out->SetIdentity();
  // A zero or non-finite determinant leaves the linear part at identity and undoes only the
  // translation.
  if (det == 0 || !std::isfinite(det)) {
    out->M[0][3] = float(-tx);
    out->M[1][3] = float(-ty);
    return;
  }
  const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  out->M[0][0] = float(ia);
  out->M[0][1] = float(ib);
  out->M[1][0] = float(ic);
  out->M[1][1] = float(id);
  // Worked case: a=2, d=4, b=c=0, tx=10, ty=8 gives det 8, ia 0.5, id 0.25, and translations
  // -(0.5*10) = -5 and -(0.25*8) = -2.
  out->M[0][3] = float(-(ia * tx + ib * ty));
  out->M[1][3] = float(-(ic * tx + id * ty));
}

Render::Matrix2x4 GradientFillMatrix(const Render::Matrix2x4& m, uint32_t type) {
  // The gradient square (-16384 to 16384 in gradient space) maps to 0..1.
  Render::Matrix2x4 unit;
  unit.SetIdentity();
  // Scale 1/32768 plus offset 0.5 sends -16384 to 0 and 16384 to 1; gradient x 8192 becomes 0.25 +
  // 0.5 = 0.75.
  unit.M[0][0] = unit.M[1][1] = 1.0f / 32768.0f;
  unit.M[0][3] = 0.5f;
  unit.M[1][3] = type == 0x10 ? 0.0f : 0.5f;
  Render::Matrix2x4 inverse;
  InvertFillMatrix(m, &inverse);
  Render::Matrix2x4 out;
  out.SetToProduct(inverse, unit);
  return out;
}

namespace {

constexpr uint32_t kNoBitmapId = 0xFFFF;


// Bytes the stream has left before the end of its tag or of its data.
uint32_t ShapeStreamBytesLeft(Stream& stream) {
  const int32_t end = stream.GetTagDepth() > 0 ? stream.GetTagEndPosition() : stream.GetDataLimit();
  const int64_t left = int64_t(end) - stream.GetPosition();
  return left > 0 ? uint32_t(left) : 0;
}

// A count is at most one more than the bytes left: enough to read past the end and notice.
uint32_t ShapeBoundCount(Stream& stream, uint32_t count) {
  const uint32_t left = ShapeStreamBytesLeft(stream);
  return count > left + 1 ? left + 1 : count;
}

// Reads the matrix and a head byte, whose low four bits and bit 0x10 are handed to GradientData,
// then one ratio byte and one colour for each of the gradient's records.
void ShapeReadGradient(MovieLoadTask* task, uint32_t tagType, uint32_t type, Render::PaintFill* fill) {
  Stream& stream = task->GetStream();
  Render::Matrix2x4 matrix;
  stream.ReadMatrix(&matrix);
  fill->FillMatrix = GradientFillMatrix(matrix, type);
  const uint8_t head = stream.ReadU8();
  const uint8_t kind = type == 0x12 ? Render::GradientData::Kind_Radial
                       : type == 0x13 ? Render::GradientData::Kind_Focal
                                      : Render::GradientData::Kind_Linear;
  auto* gradient =
      new (task->GetLoadData()->GetHeap()) Render::GradientData(kind, head & 0x0F, (head & 0x10) != 0);
  if (!gradient) return;
  Render::GradientRecord* records = gradient->GetRecords();
  for (uint16_t i = 0; records && i < gradient->GetRecordCount(); ++i) {
    records[i].Ratio = stream.ReadU8();
    records[i].Color = task->ReadColor(tagType);
  }
  // Focal ratio as signed 8.8 fixed point: 128 gives 0.5, -256 gives -1.
  if (type == 0x13) gradient->SetFocalRatio(float(stream.ReadS16()) / 256.0f);
  fill->SetGradient(gradient);
  gradient->Release();
}

void ShapeReadBitmap(MovieLoadTask* task, uint32_t type, FillStyle* style, Render::PaintFill* fill) {
  Stream& stream = task->GetStream();
  const uint32_t id = stream.ReadU16();
  Render::Matrix2x4 matrix;
  stream.ReadMatrix(&matrix);
  // Bitmap matrices are only inverted, with none of the gradient's unit mapping.
  InvertFillMatrix(matrix, &fill->FillMatrix);
  static const uint8_t kModes[4] = {Render::PaintFill::Mode_Smooth,
                                    Render::PaintFill::Mode_Smooth | Render::PaintFill::Mode_Clamp, 0,
                                    Render::PaintFill::Mode_Clamp};
  // Types 0x40 to 0x43 index kModes: 0x40 Smooth, 0x41 Smooth|Clamp, 0x42 none, 0x43 Clamp; any
  // other type gives 0.
  fill->FillMode = type >= 0x40 && type <= 0x43 ? kModes[type - 0x40] : 0;
  ResourceHandle handle;
  if (!task->GetDataDef()->GetResourceHandle(id, &handle)) {
    style->Color = kMissingImageColor;
    style->SetFill(nullptr);
    // The no-bitmap id still gets the missing-image colour, but no warning.
    if (id != kNoBitmapId) {
      Log::LogGlobalMessage(LogMessageId::Warning, "An image with resource id %d is not found in resource table.",
                            int(id));
    }
    return;
  }
  if (handle.IsIndex()) {
    // Bound per movie: each binding's image creator makes it.
    style->Color = kMissingImageColor;
    fill->ImageIndex = handle.GetBindingIndex();
    RepeatedImageSet* repeated = task->GetRepeatedImageSet();
    // Only types 0x40 and 0x42 add the binding index to the repeated-image set, and only when it
    // is not there yet.
    if (repeated && (type == 0x40 || type == 0x42) && !repeated->Get(handle.GetBindingIndex())) {
      repeated->Add(handle.GetBindingIndex(), 1);
    }
    return;
  }
  Resource* resource = handle.GetResource();
  // Only the high byte of the type code is compared; a resource of another type leaves the fill
  // without an image.
  if (resource && (resource->GetResourceTypeCode() & 0xFF00) == ResourceType_Image) {
    fill->SetImage(static_cast<ImageResource*>(resource)->GetImage());
  }
}

// One FILLSTYLE into `style`; its image flags go to `tables`.
void ShapeReadFillStyle(MovieLoadTask* task, uint32_t tagType, FillStyle* style, ShapeStyleTables* tables) {
  Stream& stream = task->GetStream();
  stream.Align();
  // Type 0 is a solid colour; otherwise bit 0x10 picks a gradient before bit 0x40 picks a bitmap,
  // and a type with neither leaves the style as it was.
  const uint32_t type = stream.ReadU8();
  if (type == 0x00) {
    style->Color = task->ReadColor(tagType);
  } else if (type & 0x10) {
    auto* fill = new (task->GetLoadData()->GetHeap()) Render::PaintFill;
    if (!fill) return;
    ShapeReadGradient(task, tagType, type, fill);
    style->SetFill(fill);
    fill->Release();
  } else if (type & 0x40) {
    auto* fill = new (task->GetLoadData()->GetHeap()) Render::PaintFill;
    if (!fill) return;
    // The fill is attached before the bitmap is read so that ShapeReadBitmap can clear it again
    // for a missing image; the flag check below then sees no fill.
    style->SetFill(fill);
    ShapeReadBitmap(task, type, style, fill);
    fill->Release();
  }
  if (const Render::PaintFill* fill = style->Fill) {
    // HasImage counts both resolved images and images still to bind; ImageToBind counts only the
    // latter.
    if (fill->GetImage() || fill->ImageIndex != Render::PaintFill::kNoImageIndex) tables->Flags |= ShapeData::Flag_HasImage;
    if (fill->ImageIndex != Render::PaintFill::kNoImageIndex) tables->Flags |= ShapeData::Flag_ImageToBind;
  }
}

}  // namespace

void ReadFillStyles(MovieLoadTask* task, uint32_t tagType, ShapeStyleTables* tables, int32_t* afterCount) {
  Stream& stream = task->GetStream();
  stream.Align();
  uint32_t count = stream.ReadU8();
  // Only tags after DefineShape take 255 as the escape to a 16-bit count.
  if (tagType > ShapeTag_DefineShape && count == 255) count = stream.ReadU16();
  *afterCount = stream.GetPosition();
  count = ShapeBoundCount(stream, count);
  const size_t first = tables->Fills.GetSize();
  // If Resize fails, no style is read and the stream stays just after the count.
  if (!tables->Fills.Resize(first + count)) return;
  // New styles go after those already in the table.
  for (uint32_t i = 0; i < count; ++i) ShapeReadFillStyle(task, tagType, &tables->Fills[first + i], tables);
}

void ReadStrokeStyles(MovieLoadTask* task, uint32_t tagType, ShapeStyleTables* tables, int32_t* afterCount) {
  Stream& stream = task->GetStream();
  stream.Align();
  uint32_t count = stream.ReadU8();
  // Here 255 escapes to a 16-bit count whatever the tag is.
  if (count == 255) count = stream.ReadU16();
  *afterCount = stream.GetPosition();
  count = ShapeBoundCount(stream, count);
  const size_t first = tables->Strokes.GetSize();
  if (!tables->Strokes.Resize(first + count)) return;
  for (uint32_t i = 0; i < count; ++i) {
    StrokeStyle& style = tables->Strokes[first + i];
    stream.Align();
    style.Width = float(stream.ReadU16());
    // The miter limit defaults to 3. A DefineShape4 word with bit 0x20 replaces it with an 8.8
    // value, so 512 gives 2.
    style.MiterLimit = 3.0f;
    if (tagType == ShapeTag_DefineShape4) {
      const uint32_t word = stream.ReadU16();
      if (word & 0x20) style.MiterLimit = float(stream.ReadU16()) / 256.0f;
      // Only the word's low ten bits are kept as flags.
      style.Flags = word & 0x3FF;
      // Scaled in neither direction, a stroke has no pixels to hint.
      if ((style.Flags & (StrokeStyle::Flag_NoHScale | StrokeStyle::Flag_NoVScale)) ==
          (StrokeStyle::Flag_NoHScale | StrokeStyle::Flag_NoVScale)) {
        style.Flags &= ~uint32_t(StrokeStyle::Flag_PixelHinting);
      }
    }
    if (style.Flags & StrokeStyle::Flag_HasFill) {
      FillStyle fill;
      // The fill is read through a temporary FillStyle, and its image flags still reach the
      // tables.
      ShapeReadFillStyle(task, tagType, &fill, tables);
      style.SetFill(fill.Fill);
      const Render::GradientData* gradient = fill.Fill ? fill.Fill->GetGradient() : nullptr;
      // The line's colour is the first gradient record's colour if it has one, otherwise the
      // fill's own colour.
      style.Color = gradient && gradient->GetRecordCount() > 0 ? gradient->GetRecords()[0].Color : fill.Color;
    } else {
      style.Color = task->ReadColor(tagType);
    }
    style.Units = 0.05f;
  }
}

}  // namespace Calyxa::Orl
