/*
 * Both angle tolerances are computed once from kAngle when statics initialise; they cannot be
 * constexpr here because they call std::sin and std::cos.
 */
#include "sdk/geometry/kernel/znx_geo_tolerance.h"

#include <cmath>

const double ZnxGeoTolerance::kSinSquaredAngle =
    std::sin(ZnxGeoTolerance::kAngle) * std::sin(ZnxGeoTolerance::kAngle);
const double ZnxGeoTolerance::kCosAngle = std::cos(ZnxGeoTolerance::kAngle);
