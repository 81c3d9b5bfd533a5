// The explicit edge list of a mesh: building it, answering which edge a side is, and keeping
// the data mapped by edge in step when edges go.

#include <cstdint>
#include <utility>

#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_mesh_element_removal.h"
#include "sdk/geometry/znx_pair_key_map.h"
#include "sdk/geometry/znx_point_pair_index.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element_user_data.h"

// Packs an unordered pair of points into one key, with the smaller point in the high 32 bits and
// the larger in the low 32 bits. EdgeKey(5, 2) and EdgeKey(2, 5) therefore both give (2 << 32) | 5
// = 8589934597.
uint64_t ZnxMesh::EdgeKey(int32_t a, int32_t b) {
  if (a > b) std::swap(a, b);
  return (uint64_t(uint32_t(a)) << 32) | uint32_t(b);
}

// Gives the next corner in the same polygon, wrapping from the last corner back to mStart. With
// mStart 4 and mSize 3, corner 5 gives 6 and corner 6 gives 4.
int32_t ZnxMesh::NextCornerIndex(int32_t polygon, int32_t pvIndex) const {
  const PolygonRecord& r = mPolygons[polygon];
  return pvIndex + 1 < r.mStart + r.mSize ? pvIndex + 1 : r.mStart;
}

// Binary search over mPolygons. It only works when the polygons hold ascending, non-overlapping
// [mStart, mStart + mSize) ranges. A corner that falls in no range, or only in an empty polygon,
// gives -1.
int32_t ZnxMesh::PolygonOfCorner(int32_t pvIndex) const {
  int32_t low = 0;
  int32_t high = GetPolygonCount() - 1;
  while (low <= high) {
    const int32_t mid = low + (high - low) / 2;
    const PolygonRecord& r = mPolygons[mid];
    if (pvIndex < r.mStart) high = mid - 1;
    else if (pvIndex >= r.mStart + r.mSize) low = mid + 1;
    else return r.mSize > 0 ? mid : -1;
  }
  return -1;
}

// True when the side starting at this corner joins a and b in either direction. A corner outside
// every polygon is never on an edge.
bool ZnxMesh::IsCornerOnEdge(int32_t pvIndex, int32_t a, int32_t b) const {
  const int32_t p = PolygonOfCorner(pvIndex);
  if (p < 0) return false;
  const int32_t s = mPolygonVertices[pvIndex];
  const int32_t t = mPolygonVertices[NextCornerIndex(p, pvIndex)];
  return (s == a && t == b) || (s == b && t == a);
}

void ZnxMesh::RunEdgeWalk(ZnxArray<int32_t>* edges, ZnxArray<int32_t>* cornerEdges) const {
  // A side is an old edge when either direction was met before. Grouping the sides by their
  // lower point answers that from one short list, and numbers new edges in the order the walk
  // meets them.
  const int32_t* pv = mPolygonVertices.GetData();
  // The side of corner c runs to c + 1, and the last corner wraps to mStart. A triangle at mStart
  // 6 visits the sides (pv[6], pv[7]), (pv[7], pv[8]) and (pv[8], pv[6]).
  auto forEachSide = [&](auto&& visit) {
    for (const PolygonRecord& r : mPolygons)
      for (int32_t c = 0; c < r.mSize; ++c)
        visit(r.mStart + c, pv[r.mStart + c], pv[r.mStart + (c + 1 == r.mSize ? 0 : c + 1)]);
  };
  // The index is sized by a full counting pass over every side before the second pass makes any
  // Insert call.
  ZnxPointPairIndex seen;
  seen.BeginCounting(GetControlPointsCount());
  forEachSide([&](int32_t, int32_t a, int32_t b) { seen.Count(a, b); });
  seen.EndCounting(false);
  int32_t next = 0;
  forEachSide([&](int32_t corner, int32_t a, int32_t b) {
    // Only the first side that meets a pair becomes an edge. For two quads sharing side 1-2, the
    // second quad's 2-1 side is skipped and gets no edge number.
    if (!seen.Insert(a, b)) return;
    if (edges) edges->Add(corner);
    // A corner whose side repeats an earlier edge is left untouched in cornerEdges. Corners beyond
    // the array's size are skipped.
    if (cornerEdges && corner < cornerEdges->GetCount()) (*cornerEdges)[corner] = next;
    // next counts only new edges, so the number written for a corner equals that corner's position
    // in edges on a walk that fills both.
    ++next;
  });
}

// Rebuilds mEdges from empty. Each entry is the corner at which the walk first met a distinct
// side.
void ZnxMesh::BuildMeshEdges() {
  mEdges.Clear();
  RunEdgeWalk(&mEdges, nullptr);
}

// The tables are built only while mLookupOn is false. Later calls skip straight to refreshing
// mCornerEdges with a new walk.
void ZnxMesh::BeginCornerEdgeLookup() {
  if (!mLookupOn) {
    FreeLookupState();
    const int32_t points = GetControlPointsCount();
    const int32_t corners = GetPolygonVertexCount();
    // Counting-sort step: counts how many corners use each point, ignoring point indices outside
    // [0, points).
    mIncidenceCounts.Resize(points);
    for (int32_t i = 0; i < corners; ++i) {
      const int32_t v = mPolygonVertices[i];
      if (v >= 0 && v < points) mIncidenceCounts[v] += 1;
    }
    // Offsets are prefix sums of the counts. Counts {2, 0, 3} give offsets {0, 2, 2, 5}, so point
    // 2's corners sit at mIncidence[2..5).
    mIncidenceOffsets.Resize(points + 1);
    for (int32_t v = 0; v < points; ++v)
      mIncidenceOffsets[v + 1] = mIncidenceOffsets[v] + mIncidenceCounts[v];
    mIncidence.Resize(mIncidenceOffsets[points]);
    // fill is a copy of the offsets used as a write cursor per point, so mIncidenceOffsets itself
    // keeps the range starts.
    ZnxArray<int32_t> fill(mIncidenceOffsets);
    for (int32_t p = 0; p < GetPolygonCount(); ++p) {
      const PolygonRecord& r = mPolygons[p];
      for (int32_t c = 0; c < r.mSize; ++c) {
        const int32_t v = mPolygonVertices[r.mStart + c];
        // Each entry stores the polygon and the corner's position inside that polygon, not the
        // global corner index.
        if (v >= 0 && v < points) mIncidence[fill[v]++] = {p, c};
      }
    }
    BeginEdgeEndCache();
    for (int32_t e = 0; e < GetMeshEdgeCount(); ++e) {
      int32_t a = -1;
      int32_t b = -1;
      GetMeshEdgeEnds(e, a, b);
      // A valid edge (a >= 0) records its ends as an ordered key. SetMeshEdge can then test both
      // directions for duplicates without scanning mEdges.
      if (a >= 0) mEdgeEnds.Insert(OrderedKey(a, b));
    }
    EndEdgeEndCache();
    mCornerEdges.Resize(corners);
    mLookupOn = true;
  }
  // cornerEdges is numbered in walk order. That matches positions in mEdges when mEdges was last
  // built by BuildMeshEdges and not changed since.
  RunEdgeWalk(nullptr, &mCornerEdges);
}

// After this, GetCornerEdge and SetMeshEdge go back to their scanning paths, because mLookupOn is
// false.
void ZnxMesh::EndCornerEdgeLookup() { FreeLookupState(); }

void ZnxMesh::FreeLookupState() {
  mIncidenceCounts.Clear();
  mIncidenceOffsets.Clear();
  mIncidence.Clear();
  // Assigning a fresh map drops every stored key.
  mEdgeEnds = ZnxPairKeyMap();
  mCornerEdges.Clear();
  mLookupOn = false;
}

// Fills two offset/value tables: edgeTable lists, per edge, the polygons using its side, and
// polygonTable lists, per polygon, the edges on its sides. It opens lookup at the start and frees
// it at the end, so any lookup a caller had open is closed as well.
void ZnxMesh::ComputeEdgeAdjacency(AdjacencyTable& edgeTable, AdjacencyTable& polygonTable) {
  BeginCornerEdgeLookup();
  const int32_t polygons = GetPolygonCount();
  const int32_t corners = GetPolygonVertexCount();
  const int32_t points = GetControlPointsCount();
  polygonTable.mOffsets.Clear();
  // Each polygon gets one slot per side. Sizes {3, 4} give offsets {0, 3, 7}.
  polygonTable.mOffsets.Resize(polygons + 1);
  for (int32_t p = 0; p < polygons; ++p)
    polygonTable.mOffsets[p + 1] = polygonTable.mOffsets[p] + mPolygons[p].mSize;
  polygonTable.mValues.Clear();
  polygonTable.mValues.Resize(corners);
  // Slots that no edge fills stay -1.
  for (int32_t& value : polygonTable.mValues) value = -1;
  // freeSlot holds the next free slot of each polygon and starts at that polygon's offset.
  ZnxArray<int32_t> freeSlot(polygonTable.mOffsets);

  const int32_t edges = GetMeshEdgeCount();
  edgeTable.mOffsets.Clear();
  edgeTable.mOffsets.Resize(edges + 1);
  edgeTable.mValues.Clear();
  ZnxPairKeyMap met;
  BeginEdgeEndCache();
  for (int32_t e = 0; e < edges; ++e) {
    // The offset is written before any skip, so an edge that is skipped by a continue gets an
    // empty range.
    edgeTable.mOffsets[e + 1] = edgeTable.mValues.GetCount();
    const int32_t corner = mEdges[e];
    if (corner < 0 || corner >= corners) continue;
    int32_t a = -1;
    int32_t b = -1;
    GetMeshEdgeEnds(e, a, b);
    // met gives an empty range to a later edge whose ordered ends (a, b) were already handled.
    if (a < 0 || a >= points || a + 1 >= mIncidenceOffsets.GetCount() || !met.Insert(OrderedKey(a, b))) continue;
    // Scans only the corners at point a. A polygon is accepted when b is either neighbour of a, so
    // both windings of a shared side are found.
    for (int32_t k = mIncidenceOffsets[a]; k < mIncidenceOffsets[a + 1]; ++k) {
      const Incidence& at = mIncidence[k];
      const PolygonRecord& r = mPolygons[at.mPolygon];
      const int32_t before = r.mStart + (at.mCorner == 0 ? r.mSize - 1 : at.mCorner - 1);
      const int32_t after = r.mStart + (at.mCorner + 1 == r.mSize ? 0 : at.mCorner + 1);
      if (mPolygonVertices[before] != b && mPolygonVertices[after] != b) continue;
      edgeTable.mValues.Add(at.mPolygon);
      // A polygon lists at most as many edges as it has sides.
      int32_t& slot = freeSlot[at.mPolygon];
      if (slot < polygonTable.mOffsets[at.mPolygon + 1]) polygonTable.mValues[slot++] = e;
    }
    edgeTable.mOffsets[e + 1] = edgeTable.mValues.GetCount();
  }
  EndEdgeEndCache();
  EndCornerEdgeLookup();
}

// A negative count leaves the list unchanged.
void ZnxMesh::SetMeshEdgeCount(int32_t count) {
  if (count < 0) return;
  mEdges.Resize(count);
}

// An edge's polygon is the one holding its stored corner. The result is -1 for an out-of-range
// edge or a corner in no polygon.
int32_t ZnxMesh::GetPolygonOfEdge(int32_t edge) const {
  if (edge < 0 || edge >= GetMeshEdgeCount()) return -1;
  return PolygonOfCorner(mEdges[edge]);
}

// Linear scan over the first limit edges, where -1 means all of them. reversed tells whether the
// stored side runs from b to a: a side stored as 3→7 is found by FindMeshEdge(7, 3) with reversed
// true.
int32_t ZnxMesh::FindMeshEdge(int32_t a, int32_t b, bool& reversed, int32_t limit) const {
  const int32_t points = GetControlPointsCount();
  if (a < 0 || a >= points || b < 0 || b >= points) return -1;
  if (limit == -1) limit = GetMeshEdgeCount();
  if (limit < 0 || limit > GetMeshEdgeCount()) return -1;
  for (int32_t e = 0; e < limit; ++e) {
    const int32_t corner = mEdges[e];
    const int32_t p = GetPolygonOfEdge(e);
    if (p < 0) continue;
    const int32_t s = mPolygonVertices[corner];
    // Cheap early reject before looking up the next corner.
    if (s != a && s != b) continue;
    const int32_t t = mPolygonVertices[NextCornerIndex(p, corner)];
    if (s == a && t == b) {
      reversed = false;
      return e;
    }
    if (s == b && t == a) {
      reversed = true;
      return e;
    }
  }
  return -1;
}

// With lookup on, the answer comes from the incidence lists of point a. Otherwise it falls back to
// the linear FindMeshEdge.
int32_t ZnxMesh::GetCornerEdge(int32_t polygon, int32_t corner) const {
  if (polygon < 0 || polygon >= GetPolygonCount()) return -1;
  const PolygonRecord& r = mPolygons[polygon];
  if (corner < 0 || corner >= r.mSize) return -1;
  const int32_t index = r.mStart + corner;
  const int32_t a = mPolygonVertices[index];
  const int32_t b = mPolygonVertices[NextCornerIndex(polygon, index)];
  if (!mLookupOn || mCornerEdges.GetCount() == 0) {
    bool reversed = false;
    return FindMeshEdge(a, b, reversed);
  }
  if (a < 0 || a + 1 >= mIncidenceOffsets.GetCount()) return -1;
  for (int32_t k = mIncidenceOffsets[a]; k < mIncidenceOffsets[a + 1]; ++k) {
    const Incidence& at = mIncidence[k];
    const PolygonRecord& h = mPolygons[at.mPolygon];
    const int32_t here = h.mStart + at.mCorner;
    const int32_t before = h.mStart + (at.mCorner == 0 ? h.mSize - 1 : at.mCorner - 1);
    const int32_t after = h.mStart + (at.mCorner + 1 == h.mSize ? 0 : at.mCorner + 1);
    int32_t answer = -1;
    // When b comes before a in that polygon, the side starts at corner before, so its number is
    // read there. When b comes after a, the side starts at here.
    if (mPolygonVertices[before] == b) answer = mCornerEdges[before];
    else if (mPolygonVertices[after] == b) answer = mCornerEdges[here];
    // A -1 entry does not end the search; the next polygon at a is tried.
    if (answer != -1) return answer;
  }
  return -1;
}

// Both outputs start at -1. For a corner in no polygon, start is still filled and end stays -1.
void ZnxMesh::GetMeshEdgeEnds(int32_t edge, int32_t& start, int32_t& end) const {
  start = -1;
  end = -1;
  if (edge < 0 || edge >= GetMeshEdgeCount()) return;
  const int32_t corner = mEdges[edge];
  if (corner < 0 || corner >= GetPolygonVertexCount()) return;
  start = mPolygonVertices[corner];
  if (mEdgeEndCacheOn && corner < mEdgeEndCache.GetCount() && mEdgeEndCache[corner] != -1) {
    end = mEdgeEndCache[corner];
    return;
  }
  const int32_t p = PolygonOfCorner(corner);
  end = p >= 0 ? mPolygonVertices[NextCornerIndex(p, corner)] : -1;
}

void ZnxMesh::BeginEdgeEndCache() {
  // Begin and End do not nest: a second Begin keeps the existing cache, and the first End clears
  // it.
  if (mEdgeEndCacheOn) return;
  mEdgeEndCache.Resize(GetPolygonVertexCount());
  for (int32_t& value : mEdgeEndCache) value = -1;
  // Only each polygon's last corner is cached, the one whose next corner wraps to mStart. Every
  // other entry stays -1, so GetMeshEdgeEnds falls back to PolygonOfCorner for it.
  for (const PolygonRecord& r : mPolygons)
    if (r.mSize > 0) mEdgeEndCache[r.mStart + r.mSize - 1] = mPolygonVertices[r.mStart];
  mEdgeEndCacheOn = true;
}

void ZnxMesh::EndEdgeEndCache() {
  if (!mEdgeEndCacheOn) return;
  mEdgeEndCache.Clear();
  mEdgeEndCacheOn = false;
}

// Returns edge on success, -2 when check finds a and b already joined by an edge, and -1 for bad
// input or when no side joins a and b. In lookup mode the duplicate test uses mEdgeEnds; otherwise
// it scans the first limit edges.
int32_t ZnxMesh::SetMeshEdge(int32_t edge, int32_t a, int32_t b, bool check, int32_t limit) {
  const int32_t points = GetControlPointsCount();
  if (a < 0 || a >= points || b < 0 || b >= points) return -1;
  if (edge < 0 || edge >= GetMeshEdgeCount()) return -1;
  if (check) {
    if (mLookupOn) {
      if (mEdgeEnds.Contains(OrderedKey(a, b)) || mEdgeEnds.Contains(OrderedKey(b, a))) return -2;
    } else {
      bool reversed = false;
      if (FindMeshEdge(a, b, reversed, limit == -1 ? GetMeshEdgeCount() : limit) >= 0) return -2;
    }
  }
  if (mLookupOn) {
    if (a + 1 >= mIncidenceOffsets.GetCount()) return -1;
    for (int32_t k = mIncidenceOffsets[a]; k < mIncidenceOffsets[a + 1]; ++k) {
      const Incidence& at = mIncidence[k];
      const PolygonRecord& h = mPolygons[at.mPolygon];
      const int32_t before = h.mStart + (at.mCorner == 0 ? h.mSize - 1 : at.mCorner - 1);
      const int32_t after = h.mStart + (at.mCorner + 1 == h.mSize ? 0 : at.mCorner + 1);
      // When b comes before a, the side starts at before, so the ends are stored as (b, a) and
      // that ordered key is added.
      if (mPolygonVertices[before] == b) {
        mEdges[edge] = before;
        mEdgeEnds.Insert(OrderedKey(b, a));
        return edge;
      }
      if (mPolygonVertices[after] == b) {
        mEdges[edge] = h.mStart + at.mCorner;
        mEdgeEnds.Insert(OrderedKey(a, b));
        return edge;
      }
    }
    return -1;
  }
  // Without lookup, the lowest corner whose side joins a and b is chosen.
  for (int32_t i = 0; i < GetPolygonVertexCount(); ++i) {
    if (IsCornerOnEdge(i, a, b)) {
      mEdges[edge] = i;
      return edge;
    }
  }
  return -1;
}

// With check, a pair that is already an edge gives -1. A placeholder entry is appended and
// SetMeshEdge fills it. If no side joins a and b, the placeholder is removed and -1 is returned.
int32_t ZnxMesh::AddMeshEdge(int32_t a, int32_t b, bool check) {
  bool reversed = false;
  if (check && FindMeshEdge(a, b, reversed) >= 0) return -1;
  mEdges.Add(0);
  const int32_t result = SetMeshEdge(GetMeshEdgeCount() - 1, a, b, false);
  if (result < 0) mEdges.RemoveLast();
  return result;
}

// A side that is already an edge, in either direction, gives -1 and adds nothing.
int32_t ZnxMesh::AddCornerEdge(int32_t polygon, int32_t corner) {
  if (polygon < 0 || polygon >= GetPolygonCount()) return -1;
  const PolygonRecord& r = mPolygons[polygon];
  if (corner < 0 || corner >= r.mSize) return -1;
  const int32_t index = r.mStart + corner;
  const int32_t a = mPolygonVertices[index];
  const int32_t b = mPolygonVertices[NextCornerIndex(polygon, index)];
  bool reversed = false;
  if (FindMeshEdge(a, b, reversed) >= 0) return -1;
  return AddMeshEdge(a, b, false);
}

// Points edge at this corner's side only when FindMeshEdge finds no edge for that side. Its scan
// includes the edge being set.
bool ZnxMesh::SetCornerEdge(int32_t edge, int32_t polygon, int32_t corner) {
  if (edge < 0 || edge >= GetMeshEdgeCount()) return false;
  if (polygon < 0 || polygon >= GetPolygonCount()) return false;
  const PolygonRecord& r = mPolygons[polygon];
  if (corner < 0 || corner >= r.mSize) return false;
  const int32_t index = r.mStart + corner;
  bool reversed = false;
  if (FindMeshEdge(mPolygonVertices[index], mPolygonVertices[NextCornerIndex(polygon, index)],
                   reversed) >= 0)
    return false;
  mEdges[edge] = index;
  return true;
}

// Needs layer 0 and strictly ascending indices inside [0, edge count). Returns 0 for an empty
// list, -1 with nothing removed on bad input, and otherwise the count removed. Edges are removed
// from highest to lowest, so {1, 4} removes 4 and then 1, and the lower index does not shift.
int32_t ZnxMesh::RemoveMeshEdges(const ZnxArray<int32_t>& edges) {
  const int32_t n = edges.GetCount();
  ZnxLayer* layer = GetLayer(0);
  if (n == 0) return 0;
  if (!layer || edges[n - 1] >= GetMeshEdgeCount() || edges[0] < 0) return -1;
  for (int32_t i = 1; i < n; ++i)
    if (edges[i] <= edges[i - 1]) return -1;
  ZnxArray<int32_t> descending;
  for (int32_t i = n - 1; i >= 0; --i) {
    descending.Add(edges[i]);
    mEdges.RemoveAt(edges[i]);
  }
  // Only these four elements of layer 0 are trimmed, and only when they are mapped by edge.
  ZnxLayerElement* elements[] = {layer->GetSmoothing(), layer->GetVisibility(),
                                 layer->GetEdgeCrease(), layer->GetUserData()};
  auto removeAll = [&](ZnxLayerElementArray* array) {
    ZnxRemoveArrayPositions(array, descending);
  };
  for (ZnxLayerElement* element : elements) {
    if (!element || element->GetMappingMode() != ZnxLayerElement::eByEdge) continue;
    const int32_t ref = element->GetReferenceMode();
    // For index-to-direct elements only the index entries are removed; the direct array is left as
    // it is.
    if (ref == ZnxLayerElement::eIndexToDirect) {
      removeAll(element->GetIndexArray());
    } else if (ref == ZnxLayerElement::eDirect) {
      // User data keeps one array per channel, and each of them is trimmed.
      if (element->GetKind() != ZnxLayerElement::eUserData) {
        removeAll(element->GetDirectArray());
        continue;
      }
      auto* user = static_cast<ZnxLayerElementUserData*>(element);
      for (int32_t c = 0; c < user->GetChannelCount(); ++c) removeAll(user->GetChannelArray(c));
    }
  }
  return n;
}
