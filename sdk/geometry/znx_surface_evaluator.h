#pragma once
// Tessellation of piecewise bicubic patches: a 4 x 4 window of control points slides over the
// grid with a fixed stride, and each window is sampled with a 4 x 4 basis matrix per
// direction into positions, normals and, on request, a weighted mapping from control points
// to vertices. Everything that depends only on the parameters is tabulated once per layout.
//
// The evaluator is also the base of the NURBS surface evaluator, which keeps the members, the
// grid conventions, the border handling and the mapping walk and replaces the span, table and
// evaluation steps.
//
// Grid conventions: control point (u, v) sits at v * UCount + u; a window's 16 weights are at
// 4 * k + l (k the row offset, l the column offset); vertex (i, j) is written at
// j * UVertexCount + i.

#include <cstdint>

#include "sdk/foundation/znx_vector4.h"

class ZnxWeightedMapping;

class ZnxSurfaceEvaluator {
 public:
  // Patch type codes, shared with the patch surface.
  enum EPatchType : int32_t {
    eBezier = 0,
    eBezierQuadric = 1,
    eCardinal = 2,
    eBSpline = 3,
    eLinear = 4,
  };

  // Windows of a direction and the vertices they give (0 windows: not evaluable).
  struct Windows {
    int64_t mCount;      // windows
    int64_t mSamples;    // samples per window (the last one of an open direction has one more)
    int64_t mVertices;   // vertices of the direction
  };

  // Grids of more vertices than this are refused: the caller allocates the output for them
  // and the evaluator its derivative buffers.
  static constexpr int64_t kMaxVertexCount = int64_t(1) << 22;

  // Unknown type codes give the linear basis.
  static ZnxSurfaceEvaluator* CreatePatchEvaluator(int32_t uType, int32_t vType);
  // Destroys an evaluator of either class; null is ignored.
  static void Destroy(ZnxSurfaceEvaluator* evaluator);

  virtual ~ZnxSurfaceEvaluator();
  // Fills the position and normal buffers (and the mapping when given: source = control
  // point, destination = vertex). False, with nothing written, when the layout cannot be
  // evaluated (a vertex count of 0) or a buffer or the control points are missing.
  virtual bool Evaluate(ZnxWeightedMapping* mapping);
  virtual void SetUClosed(int32_t flag);
  virtual void SetVClosed(int32_t flag);
  // Steps below 1 become 1; returns the step stored.
  virtual int32_t SetUStep(int32_t step);
  virtual int32_t SetVStep(int32_t step);
  virtual bool IsUStartDegenerate();
  virtual bool IsUEndDegenerate();
  virtual bool IsVStartDegenerate();
  virtual bool IsVEndDegenerate();
  virtual void SetPositionBuffer(ZnxVector4* positions);
  // 0 when the layout of the direction cannot be evaluated (a count below the order or below
  // 2, an order outside 1..4, a stride below 1) or the whole grid is past kMaxVertexCount.
  virtual int32_t GetUVertexCount();
  virtual int32_t GetVVertexCount();
  virtual void SetNormalBuffer(ZnxVector4* normals);
  virtual void SetUTension(double tension);
  virtual void SetVTension(double tension);
  virtual void SetControlPoints(const ZnxVector4* points, int32_t uCount, int32_t vCount);
  virtual void SetNurbsData(int32_t code, void* data);
  virtual void ComputeUBasis();
  virtual void ComputeVBasis();
  virtual void ComputeBasisProducts();
  virtual void ComputeUDerivativeProducts();
  virtual void ComputeVDerivativeProducts();
  virtual void ComputeWeightSums();
  virtual void EvaluateGrid();
  virtual void BuildMapping(ZnxWeightedMapping* mapping);
  // The control-point indices (after the wrap) and weights of one vertex: row and column are
  // the window's first control row and column, products the sample's 16 weights.
  virtual void GatherSampleWeights(int64_t row, int64_t column, const double* products,
                                   int32_t* indices, double* weights);
  // Adds the pairs whose weight is not 0.
  virtual void AddSampleToMapping(ZnxWeightedMapping* mapping, int32_t vertex,
                                  const int32_t* indices, const double* weights);

  // Codes 0..4 install that basis with its order and stride and reset the step to 4; other
  // codes change nothing.
  void SetUPatchType(int32_t type);
  void SetVPatchType(int32_t type);
  // Row i holds the coefficients of basis function i for t^3, t^2, t, 1.
  void SetUBasisMatrix(const double* matrix);
  void SetVBasisMatrix(const double* matrix);
  void SetUOrder(int32_t order);
  void SetVOrder(int32_t order);
  void SetUStride(int32_t stride);
  void SetVStride(int32_t stride);

  int32_t GetUClosed() const { return mUClosed; }
  int32_t GetVClosed() const { return mVClosed; }
  int32_t GetUOrder() const { return mUOrder; }
  int32_t GetVOrder() const { return mVOrder; }
  int32_t GetUStep() const { return mUStep; }
  int32_t GetVStep() const { return mVStep; }
  int32_t GetUStride() const { return mUStride; }
  int32_t GetVStride() const { return mVStride; }

 protected:
  ZnxSurfaceEvaluator();
  ZnxSurfaceEvaluator(const ZnxSurfaceEvaluator&) = delete;
  ZnxSurfaceEvaluator& operator=(const ZnxSurfaceEvaluator&) = delete;

  Windows GetUWindows() const;
  Windows GetVWindows() const;
  // Control rows and columns wrap with a true modulo, in open and closed directions alike.
  int64_t WrapU(int64_t column) const;
  int64_t WrapV(int64_t row) const;

  // Sets the four degenerate flags from the control grid and clears the borders-dirty flag.
  void AnalyzeBorders();
  // Gives the vertices of a collapsed border the normal of their neighbours' derivatives.
  void FixBorderNormals();
  // Makes room in the derivative buffers for the current vertex counts (or drops them).
  void SizeDerivativeBuffers(bool rebuild);
  void FreeTables();

  int32_t mUClosed = 0;
  int32_t mVClosed = 0;
  int32_t mUOrder = 4;
  int32_t mVOrder = 4;
  int32_t mUStep = 4;
  int32_t mVStep = 4;
  int32_t mUStride = 1;
  int32_t mVStride = 1;
  int32_t mUVertexCount = 0;
  int32_t mVVertexCount = 0;
  ZnxVector4* mPositions = nullptr;
  ZnxVector4* mNormals = nullptr;
  double mUTension = 0.0;
  double mVTension = 0.0;
  int32_t mUCount = 0;
  int32_t mVCount = 0;
  const ZnxVector4* mControlPoints = nullptr;
  double* mUDerivatives = nullptr;  // four doubles per vertex
  double* mVDerivatives = nullptr;
  int64_t mDerivativeCapacity = 0;  // vertices the derivative buffers hold
  int32_t mTablesDirty = 1;
  bool mBordersDirty = true;
  bool mUStartDegenerate = false;
  bool mUEndDegenerate = false;
  bool mVStartDegenerate = false;
  bool mVEndDegenerate = false;
  double mUBasis[16] = {};
  double mVBasis[16] = {};
  double mUDerivativeCoefficients[12] = {};
  double mVDerivativeCoefficients[12] = {};
  int64_t mUTableSize = 0;  // doubles in each U table
  int64_t mVTableSize = 0;
  int64_t mProductTableSize = 0;  // doubles in each product table
  double* mUBasisTable = nullptr;  // four doubles per sample
  double* mVBasisTable = nullptr;
  double* mUDerivativeTable = nullptr;
  double* mVDerivativeTable = nullptr;
  double* mBasisProducts = nullptr;  // 16 doubles per sample
  double* mUDerivativeProducts = nullptr;
  double* mVDerivativeProducts = nullptr;

 private:
  void ComputeDirectionTable(const double* matrix, const double* derivatives, int32_t stride,
                             int32_t step, double** basis, double** derivative, int64_t* size);
  void ComputeProducts(const double* uTable, const double* vTable, double uScale,
                       double vScale, double* products);
  int32_t CountVertices(const Windows& windows, const Windows& other, int32_t* cache);
};
