/*
 * Maps geometry through a nine-cell grid and builds image meshes cut along that grid.
 * Scale9GridMapper turns the grid, its bounds and the owner matrix into nine affine cell maps: in
 * owner space each border keeps its source length unless the two opposite borders together would
 * overflow, and the centre cells take what is left. A point is classed by which side of each grid
 * line it lies on, sent into owner space by its cell's map, and brought back by the combined
 * inverse matrices. Scale9ImageMesh::Build clips an image quad along the grid lines, collects each
 * cell's piece, orders its vertices around their centroid, fans them into triangles, and finally
 * maps every vertex through the mapper.
 */
#include "uikit/render/mesh/scale9_grid.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/render/mesh/affine_map.h"
#include "uikit/render/mesh/quick_sort.h"

#include <cmath>
#include <cstring>

namespace Calyxa::Render {

namespace {

// Indexed by the 4-bit code from RegionCode; the value is a row-major cell index into cells_.
constexpr uint8_t kCellOfCode[16] = {4, 5, 7, 8, 3, 0, 6, 0, 1, 2, 0, 0, 0, 0, 0, 0};
// A direction of 45 degrees: GetScale measures the cells along it.
constexpr float kDiagonal = 0.70710677f;

float Length(float x, float y) { return std::sqrt(x * x + y * y); }

}  // namespace

// back_ combines, through Append, the inverses of owner and childToOwner, plus `extra` in the
// other constructor. Compute needs grid_, bounds_ and owner_ set first.
Scale9GridMapper::Scale9GridMapper(const RectF& grid, const Matrix2x4& owner, const Matrix2x4& childToOwner,
                                   const RectF& bounds)
    : grid_(grid), owner_(owner), childToOwner_(childToOwner), bounds_(bounds), region_(grid) {
  back_ = InverseOf(owner_);
  back_.Append(InverseOf(childToOwner_));
  Compute();
}

Scale9GridMapper::Scale9GridMapper(const Scale9Data& data, const Matrix2x4& extra)
    : grid_(data.Grid), owner_(data.Owner), childToOwner_(data.ChildToOwner), bounds_(data.Bounds), region_(data.Grid) {
  back_ = InverseOf(owner_);
  back_.Append(InverseOf(childToOwner_));
  back_.Append(extra);
  Compute();
}

// The bounds are pushed out so the grid lies strictly inside them, by at least kMinMargin on each
// side that touched or crossed them.
void Scale9GridMapper::Compute() {
  const float gx1 = grid_.x1, gy1 = grid_.y1, gx2 = grid_.x2, gy2 = grid_.y2;
  float bx1 = bounds_.x1, by1 = bounds_.y1, bx2 = bounds_.x2, by2 = bounds_.y2;
  if (bx1 >= gx1) bx1 = gx1 - kMinMargin;
  if (by1 >= gy1) by1 = gy1 - kMinMargin;
  if (gx2 >= bx2) bx2 = gx2 + kMinMargin;
  if (gy2 >= by2) by2 = gy2 + kMinMargin;

  float p00x = bx1, p00y = by1, p10x = bx2, p10y = by1, p01x = bx1, p01y = by2, p11x = bx2, p11y = by2;
  MapPoint(owner_, &p00x, &p00y);
  MapPoint(owner_, &p10x, &p10y);
  MapPoint(owner_, &p01x, &p01y);
  MapPoint(owner_, &p11x, &p11y);
  // c and h are the owner-space lengths of the bounds' top and right edges. A zero length becomes
  // 0.001, so the divisions below stay finite.
  float c = Length(p10x - p00x, p10y - p00y);
  float h = Length(p11x - p10x, p11y - p10y);
  if (c == 0.0f) c = 0.001f;
  if (h == 0.0f) h = 0.001f;

  // Each border's fraction is its source length over the mapped edge length, so in owner space the
  // border keeps its source length. When two fractions pass 1, both are divided by their sum plus
  // 0.05: with c = 100 and borders of 60 and 50, 1.1 becomes about 0.52 and 0.43, leaving about
  // 0.04 for the middle column.
  float j = (gx1 - bx1) / c, i = (bx2 - gx2) / c;
  float l = (gy1 - by1) / h, k = (by2 - gy2) / h;
  if (i + j > 1.0f) {
    const float s = i + j + 0.05f;
    i /= s;
    j /= s;
  }
  if (k + l > 1.0f) {
    const float s = k + l + 0.05f;
    k /= s;
    l /= s;
  }

  const float cols[4] = {0.0f, j, 1.0f - i, 1.0f};
  const float rows[4] = {0.0f, l, 1.0f - k, 1.0f};
  const float srcX[4] = {bx1, gx1, gx2, bx2};
  const float srcY[4] = {by1, gy1, gy2, by2};
  // u and v are the mapped top and left edges; lattice(col, row) lies cols[col] along u and
  // rows[row] along v.
  const float ux = p10x - p00x, uy = p10y - p00y, vx = p01x - p00x, vy = p01y - p00y;
  auto lattice = [&](unsigned col, unsigned row, float* out) {
    out[0] = p00x + cols[col] * ux + rows[row] * vx;
    out[1] = p00y + cols[col] * uy + rows[row] * vy;
  };
  for (unsigned row = 0; row < 3; ++row) {
    for (unsigned col = 0; col < 3; ++col) {
      // Top-left, top-right and bottom-right corners of the source cell onto the lattice.
      const float s[6] = {srcX[col], srcY[row], srcX[col + 1], srcY[row], srcX[col + 1], srcY[row + 1]};
      float d[6];
      lattice(col, row, d);
      lattice(col + 1, row, d + 2);
      lattice(col + 1, row + 1, d + 4);
      // Three point pairs fix an affine map, so each cell gets the map that sends its source cell
      // onto its lattice cell.
      cells_[row * 3 + col] = ThreePointMap(s, d);
    }
  }
  region_ = grid_;
}

// Bit 8 means above the grid, 4 left of it, 2 below and 1 right of it; a point on a grid line
// counts as inside.
unsigned Scale9GridMapper::RegionCode(float x, float y) const {
  unsigned code = 0;
  if (y < region_.y1) code |= 8;
  if (x < region_.x1) code |= 4;
  if (y > region_.y2) code |= 2;
  if (x > region_.x2) code |= 1;
  return code;
}

unsigned Scale9GridMapper::CellOfCode(unsigned code) { return kCellOfCode[code & 15]; }

// The code selects the cell map that carries the point into owner space, and back_ then returns it
// to the caller's space. The code is returned so callers know which cell was used.
unsigned Scale9GridMapper::MapVertex(float* x, float* y) const {
  const unsigned code = RegionCode(*x, *y);
  MapPoint(cells_[CellOfCode(code)], x, y);
  MapPoint(back_, x, y);
  return code;
}

// Takes a child-space point; childToOwner first moves it into the grid's space.
unsigned Scale9GridMapper::Transform(float* x, float* y) const {
  MapPoint(childToOwner_, x, y);
  return MapVertex(x, y);
}

// Only the four corners are transformed, and the result is the box around those four points.
RectF Scale9GridMapper::TransformBounds(const RectF& r) const {
  const float cx[4] = {r.x1, r.x2, r.x2, r.x1};
  const float cy[4] = {r.y1, r.y1, r.y2, r.y2};
  RectF out;
  for (unsigned i = 0; i < 4; ++i) {
    float x = cx[i], y = cy[i];
    Transform(&x, &y);
    if (i == 0) {
      out = RectF{x, y, x, y};
    } else {
      out.x1 = std::fmin(out.x1, x);
      out.y1 = std::fmin(out.y1, y);
      out.x2 = std::fmax(out.x2, x);
      out.y2 = std::fmax(out.y2, y);
    }
  }
  return out;
}

// Averages, over the nine cells, each linear part applied to the unit diagonal. For an identity or
// rotation cell the term is 1.
float Scale9GridMapper::GetScale() const {
  float sum = 0.0f;
  for (const Matrix2x4& m : cells_) {
    sum += Length((m.M[0][0] + m.M[0][1]) * kDiagonal, (m.M[1][0] + m.M[1][1]) * kDiagonal);
  }
  return sum / 9.0f;
}

// Averages the length of the first matrix column over the top row of cells (0 to 2). GetYScale
// does the same with the second column over cells 0, 3 and 6.
float Scale9GridMapper::GetXScale() const {
  float sum = 0.0f;
  for (unsigned cell : {0u, 1u, 2u}) sum += Length(cells_[cell].M[0][0], cells_[cell].M[1][0]);
  return sum / 3.0f;
}

float Scale9GridMapper::GetYScale() const {
  float sum = 0.0f;
  for (unsigned cell : {0u, 3u, 6u}) sum += Length(cells_[cell].M[0][1], cells_[cell].M[1][1]);
  return sum / 3.0f;
}

// --- Image mesh ------------------------------------------------------------------------------

uint32_t Scale9ImageMesh::AddVertex(float x, float y, float u, float v) {
  // There is no bounds check here; Build compares against kMaxVertices before each vertex it adds
  // after the corners.
  vertices_[vertexCount_] = Vertex{x, y, u, v};
  return vertexCount_++;
}

// On failure the vertex count and indices are emptied and false is returned. entries_ is scratch
// space and is emptied on both paths.
bool Scale9ImageMesh::Build(MemoryHeap* heap, const Scale9GridMapper& mapper, const RectF& rect,
                            const Matrix2x4& textureMatrix, const Matrix2x4& orientation) {
  vertexCount_ = 0;
  indices_.Reset();
  entries_.Reset();
  indices_.SetHeap(heap);
  entries_.SetHeap(heap);
  const RectF& g = mapper.GetGrid();

  // The quad in the owner's space.
  float qx[4] = {rect.x1, rect.x2, rect.x2, rect.x1};
  float qy[4] = {rect.y1, rect.y1, rect.y2, rect.y2};
  for (unsigned i = 0; i < 4; ++i) MapPoint(mapper.GetChildToOwner(), &qx[i], &qy[i]);

  // Texture coordinates: the orientation's flip about the unit square's centre, then the
  // texture matrix, applied to the point's parallelogram coordinates.
  Matrix2x4 flip;
  flip.SetIdentity();
  for (unsigned r = 0; r < 2; ++r) {
    for (unsigned c = 0; c < 2; ++c) {
      const float e = orientation.M[r][c];
      // Each linear entry snaps to -1 or 1 by its sign, or stays as it is when its magnitude is
      // under 0.00001, so only the orientation's signs reach the texture coordinates.
      flip.M[r][c] = e <= -0.00001f ? -1.0f : (e >= 0.00001f ? 1.0f : e);
    }
  }
  Matrix2x4 toCentre, fromCentre;
  toCentre.SetIdentity();
  toCentre.M[0][3] = toCentre.M[1][3] = -0.5f;
  fromCentre.SetIdentity();
  fromCentre.M[0][3] = fromCentre.M[1][3] = 0.5f;
  Matrix2x4 uvMatrix;
  uvMatrix.SetToProduct3(toCentre, flip, fromCentre);
  uvMatrix.Append(textureMatrix);
  // uvAt solves point = q0 + a*e + b*f by Cramer's rule, where e and f are the quad's edges from
  // corner 0. For a parallelogram the corners get (0,0), (1,0), (1,1) and (0,1); a degenerate quad
  // gives (0,0) everywhere. The result then passes through uvMatrix.
  const float ex = qx[1] - qx[0], ey = qy[1] - qy[0], fx = qx[3] - qx[0], fy = qy[3] - qy[0];
  const float det = ex * fy - ey * fx;
  auto uvAt = [&](float x, float y, float* u, float* v) {
    float a = 0.0f, b = 0.0f;
    if (det != 0.0f) {
      const float dx = x - qx[0], dy = y - qy[0];
      a = (dx * fy - dy * fx) / det;
      b = (ex * dy - ey * dx) / det;
    }
    *u = a;
    *v = b;
    MapPoint(uvMatrix, u, v);
  };

  bool ok = true;
  // Corners.
  for (unsigned i = 0; i < 4; ++i) {
    float u, v;
    uvAt(qx[i], qy[i], &u, &v);
    const uint32_t vi = AddVertex(qx[i], qy[i], u, v);
    // An entry pairs a region code with a vertex, and sorting on the code later gathers each
    // region's vertices. A corner belongs to one region.
    ok = ok && entries_.Push(SortEntry{mapper.RegionCode(qx[i], qy[i]), vi, 0.0f});
  }
  // Edge crossings with the four grid lines, lines taken as unbounded.
  const float halfW = (g.x2 - g.x1) * 0.5f, halfH = (g.y2 - g.y1) * 0.5f;
  struct Line {
    bool horizontal;
    float at;
  };
  const Line lines[4] = {{true, g.y1}, {false, g.x2}, {true, g.y2}, {false, g.x1}};
  for (unsigned e = 0; e < 4 && ok; ++e) {
    const float ax = qx[e], ay = qy[e], dx = qx[(e + 1) % 4] - ax, dy = qy[(e + 1) % 4] - ay;
    for (const Line& line : lines) {
      // Cross product of the edge with the line's direction.
      const float denom = line.horizontal ? dy : dx;
      // An edge nearly parallel to the line gives no crossing. t keeps a small tolerance so that
      // crossings at an edge's ends are not lost.
      if (std::fabs(denom) < 0.001f) continue;
      const float t = line.horizontal ? (line.at - ay) / dy : (line.at - ax) / dx;
      if (!(t >= -0.00001f && t <= 1.00001f)) continue;
      const float x = line.horizontal ? ax + dx * t : line.at;
      const float y = line.horizontal ? line.at : ay + dy * t;
      // The vertex cap stops only this edge's line loop; the next edge checks it again.
      if (vertexCount_ >= kMaxVertices) break;
      float u, v;
      uvAt(x, y, &u, &v);
      const uint32_t vi = AddVertex(x, y, u, v);
      const unsigned codeA = line.horizontal ? mapper.RegionCode(x, y - halfH) : mapper.RegionCode(x - halfW, y);
      const unsigned codeB = line.horizontal ? mapper.RegionCode(x, y + halfH) : mapper.RegionCode(x + halfW, y);
      ok = entries_.Push(SortEntry{codeA, vi, 0.0f}) && entries_.Push(SortEntry{codeB, vi, 0.0f});
      if (!ok) break;
    }
  }
  // Inner grid corners that lie in the quad, each shared by the four cells that meet there.
  const float gcx[4] = {g.x1, g.x2, g.x2, g.x1};
  const float gcy[4] = {g.y1, g.y1, g.y2, g.y2};
  static constexpr uint8_t kCornerCodes[4][4] = {{0, 4, 12, 8}, {1, 0, 8, 9}, {3, 2, 0, 1}, {2, 6, 4, 0}};
  for (unsigned c = 0; c < 4 && ok; ++c) {
    // A grid corner is inside the convex quad when it lies on one side of all four edges, in
    // either winding; a point on an edge counts as inside.
    bool allNeg = true, allPos = true;
    for (unsigned e = 0; e < 4; ++e) {
      const float cross = (qx[(e + 1) % 4] - qx[e]) * (gcy[c] - qy[e]) - (qy[(e + 1) % 4] - qy[e]) * (gcx[c] - qx[e]);
      allNeg = allNeg && cross <= 0.0f;
      allPos = allPos && cross >= 0.0f;
    }
    if (!(allNeg || allPos) || vertexCount_ >= kMaxVertices) continue;
    float u, v;
    uvAt(gcx[c], gcy[c], &u, &v);
    const uint32_t vi = AddVertex(gcx[c], gcy[c], u, v);
    for (unsigned k = 0; k < 4 && ok; ++k) ok = entries_.Push(SortEntry{kCornerCodes[c][k], vi, 0.0f});
  }

  if (ok) {
    // Sorting by code makes each region's entries contiguous. A group of fewer than 3 vertices has
    // no area and is skipped.
    QuickSort(entries_, 0, entries_.Size(), [](const SortEntry& a, const SortEntry& b) { return a.code < b.code; });
    for (uint32_t first = 0; first < entries_.Size() && ok;) {
      uint32_t end = first + 1;
      while (end < entries_.Size() && entries_[end].code == entries_[first].code) ++end;
      if (end - first >= 3) {
        float cx = 0.0f, cy = 0.0f;
        for (uint32_t i = first; i < end; ++i) {
          cx += vertices_[entries_[i].vertex].x;
          cy += vertices_[entries_[i].vertex].y;
        }
        cx /= float(end - first);
        cy /= float(end - first);
        for (uint32_t i = first; i < end; ++i) {
          const float dx = vertices_[entries_[i].vertex].x - cx, dy = vertices_[entries_[i].vertex].y - cy;
          // Builds a pseudo-angle around the centroid without trigonometry: d = ±dx²/(2(dx²+dy²))
          // lies in [-0.5, 0.5], and the key runs from -1 to 1 once around. Offsets (1,0), (0,1),
          // (-1,0) and (0,-1) give keys 0, 0.5, -1 and -0.5.
          const float r = 2.0f * (dx * dx + dy * dy);
          float key = 0.0f;
          if (r != 0.0f) {
            float d = dx * dx / r;
            if (dx < 0.0f) d = -d;
            key = (dy > 0.0f ? 1.0f - d : d) - 0.5f;
          }
          entries_[i].key = key;
        }
        InsertionSort(entries_, first, end, [](const SortEntry& a, const SortEntry& b) { return a.key < b.key; });
        // The sorted vertices are fanned from the first as triangles (first, i-1, i), stored as
        // 16-bit indices.
        for (uint32_t i = first + 2; i < end && ok; ++i) {
          ok = indices_.Push(uint16_t(entries_[first].vertex)) && indices_.Push(uint16_t(entries_[i - 1].vertex)) &&
               indices_.Push(uint16_t(entries_[i].vertex));
        }
      }
      first = end;
    }
  }
  // Vertices are built and triangulated in the grid's space, and only now pass through the mapper.
  for (unsigned i = 0; i < vertexCount_; ++i) mapper.MapVertex(&vertices_[i].x, &vertices_[i].y);
  entries_.Reset();
  if (!ok) {
    vertexCount_ = 0;
    indices_.Reset();
    return false;
  }
  return true;
}

}  // namespace Calyxa::Render
