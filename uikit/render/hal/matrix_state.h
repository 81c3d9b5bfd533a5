#pragma once
// The transformations that apply to a whole display pass: the user matrix, the view matrices,
// the device orientation of the viewport (a movie may be shown on a device turned by a quarter
// either way), the 3D view and projection, and what is derived from them: the combined 2D matrix
// and the full 3D matrix. The HAL changes the parts as a display begins and as render targets
// are pushed, and reads the derived matrices when it draws.
//
// Products: A * B has row i = the sum over k of A[i][k] times row k of B, a 2D or 3x4 factor
// widened by identity rows; B applies to a point first.

#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/render/context/viewport.h"

#include <cstdint>

namespace Calyxa::Render {

// What a stereo display tells the projection of each eye.
struct StereoParams {
  // Width of the screen; derived from the diagonal and the aspect ratio when 0.
  float ScreenWidth = 0;
  float EyeDistance = 0;
  float ScreenDiagonal = 0;
  float ScreenAspect = 1;
};

// Derives the projection of one eye from the centre projection.
class StereoSource : public RefCountBase {
 public:
  virtual void SetParams(const StereoParams& params) = 0;
  // `eye` 1 left, 2 right.
  virtual void GetEyeProjection(const Matrix4x4& centre, Matrix4x4* out, int eye, float factor) = 0;
};

class HalMatrixState : public RefCountBase {
 public:
  enum StereoMode : int32_t { Stereo_None = 0, Stereo_Left = 1, Stereo_Right = 2 };

  HalMatrixState();
  // A new state (count 1) with every value of `other`; shares its stereo source.
  HalMatrixState(const HalMatrixState& other);
  HalMatrixState& operator=(const HalMatrixState&) = delete;
  ~HalMatrixState() override;

  // Maps the unit square to device coordinates with y up: (2, 0, 0, -1 / 0, -2, 0, 1).
  virtual const Matrix2x4& GetNormalizedDeviceMatrix() const { return kNormalizedDevice; }
  // The view matrix, and the second view matrix whose translation is kept as the shift of the
  // second rectangle's centre in device units.
  virtual void SetViewMatrices(const Matrix2x4& view, const Matrix2x4& second);
  virtual void SetViewMatrix(const Matrix2x4& m) { SetViewMatrices(m, m); }
  // Leaves the full matrix valid: it does not depend on the user matrix.
  virtual void SetUserMatrix(const Matrix2x4& m);
  // Takes the orientation from the viewport's flags (0x20 keeps the current one) and returns the
  // viewport as the turned device sees it.
  virtual Viewport SetViewport(const Viewport& v);
  virtual void CopyFrom(const HalMatrixState* other) { Copy(this, other); }
  virtual void CopyTo(HalMatrixState* other) const { Copy(other, this); }
  // Every value but the constant matrix and the stereo source, which the destination shares
  // when the source has one and keeps otherwise. The destination's full matrix turns dirty.
  static void Copy(HalMatrixState* dest, const HalMatrixState* source);
  // Recomputes the full matrix when dirty.
  virtual void UpdateFullMatrix();

  const Matrix4x4& GetFullMatrix() {
    UpdateFullMatrix();
    return FullMatrix;
  }
  // The projection of the current stereo eye, or the plain projection.
  const Matrix4x4& GetProjection();
  void SetStereoSource(StereoSource* source);
  StereoSource* GetStereoSource() const { return stereoSource_; }

  // Written directly by the HAL; changing any of them must set Dirty.
  Matrix2x4 UserMatrix;
  Matrix3x4 View3D;
  Matrix4x4 Projection;
  Matrix4x4 LeftEyeProjection;
  Matrix4x4 RightEyeProjection;
  Matrix2x4 ViewMatrix;
  Matrix2x4 SecondViewMatrix;
  Matrix2x4 Orientation2D;
  Matrix4x4 Orientation4x4;
  // The rectangle the display is laid out for and the one it is drawn to; the full matrix
  // scales and moves the first onto the second.
  RectI FirstRect{0, 0, 0, 0};
  RectI SecondRect{0, 0, 0, 0};
  Matrix2x4 Combined2D;
  Matrix4x4 FullMatrix;
  Matrix4x4 RectAdjustment;
  bool Dirty = false;
  bool Rotated = false;
  int32_t Stereo = Stereo_None;
  uintptr_t Extra = 0;

 private:
  static const Matrix2x4 kNormalizedDevice;
  void UpdateCombined();

  StereoSource* stereoSource_ = nullptr;
};

// Makes matrix states on a heap (the global one when none is given).
class HalMatrixStateFactory : public HeapObject {
 public:
  explicit HalMatrixStateFactory(MemoryHeap* heap = nullptr);
  virtual ~HalMatrixStateFactory() = default;
  // A new state with count 1, or null when memory runs out.
  virtual HalMatrixState* CreateMatrixState();

 private:
  MemoryHeap* heap_;
};

}  // namespace Calyxa::Render
