/*
 * Implements the polyline geometry, whose state is a point-index array and a strictly increasing
 * list of end-point positions in that array, both kept beside the control points. Construct and
 * Destruct both go through Reset, which clears the control points, the two arrays and the layers.
 * Copy takes the base geometry and then the two arrays. The setters check each position against
 * the index array and each point index against the control-point count.
 */
#include "sdk/geometry/znx_line.h"

#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxLine)

ZnxLine::~ZnxLine() = default;

void ZnxLine::Reset() {
  InitControlPoints(0);
  mPointIndices.Clear();
  mEndPoints.Clear();
  ClearLayers();
}

void ZnxLine::Construct(const ZnxObject* source) {
  ZnxGeometry::Construct(source);
  // Runs after the base Construct, so the control points, indices, end points and layers start
  // empty whatever the base took from the source.
  Reset();
}

void ZnxLine::Destruct(bool recursive) {
  Reset();
  ZnxGeometry::Destruct(recursive);
}

void ZnxLine::ConstructProperties(bool force) {
  ZnxGeometry::ConstructProperties(force);
  const bool off = false;
  Renderable = ZnxConstructProperty(this, ZnxBoolDT, "Renderable", ZnxDefaultBool(off), force);
}

ZnxObject& ZnxLine::Copy(const ZnxObject& source) {
  // Another class leaves this object unchanged; a self-copy still runs the base Copy and then
  // skips the array assignments.
  if (source.GetClassId() != GetClassId()) return *this;
  ZnxGeometry::Copy(source);
  if (&source == this) return *this;
  const ZnxLine& other = static_cast<const ZnxLine&>(source);
  mPointIndices = other.mPointIndices;
  mEndPoints = other.mEndPoints;
  return *this;
}

bool ZnxLine::SetIndexArraySize(int32_t count) {
  // Zero empties the array, and kMaxIndices itself (1 << 28) is still accepted.
  if (count < 0 || count > kMaxIndices) return false;
  return mPointIndices.Resize(count);
}

bool ZnxLine::SetPointIndexAt(int32_t pointIndex, int32_t position, bool asEndPoint) {
  if (position < 0 || position >= mPointIndices.GetCount() || !IsPointIndex(pointIndex))
    return false;
  // The index is stored before the end-point check, so a refused end point still leaves the new
  // index in place.
  mPointIndices[position] = pointIndex;
  if (!asEndPoint) return true;
  // End points stay strictly increasing: with last end point 2, position 2 is refused and position
  // 3 is appended.
  if (mEndPoints.GetCount() > 0 && mEndPoints[mEndPoints.GetCount() - 1] >= position)
    return false;
  mEndPoints.Add(position);
  return true;
}

int32_t ZnxLine::GetPointIndexAt(int32_t position) const {
  if (position < 0 || position >= mPointIndices.GetCount()) return -1;
  return mPointIndices[position];
}

bool ZnxLine::AddPointIndex(int32_t pointIndex, bool asEndPoint) {
  // With three control points only 0, 1 and 2 are accepted.
  if (!IsPointIndex(pointIndex) || mPointIndices.GetCount() >= kMaxIndices) return false;
  const int32_t position = mPointIndices.Add(pointIndex);
  if (position < 0) return false;
  // If the end point is refused, the index stays appended and the call returns false.
  return !asEndPoint || AddEndPoint(position);
}

bool ZnxLine::AddEndPoint(int32_t position) {
  if (position < 0 || position >= mPointIndices.GetCount()) return false;
  if (mEndPoints.GetCount() > 0 && mEndPoints[mEndPoints.GetCount() - 1] >= position)
    return false;
  return mEndPoints.Add(position) >= 0;
}

int32_t ZnxLine::GetEndPointAt(int32_t index) const {
  if (index < 0 || index >= mEndPoints.GetCount()) return -1;
  return mEndPoints[index];
}

ZnxLine* ZnxNode::GetLine() const {
  // Returns the node's attribute found by the eLine type and the line or geometry class ids, cast
  // to a line.
  return static_cast<ZnxLine*>(
      SearchAttributeOfType(ZnxNodeAttribute::eLine, ZnxLine::ClassId, ZnxGeometry::ClassId));
}
