/*
 * Implements the matrix state. Setting the view, user or viewport part rebuilds the combined 2D
 * matrix at once, while every input of the full 3D matrix only sets Dirty, and UpdateFullMatrix
 * rebuilds that matrix on demand. SetViewMatrices reads the size of SecondRect, so the rectangles
 * must be assigned before it is called. The stereo source is a counted reference shared by copies,
 * and GetProjection asks it for the current eye's projection on each call. Viewport rectangles are
 * mapped through the orientation in double precision and rounded up into 32-bit integers.
 */
#include "uikit/render/hal/matrix_state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Calyxa::Render {

namespace {

// Builds a 2D matrix with a zero third (z) column: row 0 is (a, b, 0, tx) and row 1 is (c, d, 0,
// ty).
Matrix2x4 Rows(float a, float b, float tx, float c, float d, float ty) {
  Matrix2x4 m;
  m.M[0][0] = a, m.M[0][1] = b, m.M[0][2] = 0, m.M[0][3] = tx;
  m.M[1][0] = c, m.M[1][1] = d, m.M[1][2] = 0, m.M[1][3] = ty;
  return m;
}

// Viewports come from movies: a mapped edge beyond the 32-bit range is held at its end.
int32_t CeilToInt(double v) {
  // NaN is the only value unequal to itself and becomes 0; infinities and huge values clamp to
  // INT32_MIN or INT32_MAX.
  if (!(v == v)) return 0;
  return int32_t(std::clamp(std::ceil(v), double(INT32_MIN), double(INT32_MAX)));
}

// Maps the rectangle (x, y, x + w, y + h) by `m`; out: left, top, width, height.
void MapRect(const Matrix2x4& m, int32_t x, int32_t y, int32_t w, int32_t h, int32_t* left, int32_t* top, int32_t* width, int32_t* height) {
  // Doubles keep x + w and y + h from overflowing 32 bits. Only two opposite corners are mapped,
  // which is enough for quarter turns; min gives the new top-left corner and the absolute
  // difference gives the size.
  const double x0 = x, y0 = y, x1 = double(x) + w, y1 = double(y) + h;
  const double px0 = m.M[0][0] * x0 + m.M[0][1] * y0 + m.M[0][3];
  const double py0 = m.M[1][0] * x0 + m.M[1][1] * y0 + m.M[1][3];
  const double px1 = m.M[0][0] * x1 + m.M[0][1] * y1 + m.M[0][3];
  const double py1 = m.M[1][0] * x1 + m.M[1][1] * y1 + m.M[1][3];
  *left = CeilToInt(std::min(px0, px1));
  *top = CeilToInt(std::min(py0, py1));
  *width = CeilToInt(std::fabs(px1 - px0));
  *height = CeilToInt(std::fabs(py1 - py0));
}

}  // namespace

// (x, y) maps to (2x - 1, 1 - 2y): (0, 0) goes to (-1, 1) and (1, 1) goes to (1, -1).
const Matrix2x4 HalMatrixState::kNormalizedDevice = Rows(2, 0, -1, 0, -2, 1);

HalMatrixState::HalMatrixState() {
  UserMatrix.SetIdentity();
  View3D.SetIdentity();
  Projection.SetIdentity();
  LeftEyeProjection.SetIdentity();
  RightEyeProjection.SetIdentity();
  ViewMatrix.SetIdentity();
  SecondViewMatrix.SetIdentity();
  Orientation2D.SetIdentity();
  Orientation4x4.SetIdentity();
  Combined2D.SetIdentity();
  FullMatrix.SetIdentity();
  RectAdjustment.SetIdentity();
}

// Delegating to the default constructor first gives identity matrices and a null stereo source, so
// Copy's SetStereoSource has no old source to release; the source's Dirty then replaces the true
// that Copy sets.
HalMatrixState::HalMatrixState(const HalMatrixState& other) : HalMatrixState() {
  Copy(this, &other);
  Dirty = other.Dirty;
}

HalMatrixState::~HalMatrixState() { SetStereoSource(nullptr); }

void HalMatrixState::SetStereoSource(StereoSource* source) {
  // AddRef comes before Release, so setting the same source again never lets its count reach zero.
  if (source) source->AddRef();
  if (stereoSource_) stereoSource_->Release();
  stereoSource_ = source;
}

// UserMatrix is the innermost factor, so it applies to a point first, then the view, then the
// orientation.
void HalMatrixState::UpdateCombined() { Combined2D.SetToProduct3(Orientation2D, ViewMatrix, UserMatrix); }

void HalMatrixState::SetViewMatrices(const Matrix2x4& view, const Matrix2x4& second) {
  Dirty = true;
  ViewMatrix = view;
  UpdateCombined();
  SecondViewMatrix = second;
  // Only the size of SecondRect matters here, and it is widened to 64 bits before the subtraction.
  const float w = float(int64_t(SecondRect.x2) - SecondRect.x1);
  const float h = float(int64_t(SecondRect.y2) - SecondRect.y1);
  if (w > 0 && h > 0) {
    const Matrix2x4& m = second;
    // The new translation is where `second` sends the rectangle's centre (w/2, h/2), minus that
    // centre, scaled by 2/w into device units; y is negated because device y points up. Example:
    // identity with tx 10 and w 200 gives (100 + 10 - 100) * 2 / 200 = 0.1.
    SecondViewMatrix.M[0][3] = (m.M[0][1] * h / 2 + m.M[0][0] * w / 2 + m.M[0][3] - w / 2) * 2 / w;
    SecondViewMatrix.M[1][3] = -(m.M[1][1] * h / 2 + m.M[1][0] * w / 2 + m.M[1][3] - h / 2) * 2 / h;
  } else {
    SecondViewMatrix.M[0][3] = SecondViewMatrix.M[1][3] = 0;
  }
}

void HalMatrixState::SetUserMatrix(const Matrix2x4& m) {
  // Dirty is left as it is because the full matrix does not use the user matrix.
  UserMatrix = m;
  UpdateCombined();
}

Viewport HalMatrixState::SetViewport(const Viewport& v) {
  Dirty = true;
  // Rotated is cleared for every flag value, and only the two quarter turns set it again.
  Rotated = false;
  switch (v.Flags & Viewport::View_Orientation_Mask) {
    case 0:
      Orientation2D.SetIdentity();
      Orientation4x4.SetIdentity();
      break;
    case Viewport::View_Orientation_R90:
      Rotated = true;
      // (x, y) maps to (BufferWidth - y, x).
      Orientation2D = Rows(0, -1, float(v.BufferWidth), 1, 0, 0);
      Orientation4x4.SetIdentity();
      Orientation4x4.M[0][0] = 0, Orientation4x4.M[0][1] = 1;
      Orientation4x4.M[1][0] = -1, Orientation4x4.M[1][1] = 0;
      break;
    case Viewport::View_Orientation_L90:
      Rotated = true;
      // (x, y) maps to (y, BufferHeight - x).
      Orientation2D = Rows(0, 1, 0, -1, 0, float(v.BufferHeight));
      Orientation4x4.SetIdentity();
      Orientation4x4.M[0][0] = 0, Orientation4x4.M[0][1] = -1;
      Orientation4x4.M[1][0] = 1, Orientation4x4.M[1][1] = 0;
      break;
    // Any other orientation value keeps both orientation matrices as they were.
    default:
      break;
  }
  UpdateCombined();
  Viewport r;
  // Buffer sizes and flags pass through unchanged, even when the turn swaps width and height.
  r.BufferWidth = v.BufferWidth;
  r.BufferHeight = v.BufferHeight;
  r.Flags = v.Flags;
  MapRect(Orientation2D, v.Left, v.Top, v.Width, v.Height, &r.Left, &r.Top, &r.Width, &r.Height);
  if (v.Flags & Viewport::View_UseScissorRect) {
    MapRect(Orientation2D, v.ScissorLeft, v.ScissorTop, v.ScissorWidth, v.ScissorHeight, &r.ScissorLeft, &r.ScissorTop, &r.ScissorWidth,
            &r.ScissorHeight);
  } else {
    r.ScissorLeft = r.ScissorTop = r.ScissorWidth = r.ScissorHeight = 0;
  }
  return r;
}

void HalMatrixState::Copy(HalMatrixState* dest, const HalMatrixState* source) {
  // A self-copy returns at once, so Dirty is not forced to true.
  if (dest == source) return;
  dest->UserMatrix = source->UserMatrix;
  dest->View3D = source->View3D;
  dest->Projection = source->Projection;
  dest->LeftEyeProjection = source->LeftEyeProjection;
  dest->RightEyeProjection = source->RightEyeProjection;
  dest->ViewMatrix = source->ViewMatrix;
  dest->SecondViewMatrix = source->SecondViewMatrix;
  dest->Orientation2D = source->Orientation2D;
  dest->Orientation4x4 = source->Orientation4x4;
  dest->FirstRect = source->FirstRect;
  dest->SecondRect = source->SecondRect;
  dest->Combined2D = source->Combined2D;
  dest->FullMatrix = source->FullMatrix;
  dest->RectAdjustment = source->RectAdjustment;
  dest->Rotated = source->Rotated;
  dest->Stereo = source->Stereo;
  dest->Extra = source->Extra;
  dest->Dirty = true;
  // When the source has no stereo source, dest keeps the one it had.
  if (source->stereoSource_) dest->SetStereoSource(source->stereoSource_);
}

const Matrix4x4& HalMatrixState::GetProjection() {
  // Each call recomputes the eye projection into LeftEyeProjection or RightEyeProjection with
  // factor 1 and returns that member; Stereo_None, or no source, returns Projection.
  if ((Stereo == Stereo_Left || Stereo == Stereo_Right) && stereoSource_) {
    Matrix4x4* eye = Stereo == Stereo_Left ? &LeftEyeProjection : &RightEyeProjection;
    stereoSource_->GetEyeProjection(Projection, eye, Stereo, 1.0f);
    return *eye;
  }
  return Projection;
}

void HalMatrixState::UpdateFullMatrix() {
  if (!Dirty) return;
  const RectI& a = FirstRect;
  const RectI& b = SecondRect;
  RectAdjustment.SetIdentity();
  const int64_t bw = int64_t(b.x2) - b.x1, bh = int64_t(b.y2) - b.y1;
  // Only a rectangle collapsed to a single point counts as empty; a zero-width line still takes
  // part.
  const bool firstEmpty = a.x1 == a.x2 && a.y1 == a.y2;
  // A second rectangle of no width or height has nothing to be scaled onto.
  if (!(a == b) && !firstEmpty && bw != 0 && bh != 0) {
    const int64_t aw = int64_t(a.x2) - a.x1, ah = int64_t(a.y2) - a.y1;
    // The centres are halved as integers, truncating towards zero.
    const int64_t acx = (int64_t(a.x1) + a.x2) / 2, acy = (int64_t(a.y1) + a.y2) / 2;
    const int64_t bcx = (int64_t(b.x1) + b.x2) / 2, bcy = (int64_t(b.y1) + b.y2) / 2;
    // Scaling maps the second rectangle's size to the first's, and the translation moves the
    // centre offset into device units with y flipped. Example: first (0,0,100,100) and second
    // (0,0,200,100) give scale x 0.5, centres 50 and 100, and tx = -(100 - 50) * 2 / 200 = -0.5.
    RectAdjustment.M[0][0] = float(aw) / float(bw);
    RectAdjustment.M[1][1] = float(ah) / float(bh);
    RectAdjustment.M[0][3] = -float(bcx - acx) * 2 / float(bw);
    RectAdjustment.M[1][3] = float(bcy - acy) * 2 / float(bh);
  }
  Matrix4x4 orientedProjection;
  orientedProjection.SetProduct(Orientation4x4, GetProjection());
  Matrix4x4 m;
  // Full = SecondViewMatrix * RectAdjustment * Orientation4x4 * projection * View3D, so View3D
  // acts on a point first and SecondViewMatrix last.
  m.SetProduct(SecondViewMatrix, RectAdjustment);
  m.SetProduct(m, orientedProjection);
  FullMatrix.SetProduct(m, View3D);
  Dirty = false;
}

// A null heap means the global heap.
HalMatrixStateFactory::HalMatrixStateFactory(MemoryHeap* heap) : heap_(heap ? heap : GlobalHeap) {}

HalMatrixState* HalMatrixStateFactory::CreateMatrixState() { return new (heap_) HalMatrixState(); }

}  // namespace Calyxa::Render
