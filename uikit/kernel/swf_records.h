#pragma once
// SWF's packed MATRIX and CXFORM records, read the same way from the movie stream and from tag
// bodies kept in memory: any reader with ReadUInt(bits) and ReadSInt(bits) will do. Both records
// start on a byte boundary, which the caller sees to.

#include "uikit/kernel/render_matrix.h"

namespace Calyxa::Orl {

// Scale and rotation in 16.16 fixed point, translation in twips; stored row-wise as
// {ScaleX, RotateSkew1, 0, TranslateX} and {RotateSkew0, ScaleY, 0, TranslateY}.
template <typename BitReader>
void ReadSwfMatrix(BitReader& reader, Render::Matrix2x4* matrix) {
  matrix->SetIdentity();
  if (reader.ReadUInt(1)) {
    const unsigned bits = reader.ReadUInt(5);
    matrix->M[0][0] = float(reader.ReadSInt(bits)) / 65536.0f;
    matrix->M[1][1] = float(reader.ReadSInt(bits)) / 65536.0f;
  }
  if (reader.ReadUInt(1)) {
    const unsigned bits = reader.ReadUInt(5);
    matrix->M[1][0] = float(reader.ReadSInt(bits)) / 65536.0f;
    matrix->M[0][1] = float(reader.ReadSInt(bits)) / 65536.0f;
  }
  const unsigned bits = reader.ReadUInt(5);
  if (bits > 0) {
    matrix->M[0][3] = float(reader.ReadSInt(bits));
    matrix->M[1][3] = float(reader.ReadSInt(bits));
  }
}

// HasAddTerms, HasMultTerms, a 4-bit size, then `terms` multipliers (8.8) and additions; the
// additions end up in 0..1. Terms not read keep the identity.
template <typename BitReader>
void ReadSwfCxform(BitReader& reader, Render::Cxform* cxform, unsigned terms) {
  *cxform = Render::Cxform();
  const bool hasAdd = reader.ReadUInt(1) != 0;
  const bool hasMult = reader.ReadUInt(1) != 0;
  const unsigned bits = reader.ReadUInt(4);
  if (hasMult) {
    for (unsigned i = 0; i < terms; ++i) cxform->M[0][i] = float(reader.ReadSInt(bits)) / 256.0f;
  }
  if (hasAdd) {
    for (unsigned i = 0; i < terms; ++i) cxform->M[1][i] = float(reader.ReadSInt(bits));
  }
  cxform->NormalizeAdd();
}

}  // namespace Calyxa::Orl
