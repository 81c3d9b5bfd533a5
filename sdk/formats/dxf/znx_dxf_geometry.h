#pragma once
// What the DXF reader gathers for one mesh before it builds it: control points in the order
// added, and face records. faceRecords starts with two elements: element 0 is 1 once a face of
// a colour number above 0 was added, element 1 is 0. Then one record per face: the corner
// count, the colour number and the corners' point indices.
//
// Welding finds the first point equal to a new one within 1e-6 on each axis, as a search over
// all points would, but through a hash of grid cells of 8e-6: only the cells that can hold an
// equal point are looked at, and a cell holds at most 729 points that differ from each other.
// (Coordinates beyond 2^33, where doubles lie further apart than the tolerance, are compared
// by their bits, so two values either side of 2^33 are not welded.)

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdk/foundation/znx_vector4.h"

class ZnxDxfGeometry {
 public:
  static constexpr double kWeldTolerance = 1e-6;

  // With welding every point is indexed, so that a welded corner finds any equal point
  // before it, polyface vertices (which are added without a search) included.
  explicit ZnxDxfGeometry(bool weld) : mWeld(weld) {}
  ZnxDxfGeometry(const ZnxDxfGeometry&) = delete;
  ZnxDxfGeometry& operator=(const ZnxDxfGeometry&) = delete;

  // The index of the point: with welding and `search`, the first equal point's; else a new
  // one's.
  int32_t AddPoint(const ZnxVector4& point, bool search);
  // Starts a face record; its corners follow with AddCorner.
  void BeginFace(int32_t cornerCount, int32_t colour);
  void AddCorner(int32_t index) { faceRecords.push_back(index); }
  // Removes everything from the record position on (faces a check has refused).
  void TruncateRecords(size_t position) { faceRecords.resize(position); }
  int32_t PointCount() const { return int32_t(points.size()); }

  std::vector<ZnxVector4> points;
  std::vector<int32_t> faceRecords{0, 0};

 private:
  // The points met last, by their exact coordinates: the corners of neighbouring faces mostly
  // repeat them, and this answers without a walk through the large table.
  struct Recent {
    double x, y, z;
    int32_t index;
  };

  int32_t FindEqual(const ZnxVector4& point);
  Recent& RecentSlot(const ZnxVector4& point);
  void Index(int32_t point);
  void Rehash(size_t bucketCount);

  bool mWeld;
  // Every point was added with a search: then a point identical to the new one is the first
  // equal point, since nothing within the tolerance of it came before it.
  bool mAllSearched = true;
  std::vector<Recent> mRecent;
  // Heads of the bucket chains and each point's successor in its chain, -1 ending a chain;
  // empty until the first point is indexed.
  std::vector<int32_t> mHeads;
  std::vector<int32_t> mNext;
};
