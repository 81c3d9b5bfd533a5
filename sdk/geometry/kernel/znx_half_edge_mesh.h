#pragma once
// Topology store of the polygon triangulator: vertices, half-edges and faces with Euler-style
// editing. Elements come from three fixed-size pools and also sit in one doubly linked list
// per kind, so the mesh can be walked in creation order. Element pointers stay valid until
// the element is removed.

#include <cstdint>

#include "sdk/geometry/kernel/znx_geo_point.h"

class ZnxFixedSizePool;
class ZnxGenericTree;

class ZnxHalfEdgeMesh {
 public:
  struct HalfEdge;
  struct Face;

  struct Vertex {
    double x, y, z;
    // Null for an isolated vertex.
    HalfEdge* outgoing;
    Vertex* next;
    Vertex* prev;
  };

  struct HalfEdge {
    Vertex* origin;
    // Around the face.
    HalfEdge* next;
    HalfEdge* prev;
    // Null on the mesh's border.
    HalfEdge* twin;
    Face* face;
    // In the half-edge list.
    HalfEdge* listNext;
    HalfEdge* listPrev;
  };

  struct Face {
    HalfEdge* first;
    Face* next;
    Face* prev;
  };

  // The three old-to-new maps of a copy (pointer keys, pointer values).
  struct CopyMaps {
    ZnxGenericTree* vertices;
    ZnxGenericTree* halfEdges;
    ZnxGenericTree* faces;
  };

  // Visits every outgoing half-edge of a vertex once: counter-clockwise (for
  // counter-clockwise faces) from the start while the fan is closed; with an open fan, from
  // the start to one border, then from the start's other side to the other border.
  class VertexIterator {
   public:
    explicit VertexIterator(const Vertex* v) : VertexIterator(v ? v->outgoing : nullptr) {}
    explicit VertexIterator(HalfEdge* start) : mFirst(start), mCurrent(start) {}
    HalfEdge* Current() const { return mCurrent; }
    bool Done() const { return mCurrent == nullptr; }
    void Advance();

   private:
    HalfEdge* mFirst;
    HalfEdge* mCurrent;
    bool mForward = true;
  };

  ZnxHalfEdgeMesh();
  ~ZnxHalfEdgeMesh();
  ZnxHalfEdgeMesh(const ZnxHalfEdgeMesh&) = delete;
  ZnxHalfEdgeMesh& operator=(const ZnxHalfEdgeMesh&) = delete;

  // Rebuilds this (empty) mesh as a copy of other, keeping the order of every list.
  void CopyFrom(const ZnxHalfEdgeMesh& other);
  // Removes every element at once, keeping the pools' storage for the next filling.
  void Clear();
  // As CopyFrom, also filling the three old-to-new maps.
  void CopyWithMaps(const ZnxHalfEdgeMesh& other, const CopyMaps& maps);

  int32_t VertexCount() const { return mVertexCount; }
  uint32_t FaceCount() const { return mFaceCount; }
  int32_t HalfEdgeCount() const { return mHalfEdgeCount; }
  Vertex* FirstVertex() const { return mFirstVertex; }
  Face* FirstFace() const { return mFirstFace; }
  HalfEdge* FirstHalfEdge() const { return mFirstHalfEdge; }

  static Vertex* Destination(const HalfEdge* h) { return h->next->origin; }
  static ZnxGeoPoint3 Position(const Vertex* v) { return {v->x, v->y, v->z}; }
  int32_t FaceSize(const Face* face) const;
  // The half-edge of the face that starts at the vertex, else null.
  HalfEdge* FindFaceHalfEdge(const Face* face, const Vertex* v) const;
  // The half-edge v->w, found around v; else null.
  HalfEdge* FindOutgoingHalfEdge(const Vertex* v, const Vertex* w) const;

  // Editing operations of the triangulator.
  Vertex* AddVertex(const ZnxGeoPoint3& p);
  Face* AddTriangle(Vertex* c0, Vertex* c1, Vertex* c2);
  Vertex* InsertVertexInFace(Face* face, const ZnxGeoPoint3& p);
  // Refused (false, nothing changed) when the two apexes are already joined, when e has no
  // twin, or when either side is not a triangle.
  bool FlipEdge(HalfEdge* e);
  // Merges the twin's face into e's face; false for a border half-edge.
  bool DeleteEdge(HalfEdge* e);
  // Splits the face by a new edge p->q, which is returned; the given face keeps p->q.
  HalfEdge* ConnectVertices(Face* face, Vertex* p, Vertex* q);
  void DeleteFace(Face* face);

  // Further editing.
  Face* AddQuad(Vertex* c0, Vertex* c1, Vertex* c2, Vertex* c3);
  Face* AddPolygon(Vertex* const* corners, int32_t n);
  Vertex* SplitEdge(HalfEdge* e, const ZnxGeoPoint3& p);
  HalfEdge* ConnectHalfEdges(HalfEdge* a, HalfEdge* b);
  HalfEdge* ConnectThroughPoints(Face* face, Vertex* p, Vertex* q, const ZnxGeoPoint3* points, int32_t n);
  Face* CutTriangleOffEdge(Face* face, HalfEdge* e, const ZnxGeoPoint3& p);
  Vertex* CollapseEdge(HalfEdge* e);
  bool RemoveVertex(Vertex* v);
  bool DissolveVertex(Vertex* v);
  Vertex* UnzipVertex(Vertex* v, HalfEdge* e);
  void UnzipEdge(HalfEdge* e);
  void StitchEdges(HalfEdge* a, HalfEdge* b);

  // Small queries.
  ZnxGeoPoint3 FaceCentroid(const Face* face) const;
  int32_t VertexValence(const Vertex* v) const;
  bool IsBorderVertex(const Vertex* v) const;
  Face* FindFaceWithCorners(const Vertex* v, const Vertex* w) const;
  static Vertex* SharedVertex(const HalfEdge* e1, const HalfEdge* e2);
  static bool HasEndVertex(const HalfEdge* e, const Vertex* v) { return Destination(e) == v; }
  static HalfEdge* EdgeToFace(const Face* face, const Face* other);
  static void SetTwins(HalfEdge* a, HalfEdge* b);
  void RehomeVertex(Vertex* v);
  // Border iteration: an iterator that runs the whole open fan from one border to the
  // other, and the vertex's outgoing and incoming border half-edges (null when none).
  VertexIterator BorderIterator(const Vertex* v) const;
  HalfEdge* OutgoingBorderHalfEdge(const Vertex* v) const;
  HalfEdge* IncomingBorderHalfEdge(const Vertex* v) const;

 private:
  HalfEdge* NewHalfEdge(Vertex* origin);
  Face* NewFace();
  void FreeVertex(Vertex* v);
  void FreeHalfEdge(HalfEdge* h);
  void FreeFace(Face* f);
  // The next outgoing half-edge after h in vertex-iteration order from h, other than h.
  HalfEdge* NextOutgoingAfter(HalfEdge* h) const;
  void PairWithReverse(HalfEdge* h);

  ZnxFixedSizePool* mVertexPool;
  ZnxFixedSizePool* mHalfEdgePool;
  ZnxFixedSizePool* mFacePool;
  Vertex* mFirstVertex;
  Vertex* mLastVertex;
  Face* mFirstFace;
  Face* mLastFace;
  HalfEdge* mFirstHalfEdge;
  HalfEdge* mLastHalfEdge;
  int32_t mVertexCount;
  uint32_t mFaceCount;
  int32_t mHalfEdgeCount;
};

// Owning handle of one mesh.
class ZnxHalfEdgeMeshHandle {
 public:
  ZnxHalfEdgeMeshHandle() = default;
  ~ZnxHalfEdgeMeshHandle() { Destroy(); }
  ZnxHalfEdgeMeshHandle(const ZnxHalfEdgeMeshHandle&) = delete;
  ZnxHalfEdgeMeshHandle& operator=(const ZnxHalfEdgeMeshHandle&) = delete;

  void CreateEmpty();
  void CreateCopy(const ZnxHalfEdgeMesh& other);
  void ReplaceByCopy(const ZnxHalfEdgeMeshHandle& other);
  void Swap(ZnxHalfEdgeMeshHandle& other);
  void Destroy();

  ZnxHalfEdgeMesh* Get() const { return mMesh; }
  ZnxHalfEdgeMesh* operator->() const { return mMesh; }
  explicit operator bool() const { return mMesh != nullptr; }

 private:
  ZnxHalfEdgeMesh* mMesh = nullptr;
};
