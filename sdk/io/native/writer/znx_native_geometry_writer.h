#pragma once
// The geometry content both native layouts share, written in the layout of the write context:
// the 6.x layout writes every array as a list of single values (a field even when empty), the
// 7.x layout as one typed array, left out when empty. The writers' geometry members hand their
// work to one of these; the layout's common geometry tail comes back through `mTail`.

#include <cstdint>
#include <functional>
#include <vector>

class ZnxAffineMatrix;
class ZnxBoundary;
class ZnxFieldStream;
class ZnxGeometry;
class ZnxGeometryBase;
class ZnxLayerContainer;
class ZnxLine;
class ZnxMesh;
class ZnxNativeWriteContext;
class ZnxNurbs;
class ZnxNurbsCurve;
class ZnxNurbsSurface;
class ZnxPatch;
class ZnxShape;
class ZnxSortedSet;
class ZnxSubDiv;
class ZnxTrimNurbsSurface;
class ZnxVector4;

// The positions of a shape's changed points, and whether the shape could be compared at all.
struct ZnxNativeChangedPoints {
  std::vector<int32_t> mPositions;
  // False when the shape and its base hold different point counts: the list is then the
  // single position 0 with zero deltas, which says nothing about the shape.
  bool mComparable = true;
};

class ZnxNativeGeometryWriter {
 public:
  explicit ZnxNativeGeometryWriter(ZnxNativeWriteContext& context);

  // ---- Value fields in the layout's form
  void IntValues(const char* name, const int32_t* values, int64_t count);
  void DoubleValues(const char* name, const double* values, int64_t count);
  // x, y and z moved by the pivot, w passed on. 6.x always moves them; 7.x writes the stored
  // points when the pivot is within 1e-6 of the identity. Nothing for no points in 7.x.
  void Points(const char* name, int32_t count, const ZnxVector4* points, const ZnxAffineMatrix& pivot,
              bool withW);

  // ---- Geometry kinds; each returns what the section member answers
  bool WriteNurbs(ZnxNurbs* nurbs);
  bool WriteNurbsSurface(ZnxNurbsSurface* surface);
  bool WritePatch(ZnxPatch* patch);
  bool WriteNurbsCurve(ZnxNurbsCurve* curve);
  bool WriteTrimNurbsSurface(ZnxTrimNurbsSurface* surface);
  bool WriteBoundary(ZnxBoundary* boundary);
  bool WriteLine(ZnxLine* line);
  bool WriteSubDiv(ZnxSubDiv* subdiv);
  // The fields a mesh has in both layouts, in the layout's form; the eight subdivision fields
  // only for a smoothness above 1.
  void WriteMeshSmoothness(ZnxMesh* mesh);
  void WriteMeshVertices(ZnxMesh* mesh);
  void WritePolygonVertexIndex(ZnxMesh* mesh);
  void WriteMeshEdges(ZnxMesh* mesh);
  void WritePatchType(int32_t type);

  // One "Layer" block per layer holding any element; an element that was not written is
  // listed with TypedIndex 0. The same in both layouts.
  void WriteLayerBlocks(ZnxLayerContainer* geometry, ZnxSortedSet& numbers);

  // ---- Shapes
  // The positions where the shape's points differ from the base's: exactly (6.x) or beyond
  // 1e-6 (7.x). `order` maps a written position to the stored one (a flipped NURBS).
  static ZnxNativeChangedPoints CollectChangedPoints(ZnxGeometryBase* shape, ZnxGeometryBase* base, bool exact,
                                                    const std::vector<int32_t>* order = nullptr);
  // "Indexes", "Vertices" and, for a mesh base, "Normals" of a shape against its base. A shape
  // that could not be compared is reported as a warning on the status.
  void WriteShapeDeltas(ZnxShape* shape, ZnxGeometry* base, const std::vector<int32_t>* order = nullptr);
  // The inline "Shape" blocks of the blend-shape targets of the geometry.
  void WriteInlineShapes(ZnxGeometry* geometry, const std::vector<int32_t>* order = nullptr);

  // The layout's common geometry tail, run on the object itself; `order` (else null) maps the
  // points of a flipped NURBS, for the shapes of the tail.
  std::function<void(ZnxLayerContainer*, const std::vector<int32_t>* order)> mTail;

 private:
  void RunTail(ZnxLayerContainer* geometry, const std::vector<int32_t>* order);

  ZnxNativeWriteContext& mContext;
  ZnxFieldStream* mStream;
  bool mSeven;
};
