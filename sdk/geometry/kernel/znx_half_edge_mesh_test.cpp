#include "sdk/geometry/kernel/znx_half_edge_mesh.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "sdk/geometry/kernel/znx_fixed_size_pool.h"
#include "sdk/geometry/kernel/znx_generic_tree.h"

namespace {

using Mesh = ZnxHalfEdgeMesh;
using V = Mesh::Vertex;
using H = Mesh::HalfEdge;
using F = Mesh::Face;

// Checks every structural invariant and that the counts match the lists.
void ExpectConsistent(const Mesh& m) {
  int32_t vertices = 0, halfEdges = 0;
  uint32_t faces = 0;
  for (V* v = m.FirstVertex(); v; v = v->next) {
    ++vertices;
    if (v->outgoing) {
      EXPECT_EQ(v->outgoing->origin, v);
    }
  }
  std::set<const H*> inFaces;
  for (F* f = m.FirstFace(); f; f = f->next) {
    ++faces;
    H* h = f->first;
    int guard = 0;
    do {
      EXPECT_EQ(h->face, f);
      EXPECT_EQ(h->next->prev, h);
      inFaces.insert(h);
      h = h->next;
    } while (h != f->first && ++guard < 1000);
  }
  for (H* h = m.FirstHalfEdge(); h; h = h->listNext) {
    ++halfEdges;
    EXPECT_TRUE(inFaces.count(h));
    if (h->twin) {
      EXPECT_EQ(h->twin->twin, h);
      EXPECT_EQ(h->twin->origin, Mesh::Destination(h));
    }
  }
  EXPECT_EQ(vertices, m.VertexCount());
  EXPECT_EQ(faces, m.FaceCount());
  EXPECT_EQ(halfEdges, m.HalfEdgeCount());
}

std::vector<V*> Corners(const F* f) {
  std::vector<V*> c;
  H* h = f->first;
  do {
    c.push_back(h->origin);
    h = h->next;
  } while (h != f->first);
  return c;
}

std::vector<H*> Around(const V* v) {
  std::vector<H*> r;
  for (Mesh::VertexIterator it(v); !it.Done(); it.Advance()) r.push_back(it.Current());
  return r;
}

// The triangle (0, 0), (3, 0), (0, 3) split around (1, 1).
struct Fan {
  V* c[3];
  F* face;
  V* centre;
};
Fan MakeFan(Mesh& m) {
  Fan fan;
  fan.c[0] = m.AddVertex({0, 0, 0});
  fan.c[1] = m.AddVertex({3, 0, 0});
  fan.c[2] = m.AddVertex({0, 3, 0});
  fan.face = m.AddTriangle(fan.c[0], fan.c[1], fan.c[2]);
  fan.centre = m.InsertVertexInFace(fan.face, {1, 1, 0});
  return fan;
}

// The square a (0, 0), b (s, 0), c (s, s), d (0, s) as the triangles (a, b, c) and (a, c, d).
struct Square {
  V *a, *b, *c, *d;
  F *abc, *acd;
};
Square MakeSquare(Mesh& m, double s = 1.0) {
  Square q;
  q.a = m.AddVertex({0, 0, 0});
  q.b = m.AddVertex({s, 0, 0});
  q.c = m.AddVertex({s, s, 0});
  q.d = m.AddVertex({0, s, 0});
  q.abc = m.AddTriangle(q.a, q.b, q.c);
  q.acd = m.AddTriangle(q.a, q.c, q.d);
  return q;
}

TEST(ZnxHalfEdgeMesh, AddTrianglePairsSharedSides) {
  Mesh m;
  V* a = m.AddVertex({0, 0, 0});
  V* b = m.AddVertex({1, 0, 0});
  V* c = m.AddVertex({0, 1, 0});
  V* d = m.AddVertex({1, 1, 0});
  F* f1 = m.AddTriangle(a, b, c);
  F* f2 = m.AddTriangle(c, b, d);
  ExpectConsistent(m);
  H* bc = m.FindFaceHalfEdge(f1, b);
  H* cb = m.FindFaceHalfEdge(f2, c);
  EXPECT_EQ(bc->twin, cb);
  int borders = 0;
  for (H* h = m.FirstHalfEdge(); h; h = h->listNext) borders += h->twin ? 0 : 1;
  EXPECT_EQ(borders, 4);
  EXPECT_EQ(f1->first->origin, a);
  EXPECT_EQ(a->outgoing, f1->first);
  EXPECT_EQ(m.FaceSize(f2), 3);
  EXPECT_EQ(m.FindOutgoingHalfEdge(b, c), bc);
  EXPECT_EQ(m.FindOutgoingHalfEdge(a, d), nullptr);
}

TEST(ZnxHalfEdgeMesh, InsertVertexInFaceMakesAFan) {
  Mesh m;
  Fan fan = MakeFan(m);
  V *c0 = fan.c[0], *c1 = fan.c[1], *c2 = fan.c[2], *v = fan.centre;
  F* f = fan.face;
  ExpectConsistent(m);
  EXPECT_EQ(m.FaceCount(), 3u);
  EXPECT_EQ(m.HalfEdgeCount(), 9);
  EXPECT_EQ(m.VertexCount(), 4);
  EXPECT_EQ(Corners(f), (std::vector<V*>{c0, c1, v}));
  std::vector<V*> order;
  for (H* h : Around(v)) order.push_back(Mesh::Destination(h));
  EXPECT_EQ(order, (std::vector<V*>{c0, c1, c2}));
  for (H* h : Around(v)) EXPECT_NE(h->twin, nullptr);
}

TEST(ZnxHalfEdgeMesh, FlipEdge) {
  Mesh m;
  Square q = MakeSquare(m, 2.0);
  // e = a->c in (a, c, d); its twin c->a in (a, b, c) = (c, a, b).
  H* e = m.FindFaceHalfEdge(q.acd, q.a);
  H* t = e->twin;
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(m.FlipEdge(e));
  ExpectConsistent(m);
  EXPECT_EQ(Corners(q.acd), (std::vector<V*>{q.d, q.b, q.c}));
  EXPECT_EQ(Corners(q.abc), (std::vector<V*>{q.b, q.d, q.a}));
  EXPECT_EQ(q.acd->first, e);
  EXPECT_EQ(q.abc->first, t);
  EXPECT_EQ(q.a->outgoing, m.FindFaceHalfEdge(q.abc, q.a));
  EXPECT_EQ(q.c->outgoing, m.FindFaceHalfEdge(q.acd, q.c));
  EXPECT_EQ(q.d->outgoing, e);
  EXPECT_EQ(q.b->outgoing, t);

  // At an inner vertex of valence 3 the two apexes are already joined by the third edge.
  Mesh m2;
  Fan fan = MakeFan(m2);
  H* spoke = fan.centre->outgoing;
  std::vector<V*> before = Corners(spoke->face);
  EXPECT_FALSE(m2.FlipEdge(spoke));
  EXPECT_EQ(Corners(spoke->face), before);
  ExpectConsistent(m2);

  // Only two triangles can trade their diagonal: beside a quad the flip is refused.
  Mesh m3;
  V* p[5];
  for (int i = 0; i < 5; ++i) p[i] = m3.AddVertex({double(i % 3), double(i / 3), 0});
  F* quad = m3.AddQuad(p[0], p[1], p[4], p[3]);
  m3.AddTriangle(p[1], p[2], p[4]);
  H* shared = m3.FindFaceHalfEdge(quad, p[1]);
  ASSERT_NE(shared->twin, nullptr);
  EXPECT_FALSE(m3.FlipEdge(shared));
  EXPECT_EQ(m3.FaceSize(quad), 4);
  ExpectConsistent(m3);
}

TEST(ZnxHalfEdgeMesh, DeleteEdgeAndConnectVertices) {
  Mesh m;
  Square q = MakeSquare(m);
  V *a = q.a, *b = q.b, *c = q.c, *d = q.d;
  F *f1 = q.abc, *f2 = q.acd;
  EXPECT_FALSE(m.DeleteEdge(m.FindFaceHalfEdge(f1, a)));  // border
  H* ac = m.FindFaceHalfEdge(f2, a);
  H* diagonal = m.FindFaceHalfEdge(f1, c);
  ASSERT_EQ(diagonal->twin, ac);
  ASSERT_TRUE(m.DeleteEdge(diagonal));
  ExpectConsistent(m);
  EXPECT_EQ(m.FaceCount(), 1u);
  EXPECT_EQ(m.FaceSize(f1), 4);
  EXPECT_EQ(m.HalfEdgeCount(), 4);

  H* bd = m.ConnectVertices(f1, b, d);
  ASSERT_NE(bd, nullptr);
  ExpectConsistent(m);
  EXPECT_EQ(bd->origin, b);
  EXPECT_EQ(f1->first, bd);
  EXPECT_EQ(Corners(f1), (std::vector<V*>{b, d, a}));
  EXPECT_EQ(Corners(bd->twin->face), (std::vector<V*>{d, b, c}));
  EXPECT_EQ(m.FaceCount(), 2u);
}

TEST(ZnxHalfEdgeMesh, DeleteFaceClearsTwinsAndOutgoing) {
  Mesh m;
  Fan fan = MakeFan(m);
  V *c0 = fan.c[0], *c1 = fan.c[1], *v = fan.centre;
  m.DeleteFace(fan.face);
  ExpectConsistent(m);
  EXPECT_EQ(m.FaceCount(), 2u);
  EXPECT_NE(c0->outgoing, nullptr);
  EXPECT_NE(v->outgoing, nullptr);
  // c1 keeps its other outgoing half-edge; the opposite sides are now borders.
  EXPECT_NE(c1->outgoing, nullptr);
  for (F* g = m.FirstFace(); g; g = g->next) m.DeleteFace(g);
  ExpectConsistent(m);
  EXPECT_EQ(m.HalfEdgeCount(), 0);
  for (V* w = m.FirstVertex(); w; w = w->next) EXPECT_EQ(w->outgoing, nullptr);
}

TEST(ZnxHalfEdgeMesh, IterationOverABorderVertex) {
  // An open fan of three triangles around a, started from its middle half-edge.
  Mesh m;
  V* a = m.AddVertex({0, 0, 0});
  V* p[4];
  for (int i = 0; i < 4; ++i) p[i] = m.AddVertex({1.0 - i * 0.5, 0.2 + i * 0.3, 0});
  F* f[3];
  for (int i = 0; i < 3; ++i) f[i] = m.AddTriangle(a, p[i], p[i + 1]);
  a->outgoing = m.FindFaceHalfEdge(f[1], a);
  std::vector<H*> seen = Around(a);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(std::set<H*>(seen.begin(), seen.end()).size(), 3u);
  EXPECT_EQ(seen[0], m.FindFaceHalfEdge(f[1], a));
  EXPECT_EQ(seen[1], m.FindFaceHalfEdge(f[2], a));
  EXPECT_EQ(seen[2], m.FindFaceHalfEdge(f[0], a));
  EXPECT_TRUE(m.IsBorderVertex(a));
  EXPECT_EQ(m.VertexValence(a), 3);
  // From the border the forward turn covers the whole fan in order.
  std::vector<H*> border;
  for (Mesh::VertexIterator it = m.BorderIterator(a); !it.Done(); it.Advance()) border.push_back(it.Current());
  EXPECT_EQ(border, (std::vector<H*>{m.FindFaceHalfEdge(f[0], a), m.FindFaceHalfEdge(f[1], a),
                                     m.FindFaceHalfEdge(f[2], a)}));
  EXPECT_EQ(m.OutgoingBorderHalfEdge(a), m.FindFaceHalfEdge(f[0], a));
  EXPECT_EQ(m.IncomingBorderHalfEdge(a), m.FindFaceHalfEdge(f[2], p[3]));
}

TEST(ZnxHalfEdgeMesh, PoolBlocksAndSlotReuse) {
  ZnxFixedSizePool pool(sizeof(V), 0x100000);
  EXPECT_EQ(pool.SlotsPerBlock(), 21845u);
  std::vector<void*> slots;
  for (int i = 0; i < 21845; ++i) slots.push_back(pool.Allocate());
  EXPECT_EQ(pool.BlockCount(), 1);
  // The first block is full: a freed slot is the next one handed out.
  pool.Free(slots[100]);
  EXPECT_EQ(pool.Allocate(), slots[100]);
  EXPECT_EQ(pool.BlockCount(), 1);
  slots.push_back(pool.Allocate());
  EXPECT_EQ(pool.BlockCount(), 2);
  // A slot freed in the older block waits until the current block is full.
  pool.Free(slots[5]);
  for (int i = 0; i < 21844; ++i) EXPECT_NE(pool.Allocate(), slots[5]);
  EXPECT_EQ(pool.Allocate(), slots[5]);
  EXPECT_EQ(pool.FreeSlotCount(), 0);
  // Recycling frees every slot and keeps both blocks: the next slot starts one of them.
  pool.Recycle();
  EXPECT_EQ(pool.BlockCount(), 2);
  EXPECT_EQ(pool.FreeSlotCount(), 2 * 21845);
  void* again = pool.Allocate();
  EXPECT_TRUE(again == slots[0] || again == slots[21845]);
  EXPECT_EQ(pool.BlockCount(), 2);
  pool.Reset();
  EXPECT_EQ(pool.BlockCount(), 0);
  ZnxFixedSizePool tiny(2, 64);
  EXPECT_EQ(tiny.ElementSize(), 8u);

  Mesh m;
  for (int i = 0; i < 21845; ++i) m.AddVertex({double(i), 0, 0});
  V* last = m.AddVertex({-1, 0, 0});
  V* middle = m.FirstVertex()->next;
  ExpectConsistent(m);
  EXPECT_EQ(m.VertexCount(), 21846);
  EXPECT_TRUE(m.RemoveVertex(middle) == false);  // an isolated vertex has no faces to remove
  EXPECT_NE(last, nullptr);
  // Cleared, the mesh is empty and fills again over its kept storage.
  m.Clear();
  EXPECT_EQ(m.VertexCount(), 0);
  EXPECT_EQ(m.FirstVertex(), nullptr);
  EXPECT_EQ(m.FaceCount(), 0u);
  for (int i = 0; i < 21846; ++i) m.AddVertex({double(i), 1, 0});
  EXPECT_EQ(m.VertexCount(), 21846);
  EXPECT_EQ(m.FirstVertex()->y, 1.0);
  ExpectConsistent(m);
}

// A pool whose blocks grow: 1, 2, 4, 8 MiB and then 8 MiB again. Slots are handed out and
// found again for freeing in every block, whatever its size.
TEST(ZnxHalfEdgeMesh, GrowingPoolBlocks) {
  constexpr uint64_t kMiB = 0x100000;
  constexpr uint64_t kSlotSize = 64;
  ZnxFixedSizePool pool(kSlotSize, kMiB, 8 * kMiB);
  EXPECT_EQ(pool.SlotsPerBlock(), kMiB / kSlotSize);
  const int64_t blockSlots[] = {1, 2, 4, 8, 8};
  std::vector<std::vector<void*>> perBlock;
  int64_t total = 0;
  for (int32_t b = 0; b < 5; ++b) {
    perBlock.emplace_back();
    const int64_t slots = blockSlots[b] * int64_t(kMiB / kSlotSize);
    for (int64_t i = 0; i < slots; ++i) perBlock.back().push_back(pool.Allocate());
    total += slots;
    EXPECT_EQ(pool.BlockCount(), b + 1);
    EXPECT_EQ(pool.FreeSlotCount(), 0);
    // One block's slots lie side by side.
    const char* first = static_cast<const char*>(perBlock.back().front());
    EXPECT_EQ(static_cast<const char*>(perBlock.back().back()), first + (slots - 1) * int64_t(kSlotSize));
  }
  // A slot freed in each block comes back.
  for (int32_t b = 0; b < 5; ++b) pool.Free(perBlock[size_t(b)][size_t(b) * 1000 + 7]);
  EXPECT_EQ(pool.FreeSlotCount(), 5);
  std::set<void*> again;
  for (int32_t i = 0; i < 5; ++i) again.insert(pool.Allocate());
  std::set<void*> freed;
  for (int32_t b = 0; b < 5; ++b) freed.insert(perBlock[size_t(b)][size_t(b) * 1000 + 7]);
  EXPECT_EQ(again, freed);
  EXPECT_EQ(pool.BlockCount(), 5);
  // A slot the pool never handed out is left alone.
  int64_t foreign = 0;
  pool.Free(&foreign);
  EXPECT_EQ(pool.FreeSlotCount(), 0);
  // Recycling frees the slots of every block at its own size.
  pool.Recycle();
  EXPECT_EQ(pool.FreeSlotCount(), total);
  EXPECT_EQ(pool.BlockCount(), 5);
  // After a reset the blocks start small again.
  pool.Reset();
  pool.Allocate();
  EXPECT_EQ(pool.FreeSlotCount(), int64_t(kMiB / kSlotSize) - 1);
}

TEST(ZnxHalfEdgeMesh, CopyKeepsOrderAndStructure) {
  ZnxHalfEdgeMeshHandle h;
  h.CreateEmpty();
  MakeFan(*h.Get());
  ZnxHalfEdgeMeshHandle copy;
  copy.ReplaceByCopy(h);
  ASSERT_TRUE(copy);
  ExpectConsistent(*copy.Get());
  EXPECT_EQ(copy->VertexCount(), 4);
  EXPECT_EQ(copy->FaceCount(), 3u);
  V* s = h->FirstVertex();
  V* d = copy->FirstVertex();
  for (; s && d; s = s->next, d = d->next) {
    EXPECT_EQ(s->x, d->x);
    EXPECT_NE(s, d);
  }
  F* fs = h->FirstFace();
  F* fd = copy->FirstFace();
  for (; fs && fd; fs = fs->next, fd = fd->next) {
    std::vector<double> xs, xd;
    for (V* v : Corners(fs)) xs.push_back(v->x + 10 * v->y);
    for (V* v : Corners(fd)) xd.push_back(v->x + 10 * v->y);
    EXPECT_EQ(xs, xd);
  }
  ZnxGenericTree vm(&kZnxTreeOpsPointerToPointer), hm(&kZnxTreeOpsPointerToPointer), fm(&kZnxTreeOpsPointerToPointer);
  Mesh mapped;
  mapped.CopyWithMaps(*h.Get(), {&vm, &hm, &fm});
  EXPECT_EQ(vm.Size(), 4);
  EXPECT_EQ(hm.Size(), 9);
  EXPECT_EQ(fm.Size(), 3);
  Mesh* before = copy.Get();
  h.Swap(copy);
  EXPECT_EQ(h.Get(), before);
  h.Destroy();
  EXPECT_FALSE(h);
}

TEST(ZnxHalfEdgeMesh, FurtherEditing) {
  // SplitEdge on the shared diagonal of two triangles, then connect across.
  Mesh m;
  Square sq = MakeSquare(m, 2.0);
  V *a = sq.a, *b = sq.b, *c = sq.c;
  F *f1 = sq.abc, *f2 = sq.acd;
  H* ca = m.FindFaceHalfEdge(f1, c);
  V* mid = m.SplitEdge(ca, {1, 1, 0});
  ExpectConsistent(m);
  EXPECT_EQ(m.FaceSize(f1), 4);
  EXPECT_EQ(m.FaceSize(f2), 4);
  EXPECT_EQ(m.VertexValence(mid), 2);
  EXPECT_FALSE(m.IsBorderVertex(mid));
  EXPECT_EQ(Mesh::SharedVertex(ca, ca->next), mid);
  EXPECT_NE(Mesh::EdgeToFace(f1, f2), nullptr);
  EXPECT_EQ(m.FindFaceWithCorners(mid, b), f1);
  EXPECT_TRUE(Mesh::HasEndVertex(ca, mid));
  ZnxGeoPoint3 centroid = m.FaceCentroid(f1);
  EXPECT_DOUBLE_EQ(centroid.x, 1.25);

  // Dissolving the split vertex restores the two triangles.
  ASSERT_FALSE(m.DissolveVertex(a));
  ASSERT_TRUE(m.DissolveVertex(mid));
  ExpectConsistent(m);
  EXPECT_EQ(m.FaceSize(f1), 3);
  EXPECT_EQ(m.VertexCount(), 4);

  // A chain through two new points splits the quad made by deleting the diagonal.
  ASSERT_TRUE(m.DeleteEdge(m.FindFaceHalfEdge(f1, c)));
  ZnxGeoPoint3 chain[2] = {{0.7, 0.6, 0}, {1.3, 1.4, 0}};
  H* first = m.ConnectThroughPoints(f1, a, c, chain, 2);
  ASSERT_NE(first, nullptr);
  ExpectConsistent(m);
  EXPECT_EQ(m.FaceSize(f1), 5);
  EXPECT_EQ(m.FaceSize(first->twin->face), 5);
  EXPECT_EQ(m.VertexCount(), 6);

  Mesh tri;
  V* p = tri.AddVertex({0, 0, 0});
  V* q = tri.AddVertex({4, 0, 0});
  V* r = tri.AddVertex({4, 4, 0});
  V* s = tri.AddVertex({0, 4, 0});
  F* quad = tri.AddQuad(p, q, r, s);
  F* cut = tri.CutTriangleOffEdge(quad, quad->first, {2, 1, 0});
  ExpectConsistent(tri);
  EXPECT_EQ(tri.FaceSize(cut), 3);
  EXPECT_EQ(tri.FaceSize(quad), 5);
  EXPECT_EQ(cut->first->origin, p);

  V* ring[5] = {p, q, r, s, tri.AddVertex({-1, 2, 0})};
  F* pent = tri.AddPolygon(ring, 5);
  EXPECT_EQ(tri.FaceSize(pent), 5);
  EXPECT_EQ(tri.AddPolygon(ring, 2), nullptr);
}

TEST(ZnxHalfEdgeMesh, RemoveAndCollapse) {
  Mesh m;
  Fan split = MakeFan(m);
  ASSERT_TRUE(m.RemoveVertex(split.centre));
  ExpectConsistent(m);
  EXPECT_EQ(m.FaceCount(), 1u);
  EXPECT_EQ(m.VertexCount(), 3);
  EXPECT_EQ(Corners(m.FirstFace()), (std::vector<V*>{split.c[0], split.c[1], split.c[2]}));

  // Collapsing a border edge of a fan merges its origin into its destination.
  Mesh fan;
  V* a = fan.AddVertex({0, 0, 0});
  V* b = fan.AddVertex({2, 0, 0});
  V* c = fan.AddVertex({1, 2, 0});
  V* d = fan.AddVertex({-1, 1, 0});
  F* t1 = fan.AddTriangle(a, b, c);
  fan.AddTriangle(a, c, d);
  H* ab = fan.FindFaceHalfEdge(t1, a);
  V* kept = fan.CollapseEdge(ab);
  EXPECT_EQ(kept, b);
  ExpectConsistent(fan);
  EXPECT_EQ(fan.VertexCount(), 3);
  EXPECT_EQ(fan.FaceCount(), 1u);
  for (H* h = fan.FirstHalfEdge(); h; h = h->listNext) EXPECT_NE(h->origin, a);
}

TEST(ZnxHalfEdgeMesh, UnzipAndStitch) {
  // Two triangles sharing an edge whose ends are both on the border: unzipping separates
  // them, stitching joins them again.
  Mesh m;
  Square q = MakeSquare(m);
  V *a = q.a, *c = q.c;
  H* ac = m.FindFaceHalfEdge(q.acd, a);
  H* ca = ac->twin;
  ASSERT_NE(ca, nullptr);
  m.UnzipEdge(ac);
  ExpectConsistent(m);
  EXPECT_EQ(m.VertexCount(), 6);
  EXPECT_EQ(ac->twin, nullptr);
  EXPECT_NE(ca->origin, c);
  EXPECT_NE(Mesh::Destination(ca), a);
  m.StitchEdges(ac, ca);
  ExpectConsistent(m);
  EXPECT_EQ(m.VertexCount(), 4);
  EXPECT_EQ(ac->twin, ca);
  EXPECT_EQ(ca->origin, c);

  // Unzipping at one vertex gives the far side a copy of it.
  V* copy = m.UnzipVertex(a, ac);
  ASSERT_NE(copy, nullptr);
  ExpectConsistent(m);
  EXPECT_NE(copy, a);
  EXPECT_EQ(Mesh::Destination(ca), copy);
  EXPECT_EQ(ac->origin, a);
  EXPECT_EQ(m.VertexValence(a) + m.VertexValence(copy), 2);
  m.RehomeVertex(a);
  EXPECT_EQ(ac->origin, a);
}

}  // namespace
