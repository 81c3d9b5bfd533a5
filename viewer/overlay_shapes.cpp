/*
 * Builds and holds the CPU line shapes, each a lazily allocated global VertexData in
 * LineVertexFormat with a position and then a colour per vertex. Acquire builds a missing shape
 * and returns the shared block, Get returns it without building, and Release frees it and clears
 * the pointer. Marker types 0 and 1 use a 12-edge cube. Types 2 and 3 use a 24-vertex shape whose
 * line list is expanded from quads and triangles.
 */
#include "viewer/overlay_shapes.h"

#include "sdk/foundation/znx_alloc.h"
#include "viewer/vertex_format.h"

namespace {

VertexData* gMarkerShapes[kMarkerTypeCount] = {};
VertexData* gNullShape = nullptr;
VertexData* gBoneLine = nullptr;

// One RGB colour per marker type.
const float kOverlayMarkerColors[kMarkerTypeCount][3] = {{1, 0, 0}, {0, 1, 1}, {1, 1, 0}, {1, 0, 0}};

const float kOverlayCube[8][3] = {{-1, 1, 1},  {1, 1, 1},  {1, -1, 1},  {-1, -1, 1},
                                  {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}};
// Twelve index pairs: four edges on the z = 1 face, four on z = -1, and four joining them.
const int32_t kOverlayCubeIndices[24] = {0, 1, 1, 2, 2, 3, 3, 0, 4, 5, 5, 6, 6, 7, 7, 4, 0, 4, 1, 5, 2, 6, 3, 7};

constexpr float kOverlayA = 0.312569f;
constexpr float kOverlayB = 0.75f;
#define OA kOverlayA
#define OB kOverlayB
// Three corners in each of the eight octants; each row of kOverlayTriangles joins one such group.
const float kOverlayEffector[24][3] = {
    {-OB, -OA, OA}, {-OA, -OB, OA}, {-OA, -OA, OB}, {OA, -OB, OA},  {OB, -OA, OA},  {OA, -OA, OB},
    {-OA, OB, OA},  {-OB, OA, OA},  {-OA, OA, OB},  {OB, OA, OA},   {OA, OB, OA},   {OA, OA, OB},
    {-OA, OA, -OB}, {-OB, OA, -OA}, {-OA, OB, -OA}, {OB, OA, -OA},  {OA, OA, -OB},  {OA, OB, -OA},
    {-OA, -OB, -OA}, {-OB, -OA, -OA}, {-OA, -OA, -OB}, {OB, -OA, -OA}, {OA, -OB, -OA}, {OA, -OA, -OB}};
#undef OA
#undef OB
// 18 quads give 72 edges and 8 triangles give 24, so 96 pairs fill the 192-slot array exactly.
const int32_t kOverlayQuads[18][4] = {
    {18, 22, 3, 1},  {5, 11, 8, 2},   {7, 13, 19, 0},  {21, 15, 9, 4},   {10, 17, 14, 6}, {16, 23, 20, 12},
    {1, 0, 19, 18},  {2, 1, 3, 5},    {0, 2, 8, 7},    {4, 3, 22, 21},   {5, 4, 9, 11},   {7, 6, 14, 13},
    {6, 8, 11, 10},  {10, 9, 15, 17}, {13, 12, 20, 19}, {12, 14, 17, 16}, {16, 15, 21, 23}, {18, 20, 23, 22}};
const int32_t kOverlayTriangles[8][3] = {{0, 1, 2},    {3, 4, 5},    {6, 7, 8},    {9, 10, 11},
                                         {12, 13, 14}, {15, 16, 17}, {18, 19, 20}, {21, 22, 23}};

// Allocates with no vertex data and the given indices, then writes the position to floats 0-2 and
// the colour to floats 3-5 of each vertex.
VertexData* OverlayBuild(const float (*points)[3], int32_t pointCount, const int32_t* indices,
                         int32_t indexCount, const float* color) {
  VertexData* data = ZnxNew<VertexData>(LineVertexFormat, nullptr, static_cast<uint32_t>(pointCount), indices,
                                        static_cast<uint32_t>(indexCount));
  if (!data) return nullptr;
  // A block whose counts came out short is freed, so callers see the failure only as null.
  if (data->GetVertexCount() != static_cast<uint32_t>(pointCount) ||
      data->GetIndexCount() != static_cast<uint32_t>(indexCount)) {
    ZnxDelete(data);
    return nullptr;
  }
  for (int32_t i = 0; i < pointCount; ++i) {
    float* v = data->GetVertex(static_cast<uint32_t>(i));
    for (int32_t n = 0; n < 3; ++n) {
      v[n] = points[i][n];
      v[3 + n] = color[n];
    }
  }
  return data;
}

VertexData* OverlayBuildMarker(int32_t type) {
  const float* color = kOverlayMarkerColors[type];
  if (type < 2) return OverlayBuild(kOverlayCube, 8, kOverlayCubeIndices, 24, color);
  int32_t indices[192];
  int32_t n = 0;
  for (const auto& quad : kOverlayQuads) {
    for (int32_t i = 0; i < 4; ++i) {
      indices[n++] = quad[i];
      // Each corner is paired with the next, and the modulo closes the loop: quad {18, 22, 3, 1}
      // gives 18-22, 22-3, 3-1, 1-18.
      indices[n++] = quad[(i + 1) % 4];
    }
  }
  for (const auto& triangle : kOverlayTriangles) {
    for (int32_t i = 0; i < 3; ++i) {
      indices[n++] = triangle[i];
      indices[n++] = triangle[(i + 1) % 3];
    }
  }
  return OverlayBuild(kOverlayEffector, 24, indices, n, color);
}

}  // namespace

// Only 0 to 3 pass through unchanged.
int32_t ClampMarkerType(int32_t type) { return (type < 0 || type >= kMarkerTypeCount) ? 0 : type; }

VertexData* AcquireMarkerShape(int32_t type) {
  type = ClampMarkerType(type);
  // A failed build leaves the slot null, so the next Acquire tries again.
  if (!gMarkerShapes[type]) gMarkerShapes[type] = OverlayBuildMarker(type);
  return gMarkerShapes[type];
}

VertexData* GetMarkerShape(int32_t type) { return gMarkerShapes[ClampMarkerType(type)]; }

void ReleaseMarkerShape(int32_t type) {
  type = ClampMarkerType(type);
  ZnxDelete(gMarkerShapes[type]);
  gMarkerShapes[type] = nullptr;
}

VertexData* AcquireNullShape() {
  if (!gNullShape) {
    const float points[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // No indices: the six vertices form three lines, one per axis.
    gNullShape = ZnxNew<VertexData>(LineVertexFormat, nullptr, 6u, nullptr, 0u);
    if (gNullShape && gNullShape->GetVertexCount() == 6) {
      for (uint32_t i = 0; i < 6; ++i) {
        float* v = gNullShape->GetVertex(i);
        for (int32_t n = 0; n < 3; ++n) {
          v[n] = points[i][n];
          // Each axis in its colour: X red, Y green, Z blue.
          v[3 + n] = (static_cast<int32_t>(i / 2) == n) ? 1.0f : 0.0f;
        }
      }
    } else {
      ZnxDelete(gNullShape);
      gNullShape = nullptr;
    }
  }
  return gNullShape;
}

VertexData* GetNullShape() { return gNullShape; }

void ReleaseNullShape() {
  ZnxDelete(gNullShape);
  gNullShape = nullptr;
}

VertexData* AcquireBoneLine() {
  if (!gBoneLine) {
    const float points[2][3] = {{0, 0, 0}, {0, 0, 0}};
    const float yellow[3] = {1, 1, 0};
    // Both ends start at the origin; a skeleton Update moves vertex 1.
    gBoneLine = OverlayBuild(points, 2, nullptr, 0, yellow);
  }
  return gBoneLine;
}

VertexData* GetBoneLine() { return gBoneLine; }

void ReleaseBoneLine() {
  ZnxDelete(gBoneLine);
  gBoneLine = nullptr;
}
