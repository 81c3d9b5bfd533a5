#pragma once
// The fixed line shapes of markers (by marker type) and nulls, in LineVertexFormat: built by
// the first display object of their kind, shared by all, freed by the first one destroyed.
#include <cstdint>

class VertexData;

constexpr int32_t kMarkerTypeCount = 4;

// Marker types outside the table's four slots take the standard cube (slot 0).
int32_t ClampMarkerType(int32_t type);
// The shared shape of the marker type, built when missing; null when it cannot be allocated.
VertexData* AcquireMarkerShape(int32_t type);
VertexData* GetMarkerShape(int32_t type);
void ReleaseMarkerShape(int32_t type);
VertexData* AcquireNullShape();
VertexData* GetNullShape();
void ReleaseNullShape();
// The two-vertex yellow bone line; vertex 0 stays at the origin.
VertexData* AcquireBoneLine();
VertexData* GetBoneLine();
void ReleaseBoneLine();
