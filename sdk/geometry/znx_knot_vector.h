#pragma once
// The knot storage and the checks shared by the NURBS surface and curve classes. A knot vector
// knows the length it was allocated with, so that a count reported to a reader never exceeds
// what the vector holds, whatever was changed (an order, say) after it was sized.

#include <cstdint>

class ZnxStatus;
class ZnxVector4;

class ZnxKnotVector {
 public:
  // Knot vectors longer than this are refused: nothing a control grid can use needs more.
  static constexpr int64_t kMaxKnots = (int64_t(1) << 26) + 64;

  ZnxKnotVector() = default;
  ~ZnxKnotVector() { Free(); }
  ZnxKnotVector(const ZnxKnotVector&) = delete;
  ZnxKnotVector& operator=(const ZnxKnotVector&) = delete;

  // count zero-filled knots (none, and null data, for 0); false, leaving the vector empty,
  // for a count below 0 or above kMaxKnots.
  bool Allocate(int64_t count);
  void Free();
  // The other's knots, as many as both hold; the rest keep their values.
  void CopyFrom(const ZnxKnotVector& other);

  double* GetData() const { return mData; }
  int32_t GetCount() const { return mCount; }

 private:
  double* mData = nullptr;
  int32_t mCount = 0;
};

// Knots a direction of `count` control points of that order needs: count + order + extra, extra
// order - 1 when periodic, 1 when closed, 0 otherwise. In 64 bits: no overflow at any input.
int64_t ZnxNurbsKnotCount(int32_t count, int32_t order, bool periodic, bool closed);

// -1 without control points; count when periodic, count - order + 2 when closed, count - order
// + 1 otherwise (clamped to the int32 range).
int32_t ZnxNurbsSpanCount(bool hasPoints, int32_t count, int32_t order, bool periodic,
                          bool closed);

// The direction can be evaluated: 1 <= order <= maxOrder, count >= order, the vector holds the
// knots the rule asks for, all finite and non-decreasing. `what` names the direction in the
// status message ("U", "V" or "curve").
bool ZnxCheckNurbsDirection(const char* what, int32_t order, int32_t maxOrder, int32_t count,
                            int64_t knotsNeeded, const ZnxKnotVector& knots, ZnxStatus* status);

// Every weight (fourth component) finite and above zero.
bool ZnxCheckNurbsWeights(const ZnxVector4* points, int32_t count, ZnxStatus* status);

// Some weight differs from 1 by more than 1e-6 (a weight that is not a number does).
bool ZnxHasRationalWeights(const ZnxVector4* points, int32_t count);

