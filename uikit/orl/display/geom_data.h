#pragma once
// The script view of a display object's transform: the values scripts last gave for position,
// scales and rotations, kept beside the matrix because the matrix alone cannot give them back
// (a rotation of 190 degrees, a negative scale, a skew that scaling must keep).

#include "uikit/kernel/render_matrix.h"

#include <cstdint>

namespace Calyxa::Orl {

struct GeomData {
  GeomData() {
    Matrix.SetIdentity();
    Applied.SetIdentity();
  }

  int32_t X = 0;  // twips
  int32_t Y = 0;  // twips
  double XScale = 100;
  double YScale = 100;
  double Rotation = 0;  // degrees
  // The matrix the record was taken from: its scale and skew are the base the scale and
  // rotation setters rework.
  Render::Matrix2x4 Matrix;
  double Z = 0;  // twips
  double ZScale = 100;
  double XRotation = 0;
  double YRotation = 0;
  // The matrix the record last gave the object: when the object's matrix no longer equals it,
  // something else moved the object (the timeline, a drag, a matrix set directly) and the record
  // is taken anew from the matrix.
  Render::Matrix2x4 Applied;
};

}  // namespace Calyxa::Orl
