// Smoothing between its two forms: a soft flag per edge and a smoothing-group mask per
// polygon, and edge smoothing derived from a mesh's normals.

#include <cmath>
#include <cstdint>
#include <map>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/utils/znx_geometry_converter.h"

namespace {

// Returns the smoothing element of the layer GetLayer finds for n with the smoothing type, or
// nullptr for a null mesh, a negative index or no such layer.
ZnxLayerElementSmoothing* SmoothingOfLayer(ZnxMesh* mesh, int32_t n) {
  if (!mesh || n < 0) return nullptr;
  ZnxLayer* layer = mesh->GetLayer(n, ZnxLayerElement::eSmoothing, false);
  return layer ? layer->GetSmoothing() : nullptr;
}

// Polygons of an edge, or edges of a polygon, from an adjacency table.
struct Span {
  // Half-open range: begin points at the first value, end just past the last.
  const int32_t* begin;
  const int32_t* end;
};
Span Entries(const ZnxMesh::AdjacencyTable& table, int32_t at) {
  // Row at spans mOffsets[at] up to mOffsets[at + 1], so offsets hold one more entry than rows;
  // with offsets {0, 2, 5}, row 1 is values 2..4 and row 2 is out of range and empty.
  if (at < 0 || at + 1 >= table.mOffsets.GetCount()) return {nullptr, nullptr};
  const int32_t* values = table.mValues.GetData();
  return {values + table.mOffsets[at], values + table.mOffsets[at + 1]};
}

}  // namespace

// Turns by-edge, direct smoothing into per-polygon group masks. Polygons joined by soft edges are
// grown breadth-first into regions; a region that has any soft edge gets the lowest bit not held
// by settled polygons across its members' hard edges, and each recorded pair across a soft edge
// gets a further bit shared by both sides. The element is rewritten only at the end, so every
// false return, including running out of the 32 bits, leaves it unchanged.
bool ZnxGeometryConverter::ConvertEdgeSmoothingToGroups(ZnxMesh* mesh, int32_t layerIndex) {
  ZnxLayerElementSmoothing* element = SmoothingOfLayer(mesh, layerIndex);
  if (!element || element->GetMappingMode() != ZnxLayerElement::eByEdge ||
      element->GetReferenceMode() != ZnxLayerElement::eDirect) {
    return false;
  }
  // Edges are built on demand before adjacency is computed.
  if (mesh->GetMeshEdgeCount() == 0) mesh->BuildMeshEdges();
  ZnxMesh::AdjacencyTable edgePolygons, polygonEdges;
  // edgePolygons gives the polygons of each edge and polygonEdges the edges of each polygon; both
  // are read through Entries.
  mesh->ComputeEdgeAdjacency(edgePolygons, polygonEdges);
  const int32_t polygons = mesh->GetPolygonCount();
  const int32_t edges = mesh->GetMeshEdgeCount();
  // Edges without a value are hard.
  ZnxArray<int32_t> soft;
  soft.Resize(edges);
  for (int32_t e = 0; e < edges; ++e) soft[e] = element->GetDirectArray().GetAt(e) != 0;

  // masks hold each polygon's group bits; visited marks polygons settled in a region, queued those
  // put on the current region's queue, and regionOf the seed of the region a polygon joined while
  // that region grows.
  ZnxArray<uint32_t> masks;
  ZnxArray<uint8_t> visited, queued;
  ZnxArray<int32_t> regionOf;
  masks.Resize(polygons);
  visited.Resize(polygons);
  queued.Resize(polygons);
  regionOf.Resize(polygons);
  for (int32_t p = 0; p < polygons; ++p) {
    masks[p] = 0;
    visited[p] = 0;
    queued[p] = 0;
    regionOf[p] = -1;
  }
  // A soft edge from a member e to a settled polygon not marked as queued here, to be bridged
  // later with a shared bit.
  struct Pair {
    int32_t earlier;
    int32_t member;
  };
  ZnxArray<int32_t> members, queue, softEdges;
  ZnxArray<Pair> pairs;
  // A polygon p may take bit b when p holds it already or nothing across its hard edges does.
  auto bitFree = [&](int32_t p, uint32_t bit) {
    if (masks[p] & bit) return true;
    for (Span es = Entries(polygonEdges, p); es.begin != es.end; ++es.begin) {
      const int32_t edge = *es.begin;
      if (edge < 0 || edge >= edges || soft[edge]) continue;
      for (Span ps = Entries(edgePolygons, edge); ps.begin != ps.end; ++ps.begin) {
        if (*ps.begin != p && (masks[*ps.begin] & bit)) return false;
      }
    }
    return true;
  };

  // Every polygon not yet settled seeds a region; one rolled back for a conflict comes up again
  // later as a seed of its own.
  for (int32_t s = 0; s < polygons; ++s) {
    if (visited[s]) continue;
    members.Clear();
    pairs.Clear();
    queue.Clear();
    // forbidden gathers the bits of settled polygons across any member's hard edges; metSoft
    // records whether the region touched a soft edge at all.
    uint32_t forbidden = 0;
    bool metSoft = false;
    queue.Add(s);
    // The queue grows while it is read, so it is walked by index.
    for (int32_t head = 0; head < queue.GetCount(); ++head) {
      const int32_t e = queue[head];
      members.Add(e);
      visited[e] = 1;
      regionOf[e] = s;
      uint32_t neighbours = 0;
      bool conflict = false;
      softEdges.Clear();
      for (Span es = Entries(polygonEdges, e); es.begin != es.end; ++es.begin) {
        const int32_t edge = *es.begin;
        if (edge < 0 || edge >= edges) continue;
        if (soft[edge]) {
          metSoft = true;
          softEdges.Add(edge);
          continue;
        }
        for (Span ps = Entries(edgePolygons, edge); ps.begin != ps.end; ++ps.begin) {
          const int32_t other = *ps.begin;
          // Only settled polygons carry bits; unsettled ones impose nothing yet.
          if (other == e || !visited[other]) continue;
          neighbours |= masks[other];
          // A hard edge to a polygon already in this region would force two members of one region
          // apart, since a region shares one bit.
          if (regionOf[other] == s) conflict = true;
        }
      }
      if (conflict) {
        // Across a hard edge from a member: it starts or joins another region later.
        members.RemoveLast();
        visited[e] = 0;
        regionOf[e] = -1;
        continue;
      }
      // Only accepted members add their hard-edge neighbours' bits.
      forbidden |= neighbours;
      for (int32_t edge : softEdges) {
        for (Span ps = Entries(edgePolygons, edge); ps.begin != ps.end; ++ps.begin) {
          const int32_t other = *ps.begin;
          // A polygon already on this queue is skipped; an unsettled one is queued, and a settled
          // one not marked queued becomes a pair with e.
          if (queued[other]) continue;
          if (!visited[other]) {
            queue.Add(other);
            queued[other] = 1;
          } else {
            pairs.Add({other, e});
          }
        }
      }
    }
    // Queue and region marks are reset so the next seed starts clean, while masks and visited
    // persist.
    for (int32_t q : queue) queued[q] = 0;
    for (int32_t m : members) regionOf[m] = -1;
    // A region with no soft edges keeps mask 0.
    if (!metSoft) continue;
    if (forbidden == 0xFFFFFFFFu) return false;
    // Takes the lowest bit not forbidden: with forbidden 0b0101, bit ends as 0b0010; the all-ones
    // check above keeps the shift from running bit down to 0.
    uint32_t bit = 1;
    while (forbidden & bit) bit <<= 1;
    for (int32_t m : members) masks[m] = bit;
    // Each pair gets the lowest bit that is neither forbidden here nor clashing across the earlier
    // polygon's hard edges, added to both polygons; b becomes 0 after bit 31, which ends the
    // search.
    for (const Pair& pair : pairs) {
      bool placed = false;
      for (uint32_t b = 1; b != 0 && !placed; b <<= 1) {
        if ((forbidden & b) || !bitFree(pair.earlier, b)) continue;
        masks[pair.earlier] |= b;
        masks[pair.member] |= b;
        placed = true;
      }
      if (!placed) return false;
    }
  }

  // Masks are stored as int32_t, so a mask holding bit 31 reads back negative.
  element->SetMappingMode(ZnxLayerElement::eByPolygon);
  ZnxLayerElementArrayTemplate<int32_t>& values = element->GetDirectArray();
  values.Clear();
  values.Resize(polygons);
  for (int32_t p = 0; p < polygons; ++p) values.SetAt(p, static_cast<int32_t>(masks[p]));
  return true;
}

// Turns per-polygon group masks back into per-edge soft flags: an edge is soft when all its
// polygons share at least one bit.
bool ZnxGeometryConverter::ConvertGroupSmoothingToEdges(ZnxMesh* mesh, int32_t layerIndex) {
  ZnxLayerElementSmoothing* element = SmoothingOfLayer(mesh, layerIndex);
  if (!element || element->GetMappingMode() != ZnxLayerElement::eByPolygon ||
      element->GetReferenceMode() != ZnxLayerElement::eDirect) {
    return false;
  }
  if (mesh->GetMeshEdgeCount() == 0) mesh->BuildMeshEdges();
  ZnxMesh::AdjacencyTable edgePolygons, polygonEdges;
  mesh->ComputeEdgeAdjacency(edgePolygons, polygonEdges);
  const int32_t edges = mesh->GetMeshEdgeCount();
  ZnxLayerElementArrayTemplate<int32_t>& values = element->GetDirectArray();
  ZnxArray<int32_t> result;
  result.Resize(edges);
  for (int32_t e = 0; e < edges; ++e) {
    Span ps = Entries(edgePolygons, e);
    // An edge with no polygons is marked soft.
    if (ps.begin == ps.end) {
      result[e] = 1;
      continue;
    }
    // Starting from all ones, ANDing every polygon's mask keeps only shared bits: masks 0b0110 and
    // 0b0011 leave 0b0010, soft; 0b0100 and 0b0011 leave 0, hard; a lone polygon makes the edge
    // soft when its mask is nonzero.
    uint32_t common = 0xFFFFFFFFu;
    for (; ps.begin != ps.end; ++ps.begin) common &= static_cast<uint32_t>(values.GetAt(*ps.begin));
    result[e] = common != 0 ? 1 : 0;
  }
  element->SetMappingMode(ZnxLayerElement::eByEdge);
  // The flags are collected in result first because values is read per polygon above and then
  // overwritten with one entry per edge.
  values.Clear();
  values.Resize(edges);
  for (int32_t e = 0; e < edges; ++e) values.SetAt(e, result[e]);
  return true;
}

// Builds a new by-edge, direct smoothing element from layer 0's normals and installs it on the
// layer GetLayer finds for index 0 with the smoothing type, clearing the element held there, or on
// layer 0, created if the mesh has none. Normals must be mapped by control point or by polygon
// vertex and must not use eIndex references.
bool ZnxGeometryConverter::ComputeEdgeSmoothingFromNormals(ZnxMesh* mesh) {
  if (!mesh) return false;
  ZnxLayer* normalLayer = mesh->GetLayer(0, ZnxLayerElement::eNormal, false);
  ZnxLayerElementNormal* normals = normalLayer ? normalLayer->GetNormals() : nullptr;
  if (!normals) return false;
  const int32_t mapping = normals->GetMappingMode();
  const int32_t reference = normals->GetReferenceMode();
  if ((mapping != ZnxLayerElement::eByVertice && mapping != ZnxLayerElement::eByPolygonVertex) ||
      reference == ZnxLayerElement::eIndex) {
    return false;
  }
  if (mesh->GetMeshEdgeCount() == 0) mesh->BuildMeshEdges();
  const int32_t edges = mesh->GetMeshEdgeCount();
  ZnxLayerElementSmoothing* smoothing = ZnxLayerElementSmoothing::Create(mesh, "");
  if (!smoothing) return false;
  smoothing->SetMappingMode(ZnxLayerElement::eByEdge);
  smoothing->SetReferenceMode(ZnxLayerElement::eDirect);
  ZnxLayerElementArrayTemplate<int32_t>& values = smoothing->GetDirectArray();
  values.Resize(edges);
  if (ZnxLayer* held = mesh->GetLayer(0, ZnxLayerElement::eSmoothing, false)) {
    if (ZnxLayerElementSmoothing* old = held->GetSmoothing()) old->Clear();
    held->SetSmoothing(smoothing);
  } else {
    ZnxLayer* first = mesh->GetLayer(0);
    if (!first) first = mesh->GetLayer(mesh->CreateLayer());
    if (!first) return false;
    first->SetSmoothing(smoothing);
  }
  // With normals by control point, every edge is marked soft.
  if (mapping == ZnxLayerElement::eByVertice) {
    for (int32_t e = 0; e < edges; ++e) values.SetAt(e, 1);
    return true;
  }

  // Edges by their (start, end) control points.
  std::map<uint64_t, int32_t> byEnds;
  // Packs the start into the high 32 bits and the end into the low 32; casting through uint32_t
  // keeps a negative index from sign-extending into the high half, so key(2, 5) is
  // 0x0000000200000005.
  auto key = [](int32_t a, int32_t b) { return (uint64_t(uint32_t(a)) << 32) | uint32_t(b); };
  // GetMeshEdgeEnds is called only between BeginEdgeEndCache and EndEdgeEndCache.
  mesh->BeginEdgeEndCache();
  for (int32_t e = 0; e < edges; ++e) {
    int32_t a = -1, b = -1;
    mesh->GetMeshEdgeEnds(e, a, b);
    // emplace keeps the first edge when two share the same ends.
    byEnds.emplace(key(a, b), e);
  }
  mesh->EndEdgeEndCache();
  // Two sides per edge, each a pair of polygon-vertex positions ordered as the edge's key;
  // -1 in the first marks an edge met a third time.
  struct Side {
    int32_t a = 0, b = 0;
    bool set = false;
  };
  ZnxArray<Side> sides;
  sides.Resize(2 * edges);
  for (int32_t i = 0; i < 2 * edges; ++i) sides[i] = Side();
  ZnxArray<uint8_t> crowded;
  crowded.Resize(edges);
  for (int32_t e = 0; e < edges; ++e) crowded[e] = 0;
  const int32_t* corners = mesh->GetPolygonVertices();
  for (int32_t p = 0, polygons = mesh->GetPolygonCount(); p < polygons; ++p) {
    const int32_t start = mesh->GetPolygonVertexIndex(p);
    const int32_t size = mesh->GetPolygonSize(p);
    for (int32_t k = 0; k < size; ++k) {
      const int32_t j = start + k;
      const int32_t next = start + (k + 1) % size;
      int32_t first = j, second = next;
      // A corner pair is looked up as stored, then reversed; when found reversed, first and second
      // swap so every side records positions in the edge's own start-to-end order, e.g. for an
      // edge stored as (3, 7) a polygon walking 7 → 3 records (next, j).
      auto found = byEnds.find(key(corners[j], corners[next]));
      if (found == byEnds.end()) {
        found = byEnds.find(key(corners[next], corners[j]));
        first = next;
        second = j;
      }
      // A corner pair matching no edge is skipped.
      if (found == byEnds.end()) continue;
      const int32_t e = found->second;
      // The first two polygons to use an edge fill its two sides; a third marks it crowded.
      if (!sides[2 * e].set) {
        sides[2 * e] = {first, second, true};
      } else if (!sides[2 * e + 1].set) {
        sides[2 * e + 1] = {first, second, true};
      } else {
        crowded[e] = 1;
      }
    }
  }
  ZnxLayerElementArrayTemplate<ZnxVector4>& direct = normals->GetDirectArray();
  ZnxLayerElementArrayTemplate<int32_t>& index = normals->GetIndexArray();
  // Maps a polygon-vertex position to its normal, through the index array for index-to-direct
  // references.
  auto normalAt = [&](int32_t position) {
    if (reference == ZnxLayerElement::eIndexToDirect) position = index.GetAt(position);
    return direct.GetAt(position);
  };
  // Compares x, y and z only, each within 1e-6; w is ignored.
  auto same = [](const ZnxVector4& u, const ZnxVector4& v) {
    for (int i = 0; i < 3; ++i) {
      if (std::fabs(u[i] - v[i]) > 1e-6) return false;
    }
    return true;
  };
  for (int32_t e = 0; e < edges; ++e) {
    // Border edges with a single side and crowded edges are not marked soft here.
    if (crowded[e] || !sides[2 * e + 1].set) continue;
    const Side& one = sides[2 * e];
    const Side& two = sides[2 * e + 1];
    // Because both sides follow the edge's order, a with a and b with b compare normals at the
    // same control point, and the edge is soft only when both ends match.
    if (same(normalAt(one.a), normalAt(two.a)) && same(normalAt(one.b), normalAt(two.b))) values.SetAt(e, 1);
  }
  return true;
}
