#pragma once
// Readers of a shape's style arrays (FILLSTYLEARRAY and LINESTYLEARRAY, with their gradient and
// bitmap fills), from the load task's current stream: the file's, or the record block's while
// the records are validated.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/orl/shape/shape_styles.h"

#include <cstdint>

namespace Calyxa::Orl {

class MovieLoadTask;

// The styles read so far and the image flags they set (ShapeData::Flag_HasImage, Flag_ImageToBind).
struct ShapeStyleTables {
  ArrayBuf<FillStyle> Fills;
  ArrayBuf<StrokeStyle> Strokes;
  uint8_t Flags = 0;
};

// Each appends the array's styles to the tables; `afterCount` receives the stream position after
// the count bytes. A count is never taken beyond what the data left could hold.
// The inverse of a fill's affine matrix in double precision (gradient matrices scale by as little
// as 1/32768); a singular one gives the identity with negated translation.
void InvertFillMatrix(const Render::Matrix2x4& m, Render::Matrix2x4* out);
// The fill matrix of a gradient placed by m: the gradient square (-16384..16384) to 0..1; type
// 0x10 (linear) keeps v at 0.
Render::Matrix2x4 GradientFillMatrix(const Render::Matrix2x4& m, uint32_t type);

void ReadFillStyles(MovieLoadTask* task, uint32_t tagType, ShapeStyleTables* tables, int32_t* afterCount);
void ReadStrokeStyles(MovieLoadTask* task, uint32_t tagType, ShapeStyleTables* tables, int32_t* afterCount);

}  // namespace Calyxa::Orl
