#pragma once
// A pyramid of square grids over a box, each cell remembering the last item placed in it.
// Near(p) gives the item of the finest cell around p that holds one: a start close to p for
// a walk through a triangulation, found in a few steps whatever the order the items came in.

#include <cstdint>

#include "sdk/geometry/kernel/znx_generic_array.h"
#include "sdk/geometry/kernel/znx_geo_box.h"
#include "sdk/geometry/kernel/znx_geo_point.h"

class ZnxPointLocationGrid {
 public:
  ZnxPointLocationGrid();

  // Empties the grid and sizes its finest level for about itemCount items over box (about two
  // per cell). Points outside the box count in its border cells.
  void Reset(const ZnxGeoBox2& box, int32_t itemCount);
  void Insert(const ZnxGeoPoint2& p, void* item);
  // Null while the grid is empty.
  void* Near(const ZnxGeoPoint2& p) const;

 private:
  // The finest level's cell of p, each coordinate in [0, 2^mFinest).
  void CellOf(const ZnxGeoPoint2& p, int32_t* cx, int32_t* cy) const;

  // Level l (2^l by 2^l cells, rows of x) starts at (4^l - 1) / 3.
  ZnxGenericArray mCells;
  int32_t mFinest;
  double mLowerX, mLowerY, mScaleX, mScaleY;
};
