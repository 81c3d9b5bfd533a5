#pragma once
// The kernel measures every zero test and every parallelism test against these process-wide
// constants. They are fixed at start-up and never change afterwards.

struct ZnxGeoTolerance {
  // Lengths, distances and denominators below this count as zero.
  static constexpr double kLinear = 1e-12;
  // A vector whose squared length is at most this cannot be normalised.
  static constexpr double kSquaredLinear = 1e-24;
  // 1e-5 degree in radians.
  static constexpr double kAngle = 1.7453292519943297e-07;
  // Two unit vectors whose cross product's squared length is below this count as parallel.
  static const double kSinSquaredAngle;
  // Two unit vectors whose absolute dot product reaches this count as parallel.
  static const double kCosAngle;
};
