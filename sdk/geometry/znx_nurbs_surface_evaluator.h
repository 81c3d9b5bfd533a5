#pragma once
// Tessellation of rational B-spline surfaces of order up to 4. It keeps the patch evaluator's
// members, grid and window conventions, border handling and mapping walk; windows are placed
// by knot spans instead of a fixed stride, basis values come from the knot vectors
// (Cox-de Boor), and positions and derivatives are rational.
//
// Knot vectors hold UCount + 2 * UOrder - 1 knots for a closed (wrapping) direction and
// UCount + UOrder otherwise. A NURBS surface of the closed form (form code 1) has
// UCount + UOrder + 1 knots: it is evaluated as an open direction, which reads fewer.

#include <cstdint>

#include "sdk/geometry/znx_surface_evaluator.h"

class ZnxNurbsSurfaceEvaluator : public ZnxSurfaceEvaluator {
 public:
  // Data codes of SetNurbsData.
  enum EDataCode : int32_t {
    eWeights = 0,      // one double per control point
    eUKnots = 1,
    eVKnots = 2,
    eHomogeneous = 5,  // scratch of three doubles per control point
  };

  // Every sample keeps three product tables of 16 doubles: grids beyond this many vertices
  // are refused.
  static constexpr int64_t kMaxNurbsVertexCount = int64_t(1) << 20;

  // Destroyed with ZnxSurfaceEvaluator::Destroy.
  static ZnxNurbsSurfaceEvaluator* Create(int32_t uOrder, int32_t vOrder);

  ~ZnxNurbsSurfaceEvaluator() override;
  // False, writing nothing, when the surface cannot be evaluated: a vertex count of 0 (see
  // GetUVertexCount), missing weights, scratch, control points or output buffers, or a weight
  // that is not above zero.
  bool Evaluate(ZnxWeightedMapping* mapping) override;
  // Non-empty knot spans x steps, plus 1 for an open direction; 0 when the direction cannot be
  // evaluated: an order outside 1..4, fewer control points than the order, no knots, knots
  // not finite or decreasing, more knots needed than SetKnotCounts allows, no non-empty span,
  // or a grid past kMaxNurbsVertexCount.
  int32_t GetUVertexCount() override;
  int32_t GetVVertexCount() override;
  void SetNurbsData(int32_t code, void* data) override;
  void ComputeUBasis() override;
  void ComputeVBasis() override;
  void ComputeBasisProducts() override;
  void ComputeUDerivativeProducts() override;
  void ComputeVDerivativeProducts() override;
  void ComputeWeightSums() override;
  void EvaluateGrid() override;
  // Each weight is the rational basis value: basis product x control-point weight / W, so the
  // weights of a vertex sum to 1.
  void BuildMapping(ZnxWeightedMapping* mapping) override;

  // The lengths of the knot arrays the caller passes, when it knows them (-1: not known, the
  // caller vouches for the counts above). A vector shorter than its direction needs is refused.
  void SetKnotCounts(int32_t uKnotCount, int32_t vKnotCount);
  int32_t GetUSpanCount() const { return mUSpanCount; }
  int32_t GetVSpanCount() const { return mVSpanCount; }

 protected:
  ZnxNurbsSurfaceEvaluator() = default;

 private:
  struct Direction {
    int32_t mCount;
    int32_t mOrder;
    int32_t mStep;
    bool mClosed;
    const double* mKnots;
    int32_t mKnotLimit;
  };
  struct Layout {
    int32_t mUCount, mVCount, mUOrder, mVOrder, mUStep, mVStep, mUClosed, mVClosed;
    bool operator==(const Layout&) const = default;
  };

  Direction GetU() const;
  Direction GetV() const;
  // Spans of an evaluable direction, 0 otherwise.
  static int64_t CountSpans(const Direction& direction);
  static int64_t CountVertices(const Direction& direction, int64_t spans);
  int32_t CountVertexCount(bool u);
  // Basis values and derivatives of every sample of the direction (four of each per sample)
  // and the window advance at the start of each span.
  void ComputeDirection(const Direction& direction, double** basis, double** derivative,
                        int64_t* tableSize, int32_t** offsets, int32_t* spanCount);
  void ComputeProductTable(const double* uTable, const double* vTable, double** products);
  // Calls visit(vertex, row, column) for every vertex in sample order, with the first control
  // row and column of its window.
  template <typename Visit>
  void ForEachSample(Visit visit) const;
  void FreeOwned();

  const double* mWeights = nullptr;
  double* mHomogeneous = nullptr;
  double* mWeightSums = nullptr;  // W, Wu, Wv per sample
  void* mData3 = nullptr;
  void* mData4 = nullptr;
  const double* mUKnots = nullptr;
  const double* mVKnots = nullptr;
  int32_t mUSpanCount = 0;
  int32_t mVSpanCount = 0;
  int64_t mSampleCount = 0;
  int32_t* mUSpanOffsets = nullptr;
  int32_t* mVSpanOffsets = nullptr;
  int32_t mUKnotLimit = -1;
  int32_t mVKnotLimit = -1;
  Layout mBuiltLayout = {};
};
