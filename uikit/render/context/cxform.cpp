/*
 * Composes and compares RGBA colour transforms kept as a row of multipliers and a row of add
 * terms.
 */
#include "uikit/render/context/cxform.h"

namespace Calyxa::Render {

Cxform::Cxform() {
  for (int i = 0; i < 4; ++i) {
    M[Mult][i] = 1;
    M[Add][i] = 0;
  }
}

bool Cxform::operator==(const Cxform& o) const {
  for (int r = 0; r < 2; ++r) {
    for (int i = 0; i < 4; ++i) {
      if (!(M[r][i] == o.M[r][i])) return false;
    }
  }
  return true;
}

bool Cxform::IsIdentity() const { return *this == Cxform(); }

void Cxform::Append(const Cxform& c) { SetToAppend(*this, c); }

void Cxform::SetToAppend(const Cxform& a, const Cxform& b) {
  // Results go to a temporary first because a or b may be this object, as in Append.
  float r[2][4];
  for (int i = 0; i < 4; ++i) {
    r[Mult][i] = a.M[Mult][i] * b.M[Mult][i];
    // Expands (c*aMult + aAdd)*bMult + bAdd, so the first add term is scaled by the second
    // multiplier.
    r[Add][i] = b.M[Add][i] + a.M[Add][i] * b.M[Mult][i];
  }
  for (int i = 0; i < 4; ++i) {
    M[Mult][i] = r[Mult][i];
    M[Add][i] = r[Add][i];
  }
}

void Cxform::NormalizeAdd() {
  for (float& v : M[Add]) v *= 0.003921569f;
}

}  // namespace Calyxa::Render
