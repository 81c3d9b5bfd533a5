#pragma once
// An insertion order for incremental Delaunay triangulation of many points: biased randomized
// insertion order (rounds of geometrically growing size) with each round sorted along a
// Hilbert curve. Consecutive points lie close together, so a walk from the last inserted
// point is short and the mesh's elements are created (and sit in memory) in spatial order,
// while the rounds keep the expected number of flips as low as for a random order.
//
// The order depends on the coordinates alone, not on where the points sit in the array: the
// same points stored in any order are visited in the same sequence of positions (only points
// with equal coordinates fall back to their array order among themselves).

#include <cstdint>

#include "sdk/geometry/kernel/znx_generic_array.h"
#include "sdk/geometry/kernel/znx_geo_point.h"

// Fills order (int32 elements) with every index in [0, n) once. Coordinates must be finite.
void ZnxSpatialInsertionOrder(const ZnxGeoPoint2* points, int32_t n, ZnxGenericArray& order);

// The position of cell (x, y) along the Hilbert curve through a 2^bits by 2^bits grid.
uint64_t ZnxHilbertIndex(uint32_t x, uint32_t y, int bits);
