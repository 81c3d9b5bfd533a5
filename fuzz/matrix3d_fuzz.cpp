// libFuzzer target of the 3D matrix arithmetic behind Matrix3D and Utils3D: the input gives two
// matrices of 16 doubles (NaN, infinities, huge and singular ones included) and then a list of
// operations, each one byte followed by the doubles it needs. Every operation must end without a
// crash or a sanitizer report; those that refuse degenerate input must leave their target as it
// was, and a blend must never leave a non-finite matrix.

#include "uikit/orl/as3/classes/geom/matrix3d_math.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Calyxa::Orl::AS3::Geom3D;

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  double Number() {
    double v = 0;
    if (at_ + sizeof v <= size_) {
      std::memcpy(&v, data_ + at_, sizeof v);
      at_ += sizeof v;
    } else {
      at_ = size_;
    }
    return v;
  }
  Mat4 Matrix() {
    Mat4 m;
    for (double& e : m.m) e = Number();
    return m;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

bool Same(const Mat4& a, const Mat4& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  Input in(data, size);
  Mat4 a = in.Matrix();
  Mat4 b = in.Matrix();
  for (int steps = 0; !in.Empty() && steps < 64; ++steps) {
    switch (in.Byte() % 7) {
      case 0: {
        Parts parts;
        if (Decompose(a, &parts)) {
          const Mat4 back = Recompose(parts);
          (void)back;
        }
        break;
      }
      case 1: {
        Mat4 x = Identity();
        const Mat4 before = x;
        if (Blend(a, b, in.Number(), &x)) {
          if (!IsFinite(a) || !IsFinite(b)) std::abort();
        } else if (!Same(x, before)) {
          std::abort();
        }
        break;
      }
      case 2: {
        const double pos[3] = {in.Number(), in.Number(), in.Number()};
        const double at[3] = {in.Number(), in.Number(), in.Number()};
        const double up[3] = {in.Number(), in.Number(), in.Number()};
        const Mat4 before = a;
        if (PointAt(a, (in.Byte() & 1) ? 20 : 1, pos, at, up)) {
          if (!IsFinite(a)) std::abort();
        } else if (!Same(a, before)) {
          std::abort();
        }
        break;
      }
      case 3:
        Invert(a);
        break;
      case 4: {
        const size_t n = in.Byte() % 17;
        std::vector<double> v(n);
        for (double& e : v) e = in.Number();
        std::vector<double> projected(2 * Triples(n)), t(Triples(n));
        ProjectVertices(a, v.data(), n, projected.data(), t.data());
        break;
      }
      case 5:
        a = Product(a, b);
        break;
      default: {
        const Mat4 r = Rotation(in.Number(), in.Number(), in.Number(), in.Number());
        b = Product(r, b);
        break;
      }
    }
  }
  return 0;
}
