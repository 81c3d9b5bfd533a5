#pragma once
// A colour transform: each channel of a colour maps to c * multiply + add. Add terms are in
// 0..1 once normalised.

namespace Calyxa::Render {

struct Cxform {
  enum { Mult = 0, Add = 1 };
  // M[Mult] = (R, G, B, A) multipliers, M[Add] = (R, G, B, A) add terms.
  float M[2][4];

  // The identity: multiply by 1, add 0.
  Cxform();

  // All eight values equal; a NaN is never equal.
  bool operator==(const Cxform& o) const;
  bool operator!=(const Cxform& o) const { return !(*this == o); }
  bool IsIdentity() const;
  // this followed by c.
  void Append(const Cxform& c);
  // this = a followed by b.
  void SetToAppend(const Cxform& a, const Cxform& b);
  // Turns 0..255 add terms into 0..1.
  void NormalizeAdd();
};

}  // namespace Calyxa::Render
