/*
 * Evaluates a rational B-spline surface on a grid of samples. In each direction, every non-empty
 * knot span is sampled step times, plus one closing sample for an open direction, and the basis
 * values and derivatives at each sample are tabulated. The U and V tables are multiplied into
 * 16-entry product tables per sample. ComputeWeightSums and EvaluateGrid combine these with the
 * weights over each sample's window of control rows and columns. ForEachSample visits vertices in
 * the same order as the product tables, so one vertex index addresses all three tables and the
 * weight sums.
 */
#include "sdk/geometry/znx_nurbs_surface_evaluator.h"

#include <cmath>
#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/geometry/znx_weighted_mapping.h"

namespace {

// Knot intervals no longer than this are empty, and so are the recurrence's terms over them.
constexpr double kEmpty = 1e-8;

// N_i,p(x) of order p (Cox-de Boor); reads knots i .. i + p.
double Basis(const double* t, int64_t i, int32_t p, double x) {
  // Order 1 is the indicator of the half-open [t_i, t_i+1), so a sample exactly on a knot belongs
  // to the span that starts there.
  if (p == 1) return t[i] <= x && x < t[i + 1] ? 1.0 : 0.0;
  double value = 0.0;
  const double left = t[i + p - 1] - t[i];
  // A zero-length support would give a 0/0 term, which the recurrence takes as 0. Skipping it
  // keeps NaN out of repeated knots.
  if (left > kEmpty) value += (x - t[i]) / left * Basis(t, i, p - 1, x);
  const double right = t[i + p] - t[i + 1];
  if (right > kEmpty) value += (t[i + p] - x) / right * Basis(t, i + 1, p - 1, x);
  return value;
}

// dN_i,p/dx, by the product rule on the recurrence.
double BasisDerivative(const double* t, int64_t i, int32_t p, double x) {
  // Order-1 functions are constant inside a span, so their derivative there is 0.
  if (p == 1) return 0.0;
  double value = 0.0;
  const double left = t[i + p - 1] - t[i];
  if (left > kEmpty) {
    value += (Basis(t, i, p - 1, x) + (x - t[i]) * BasisDerivative(t, i, p - 1, x)) / left;
  }
  const double right = t[i + p] - t[i + 1];
  if (right > kEmpty) {
    value += ((t[i + p] - x) * BasisDerivative(t, i + 1, p - 1, x) - Basis(t, i + 1, p - 1, x)) /
             right;
  }
  return value;
}

int64_t KnotCount(int32_t count, int32_t order, bool closed) {
  // For count 5 and order 4 this is 9 knots when open and 12 when closed.
  return closed ? int64_t(count) + 2 * int64_t(order) - 1 : int64_t(count) + order;
}

template <typename T>
void FreeArray(T*& array) {
  // The pointer is nulled after freeing, so a rebuild or a second FreeOwned does not free it
  // twice.
  if (array) ZnxFree(array);
  array = nullptr;
}

template <typename T>
T* AllocateArray(int64_t count) {
  return static_cast<T*>(ZnxMalloc(static_cast<size_t>(count) * sizeof(T)));
}

void Cross(const double* v, const double* u, ZnxVector4& out) {
  out[0] = v[1] * u[2] - v[2] * u[1];
  out[1] = v[2] * u[0] - v[0] * u[2];
  out[2] = v[0] * u[1] - v[1] * u[0];
}

}  // namespace

ZnxNurbsSurfaceEvaluator* ZnxNurbsSurfaceEvaluator::Create(int32_t uOrder, int32_t vOrder) {
  // The evaluator is placement-constructed in ZnxMalloc memory. The header gives
  // ZnxSurfaceEvaluator::Destroy as its release.
  auto* evaluator =
      new (ZnxMalloc(sizeof(ZnxNurbsSurfaceEvaluator))) ZnxNurbsSurfaceEvaluator();
  evaluator->SetUOrder(uOrder);
  evaluator->SetVOrder(vOrder);
  return evaluator;
}

ZnxNurbsSurfaceEvaluator::~ZnxNurbsSurfaceEvaluator() { FreeOwned(); }

void ZnxNurbsSurfaceEvaluator::FreeOwned() {
  FreeArray(mWeightSums);
  FreeArray(mUSpanOffsets);
  FreeArray(mVSpanOffsets);
}

// ---- settings -------------------------------------------------------------------------------

void ZnxNurbsSurfaceEvaluator::SetNurbsData(int32_t code, void* data) {
  switch (code) {
    case eWeights:
      mWeights = static_cast<const double*>(data);
      break;
    case eUKnots:
      mUKnots = static_cast<const double*>(data);
      // New knots can change the span layout, so the tables are marked for rebuilding.
      mTablesDirty = 1;
      break;
    case eVKnots:
      mVKnots = static_cast<const double*>(data);
      mTablesDirty = 1;
      // The V count cache is cleared only for new V knots. The U cache below is cleared for every
      // code.
      mVVertexCount = 0;
      break;
    // Codes 3 and 4 are only stored.
    case 3:
      mData3 = data;
      break;
    case 4:
      mData4 = data;
      break;
    case eHomogeneous:
      mHomogeneous = static_cast<double*>(data);
      break;
    default:
      break;
  }
  mUVertexCount = 0;
}

void ZnxNurbsSurfaceEvaluator::SetKnotCounts(int32_t uKnotCount, int32_t vKnotCount) {
  // Any negative length becomes -1, which CountSpans treats as no limit.
  mUKnotLimit = uKnotCount < 0 ? -1 : uKnotCount;
  mVKnotLimit = vKnotCount < 0 ? -1 : vKnotCount;
  mUVertexCount = 0;
  mVVertexCount = 0;
}

// ---- spans and vertex counts ----------------------------------------------------------------

ZnxNurbsSurfaceEvaluator::Direction ZnxNurbsSurfaceEvaluator::GetU() const {
  return {mUCount, mUOrder, mUStep, mUClosed == 1, mUKnots, mUKnotLimit};
}

ZnxNurbsSurfaceEvaluator::Direction ZnxNurbsSurfaceEvaluator::GetV() const {
  return {mVCount, mVOrder, mVStep, mVClosed == 1, mVKnots, mVKnotLimit};
}

// Every failed check returns 0 spans. That makes the direction's vertex count 0, which refuses the
// whole surface.
int64_t ZnxNurbsSurfaceEvaluator::CountSpans(const Direction& d) {
  // Four basis functions per direction: exact up to order 4 only.
  if (d.mOrder < 1 || d.mOrder > 4 || d.mCount < d.mOrder || d.mStep < 1 || !d.mKnots) return 0;
  const int64_t knots = KnotCount(d.mCount, d.mOrder, d.mClosed);
  // For example, SetKnotCounts(8, 6) fails here for an open cubic U over 5 points, which needs 9
  // knots.
  if (d.mKnotLimit >= 0 && knots > d.mKnotLimit) return 0;
  const double* t = d.mKnots;
  for (int64_t i = 0; i < knots; ++i) {
    if (!std::isfinite(t[i]) || (i > 0 && t[i] < t[i - 1])) return 0;
  }
  int64_t spans = 0;
  // Only intervals order-1 through knots-order-1 lie in the domain. For knots {0,0,0,0,1,2,2,2,2}
  // at order 4 these are intervals 3 and 4, each of length 1, so there are 2 spans.
  for (int64_t i = d.mOrder - 1; i < knots - d.mOrder; ++i) {
    if (t[i + 1] - t[i] > kEmpty) ++spans;
  }
  return spans;
}

int64_t ZnxNurbsSurfaceEvaluator::CountVertices(const Direction& d, int64_t spans) {
  if (spans <= 0) return 0;
  // An open direction adds the sample at the far end; a closed one wraps back to its first. For
  // example, 2 spans at step 4 give 9 vertices when open.
  return spans * d.mStep + (d.mClosed ? 0 : 1);
}

int32_t ZnxNurbsSurfaceEvaluator::CountVertexCount(bool u) {
  int32_t& cache = u ? mUVertexCount : mVVertexCount;
  // A cached 0 also means not yet counted, so an unusable surface is recounted on every query.
  if (cache) return cache;
  const Direction du = GetU();
  const Direction dv = GetV();
  // For example, steps of 2000 on a 5 x 3 cubic-by-quadratic grid give 4001 x 2001 vertices, past
  // 2^20, so both counts are 0.
  const int64_t nu = CountVertices(du, CountSpans(du));
  const int64_t nv = CountVertices(dv, CountSpans(dv));
  // Either direction unusable, or the grid too large, counts no vertex in either.
  if (nu <= 0 || nv <= 0 || nu > kMaxNurbsVertexCount || nv > kMaxNurbsVertexCount ||
      nu * nv > kMaxNurbsVertexCount) {
    return 0;
  }
  cache = static_cast<int32_t>(u ? nu : nv);
  return cache;
}

int32_t ZnxNurbsSurfaceEvaluator::GetUVertexCount() { return CountVertexCount(true); }
int32_t ZnxNurbsSurfaceEvaluator::GetVVertexCount() { return CountVertexCount(false); }

// ---- tables ---------------------------------------------------------------------------------

void ZnxNurbsSurfaceEvaluator::ComputeDirection(const Direction& d, double** basis,
                                                double** derivative, int64_t* tableSize,
                                                int32_t** offsets, int32_t* spanCount) {
  // The old tables are freed first, so a rebuild for a new layout never keeps arrays of the
  // previous size.
  FreeArray(*basis);
  FreeArray(*derivative);
  FreeArray(*offsets);
  *tableSize = 0;
  *spanCount = 0;
  const int64_t spans = CountSpans(d);
  const int64_t samples = CountVertices(d, spans);
  if (samples <= 0 || samples > kMaxNurbsVertexCount) return;
  *basis = AllocateArray<double>(samples * 4);
  *derivative = AllocateArray<double>(samples * 4);
  *offsets = AllocateArray<int32_t>(spans);
  *tableSize = samples * 4;
  *spanCount = static_cast<int32_t>(spans);

  const int32_t p = d.mOrder;
  const double* t = d.mKnots;
  // This is the index of the last domain interval: 4 for 9 knots of order 4.
  const int64_t lastInterval = KnotCount(d.mCount, p, d.mClosed) - p - 1;
  int64_t k = 0;
  int64_t sample = 0;
  for (int64_t s = 0; s < spans; ++s) {
    // Empty intervals from repeated knots get no samples, and each skip moves the window one more
    // control point. The stored offset is the window's advance from the previous span. For knots
    // {0,0,0,0,1,1,2,2,2,2}, span 0 has offset 0 and span 1 skips interval 4 for an offset of 2,
    // so its window starts at column 2.
    int64_t skips = 0;
    while (k + p - 1 < lastInterval && t[k + p] - t[k + p - 1] <= kEmpty) {
      ++k;
      ++skips;
    }
    (*offsets)[s] = static_cast<int32_t>(s == 0 ? skips : 1 + skips);
    const int64_t count = d.mStep + (!d.mClosed && s == spans - 1 ? 1 : 0);
    const double start = t[k + p - 1];
    // The divisor keeps the extra last sample of an open direction inside the half-open span.
    const double delta = (t[k + p] - start) / (d.mStep + 1e-8);
    for (int64_t q = 0; q < count; ++q, ++sample) {
      // Sample q sits at start + q x delta. Only N_k to N_k+p-1 are non-zero on interval k + p -
      // 1.
      const double x = start + double(q) * delta;
      for (int32_t j = 0; j < 4; ++j) {
        // Functions past the order are zero on the span; their knots may not exist.
        (*basis)[sample * 4 + j] = j < p ? Basis(t, k + j, p, x) : 0.0;
        (*derivative)[sample * 4 + j] = j < p ? BasisDerivative(t, k + j, p, x) : 0.0;
      }
    }
    // This moves past the interval just sampled, so the next span's search starts at the following
    // one.
    ++k;
  }
}

void ZnxNurbsSurfaceEvaluator::ComputeUBasis() {
  ComputeDirection(GetU(), &mUBasisTable, &mUDerivativeTable, &mUTableSize, &mUSpanOffsets,
                   &mUSpanCount);
}

void ZnxNurbsSurfaceEvaluator::ComputeVBasis() {
  ComputeDirection(GetV(), &mVBasisTable, &mVDerivativeTable, &mVTableSize, &mVSpanOffsets,
                   &mVSpanCount);
}

void ZnxNurbsSurfaceEvaluator::ComputeProductTable(const double* uTable, const double* vTable,
                                                   double** products) {
  FreeArray(*products);
  const int64_t nu = mUTableSize / 4;
  const int64_t nv = mVTableSize / 4;
  // The three product tables share this sample count, so each must be built from U and V tables of
  // the current sizes.
  mSampleCount = nu * nv;
  mProductTableSize = mSampleCount * 16;
  if (mSampleCount == 0) return;
  *products = AllocateArray<double>(mProductTableSize);
  for (int64_t j = 0; j < nv; ++j) {
    for (int64_t i = 0; i < nu; ++i) {
      double* out = *products + (j * nu + i) * 16;
      // Entry 4k + l is V function k times U function l. U varies fastest here, as it does for
      // vertices in ForEachSample.
      for (int32_t k = 0; k < 4; ++k)
        for (int32_t l = 0; l < 4; ++l) out[4 * k + l] = vTable[4 * j + k] * uTable[4 * i + l];
    }
  }
}

void ZnxNurbsSurfaceEvaluator::ComputeBasisProducts() {
  ComputeProductTable(mUBasisTable, mVBasisTable, &mBasisProducts);
}

void ZnxNurbsSurfaceEvaluator::ComputeUDerivativeProducts() {
  ComputeProductTable(mUDerivativeTable, mVBasisTable, &mUDerivativeProducts);
}

void ZnxNurbsSurfaceEvaluator::ComputeVDerivativeProducts() {
  ComputeProductTable(mUBasisTable, mVDerivativeTable, &mVDerivativeProducts);
}

template <typename Visit>
void ZnxNurbsSurfaceEvaluator::ForEachSample(Visit visit) const {
  int64_t vertex = 0;
  int64_t row = 0;
  for (int32_t vs = 0; vs < mVSpanCount; ++vs) {
    // Offsets accumulate, so row is the first control row of the current span's window.
    row += mVSpanOffsets[vs];
    const int32_t rows = mVStep + (mVClosed != 1 && vs == mVSpanCount - 1 ? 1 : 0);
    for (int32_t j = 0; j < rows; ++j) {
      int64_t column = 0;
      for (int32_t us = 0; us < mUSpanCount; ++us) {
        column += mUSpanOffsets[us];
        const int32_t columns = mUStep + (mUClosed != 1 && us == mUSpanCount - 1 ? 1 : 0);
        for (int32_t i = 0; i < columns; ++i) visit(vertex++, row, column);
      }
    }
  }
}

void ZnxNurbsSurfaceEvaluator::ComputeWeightSums() {
  FreeArray(mWeightSums);
  // The sums read all three product tables, so those must be built first. Without weights the
  // buffer stays null.
  if (mSampleCount == 0 || !mWeights) return;
  mWeightSums = AllocateArray<double>(mSampleCount * 3);
  ForEachSample([this](int64_t vertex, int64_t row, int64_t column) {
    const double* b = mBasisProducts + vertex * 16;
    const double* bu = mUDerivativeProducts + vertex * 16;
    const double* bv = mVDerivativeProducts + vertex * 16;
    double sums[3] = {0, 0, 0};
    for (int32_t k = 0; k < mVOrder; ++k) {
      // Only the first order x order entries of each 16-entry block are read. The rest are zero
      // for lower orders.
      const int64_t base = WrapV(row + k) * mUCount;
      for (int32_t l = 0; l < mUOrder; ++l) {
        const double w = mWeights[base + WrapU(column + l)];
        sums[0] += b[4 * k + l] * w;
        sums[1] += bu[4 * k + l] * w;
        sums[2] += bv[4 * k + l] * w;
      }
    }
    for (int32_t n = 0; n < 3; ++n) mWeightSums[vertex * 3 + n] = sums[n];
  });
}

// ---- evaluation -----------------------------------------------------------------------------

bool ZnxNurbsSurfaceEvaluator::Evaluate(ZnxWeightedMapping* mapping) {
  if (!mWeights || !mHomogeneous || !mControlPoints || !mPositions || !mNormals) return false;
  if (GetUVertexCount() == 0 || GetVVertexCount() == 0) return false;
  // Positive weights keep every weight sum above zero: no division by zero.
  const int64_t points = int64_t(mUCount) * mVCount;
  for (int64_t n = 0; n < points; ++n) {
    // The negated comparison rejects NaN as well as zero and negative weights.
    if (!(mWeights[n] > 0.0) || !std::isfinite(mWeights[n])) return false;
  }
  // Tables depend on the counts, orders and forms too: a reused evaluator given another grid
  // rebuilds them. Weights may change in place between evaluations, so their sums are redone.
  const Layout layout = {mUCount, mVCount, mUOrder, mVOrder, mUStep, mVStep, mUClosed, mVClosed};
  // Any change in counts, orders, steps or forms since the last build marks the tables dirty.
  if (!(layout == mBuiltLayout)) mTablesDirty = 1;
  mBuiltLayout = layout;
  // With clean tables, only the weight sums are recomputed, over the existing products.
  if (!mTablesDirty) ComputeWeightSums();
  return ZnxSurfaceEvaluator::Evaluate(mapping);
}

void ZnxNurbsSurfaceEvaluator::EvaluateGrid() {
  const int64_t points = int64_t(mUCount) * mVCount;
  for (int64_t n = 0; n < points; ++n) {
    const double w = mWeights[n];
    // The homogeneous point w x P goes into the caller's scratch buffer, three doubles per control
    // point.
    for (int32_t x = 0; x < 3; ++x) mHomogeneous[n * 3 + x] = w * mControlPoints[n][x];
  }
  ForEachSample([this](int64_t vertex, int64_t row, int64_t column) {
    const double* b = mBasisProducts + vertex * 16;
    const double* bu = mUDerivativeProducts + vertex * 16;
    const double* bv = mVDerivativeProducts + vertex * 16;
    double a[3] = {0, 0, 0};
    double au[3] = {0, 0, 0};
    double av[3] = {0, 0, 0};
    for (int32_t k = 0; k < mVOrder; ++k) {
      const int64_t base = WrapV(row + k) * mUCount;
      for (int32_t l = 0; l < mUOrder; ++l) {
        const double* h = mHomogeneous + (base + WrapU(column + l)) * 3;
        for (int32_t x = 0; x < 3; ++x) {
          a[x] += b[4 * k + l] * h[x];
          au[x] += bu[4 * k + l] * h[x];
          av[x] += bv[4 * k + l] * h[x];
        }
      }
    }
    const double* sums = mWeightSums + vertex * 3;
    double* du = mUDerivatives + vertex * 4;
    double* dv = mVDerivatives + vertex * 4;
    ZnxVector4& position = mPositions[vertex];
    // Quotient rule: with A the weighted sum and W the weight sum, P = A / W and dP = (dA - P dW)
    // / W.
    for (int32_t x = 0; x < 3; ++x) {
      position[x] = a[x] / sums[0];
      du[x] = (au[x] - position[x] * sums[1]) / sums[0];
      dv[x] = (av[x] - position[x] * sums[2]) / sums[0];
    }
    // Only three components are derivative; the fourth is cleared.
    du[3] = 0.0;
    dv[3] = 0.0;
    // The argument order dv, du fixes the normal's side; swapping them reverses it.
    Cross(dv, du, mNormals[vertex]);
  });
  FixBorderNormals();
}

void ZnxNurbsSurfaceEvaluator::BuildMapping(ZnxWeightedMapping* mapping) {
  // This needs the basis products and weight sums of a completed evaluation; otherwise nothing is
  // added.
  if (!mapping || !mBasisProducts || !mWeightSums) return;
  int32_t indices[16];
  double weights[16];
  ForEachSample([&](int64_t vertex, int64_t row, int64_t column) {
    GatherSampleWeights(row, column, mBasisProducts + vertex * 16, indices, weights);
    const double total = mWeightSums[vertex * 3];
    for (int32_t n = 0; n < 16; ++n) {
      // For example, at vertex 7 of the rational test: 0.25 x 2 / 1.25 = 0.4.
      if (weights[n] != 0.0) weights[n] = weights[n] * mWeights[indices[n]] / total;
    }
    AddSampleToMapping(mapping, static_cast<int32_t>(vertex), indices, weights);
  });
}
