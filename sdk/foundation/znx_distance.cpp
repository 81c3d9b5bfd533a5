/*
 * Maps a unit name to a scale by scanning a fixed table of metric and imperial spellings, and
 * converts a stored float to another unit through that unit's conversion factor.
 */
#include "sdk/foundation/znx_distance.h"

#include "sdk/foundation/znx_string.h"

namespace {

// One unit's accepted spellings and its size in centimetres (cm is 1.0, ft is 30.48); rows with
// fewer than five spellings pad with nullptr.
struct NamedUnit {
  const char* names[5];
  double scale;
};

constexpr NamedUnit kNamedUnits[] = {
    {{"mm", "millimeter", "millimetre", "millimeters", "millimetres"}, 0.1},
    {{"cm", "centimeter", "centimetre", "centimeters", "centimetres"}, 1.0},
    {{"dm", "decimeter", "decimetre", "decimeters", "decimetres"}, 10.0},
    {{"m", "meter", "metre", "meters", "metres"}, 100.0},
    {{"km", "kilometer", "kilometre", "kilometers", "kilometres"}, 100000.0},
    {{"in", "inch", "\"", "inches", nullptr}, 2.54},
    {{"ft", "foot", "'", "feet", nullptr}, 30.48},
    {{"yd", "yard", "yards", nullptr, nullptr}, 91.44},
    {{"mi", "mile", "miles", nullptr, nullptr}, 160934.4},
};

}  // namespace

ZnxDistance::ZnxDistance(float value, const char* unitName) : mValue(value) {
  if (!unitName) return;
  for (const NamedUnit& u : kNamedUnits) {
    for (const char* name : u.names) {
      // The nullptr pads are skipped before the case-insensitive compare; the first row holding
      // the name wins, and with no match mUnit keeps its default.
      if (name && ZnxStricmp(name, unitName) == 0) {
        mUnit = ZnxSystemUnit(u.scale, 1.0);
        return;
      }
    }
  }
}

float ZnxDistance::ValueIn(const ZnxSystemUnit& unit) const {
  // The product is formed in double and narrowed to float only at the end.
  return static_cast<float>(mValue * mUnit.GetFactorTo(unit));
}
