#pragma once
// Length unit: centimetres per unit (the scale factor) and a multiplier. Two units match when
// both values are within 1e-6. Converting whole scenes between units is a scene-graph service:
// its definitions live with the scene code (sdk/scene/znx_system_unit_conversion.cpp).

#include <cstdint>

class ZnxNode;
class ZnxScene;

// What a scene conversion scales besides the top-level nodes and their animation.
struct ZnxSystemUnitConversionOptions {
  bool ScaleNonInheritingNodes = true;
  bool ScaleLimits = true;
  bool ScaleClusterMatrices = true;
  bool ScaleLightIntensity = true;
  bool ScalePhotometricValues = true;
  bool ScaleCameraClipPlanes = true;
};

class ZnxSystemUnit {
 public:
  ZnxSystemUnit() = default;
  ZnxSystemUnit(double scaleFactor, double multiplier = 1.0)
      : mScaleFactor(scaleFactor), mMultiplier(multiplier) {}
  ZnxSystemUnit(const ZnxSystemUnit&) = default;
  ZnxSystemUnit& operator=(const ZnxSystemUnit&) = default;

  double GetScaleFactor() const { return mScaleFactor; }
  double GetMultiplier() const { return mMultiplier; }

  bool operator==(const ZnxSystemUnit& other) const;
  bool operator!=(const ZnxSystemUnit& other) const { return !(*this == other); }

  // A length in this unit times the factor is the length in the target unit.
  double GetFactorTo(const ZnxSystemUnit& target) const;
  double GetFactorFrom(const ZnxSystemUnit& source) const;
  static double ComputeConversionFactor(double denominator, double numerator);

  // "custom unit" when no predefined unit matches.
  const char* GetUnitName(bool abbreviated = false) const;
  // "Custom unit" when no predefined unit matches.
  const char* GetUnitLabel() const;

  // Every option set.
  static const ZnxSystemUnitConversionOptions DefaultConversionOptions;

  static const ZnxSystemUnit mm;
  static const ZnxSystemUnit cm;
  static const ZnxSystemUnit dm;
  static const ZnxSystemUnit m;
  static const ZnxSystemUnit km;
  static const ZnxSystemUnit Inch;
  static const ZnxSystemUnit Foot;
  static const ZnxSystemUnit Yard;
  static const ZnxSystemUnit Mile;

  // The nine predefined units in the order of the option tree's unit selector: millimetre,
  // centimetre, decimetre, metre, kilometre, inch, foot, yard, mile.
  static const ZnxSystemUnit* PredefinedUnits(int32_t* count = nullptr);
  static constexpr int32_t kPredefinedUnitCount = 9;

 private:
  double mScaleFactor = 1.0;
  double mMultiplier = 1.0;
};
