/*
 * Defines length units as a scale factor and a multiplier compared with an absolute tolerance. The
 * conversion factor is one scale factor divided by another, with the numerator kept away from zero
 * by SafeScale. Names and labels come from matching a unit against a fixed table.
 */
#include "sdk/foundation/znx_system_unit.h"

#include <cmath>

namespace {

constexpr double kUnitTolerance = 1e-6;
constexpr double kUnitEpsilon = 2.220446049250313e-16;  // 2^-52

// A scale factor used as a numerator never comes out as 0: a zero factor would make every
// converted length vanish.
double SafeScale(double s) {
  // Magnitudes up to 2^-52 become plus or minus 2^-52. Values in (0, 2^-52] become positive, while
  // 0.0 and small negatives become negative, so a scale of 0.0 yields -2^-52.
  if (std::fabs(s) <= kUnitEpsilon) return s > 0.0 ? kUnitEpsilon : -kUnitEpsilon;
  return s;
}

struct UnitName {
  double scale;
  const char* name;
  const char* abbreviation;
  const char* label;
};

// In the order names are looked up.
constexpr UnitName kNames[] = {
    {0.1, "millimeter", "mm", "Millimeters"},
    {1.0, "centimeter", "cm", "Centimeters"},
    {100.0, "meter", "m", "Meters"},
    {100000.0, "kilometer", "km", "Kilometers"},
    {2.54, "inch", "in", "Inches"},
    {30.48, "foot", "ft", "Feet"},
    {91.44, "yard", "yd", "Yards"},
    {160934.4, "mile", "mi", "Miles"},
    {10.0, "decimeter", "dm", "Decimeters"},
};

const UnitName* FindName(const ZnxSystemUnit& unit) {
  for (const UnitName& n : kNames) {
    // An entry matches only when the multiplier is within 1e-6 of 1; the first match in table
    // order is returned.
    if (unit == ZnxSystemUnit(n.scale, 1.0)) return &n;
  }
  return nullptr;
}

}  // namespace

const ZnxSystemUnit ZnxSystemUnit::mm(0.1, 1.0);
const ZnxSystemUnit ZnxSystemUnit::cm(1.0, 1.0);
const ZnxSystemUnit ZnxSystemUnit::dm(10.0, 1.0);
const ZnxSystemUnit ZnxSystemUnit::m(100.0, 1.0);
const ZnxSystemUnit ZnxSystemUnit::km(100000.0, 1.0);
const ZnxSystemUnit ZnxSystemUnit::Inch(2.54, 1.0);
const ZnxSystemUnit ZnxSystemUnit::Foot(30.48, 1.0);
const ZnxSystemUnit ZnxSystemUnit::Yard(91.44, 1.0);
const ZnxSystemUnit ZnxSystemUnit::Mile(160934.4, 1.0);

bool ZnxSystemUnit::operator==(const ZnxSystemUnit& other) const {
  // The tolerance is absolute: 2.54 and 2.5400005 differ by 5e-7 and match, while 1.0 and 1.000002
  // differ by 2e-6 and do not.
  return std::fabs(mScaleFactor - other.mScaleFactor) <= kUnitTolerance &&
         std::fabs(mMultiplier - other.mMultiplier) <= kUnitTolerance;
}

double ZnxSystemUnit::GetFactorTo(const ZnxSystemUnit& target) const {
  // Example: metre to centimetre is 100 / 1 = 100.
  return SafeScale(mScaleFactor) / target.mScaleFactor;
}

double ZnxSystemUnit::GetFactorFrom(const ZnxSystemUnit& source) const {
  return SafeScale(source.mScaleFactor) / mScaleFactor;
}

// The numerator comes second, so (4.0, 2.0) gives 2 / 4 = 0.5.
double ZnxSystemUnit::ComputeConversionFactor(double denominator, double numerator) {
  return SafeScale(numerator) / denominator;
}

const char* ZnxSystemUnit::GetUnitName(bool abbreviated) const {
  const UnitName* n = FindName(*this);
  if (!n) return "custom unit";
  return abbreviated ? n->abbreviation : n->name;
}

const char* ZnxSystemUnit::GetUnitLabel() const {
  const UnitName* n = FindName(*this);
  return n ? n->label : "Custom unit";
}

const ZnxSystemUnit* ZnxSystemUnit::PredefinedUnits(int32_t* count) {
  // Built on first use so that no other static initialiser can see it half made.
  static const ZnxSystemUnit kUnits[kPredefinedUnitCount] = {
      ZnxSystemUnit(0.1), ZnxSystemUnit(1.0),    ZnxSystemUnit(10.0),
      ZnxSystemUnit(100.0), ZnxSystemUnit(100000.0), ZnxSystemUnit(2.54),
      ZnxSystemUnit(30.48), ZnxSystemUnit(91.44),  ZnxSystemUnit(160934.4)};
  // count is optional; the returned array holds kPredefinedUnitCount units and lives for the rest
  // of the program.
  if (count) *count = kPredefinedUnitCount;
  return kUnits;
}

const ZnxSystemUnitConversionOptions ZnxSystemUnit::DefaultConversionOptions{};
