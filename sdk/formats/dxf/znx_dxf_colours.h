#pragma once
// DXF colour numbers (group code 62): 1 to 255 index a fixed palette of nine standard
// colours, 240 hues in eight steps of ten numbers and six greys. The reader turns numbers into
// material colours; the writer turns material colours into the nearest number. The two are
// independent and not exact inverses.

#include <cstdint>

#include "sdk/foundation/znx_vector3.h"

class ZnxDxfColours {
 public:
  // Writes the palette colour of numbers 1 to 255 into `colour`; any other number leaves it
  // as it was (callers pass black, so 0, negative numbers and numbers above 255 give black).
  static void ColourFromNumber(int32_t number, ZnxVector3& colour);
  // The colour number from 1 to 255 that comes nearest to the colour.
  static int32_t NearestColourNumber(const ZnxVector3& colour);
};
