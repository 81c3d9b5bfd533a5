#pragma once
// Readers of a shape's style arrays (FILLSTYLEARRAY and LINESTYLEARRAY, with their gradient and
// bitmap fills), from the load task's current stream: the file's, or the record block's while
// the records are validated.

#include "uikit/kernel/array_buf.h"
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
void ReadFillStyles(MovieLoadTask* task, uint32_t tagType, ShapeStyleTables* tables, int32_t* afterCount);
void ReadStrokeStyles(MovieLoadTask* task, uint32_t tagType, ShapeStyleTables* tables, int32_t* afterCount);

}  // namespace Calyxa::Orl
