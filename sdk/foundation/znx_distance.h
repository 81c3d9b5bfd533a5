#pragma once
// A length: a float value with its unit.

#include "sdk/foundation/znx_system_unit.h"

class ZnxDistance {
 public:
  ZnxDistance() = default;
  ZnxDistance(float value, const ZnxSystemUnit& unit) : mValue(value), mUnit(unit) {}
  // Unit by name, case-insensitive ("mm", "inches", "'", ...); unknown or null: centimetre.
  ZnxDistance(float value, const char* unitName);
  ZnxDistance(const ZnxDistance&) = default;
  ZnxDistance& operator=(const ZnxDistance&) = default;

  float Value() const { return mValue; }
  ZnxSystemUnit GetUnit() const { return mUnit; }
  // The unit's abbreviation, "custom unit" for other units.
  const char* UnitName() const { return mUnit.GetUnitName(true); }
  float ValueIn(const ZnxSystemUnit& unit) const;
  float ValueInInches() const { return ValueIn(ZnxSystemUnit::Inch); }

  bool operator==(const ZnxDistance& other) const {
    return mValue == other.mValue && mUnit == other.mUnit;
  }
  bool operator!=(const ZnxDistance& other) const { return !(*this == other); }

 private:
  float mValue = 0.0f;
  ZnxSystemUnit mUnit;
};
