#pragma once
// Whole-turn offsets that make a run of Euler angles continue a reference triple: used where
// a span of rotation keys is spliced into other rotation keys.

#include <cstdint>

#include "sdk/foundation/znx_vector4.h"

// For the triple a and the reference b in the rotation order: offsets (degrees) that bring a
// next to b, axis by axis. When the flipped Euler form of a lies nearer to b the answer is
// true, the offsets include the half turn of that form, and the Y angle is to be mirrored
// (offset - y) rather than shifted. The spheric order (6) is never flipped.
bool EulerContinuityOffsets(int32_t rotationOrder, const ZnxVector4& a, const ZnxVector4& b,
                            double offsets[3]);
