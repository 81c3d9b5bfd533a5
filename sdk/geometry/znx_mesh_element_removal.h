#pragma once
// Removal of positions from the arrays of layer elements when polygons or edges go.

#include <cstdint>

#include "sdk/foundation/znx_array.h"

class ZnxLayerElementArray;

// Removes the values at the positions, which run from the highest down; positions outside the
// array are skipped. A null array is left alone.
void ZnxRemoveArrayPositions(ZnxLayerElementArray* array, const ZnxArray<int32_t>& descending);
