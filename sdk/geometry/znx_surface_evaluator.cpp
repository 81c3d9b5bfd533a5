/*
 * Evaluates a grid of control points as a tensor-product patch surface, writing a position and a
 * normal for each output vertex and, when asked, the weight each control point gives each vertex.
 * Setters store a basis matrix, order, stride, step and closed flag for each direction; they mark
 * the sample tables dirty and clear the cached vertex counts, so Evaluate rebuilds only what
 * changed. Evaluate counts windows and vertices, rebuilds the per-direction basis tables and their
 * 16-value products when dirty, sizes the derivative buffers, checks the borders for collapsed
 * lines, fills the grid and fixes border normals. Vertices come out row by row, with U varying
 * fastest.
 */
#include "sdk/geometry/znx_surface_evaluator.h"

#include <cmath>
#include <cstring>
#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/geometry/znx_weighted_mapping.h"

namespace {

// Basis matrices of the patch types: row i = basis function i as t^3, t^2, t, 1.
constexpr double kBezier[16] = {-1, 3, -3, 1, 3, -6, 3, 0, -3, 3, 0, 0, 1, 0, 0, 0};
// Rows past the order are all zero, so the extra control points each window reads get no weight:
// kBezierQuadric uses three rows and kLinear uses two.
constexpr double kBezierQuadric[16] = {0, 1, -2, 1, 0, -2, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0};
constexpr double kBSpline[16] = {-1.0 / 6, 0.5,  -0.5, 1.0 / 6, 0.5,      -1.0, 0.0, 2.0 / 3,
                                 -0.5,     0.5,  0.5,  1.0 / 6, 1.0 / 6,  0.0,  0.0, 0.0};
// Row 0 is 1 - t and row 1 is t, so at t = 0.25 the two weights are 0.75 and 0.25.
constexpr double kLinear[16] = {0, 0, -1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Per patch type: the basis matrix, how many control points a window spans (order), and how many
// points the next window starts further on (stride).
struct PatchBasis {
  const double* mMatrix;  // null: the cardinal basis of tension 1
  int32_t mOrder;
  int32_t mStride;
};

// Indexed directly by patch type value from eBezier to eLinear. Bezier windows span four points
// and start every third point, so neighbouring windows share an end point.
constexpr PatchBasis kPatchBases[5] = {
    {kBezier, 4, 3}, {kBezierQuadric, 3, 2}, {nullptr, 4, 1}, {kBSpline, 4, 1}, {kLinear, 2, 1}};

// A row or column of control points is collapsed when its points all but coincide.
constexpr double kCollapseThreshold = 1e-8;

// Values outside eBezier..eLinear are rejected here, so kPatchBases is only indexed within its
// five entries.
bool IsKnownPatchType(int32_t type) {
  return type >= ZnxSurfaceEvaluator::eBezier && type <= ZnxSurfaceEvaluator::eLinear;
}

// Fills the cardinal-spline matrix with s = tension / 2. For tension 1, s = 0.5 and row 0 becomes
// -0.5t^3 + t^2 - 0.5t.
void CardinalMatrix(double tension, double* matrix) {
  const double s = tension / 2;
  const double rows[16] = {-s,     2 * s, -s, 0, 2 - s, s - 3, 0, 1,
                           s - 2, 3 - 2 * s, s, 0, s,     -s,    0, 0};
  std::memcpy(matrix, rows, sizeof(rows));
}

// Differentiates each basis row: a t^3 + b t^2 + c t + d becomes 3a, 2b, c, giving three values
// per row and twelve in all.
void DerivativeCoefficients(const double* matrix, double* coefficients) {
  for (int32_t k = 0; k < 4; ++k) {
    coefficients[3 * k] = 3 * matrix[4 * k];
    coefficients[3 * k + 1] = 2 * matrix[4 * k + 1];
    coefficients[3 * k + 2] = matrix[4 * k + 2];
  }
}

// Null-safe release that also clears the pointer, so a later free or null check sees no stale
// array.
void FreeArray(double*& array) {
  if (array) ZnxFree(array);
  array = nullptr;
}

// The count is in doubles, not bytes.
double* AllocateDoubles(int64_t count) {
  return static_cast<double*>(ZnxMalloc(static_cast<size_t>(count) * sizeof(double)));
}

ZnxSurfaceEvaluator::Windows NoWindows() { return {0, 0, 0}; }

// Windows of one direction. Everything is checked before it is multiplied, so no value from
// a file can wrap a count or send a loop past the control points.
ZnxSurfaceEvaluator::Windows CountWindows(int32_t count, int32_t order, int32_t stride,
                                          int32_t step, bool closed) {
  // A result with no windows is what every caller treats as nothing to evaluate. A count below the
  // order cannot fill even one window.
  if (order < 1 || order > 4 || stride < 1 || step < 1 || count < order || count < 2) {
    return NoWindows();
  }
  // Samples per window: for example, stride 3 and step 4 give 12.
  const int64_t samples = int64_t(stride) * step;
  if (samples > ZnxSurfaceEvaluator::kMaxVertexCount) return NoWindows();
  // A closed direction goes round the grid once: with a stride above 1 the window count of
  // an open direction plus the order would run past the points the grid holds.
  const int64_t windows = closed ? (int64_t(count) + stride - 1) / stride
                                 : (int64_t(count) - order) / stride + 1;
  // An open direction adds one vertex for the far end of its last window. For example, open with
  // count 7, order 4, stride 3 and step 4 gives (7 - 4) / 3 + 1 = 2 windows and 2 * 12 + 1 = 25
  // vertices; closed with count 6, stride 1 and step 4 gives 6 windows and 24 vertices.
  const int64_t vertices = windows * samples + (closed ? 0 : 1);
  if (vertices > ZnxSurfaceEvaluator::kMaxVertexCount) return NoWindows();
  return {windows, samples, vertices};
}

// Computes the cross product v x u into the first three components; the fourth is left as it was.
void CrossInto(const double* v, const double* u, ZnxVector4& out) {
  out[0] = v[1] * u[2] - v[2] * u[1];
  out[1] = v[2] * u[0] - v[0] * u[2];
  out[2] = v[0] * u[1] - v[1] * u[0];
}

}  // namespace

// ---- creation -------------------------------------------------------------------------------

ZnxSurfaceEvaluator::ZnxSurfaceEvaluator() {
  // A defined basis before any type is given.
  SetUBasisMatrix(kLinear);
  SetVBasisMatrix(kLinear);
}

// Releases only the sample tables and derivative buffers; the control point, position and normal
// buffers are the caller's and are left alone.
ZnxSurfaceEvaluator::~ZnxSurfaceEvaluator() {
  FreeTables();
  FreeArray(mUDerivatives);
  FreeArray(mVDerivatives);
  mDerivativeCapacity = 0;
}

// The evaluator is built with placement new in a ZnxMalloc block, so it has to be released with
// Destroy, which runs the destructor and frees the block, not with delete. Unknown types fall back
// to the linear basis.
ZnxSurfaceEvaluator* ZnxSurfaceEvaluator::CreatePatchEvaluator(int32_t uType, int32_t vType) {
  ZnxSurfaceEvaluator* evaluator =
      new (ZnxMalloc(sizeof(ZnxSurfaceEvaluator))) ZnxSurfaceEvaluator();
  evaluator->SetUPatchType(IsKnownPatchType(uType) ? uType : eLinear);
  evaluator->SetVPatchType(IsKnownPatchType(vType) ? vType : eLinear);
  return evaluator;
}

void ZnxSurfaceEvaluator::Destroy(ZnxSurfaceEvaluator* evaluator) {
  if (!evaluator) return;
  evaluator->~ZnxSurfaceEvaluator();
  ZnxFree(evaluator);
}

// Also zeroes the sizes, so the product tables count as empty until ComputeBasisProducts runs
// again.
void ZnxSurfaceEvaluator::FreeTables() {
  FreeArray(mUBasisTable);
  FreeArray(mVBasisTable);
  FreeArray(mUDerivativeTable);
  FreeArray(mVDerivativeTable);
  FreeArray(mBasisProducts);
  FreeArray(mUDerivativeProducts);
  FreeArray(mVDerivativeProducts);
  mUTableSize = 0;
  mVTableSize = 0;
  mProductTableSize = 0;
}

// ---- settings -------------------------------------------------------------------------------

void ZnxSurfaceEvaluator::SetUClosed(int32_t flag) {
  // Only the value 1 counts as closed; any other value leaves the direction open. The cached count
  // is cleared because the window count depends on this flag.
  mUClosed = flag;
  mUVertexCount = 0;
}

void ZnxSurfaceEvaluator::SetVClosed(int32_t flag) {
  mVClosed = flag;
  mVVertexCount = 0;
}

int32_t ZnxSurfaceEvaluator::SetUStep(int32_t step) {
  // Steps below 1 become 1, and the stored step is returned. The step sets the table length, so
  // the tables are marked for rebuild.
  mUStep = step < 1 ? 1 : step;
  mTablesDirty = 1;
  mUVertexCount = 0;
  return mUStep;
}

int32_t ZnxSurfaceEvaluator::SetVStep(int32_t step) {
  mVStep = step < 1 ? 1 : step;
  mTablesDirty = 1;
  mVVertexCount = 0;
  return mVStep;
}

// Neither buffer is owned. Each must hold GetUVertexCount() * GetVVertexCount() vectors, since
// Evaluate writes that many.
void ZnxSurfaceEvaluator::SetPositionBuffer(ZnxVector4* positions) { mPositions = positions; }
void ZnxSurfaceEvaluator::SetNormalBuffer(ZnxVector4* normals) { mNormals = normals; }

void ZnxSurfaceEvaluator::SetUTension(double tension) {
  double matrix[16];
  // Cardinal patches always get order 4 and stride 1, whatever was set before.
  CardinalMatrix(tension, matrix);
  SetUBasisMatrix(matrix);
  mUTension = tension;
  SetUOrder(4);
  SetUStride(1);
}

void ZnxSurfaceEvaluator::SetVTension(double tension) {
  double matrix[16];
  CardinalMatrix(tension, matrix);
  SetVBasisMatrix(matrix);
  mVTension = tension;
  SetVOrder(4);
  SetVStride(1);
}

void ZnxSurfaceEvaluator::SetControlPoints(const ZnxVector4* points, int32_t uCount,
                                           int32_t vCount) {
  // The points are read in place at index v * uCount + u, not copied, so they must stay valid
  // through Evaluate. New points also make the border analysis stale.
  mControlPoints = points;
  mUCount = uCount;
  mVCount = vCount;
  mBordersDirty = true;
  mUVertexCount = 0;
  mVVertexCount = 0;
}

void ZnxSurfaceEvaluator::SetNurbsData(int32_t, void*) {}

void ZnxSurfaceEvaluator::SetUPatchType(int32_t type) {
  // An unknown type leaves every setting as it was.
  if (!IsKnownPatchType(type)) return;
  const PatchBasis& basis = kPatchBases[type];
  // A null matrix stands for the cardinal basis, which is built for tension 1.
  if (basis.mMatrix) {
    SetUBasisMatrix(basis.mMatrix);
    SetUOrder(basis.mOrder);
    SetUStride(basis.mStride);
  } else {
    SetUTension(1.0);
  }
  // Every type change resets the step to 4, so a custom step has to be set after the type.
  SetUStep(4);
}

void ZnxSurfaceEvaluator::SetVPatchType(int32_t type) {
  if (!IsKnownPatchType(type)) return;
  const PatchBasis& basis = kPatchBases[type];
  if (basis.mMatrix) {
    SetVBasisMatrix(basis.mMatrix);
    SetVOrder(basis.mOrder);
    SetVStride(basis.mStride);
  } else {
    SetVTension(1.0);
  }
  SetVStep(4);
}

void ZnxSurfaceEvaluator::SetUBasisMatrix(const double* matrix) {
  // Order and stride are left as they are, so the matrix must suit them. The vertex counts are
  // kept because the matrix does not change them.
  std::memcpy(mUBasis, matrix, sizeof(mUBasis));
  DerivativeCoefficients(mUBasis, mUDerivativeCoefficients);
  mTablesDirty = 1;
}

void ZnxSurfaceEvaluator::SetVBasisMatrix(const double* matrix) {
  std::memcpy(mVBasis, matrix, sizeof(mVBasis));
  DerivativeCoefficients(mVBasis, mVDerivativeCoefficients);
  mTablesDirty = 1;
}

void ZnxSurfaceEvaluator::SetUOrder(int32_t order) {
  // Order only affects the window and vertex counts, not the sample tables, so the tables stay
  // valid.
  mUOrder = order;
  mUVertexCount = 0;
}

void ZnxSurfaceEvaluator::SetVOrder(int32_t order) {
  mVOrder = order;
  mVVertexCount = 0;
}

void ZnxSurfaceEvaluator::SetUStride(int32_t stride) {
  // Stride changes both the samples per window and the number of windows.
  mUStride = stride;
  mTablesDirty = 1;
  mUVertexCount = 0;
}

void ZnxSurfaceEvaluator::SetVStride(int32_t stride) {
  mVStride = stride;
  mTablesDirty = 1;
  mVVertexCount = 0;
}

// ---- windows and vertex counts --------------------------------------------------------------

ZnxSurfaceEvaluator::Windows ZnxSurfaceEvaluator::GetUWindows() const {
  return CountWindows(mUCount, mUOrder, mUStride, mUStep, mUClosed == 1);
}

ZnxSurfaceEvaluator::Windows ZnxSurfaceEvaluator::GetVWindows() const {
  return CountWindows(mVCount, mVOrder, mVStride, mVStep, mVClosed == 1);
}

int64_t ZnxSurfaceEvaluator::WrapU(int64_t column) const {
  // Wraps any column, negative ones included, into 0..uCount-1: with uCount 5, column 6 gives 1
  // and -1 gives 4. Callers get here only after CountWindows has required at least two points, so
  // the modulo never divides by zero.
  const int64_t wrapped = column % mUCount;
  return wrapped < 0 ? wrapped + mUCount : wrapped;
}

int64_t ZnxSurfaceEvaluator::WrapV(int64_t row) const {
  const int64_t wrapped = row % mVCount;
  return wrapped < 0 ? wrapped + mVCount : wrapped;
}

int32_t ZnxSurfaceEvaluator::CountVertices(const Windows& windows, const Windows& other,
                                           int32_t* cache) {
  // A nonzero cache is returned as it stands; the setters clear it to force a recount.
  if (*cache) return *cache;
  // A grid past the limit counts no vertices in either direction, so that no caller sizes
  // its output for it.
  if (other.mVertices > 0 && windows.mVertices * other.mVertices > kMaxVertexCount) return 0;
  *cache = static_cast<int32_t>(windows.mVertices);
  return *cache;
}

int32_t ZnxSurfaceEvaluator::GetUVertexCount() {
  // The other direction is passed in so that a grid whose total is over kMaxVertexCount reports
  // zero here and is not cached.
  return CountVertices(GetUWindows(), GetVWindows(), &mUVertexCount);
}

int32_t ZnxSurfaceEvaluator::GetVVertexCount() {
  return CountVertices(GetVWindows(), GetUWindows(), &mVVertexCount);
}

// ---- evaluation -----------------------------------------------------------------------------

bool ZnxSurfaceEvaluator::Evaluate(ZnxWeightedMapping* mapping) {
  // Counting comes first: a zero in either direction, a grid past the limit or a missing buffer
  // returns false before anything is built or written.
  const int64_t uVertices = GetUVertexCount();
  const int64_t vVertices = GetVVertexCount();
  if (uVertices <= 0 || vVertices <= 0 || uVertices * vVertices > kMaxVertexCount ||
      !mControlPoints || !mPositions || !mNormals) {
    return false;
  }
  // The tables are rebuilt in this order because the product tables read both direction tables,
  // and the derivative product tables reuse the size that ComputeBasisProducts sets.
  const bool rebuild = mTablesDirty != 0;
  if (rebuild) {
    ComputeUBasis();
    ComputeVBasis();
    ComputeBasisProducts();
    ComputeUDerivativeProducts();
    ComputeVDerivativeProducts();
    ComputeWeightSums();
    mTablesDirty = 0;
  }
  // Runs even without a rebuild, since new control point counts can raise the vertex count while
  // the tables stay valid.
  SizeDerivativeBuffers(rebuild);
  // The border flags are recomputed only after new control points; FixBorderNormals reads them at
  // the end of EvaluateGrid.
  if (mBordersDirty) AnalyzeBorders();
  EvaluateGrid();
  // The mapping is optional and reuses the basis products built above.
  if (mapping) BuildMapping(mapping);
  return true;
}

void ZnxSurfaceEvaluator::SizeDerivativeBuffers(bool rebuild) {
  // Sized from the vertex counts, not from the control grid: a reused evaluator given a larger
  // grid, or a closed direction with a stride above 1, needs more than the grid suggests.
  const int64_t vertices = int64_t(mUVertexCount) * mVVertexCount;
  // Between rebuilds the buffers only grow, so a smaller grid reuses the larger allocation. Each
  // vertex takes four doubles in each buffer.
  if (!rebuild && vertices <= mDerivativeCapacity) return;
  FreeArray(mUDerivatives);
  FreeArray(mVDerivatives);
  mDerivativeCapacity = 0;
  if (vertices <= 0) return;
  mUDerivatives = AllocateDoubles(vertices * 4);
  mVDerivatives = AllocateDoubles(vertices * 4);
  mDerivativeCapacity = vertices;
}

void ZnxSurfaceEvaluator::ComputeDirectionTable(const double* matrix, const double* derivatives,
                                                int32_t stride, int32_t step, double** basis,
                                                double** derivative, int64_t* size) {
  FreeArray(*basis);
  FreeArray(*derivative);
  // Stride and step are floored at 1 so the division below never has zero samples.
  const int64_t samples = int64_t(stride < 1 ? 1 : stride) * (step < 1 ? 1 : step);
  *size = 4 * samples + 4;
  *basis = AllocateDoubles(*size);
  *derivative = AllocateDoubles(*size);
  // Covers samples + 1 entries with the last at t = 1. For linear with step 4, t runs 0, 0.25,
  // 0.5, 0.75, 1, and the row 1 - t gives 1, 0.75, 0.5, 0.25, 0.
  for (int64_t s = 0; s <= samples; ++s) {
    // Each parameter straight from its sample index, so the window ends are exactly 0 and 1.
    const double t = double(s) / double(samples);
    // Evaluates each row in Horner form. k always runs to 4 whatever the order, and rows past the
    // order come out zero.
    for (int32_t k = 0; k < 4; ++k) {
      const double* row = matrix + 4 * k;
      const double* d = derivatives + 3 * k;
      (*basis)[4 * s + k] = ((row[0] * t + row[1]) * t + row[2]) * t + row[3];
      (*derivative)[4 * s + k] = (d[0] * t + d[1]) * t + d[2];
    }
  }
}

void ZnxSurfaceEvaluator::ComputeUBasis() {
  ComputeDirectionTable(mUBasis, mUDerivativeCoefficients, mUStride, mUStep, &mUBasisTable,
                        &mUDerivativeTable, &mUTableSize);
}

void ZnxSurfaceEvaluator::ComputeVBasis() {
  ComputeDirectionTable(mVBasis, mVDerivativeCoefficients, mVStride, mVStep, &mVBasisTable,
                        &mVDerivativeTable, &mVTableSize);
}

// One window's samples, V sample major, 16 values BV_k * BU_l * scale at 4k + l each.
void ZnxSurfaceEvaluator::ComputeProducts(const double* uTable, const double* vTable,
                                          double uScale, double vScale, double* products) {
  // Entries per direction are samples + 1, so both ends of a window have products.
  const int64_t uSamples = mUTableSize / 4;
  const int64_t vSamples = mVTableSize / 4;
  for (int64_t j = 0; j < vSamples; ++j) {
    for (int64_t i = 0; i < uSamples; ++i) {
      double* out = products + (j * uSamples + i) * 16;
      for (int32_t k = 0; k < 4; ++k) {
        for (int32_t l = 0; l < 4; ++l) {
          // Row k of each 4x4 block is the V basis index and column l is the U one, matching
          // EvaluateGrid, where k picks the control row and l the control column.
          out[4 * k + l] = uTable[4 * i + l] * uScale * (vTable[4 * j + k] * vScale);
        }
      }
    }
  }
}

void ZnxSurfaceEvaluator::ComputeBasisProducts() {
  FreeArray(mBasisProducts);
  // The table holds (U samples + 1) * (V samples + 1) * 16 doubles; with 12 samples in each
  // direction that is 13 * 13 * 16 = 2704. Both derivative tables use this same size.
  mProductTableSize = (mUTableSize / 4) * (mVTableSize / 4) * 16;
  mBasisProducts = AllocateDoubles(mProductTableSize);
  ComputeProducts(mUBasisTable, mVBasisTable, 1.0, 1.0, mBasisProducts);
}

void ZnxSurfaceEvaluator::ComputeUDerivativeProducts() {
  FreeArray(mUDerivativeProducts);
  mUDerivativeProducts = AllocateDoubles(mProductTableSize);
  // Scales the U derivative by 0.5 / samples; with 12 samples that is 1 / 24.
  const double scale = 0.5 / (double(mUTableSize / 4) - 1);
  ComputeProducts(mUDerivativeTable, mVBasisTable, scale, 1.0, mUDerivativeProducts);
}

void ZnxSurfaceEvaluator::ComputeVDerivativeProducts() {
  FreeArray(mVDerivativeProducts);
  mVDerivativeProducts = AllocateDoubles(mProductTableSize);
  const double scale = 0.5 / (double(mVTableSize / 4) - 1);
  ComputeProducts(mUBasisTable, mVDerivativeTable, 1.0, scale, mVDerivativeProducts);
}

void ZnxSurfaceEvaluator::ComputeWeightSums() {}

void ZnxSurfaceEvaluator::EvaluateGrid() {
  const Windows u = GetUWindows();
  const Windows v = GetVWindows();
  // Matches the product table's U entry count, so (j * rowSamples + i) selects V sample j and U
  // sample i.
  const int64_t rowSamples = u.mSamples + 1;
  const bool uOpen = mUClosed != 1;
  const bool vOpen = mVClosed != 1;
  int64_t vertex = 0;
  double window[16][3];
  // Vertices are written in counting order: each V sample row runs across all U windows before the
  // next row starts, so vertex = row * nu + column.
  for (int64_t r = 0; r < v.mCount; ++r) {
    // The last window of an open direction takes one extra sample for its far end. In a closed
    // direction, the first sample of the next window stands for that point.
    const int64_t jEnd = v.mSamples + (vOpen && r == v.mCount - 1 ? 1 : 0);
    for (int64_t j = 0; j < jEnd; ++j) {
      for (int64_t c = 0; c < u.mCount; ++c) {
        // Always gathers a full 4x4 window, wrapped round the grid. With order 2 and 5 points in
        // U, window 3 reads columns 3, 4, 0, 1, and the zero basis rows give the last two no
        // weight; wrapping also keeps every read inside the grid.
        for (int32_t k = 0; k < 4; ++k) {
          const int64_t row = WrapV(r * mVStride + k) * mUCount;
          for (int32_t l = 0; l < 4; ++l) {
            const ZnxVector4& point = mControlPoints[row + WrapU(c * mUStride + l)];
            window[4 * k + l][0] = point[0];
            window[4 * k + l][1] = point[1];
            window[4 * k + l][2] = point[2];
          }
        }
        const int64_t iEnd = u.mSamples + (uOpen && c == u.mCount - 1 ? 1 : 0);
        for (int64_t i = 0; i < iEnd; ++i, ++vertex) {
          const int64_t entry = (j * rowSamples + i) * 16;
          const double* b = mBasisProducts + entry;
          const double* bu = mUDerivativeProducts + entry;
          const double* bv = mVDerivativeProducts + entry;
          double p[3] = {0, 0, 0};
          double* du = mUDerivatives + vertex * 4;
          double* dv = mVDerivatives + vertex * 4;
          // Only xyz is summed; the fourth double is zeroed so no earlier value stays in the
          // buffer.
          for (int32_t a = 0; a < 4; ++a) du[a] = dv[a] = 0;
          for (int32_t n = 0; n < 16; ++n) {
            for (int32_t x = 0; x < 3; ++x) {
              p[x] += b[n] * window[n][x];
              du[x] += bu[n] * window[n][x];
              dv[x] += bv[n] * window[n][x];
            }
          }
          ZnxVector4& position = mPositions[vertex];
          position[0] = p[0];
          position[1] = p[1];
          position[2] = p[2];
          // The normal is dv x du and is not normalised; FixBorderNormals may overwrite it on
          // degenerate borders.
          CrossInto(dv, du, mNormals[vertex]);
        }
      }
    }
  }
  // Stores the counts again so that FixBorderNormals reads the derivatives with the layout just
  // written.
  mUVertexCount = static_cast<int32_t>(u.mVertices);
  mVVertexCount = static_cast<int32_t>(v.mVertices);
  FixBorderNormals();
}

// ---- borders --------------------------------------------------------------------------------

void ZnxSurfaceEvaluator::AnalyzeBorders() {
  // A line of control points (stride apart) collapses when its steps sum to nothing in x, y
  // and z. Lines outside the grid never collapse.
  auto collapsed = [this](int64_t line, bool isRow) {
    const int64_t lines = isRow ? mVCount : mUCount;
    const int64_t length = isRow ? mUCount : mVCount;
    if (!mControlPoints || line < 0 || line >= lines) return false;
    double sum[3] = {0, 0, 0};
    for (int64_t n = 1; n < length; ++n) {
      // A row runs along U at index line * uCount + n; a column runs along V at n * uCount + line.
      const ZnxVector4& a = isRow ? mControlPoints[line * mUCount + n - 1]
                                  : mControlPoints[(n - 1) * mUCount + line];
      const ZnxVector4& b = isRow ? mControlPoints[line * mUCount + n]
                                  : mControlPoints[n * mUCount + line];
      // Sums absolute steps in each axis, so a line that moves away and comes back still does not
      // collapse: steps 0.1 and -0.1 add up to 0.2.
      for (int32_t x = 0; x < 3; ++x) sum[x] += std::fabs(b[x] - a[x]);
    }
    return sum[0] < kCollapseThreshold && sum[1] < kCollapseThreshold &&
           sum[2] < kCollapseThreshold;
  };
  // A border is degenerate when its outer line or the line next to it collapses. With a single
  // row, index count - 2 is -1, which reads as not collapsed.
  mVStartDegenerate = collapsed(0, true) || collapsed(1, true);
  mVEndDegenerate = collapsed(int64_t(mVCount) - 2, true) || collapsed(int64_t(mVCount) - 1, true);
  mUStartDegenerate = collapsed(0, false) || collapsed(1, false);
  mUEndDegenerate =
      collapsed(int64_t(mUCount) - 2, false) || collapsed(int64_t(mUCount) - 1, false);
  mBordersDirty = false;
}

// Each query analyses the borders first if the control points changed since the last analysis.
bool ZnxSurfaceEvaluator::IsUStartDegenerate() {
  if (mBordersDirty) AnalyzeBorders();
  return mUStartDegenerate;
}

bool ZnxSurfaceEvaluator::IsUEndDegenerate() {
  if (mBordersDirty) AnalyzeBorders();
  return mUEndDegenerate;
}

bool ZnxSurfaceEvaluator::IsVStartDegenerate() {
  if (mBordersDirty) AnalyzeBorders();
  return mVStartDegenerate;
}

bool ZnxSurfaceEvaluator::IsVEndDegenerate() {
  if (mBordersDirty) AnalyzeBorders();
  return mVEndDegenerate;
}

void ZnxSurfaceEvaluator::FixBorderNormals() {
  // Works on the grid just evaluated: nu and nv are the counts stored by EvaluateGrid, and the
  // derivative buffers must hold nu * nv entries.
  const int64_t nu = mUVertexCount;
  const int64_t nv = mVVertexCount;
  if (nu < 2 || nv < 2 || !mUDerivatives || !mVDerivatives || !mNormals ||
      nu * nv > mDerivativeCapacity) {
    return;
  }
  // Reads the derivatives with the same row-major layout the grid was written in.
  auto du = [&](int64_t i, int64_t j) { return mUDerivatives + (j * nu + i) * 4; };
  auto dv = [&](int64_t i, int64_t j) { return mVDerivatives + (j * nu + i) * 4; };
  // The fourth double of each normal is left as the caller had it.
  auto fill = [&](const ZnxVector4& normal, int64_t first, int64_t stride, int64_t count) {
    for (int64_t n = 0; n < count; ++n) {
      for (int32_t x = 0; x < 3; ++x) mNormals[first + n * stride][x] = normal[x];
    }
  };
  ZnxVector4 normal;
  // Each degenerate border gets one shared normal along its whole line. It is built from
  // derivatives one vertex in from the border, where the derivative along the border itself can
  // vanish.
  if (mUStartDegenerate) {
    CrossInto(dv(1, 0), du(0, 0), normal);
    // Column 0 starts at 0, with stride nu, over nv vertices.
    fill(normal, 0, nu, nv);
  }
  if (mUEndDegenerate) {
    CrossInto(dv(nu - 2, 0), du(nu - 1, 0), normal);
    fill(normal, nu - 1, nu, nv);
  }
  if (mVStartDegenerate) {
    CrossInto(dv(0, 0), du(0, 1), normal);
    fill(normal, 0, 1, nu);
  }
  if (mVEndDegenerate) {
    CrossInto(dv(0, nv - 1), du(0, nv - 2), normal);
    // The last row starts at (nv - 1) * nu, with stride 1, over nu vertices.
    fill(normal, (nv - 1) * nu, 1, nu);
  }
}

// ---- mapping --------------------------------------------------------------------------------

void ZnxSurfaceEvaluator::BuildMapping(ZnxWeightedMapping* mapping) {
  const Windows u = GetUWindows();
  const Windows v = GetVWindows();
  // Needs the basis products that Evaluate builds; without them, or with no windows, nothing is
  // added.
  if (!mapping || !mBasisProducts || u.mCount == 0 || v.mCount == 0) return;
  const int64_t rowSamples = u.mSamples + 1;
  int32_t indices[16];
  double weights[16];
  int64_t vertex = 0;
  for (int64_t r = 0; r < v.mCount; ++r) {
    // Uses the same traversal as EvaluateGrid, so the vertex numbers in the mapping match the
    // positions written there.
    const int64_t jEnd = v.mSamples + (mVClosed != 1 && r == v.mCount - 1 ? 1 : 0);
    for (int64_t j = 0; j < jEnd; ++j) {
      for (int64_t c = 0; c < u.mCount; ++c) {
        const int64_t iEnd = u.mSamples + (mUClosed != 1 && c == u.mCount - 1 ? 1 : 0);
        for (int64_t i = 0; i < iEnd; ++i, ++vertex) {
          // Each window starts stride points further on in each direction; GatherSampleWeights
          // wraps the rest.
          GatherSampleWeights(r * mVStride, c * mUStride,
                              mBasisProducts + (j * rowSamples + i) * 16, indices, weights);
          AddSampleToMapping(mapping, static_cast<int32_t>(vertex), indices, weights);
        }
      }
    }
  }
  mUVertexCount = static_cast<int32_t>(u.mVertices);
  mVVertexCount = static_cast<int32_t>(v.mVertices);
}

void ZnxSurfaceEvaluator::GatherSampleWeights(int64_t row, int64_t column,
                                              const double* products, int32_t* indices,
                                              double* weights) {
  for (int32_t k = 0; k < 4; ++k) {
    // Uses the same wrapped indices as the window in EvaluateGrid, with entry n = 4k + l for row k
    // and column l.
    const int64_t base = WrapV(row + k) * mUCount;
    for (int32_t l = 0; l < 4; ++l) {
      indices[4 * k + l] = static_cast<int32_t>(base + WrapU(column + l));
      weights[4 * k + l] = products[4 * k + l];
    }
  }
}

void ZnxSurfaceEvaluator::AddSampleToMapping(ZnxWeightedMapping* mapping, int32_t vertex,
                                             const int32_t* indices, const double* weights) {
  for (int32_t n = 0; n < 16; ++n) {
    // Zero weights are skipped, so padding rows and basis functions that vanish at a sample add no
    // entry. With the linear basis, the first vertex of a window gets only the window's first
    // point.
    if (weights[n] != 0.0) mapping->Add(indices[n], vertex, weights[n]);
  }
}
