/*
 * Half-edge mesh whose vertices, half-edges and faces come from three fixed-size pools. Each
 * element is also threaded on an intrusive doubly linked list with a running count, so it can be
 * listed and freed one at a time. A face owns a closed cycle of half-edges linked by next and
 * prev, and twin pairs the two sides of a shared edge or is null on a border; a vertex reaches its
 * fan through outgoing. VertexIterator turns around a vertex through prev->twin and goes back the
 * other way when the fan is open. Editing methods rewire origin, next, prev, twin and face, and
 * reset outgoing where its half-edge moves or is freed; the handle owns one heap mesh.
 */
#include "sdk/geometry/kernel/znx_half_edge_mesh.h"

#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/geometry/kernel/znx_fixed_size_pool.h"
#include "sdk/geometry/kernel/znx_generic_array.h"
#include "sdk/geometry/kernel/znx_generic_tree.h"

namespace {

constexpr uint64_t kPoolBlockSize = 0x100000;
// A mesh of millions of elements ends in blocks this large, which the pool backs with large
// pages; a small mesh never leaves its first 1 MiB block.
constexpr uint64_t kPoolLargestBlockSize = 0x2000000;

using Vertex = ZnxHalfEdgeMesh::Vertex;
using HalfEdge = ZnxHalfEdgeMesh::HalfEdge;
using Face = ZnxHalfEdgeMesh::Face;

// Gathers pointers without a heap allocation for the usual small counts.
class PointerList {
 public:
  // The heap array holds pointer-sized elements and stays empty until a 17th push.
  PointerList() : mHeap(&kZnxElementOpsPointer) {}
  void Push(void* p) {
    if (mCount < kInline) mInline[mCount] = p;
    else {
      // On the 17th push the 16 inline entries are copied to the heap first, so from then on heap
      // index i matches push order and At reads only the heap.
      if (mCount == kInline)
        for (int32_t i = 0; i < kInline; ++i) mHeap.PushPointer(mInline[i]);
      mHeap.PushPointer(p);
    }
    ++mCount;
  }
  int32_t Count() const { return mCount; }
  template <class T>
  T* At(int32_t i) const {
    return static_cast<T*>(mCount <= kInline ? mInline[i] : mHeap.PointerAt(i));
  }

 private:
  static constexpr int32_t kInline = 16;
  void* mInline[kInline];
  int32_t mCount = 0;
  ZnxGenericArray mHeap;
};

// The tree maps pointer keys to pointer values, both passed by address. A null key maps to null,
// so copying carries null links, such as an unpaired twin, across unchanged.
void* MapLookup(ZnxGenericTree* map, const void* key) {
  if (!key) return nullptr;
  ZnxTreeNode* n = map->Find(&key);
  if (n == map->End()) return nullptr;
  void* v;
  std::memcpy(&v, map->Value(n), sizeof v);
  return v;
}

// b follows a around their face.
void Link(HalfEdge* a, HalfEdge* b) {
  a->next = b;
  b->prev = a;
}

// Every half-edge of the cycle through start belongs to f, which starts there.
void OwnCycle(HalfEdge* start, Face* f) {
  // start must lie on a closed next cycle, because the walk ends only when it comes back to start.
  HalfEdge* h = start;
  do {
    h->face = f;
    h = h->next;
  } while (h != start);
  f->first = start;
}

void MapInsert(ZnxGenericTree* map, const void* key, const void* value) { map->InsertUnique(&key, &value); }

// Each element kind sits in one doubly linked list; Next and Prev name its two links.
template <class T, T* T::*Next, T* T::*Prev>
void AppendToList(T* e, T*& first, T*& last) {
  // Pointer-to-member parameters let one body serve all three lists; half-edges pass listNext and
  // listPrev because their next and prev are the face-cycle links.
  e->*Prev = last;
  e->*Next = nullptr;
  if (last) last->*Next = e;
  else first = e;
  last = e;
}

template <class T, T* T::*Next, T* T::*Prev>
void UnlinkFromList(T* e, T*& first, T*& last) {
  // A null neighbour means e is an end, so the list's first or last moves instead; e's own links
  // are left as they were.
  if (e->*Prev) (e->*Prev)->*Next = e->*Next;
  else first = e->*Next;
  if (e->*Next) (e->*Next)->*Prev = e->*Prev;
  else last = e->*Prev;
}

}  // namespace

// Forward step: mCurrent->prev arrives at the vertex, and its twin leaves the vertex on the
// neighbouring face. Reaching mFirst again ends a closed fan.
void ZnxHalfEdgeMesh::VertexIterator::Advance() {
  if (!mCurrent) return;
  if (mForward) {
    HalfEdge* c = mCurrent->prev->twin;
    if (!c) {
      // Open fan: the rest lies on the other side of the start.
      mForward = false;
      // Backward steps restart from mFirst, whose twin arrives at the vertex and whose twin's next
      // leaves it; a null twin means mFirst was itself the border and the walk ends.
      mCurrent = mFirst->twin ? mFirst->twin->next : nullptr;
    } else if (c == mFirst) {
      mCurrent = nullptr;
    } else {
      mCurrent = c;
    }
  } else {
    // Backward stepping stops at the first half-edge without a twin, which is the other border of
    // the fan.
    mCurrent = mCurrent->twin ? mCurrent->twin->next : nullptr;
  }
}

ZnxHalfEdgeMesh::ZnxHalfEdgeMesh()
    : mVertexPool(ZnxNew<ZnxFixedSizePool>(sizeof(Vertex), kPoolBlockSize, kPoolLargestBlockSize)),
      mHalfEdgePool(ZnxNew<ZnxFixedSizePool>(sizeof(HalfEdge), kPoolBlockSize, kPoolLargestBlockSize)),
      mFacePool(ZnxNew<ZnxFixedSizePool>(sizeof(Face), kPoolBlockSize, kPoolLargestBlockSize)),
      mFirstVertex(nullptr),
      mLastVertex(nullptr),
      mFirstFace(nullptr),
      mLastFace(nullptr),
      mFirstHalfEdge(nullptr),
      mLastHalfEdge(nullptr),
      mVertexCount(0),
      mFaceCount(0),
      mHalfEdgeCount(0) {}

ZnxHalfEdgeMesh::~ZnxHalfEdgeMesh() {
  // Every element goes with its pool at once.
  ZnxDelete(mVertexPool);
  ZnxDelete(mHalfEdgePool);
  ZnxDelete(mFacePool);
  mVertexPool = mHalfEdgePool = mFacePool = nullptr;
}

void ZnxHalfEdgeMesh::Clear() {
  // Recycling the pools drops every element at once, so the lists and counts are reset to match
  // instead of being unlinked one by one.
  mVertexPool->Recycle();
  mHalfEdgePool->Recycle();
  mFacePool->Recycle();
  mFirstVertex = mLastVertex = nullptr;
  mFirstFace = mLastFace = nullptr;
  mFirstHalfEdge = mLastHalfEdge = nullptr;
  mVertexCount = mFaceCount = mHalfEdgeCount = 0;
}

// Element lifetimes.

ZnxHalfEdgeMesh::Vertex* ZnxHalfEdgeMesh::AddVertex(const ZnxGeoPoint3& p) {
  // The aggregate sets the position and nulls outgoing and both list links; AppendToList then sets
  // the list links.
  Vertex* v = static_cast<Vertex*>(mVertexPool->Allocate());
  *v = {p.x, p.y, p.z, nullptr, nullptr, nullptr};
  AppendToList<Vertex, &Vertex::next, &Vertex::prev>(v, mFirstVertex, mLastVertex);
  ++mVertexCount;
  return v;
}

ZnxHalfEdgeMesh::HalfEdge* ZnxHalfEdgeMesh::NewHalfEdge(Vertex* origin) {
  HalfEdge* h = static_cast<HalfEdge*>(mHalfEdgePool->Allocate());
  *h = {origin, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  AppendToList<HalfEdge, &HalfEdge::listNext, &HalfEdge::listPrev>(h, mFirstHalfEdge, mLastHalfEdge);
  ++mHalfEdgeCount;
  return h;
}

ZnxHalfEdgeMesh::Face* ZnxHalfEdgeMesh::NewFace() {
  Face* f = static_cast<Face*>(mFacePool->Allocate());
  *f = {nullptr, nullptr, nullptr};
  AppendToList<Face, &Face::next, &Face::prev>(f, mFirstFace, mLastFace);
  ++mFaceCount;
  return f;
}

void ZnxHalfEdgeMesh::FreeVertex(Vertex* v) {
  UnlinkFromList<Vertex, &Vertex::next, &Vertex::prev>(v, mFirstVertex, mLastVertex);
  --mVertexCount;
  mVertexPool->Free(v);
}

void ZnxHalfEdgeMesh::FreeHalfEdge(HalfEdge* h) {
  UnlinkFromList<HalfEdge, &HalfEdge::listNext, &HalfEdge::listPrev>(h, mFirstHalfEdge, mLastHalfEdge);
  --mHalfEdgeCount;
  mHalfEdgePool->Free(h);
}

void ZnxHalfEdgeMesh::FreeFace(Face* f) {
  UnlinkFromList<Face, &Face::next, &Face::prev>(f, mFirstFace, mLastFace);
  --mFaceCount;
  mFacePool->Free(f);
}

// Copy.

void ZnxHalfEdgeMesh::CopyFrom(const ZnxHalfEdgeMesh& other) {
  // These maps live only for this call; CopyWithMaps takes maps from its caller so that the caller
  // can translate the other mesh's pointers afterwards.
  ZnxGenericTree v(&kZnxTreeOpsPointerToPointer), h(&kZnxTreeOpsPointerToPointer), f(&kZnxTreeOpsPointerToPointer);
  CopyWithMaps(other, {&v, &h, &f});
}

void ZnxHalfEdgeMesh::CopyWithMaps(const ZnxHalfEdgeMesh& other, const CopyMaps& maps) {
  if (&other == this) return;
  // Copies are appended to what this mesh already holds. Half-edges come first and empty, so the
  // next two passes can map outgoing and first; their own links are filled last, once all three
  // maps are complete.
  for (HalfEdge* s = other.mFirstHalfEdge; s; s = s->listNext) MapInsert(maps.halfEdges, s, NewHalfEdge(nullptr));
  for (Vertex* s = other.mFirstVertex; s; s = s->next) {
    Vertex* v = AddVertex(Position(s));
    v->outgoing = static_cast<HalfEdge*>(MapLookup(maps.halfEdges, s->outgoing));
    MapInsert(maps.vertices, s, v);
  }
  for (Face* s = other.mFirstFace; s; s = s->next) {
    Face* f = NewFace();
    f->first = static_cast<HalfEdge*>(MapLookup(maps.halfEdges, s->first));
    MapInsert(maps.faces, s, f);
  }
  for (HalfEdge* s = other.mFirstHalfEdge; s; s = s->listNext) {
    HalfEdge* h = static_cast<HalfEdge*>(MapLookup(maps.halfEdges, s));
    h->origin = static_cast<Vertex*>(MapLookup(maps.vertices, s->origin));
    h->next = static_cast<HalfEdge*>(MapLookup(maps.halfEdges, s->next));
    h->prev = static_cast<HalfEdge*>(MapLookup(maps.halfEdges, s->prev));
    h->twin = static_cast<HalfEdge*>(MapLookup(maps.halfEdges, s->twin));
    h->face = static_cast<Face*>(MapLookup(maps.faces, s->face));
  }
}

// Queries.

int32_t ZnxHalfEdgeMesh::FaceSize(const Face* face) const {
  // The n <= mHalfEdgeCount guard stops a cycle that never returns to first after count + 1 steps;
  // a face without first has size 0, and a triangle gives 3.
  int32_t n = 0;
  HalfEdge* h = face->first;
  if (!h) return 0;
  do {
    ++n;
    h = h->next;
  } while (h != face->first && n <= mHalfEdgeCount);
  return n;
}

// Returns the half-edge of face whose origin is v, or null when v is not a corner; the guard
// bounds a broken cycle as in FaceSize.
ZnxHalfEdgeMesh::HalfEdge* ZnxHalfEdgeMesh::FindFaceHalfEdge(const Face* face, const Vertex* v) const {
  HalfEdge* h = face->first;
  if (!h) return nullptr;
  int32_t guard = 0;
  do {
    if (h->origin == v) return h;
    h = h->next;
  } while (h != face->first && ++guard <= mHalfEdgeCount);
  return nullptr;
}

ZnxHalfEdgeMesh::HalfEdge* ZnxHalfEdgeMesh::FindOutgoingHalfEdge(const Vertex* v, const Vertex* w) const {
  // Tests each outgoing half-edge's destination in v's fan, so only v->w is found, never w->v.
  for (VertexIterator it(v); !it.Done(); it.Advance())
    if (Destination(it.Current()) == w) return it.Current();
  return nullptr;
}

ZnxHalfEdgeMesh::HalfEdge* ZnxHalfEdgeMesh::NextOutgoingAfter(HalfEdge* h) const {
  // Returns the first other half-edge leaving h's origin in fan order, or null when h is alone in
  // its fan.
  VertexIterator it(h);
  for (it.Advance(); !it.Done(); it.Advance())
    if (it.Current() != h) return it.Current();
  return nullptr;
}

void ZnxHalfEdgeMesh::PairWithReverse(HalfEdge* h) {
  // Searches b's fan for an unpaired b->a and takes only the first match; when there is none, h is
  // left on a border.
  Vertex* a = h->origin;
  Vertex* b = Destination(h);
  for (VertexIterator it(b); !it.Done(); it.Advance()) {
    HalfEdge* c = it.Current();
    if (c != h && Destination(c) == a && !c->twin) {
      SetTwins(h, c);
      return;
    }
  }
}

void ZnxHalfEdgeMesh::SetTwins(HalfEdge* a, HalfEdge* b) {
  a->twin = b;
  b->twin = a;
}

// Editing.

ZnxHalfEdgeMesh::Face* ZnxHalfEdgeMesh::AddTriangle(Vertex* c0, Vertex* c1, Vertex* c2) {
  Vertex* corners[3] = {c0, c1, c2};
  return AddPolygon(corners, 3);
}

ZnxHalfEdgeMesh::Face* ZnxHalfEdgeMesh::AddQuad(Vertex* c0, Vertex* c1, Vertex* c2, Vertex* c3) {
  Vertex* corners[4] = {c0, c1, c2, c3};
  return AddPolygon(corners, 4);
}

// Fewer than three corners make no face. The corner order is the cycle's order, so neighbouring
// faces must use the same orientation for PairWithReverse to find the reverse half-edges.
ZnxHalfEdgeMesh::Face* ZnxHalfEdgeMesh::AddPolygon(Vertex* const* corners, int32_t n) {
  if (n < 3) return nullptr;
  Face* face = NewFace();
  HalfEdge* first = nullptr;
  HalfEdge* prev = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    HalfEdge* h = NewHalfEdge(corners[i]);
    h->face = face;
    if (prev) {
      prev->next = h;
      h->prev = prev;
    } else {
      first = h;
    }
    prev = h;
  }
  // Closes the cycle: the last half-edge runs from corners[n-1] back to corners[0].
  prev->next = first;
  first->prev = prev;
  face->first = first;
  HalfEdge* h = first;
  // Outgoing is set, for corners that had none, before pairing, so each corner's fan can be walked
  // while its reverse is searched.
  do {
    if (!h->origin->outgoing) h->origin->outgoing = h;
    h = h->next;
  } while (h != first);
  h = first;
  do {
    PairWithReverse(h);
    h = h->next;
  } while (h != first);
  return face;
}

// Splits a k-sided face into k triangles around new vertex v: each corner half-edge q (a->b) gets
// b->v and v->a. A square gives four triangles, eight new half-edges and three new faces, and the
// given face keeps the first triangle and its first half-edge.
ZnxHalfEdgeMesh::Vertex* ZnxHalfEdgeMesh::InsertVertexInFace(Face* face, const ZnxGeoPoint3& p) {
  PointerList corners;
  HalfEdge* h = face->first;
  do {
    corners.Push(h);
    h = h->next;
  } while (h != face->first && corners.Count() <= mHalfEdgeCount);
  int32_t k = corners.Count();
  Vertex* v = AddVertex(p);
  HalfEdge* firstVA = nullptr;
  HalfEdge* prevBV = nullptr;
  for (int32_t i = 0; i < k; ++i) {
    HalfEdge* q = corners.At<HalfEdge>(i);
    Vertex* b = corners.At<HalfEdge>((i + 1) % k)->origin;
    Face* f = face;
    if (i > 0) {
      f = NewFace();
      f->first = q;
    }
    HalfEdge* bv = NewHalfEdge(b);
    HalfEdge* va = NewHalfEdge(v);
    Link(q, bv);
    Link(bv, va);
    Link(va, q);
    q->face = bv->face = va->face = f;
    // va (v->a) pairs with the previous triangle's b->v, whose b is this a; the first va waits for
    // the last bv.
    if (prevBV) SetTwins(va, prevBV);
    else firstVA = va;
    prevBV = bv;
  }
  SetTwins(firstVA, prevBV);
  v->outgoing = firstVA;
  return v;
}

bool ZnxHalfEdgeMesh::FlipEdge(HalfEdge* e) {
  HalfEdge* t = e->twin;
  if (!t) return false;
  // Rebuilding two larger faces as triangles would drop their other half-edges from every
  // cycle; a flip is only defined between two triangles.
  if (e->next->next->next != e || t->next->next->next != t) return false;
  HalfEdge* en = e->next;  // B->C
  HalfEdge* ep = e->prev;  // C->A
  HalfEdge* tn = t->next;  // A->D
  HalfEdge* tp = t->prev;  // D->B
  Vertex* a = e->origin;
  Vertex* b = t->origin;
  Vertex* c = ep->origin;
  Vertex* d = tp->origin;
  // An existing C-D edge would be duplicated by the flip.
  if (FindOutgoingHalfEdge(c, d) || FindOutgoingHalfEdge(d, c)) return false;
  Face* f1 = e->face;
  Face* f2 = t->face;
  // e and t become the new diagonal C->D and D->C, so their twin pairing stays valid.
  e->origin = c;
  t->origin = d;
  // (C, D, B)
  Link(e, tp);
  Link(tp, en);
  Link(en, e);
  OwnCycle(e, f1);
  // (D, C, A)
  Link(t, ep);
  Link(ep, tn);
  Link(tn, t);
  OwnCycle(t, f2);
  // All four outgoing pointers are reset because a's or b's could have been e or t, which now
  // leave c and d.
  a->outgoing = tn;
  b->outgoing = en;
  c->outgoing = e;
  d->outgoing = t;
  return true;
}

bool ZnxHalfEdgeMesh::DeleteEdge(HalfEdge* e) {
  HalfEdge* t = e->twin;
  if (!t) return false;
  Face* f = e->face;
  Face* g = t->face;
  // Both sides in one face would leave a cycle that no face owns.
  if (f == g) return false;
  // g's half-edges move to f before the splice, which puts them into f's cycle.
  HalfEdge* h = g->first;
  do {
    h->face = f;
    h = h->next;
  } while (h != g->first);
  // f->first must not stay on e, which is freed below.
  if (f->first == e) f->first = e->next;
  Vertex* a = e->origin;
  Vertex* b = t->origin;
  // Outgoing is moved while e and t are still linked, because NextOutgoingAfter walks the fan
  // through prev and twin.
  if (a->outgoing == e) a->outgoing = NextOutgoingAfter(e);
  if (b->outgoing == t) b->outgoing = NextOutgoingAfter(t);
  // After the splice, one cycle runs e->prev, t->next ... t->prev, e->next ..., which is both
  // faces without the shared edge.
  e->prev->next = t->next;
  t->next->prev = e->prev;
  t->prev->next = e->next;
  e->next->prev = t->prev;
  FreeHalfEdge(e);
  FreeHalfEdge(t);
  FreeFace(g);
  return true;
}

ZnxHalfEdgeMesh::HalfEdge* ZnxHalfEdgeMesh::ConnectVertices(Face* face, Vertex* p, Vertex* q) {
  // p and q must be two different corners of face; otherwise nothing is built.
  HalfEdge* s = FindFaceHalfEdge(face, p);
  HalfEdge* t = FindFaceHalfEdge(face, q);
  if (!s || !t || s == t) return nullptr;
  // sp ends at p and tp ends at q; these are the half-edges whose next is rewired.
  HalfEdge* sp = s->prev;
  HalfEdge* tp = t->prev;
  HalfEdge* pq = NewHalfEdge(p);
  HalfEdge* qp = NewHalfEdge(q);
  Face* g = NewFace();
  // The given face: p->q, then t ... back to p.
  Link(pq, t);
  Link(sp, pq);
  pq->face = face;
  face->first = pq;
  // The new face: q->p, then s ... up to q.
  Link(qp, s);
  Link(tp, qp);
  OwnCycle(qp, g);
  SetTwins(pq, qp);
  // The result runs p->q in the given face, and its twin lies in the new face; the outgoing of p
  // and q are not touched, since those half-edges still leave them.
  return pq;
}

void ZnxHalfEdgeMesh::DeleteFace(Face* face) {
  // The first pass moves outgoing pointers off this face while the fan links still hold.
  HalfEdge* h = face->first;
  do {
    if (h->origin->outgoing == h) h->origin->outgoing = NextOutgoingAfter(h);
    h = h->next;
  } while (h != face->first);
  // A vertex whose only other half-edges lie in this face is left isolated.
  h = face->first;
  do {
    if (h->origin->outgoing && h->origin->outgoing->face == face) h->origin->outgoing = nullptr;
    h = h->next;
  } while (h != face->first);
  h = face->first;
  do {
    // next is read before h is freed.
    HalfEdge* next = h->next;
    // The half-edge across each edge becomes a border half-edge.
    if (h->twin) h->twin->twin = nullptr;
    FreeHalfEdge(h);
    h = next;
  } while (h != face->first);
  FreeFace(face);
}

ZnxHalfEdgeMesh::Vertex* ZnxHalfEdgeMesh::SplitEdge(HalfEdge* e, const ZnxGeoPoint3& p) {
  // New vertex v cuts e (A->B) into e (A->V) and vb (V->B). With a twin t (B->A), t becomes B->V
  // and va is V->A, and the pairs are regrouped as e/va and vb/t; each adjacent face gains one
  // corner.
  HalfEdge* t = e->twin;
  Vertex* v = AddVertex(p);
  HalfEdge* vb = NewHalfEdge(v);
  // vb takes e->next before e->next is overwritten.
  vb->next = e->next;
  e->next->prev = vb;
  e->next = vb;
  vb->prev = e;
  vb->face = e->face;
  v->outgoing = vb;
  if (t) {
    HalfEdge* va = NewHalfEdge(v);
    va->next = t->next;
    t->next->prev = va;
    t->next = va;
    va->prev = t;
    va->face = t->face;
    SetTwins(e, va);
    SetTwins(vb, t);
  }
  return v;
}

ZnxHalfEdgeMesh::HalfEdge* ZnxHalfEdgeMesh::ConnectHalfEdges(HalfEdge* a, HalfEdge* b) {
  if (a->face != b->face) return nullptr;
  return ConnectVertices(a->face, a->origin, b->origin);
}

ZnxHalfEdgeMesh::HalfEdge* ZnxHalfEdgeMesh::ConnectThroughPoints(Face* face, Vertex* p, Vertex* q,
                                                                 const ZnxGeoPoint3* points, int32_t n) {
  // With no points the cut is a plain diagonal.
  if (n <= 0) return ConnectVertices(face, p, q);
  HalfEdge* s = FindFaceHalfEdge(face, p);
  HalfEdge* t = FindFaceHalfEdge(face, q);
  if (!s || !t || s == t) return nullptr;
  HalfEdge* sp = s->prev;
  HalfEdge* tp = t->prev;
  PointerList chain;  // vertices p, V1 ... Vn, q
  chain.Push(p);
  for (int32_t i = 0; i < n; ++i) chain.Push(AddVertex(points[i]));
  chain.Push(q);
  Face* g = NewFace();
  HalfEdge* prevFwd = sp;
  HalfEdge* nextRev = s;
  HalfEdge* firstFwd = nullptr;
  // Step i builds from->to in face and to->from in g: for n = 2 the chain p, V1, V2, q gives three
  // forward and three reverse half-edges.
  for (int32_t i = 0; i <= n; ++i) {
    Vertex* from = chain.At<Vertex>(i);
    Vertex* to = chain.At<Vertex>(i + 1);
    HalfEdge* fwd = NewHalfEdge(from);
    HalfEdge* rev = NewHalfEdge(to);
    SetTwins(fwd, rev);
    fwd->face = face;
    rev->face = g;
    Link(prevFwd, fwd);
    prevFwd = fwd;
    // The reverse chain runs q -> ... -> p, so each new reverse half-edge goes in front.
    Link(rev, nextRev);
    nextRev = rev;
    if (!firstFwd) firstFwd = fwd;
    // Each new vertex takes its forward half-edge as outgoing; p, at i = 0, keeps its own.
    if (i > 0 && !from->outgoing) from->outgoing = fwd;
  }
  // The forward chain continues into t. The reverse chain, which starts with q->Vn, follows tp and
  // already ends in s, so g is closed.
  Link(prevFwd, t);
  Link(tp, nextRev);
  face->first = firstFwd;
  OwnCycle(nextRev, g);
  return firstFwd;
}

// e (A->B) leaves face for the new triangle A->B->V, and face takes A->V->B in its place. e keeps
// its twin, so the face across e now borders the triangle; a triangular face becomes a quad.
ZnxHalfEdgeMesh::Face* ZnxHalfEdgeMesh::CutTriangleOffEdge(Face* face, HalfEdge* e, const ZnxGeoPoint3& p) {
  if (e->face != face) return nullptr;
  Vertex* a = e->origin;
  Vertex* b = Destination(e);
  HalfEdge* ep = e->prev;
  HalfEdge* en = e->next;
  Vertex* v = AddVertex(p);
  Face* tri = NewFace();
  HalfEdge* av = NewHalfEdge(a);
  HalfEdge* vb = NewHalfEdge(v);
  HalfEdge* bv = NewHalfEdge(b);
  HalfEdge* va = NewHalfEdge(v);
  // The face goes round A -> V -> B instead of along e.
  Link(ep, av);
  Link(av, vb);
  Link(vb, en);
  av->face = vb->face = face;
  if (face->first == e) face->first = av;
  // The new triangle A -> B -> V.
  Link(e, bv);
  Link(bv, va);
  Link(va, e);
  OwnCycle(e, tri);
  // These pair the two new sides that face and tri share.
  SetTwins(av, va);
  SetTwins(vb, bv);
  v->outgoing = vb;
  return tri;
}

// Merges a into b by deleting e's face. For a triangle A->B->C, nt is C->B and pt is A->C; both
// are read before DeleteFace clears the twins.
ZnxHalfEdgeMesh::Vertex* ZnxHalfEdgeMesh::CollapseEdge(HalfEdge* e) {
  Vertex* a = e->origin;
  Vertex* b = Destination(e);
  Face* f = e->face;
  HalfEdge* nt = e->next->twin;
  HalfEdge* pt = e->prev->twin;
  PointerList moved;
  // a's half-edges outside f are collected before DeleteFace, whose unpairing would cut the fan
  // walk.
  for (VertexIterator it(a); !it.Done(); it.Advance())
    if (it.Current()->face != f) moved.Push(it.Current());
  DeleteFace(f);
  for (int32_t i = 0; i < moved.Count(); ++i) moved.At<HalfEdge>(i)->origin = b;
  // Once its origin is b, pt runs B->C and becomes the twin of C->B, which closes the gap left by
  // the triangle.
  if (nt && pt) SetTwins(nt, pt);
  // b may have lost its outgoing in DeleteFace; any moved half-edge now leaves b.
  if (!b->outgoing && moved.Count() > 0) b->outgoing = moved.At<HalfEdge>(0);
  FreeVertex(a);
  return b;
}

// Handles two fan sizes: one outgoing half-edge, where v's only face is deleted, and three, where
// the three faces are replaced by one triangle of the neighbours. Any other count returns false
// and changes nothing.
bool ZnxHalfEdgeMesh::RemoveVertex(Vertex* v) {
  PointerList around;
  for (VertexIterator it(v); !it.Done(); it.Advance()) around.Push(it.Current());
  if (around.Count() == 1) {
    DeleteFace(around.At<HalfEdge>(0)->face);
    FreeVertex(v);
    return true;
  }
  if (around.Count() != 3) return false;
  // Neighbours and faces are read before DeleteFace frees the half-edges.
  Vertex* n[3];
  Face* faces[3];
  for (int32_t i = 0; i < 3; ++i) {
    n[i] = Destination(around.At<HalfEdge>(i));
    faces[i] = around.At<HalfEdge>(i)->face;
  }
  for (Face* f : faces) DeleteFace(f);
  FreeVertex(v);
  // The triangle is added after the deletions so that PairWithReverse can pair it with the outside
  // half-edges whose twins DeleteFace cleared.
  AddTriangle(n[0], n[1], n[2]);
  return true;
}

// Removes a vertex that lies inside one edge: two half-edges for an interior vertex, one for a
// border vertex. Every face must have more than three sides, since each loses a corner.
bool ZnxHalfEdgeMesh::DissolveVertex(Vertex* v) {
  PointerList around;
  for (VertexIterator it(v); !it.Done(); it.Advance()) around.Push(it.Current());
  bool border = IsBorderVertex(v);
  if (!((around.Count() == 2 && !border) || (around.Count() == 1 && border))) return false;
  for (int32_t i = 0; i < around.Count(); ++i)
    if (FaceSize(around.At<HalfEdge>(i)->face) <= 3) return false;
  for (int32_t i = 0; i < around.Count(); ++i) {
    HalfEdge* h = around.At<HalfEdge>(i);
    // in arrives at v; after the splice it runs on to h's destination, so the two edges through v
    // become one.
    HalfEdge* in = h->prev;
    in->next = h->next;
    h->next->prev = in;
    if (h->face->first == h) h->face->first = in;
  }
  // Interior case with neighbours X and Y: the spliced Y->X and X->Y are each other's twins.
  if (around.Count() == 2) SetTwins(around.At<HalfEdge>(0)->prev, around.At<HalfEdge>(1)->prev);
  for (int32_t i = 0; i < around.Count(); ++i) FreeHalfEdge(around.At<HalfEdge>(i));
  FreeVertex(v);
  return true;
}

// Cuts the pairing of e and t in every case that gets past the check. If v's fan then falls in
// two, the half-edges on t's side move to a new vertex at the same position. Returns v when no
// split happens, the copy when one does, and null when e does not leave v or has no twin.
ZnxHalfEdgeMesh::Vertex* ZnxHalfEdgeMesh::UnzipVertex(Vertex* v, HalfEdge* e) {
  if (e->origin != v || !e->twin) return nullptr;
  HalfEdge* t = e->twin;
  e->twin = t->twin = nullptr;
  // Half-edges on the twin's side, clockwise from the twin's successor to the border.
  PointerList side;
  HalfEdge* h = t->next;
  while (h && side.Count() <= mHalfEdgeCount) {
    if (h == e) return v;  // the fan is still in one piece: nothing to give away
    side.Push(h);
    // Steps like the iterator's backward turn and ends at a border half-edge.
    h = h->twin ? h->twin->next : nullptr;
  }
  Vertex* copy = AddVertex(Position(v));
  for (int32_t i = 0; i < side.Count(); ++i) side.At<HalfEdge>(i)->origin = copy;
  copy->outgoing = t->next;
  // e stays with v, so v->outgoing still leaves v on e's side.
  v->outgoing = e;
  return copy;
}

// Works like UnzipVertex at both ends of e at once: each end whose fan opens gets a copy that
// takes the half-edges on t's side.
void ZnxHalfEdgeMesh::UnzipEdge(HalfEdge* e) {
  HalfEdge* t = e->twin;
  if (!t) return;
  e->twin = t->twin = nullptr;
  Vertex* a = e->origin;
  Vertex* b = t->origin;
  // Around A on the twin's side: clockwise from t.next; around B: counter-clockwise from t.
  // A vertex whose fan is still in one piece keeps all its half-edges.
  PointerList sideA, sideB;
  bool splitA = true, splitB = true;
  for (HalfEdge* h = t->next; h; h = h->twin ? h->twin->next : nullptr) {
    if (h == e || sideA.Count() > mHalfEdgeCount) {
      splitA = false;
      break;
    }
    sideA.Push(h);
  }
  // Around B the walk goes the other way, through prev->twin, starting at t (B->A); meeting
  // e->next, which leaves B on e's side, means B's fan is closed.
  for (HalfEdge* h = t; h; h = h->prev->twin) {
    if (h == e->next || sideB.Count() > mHalfEdgeCount) {
      splitB = false;
      break;
    }
    sideB.Push(h);
  }
  if (splitA) {
    Vertex* copy = AddVertex(Position(a));
    for (int32_t i = 0; i < sideA.Count(); ++i) sideA.At<HalfEdge>(i)->origin = copy;
    copy->outgoing = t->next;
    a->outgoing = e;
  }
  if (splitB) {
    Vertex* copy = AddVertex(Position(b));
    for (int32_t i = 0; i < sideB.Count(); ++i) sideB.At<HalfEdge>(i)->origin = copy;
    copy->outgoing = t;
    b->outgoing = e->next;
  }
}

// Pairs two border half-edges, a (X->Y) and b, which should run Y->X, and merges b's ends into
// a's. Nothing happens if either already has a twin or both are the same half-edge.
void ZnxHalfEdgeMesh::StitchEdges(HalfEdge* a, HalfEdge* b) {
  if (a->twin || b->twin || a == b) return;
  Vertex* keepFrom = a->origin;
  Vertex* keepTo = Destination(a);
  Vertex* dropTo = b->origin;          // becomes a's destination
  Vertex* dropFrom = Destination(b);   // becomes a's origin
  PointerList toMoveTo, toMoveFrom;
  // The fans are gathered before SetTwins joins them, so each list holds only the dropped vertex's
  // own half-edges.
  if (dropTo != keepTo)
    for (VertexIterator it(dropTo); !it.Done(); it.Advance()) toMoveTo.Push(it.Current());
  if (dropFrom != keepFrom)
    for (VertexIterator it(dropFrom); !it.Done(); it.Advance()) toMoveFrom.Push(it.Current());
  SetTwins(a, b);
  for (int32_t i = 0; i < toMoveTo.Count(); ++i) toMoveTo.At<HalfEdge>(i)->origin = keepTo;
  for (int32_t i = 0; i < toMoveFrom.Count(); ++i) toMoveFrom.At<HalfEdge>(i)->origin = keepFrom;
  if (dropTo != keepTo) {
    if (!keepTo->outgoing) keepTo->outgoing = b;
    FreeVertex(dropTo);
  }
  // When dropFrom equals dropTo, that vertex was either freed above or is keepTo, so it is not
  // freed here.
  if (dropFrom != keepFrom && dropFrom != dropTo) {
    if (!keepFrom->outgoing) keepFrom->outgoing = a;
    FreeVertex(dropFrom);
  }
}

// Small queries.

ZnxGeoPoint3 ZnxHalfEdgeMesh::FaceCentroid(const Face* face) const {
  // The plain average of the corner positions, not the area centroid.
  ZnxGenericArray corners(&kZnxElementOpsPoint3);
  HalfEdge* h = face->first;
  do {
    ZnxGeoPoint3 p = Position(h->origin);
    corners.Push(&p);
    h = h->next;
  } while (h != face->first && corners.Count() <= mHalfEdgeCount);
  return Mean(corners.Count(), static_cast<const ZnxGeoPoint3*>(corners.Data()));
}

// Counts the outgoing half-edges of the fan: 6 for an interior vertex in six triangles; a border
// vertex of k faces also counts k.
int32_t ZnxHalfEdgeMesh::VertexValence(const Vertex* v) const {
  int32_t n = 0;
  for (VertexIterator it(v); !it.Done(); it.Advance()) ++n;
  return n;
}

bool ZnxHalfEdgeMesh::IsBorderVertex(const Vertex* v) const {
  for (VertexIterator it(v); !it.Done(); it.Advance())
    if (!it.Current()->twin) return true;
  return false;
}

// Returns the first face, in fan order around v, that also has w as a corner.
ZnxHalfEdgeMesh::Face* ZnxHalfEdgeMesh::FindFaceWithCorners(const Vertex* v, const Vertex* w) const {
  for (VertexIterator it(v); !it.Done(); it.Advance())
    if (FindFaceHalfEdge(it.Current()->face, w)) return it.Current()->face;
  return nullptr;
}

// Returns a0 first when both ends are shared, as for the two half-edges of one edge; null when the
// edges have no end in common.
ZnxHalfEdgeMesh::Vertex* ZnxHalfEdgeMesh::SharedVertex(const HalfEdge* e1, const HalfEdge* e2) {
  Vertex* a0 = e1->origin;
  Vertex* a1 = Destination(e1);
  Vertex* b0 = e2->origin;
  Vertex* b1 = Destination(e2);
  if (a0 == b0 || a0 == b1) return a0;
  if (a1 == b0 || a1 == b1) return a1;
  return nullptr;
}

// Only face's own cycle is walked; null when no edge of it is shared with other.
ZnxHalfEdgeMesh::HalfEdge* ZnxHalfEdgeMesh::EdgeToFace(const Face* face, const Face* other) {
  HalfEdge* h = face->first;
  do {
    if (h->twin && h->twin->face == other) return h;
    h = h->next;
  } while (h != face->first);
  return nullptr;
}

// Walks the fan from v's outgoing and sets every origin to v.
void ZnxHalfEdgeMesh::RehomeVertex(Vertex* v) {
  for (VertexIterator it(v); !it.Done(); it.Advance()) it.Current()->origin = v;
}

ZnxHalfEdgeMesh::HalfEdge* ZnxHalfEdgeMesh::OutgoingBorderHalfEdge(const Vertex* v) const {
  for (VertexIterator it(v); !it.Done(); it.Advance())
    if (!it.Current()->twin) return it.Current();
  return nullptr;
}

// The prev of a fan half-edge arrives at v, and an unpaired one is the incoming border.
ZnxHalfEdgeMesh::HalfEdge* ZnxHalfEdgeMesh::IncomingBorderHalfEdge(const Vertex* v) const {
  for (VertexIterator it(v); !it.Done(); it.Advance())
    if (!it.Current()->prev->twin) return it.Current()->prev;
  return nullptr;
}

ZnxHalfEdgeMesh::VertexIterator ZnxHalfEdgeMesh::BorderIterator(const Vertex* v) const {
  // Starting at the outgoing border half-edge, the forward turn covers the whole open fan.
  HalfEdge* start = OutgoingBorderHalfEdge(v);
  return VertexIterator(start ? start : v->outgoing);
}

// Handle.

void ZnxHalfEdgeMeshHandle::CreateEmpty() {
  Destroy();
  mMesh = ZnxNew<ZnxHalfEdgeMesh>();
}

void ZnxHalfEdgeMeshHandle::CreateCopy(const ZnxHalfEdgeMesh& other) {
  // The copy is built before Destroy, so copying from the mesh this handle already owns still
  // reads a live mesh.
  ZnxHalfEdgeMesh* copy = ZnxNew<ZnxHalfEdgeMesh>();
  copy->CopyFrom(other);
  Destroy();
  mMesh = copy;
}

void ZnxHalfEdgeMeshHandle::ReplaceByCopy(const ZnxHalfEdgeMeshHandle& other) {
  if (&other == this) return;
  // An empty source leaves this handle empty too.
  if (!other.mMesh) {
    Destroy();
    return;
  }
  CreateCopy(*other.mMesh);
}

void ZnxHalfEdgeMeshHandle::Swap(ZnxHalfEdgeMeshHandle& other) {
  ZnxHalfEdgeMesh* m = mMesh;
  mMesh = other.mMesh;
  other.mMesh = m;
}

void ZnxHalfEdgeMeshHandle::Destroy() {
  ZnxDelete(mMesh);
  mMesh = nullptr;
}
