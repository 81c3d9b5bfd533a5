#include "sdk/geometry/znx_patch.h"

#include "sdk/foundation/znx_object_content_stream.h"
#include "sdk/scene/znx_node.h"

ZNX_OBJECT_IMPLEMENT(ZnxPatch)

namespace {

// Control points in the geometry base's content: four doubles each, after a 32-bit count.
constexpr int64_t kPointBytes = 32;

bool WriteFlag(ZnxObjectContentStream& stream, bool flag) {
  const uint8_t byte = flag ? 1 : 0;
  return stream.WriteBytes(&byte, 1);
}

bool ReadFlag(ZnxObjectContentStream& stream, bool* flag) {
  uint8_t byte = 0;
  if (!stream.ReadBytes(&byte, 1)) return false;
  *flag = byte != 0;
  return true;
}

// A stored type, count or step: a 32-bit value that passes the check.
template <typename Check>
bool ReadField(ZnxObjectContentStream& stream, int32_t* field, Check check) {
  int32_t value = 0;
  if (!stream.ReadInt32(&value) || !check(value)) return false;
  *field = value;
  return true;
}

bool NotNegative(int32_t value) { return value >= 0; }

}  // namespace

void ZnxPatch::Construct(const ZnxObject* source) {
  ZnxGeometry::Construct(source);
  Reset();
}

void ZnxPatch::Destruct(bool recursive) {
  Reset();
  ZnxGeometry::Destruct(recursive);
}

void ZnxPatch::Reset() {
  UType = eLinear;
  VType = eLinear;
  UCount = 0;
  VCount = 0;
  UStep = 0;
  VStep = 0;
  UClosed = false;
  VClosed = false;
  UCappedStart = false;
  UCappedEnd = false;
  VCappedStart = false;
  VCappedEnd = false;
  SurfaceMode = 4;
}

void ZnxPatch::SizeControlPoints() {
  // The product in 64 bits: two large counts must not wrap into a small or negative size.
  const int64_t count = int64_t(UCount) * VCount;
  const bool fits = UCount >= 0 && VCount >= 0 && count <= kMaxControlPoints;
  ZnxGeometryBase::InitControlPoints(fits ? int32_t(count) : 0);
}

void ZnxPatch::InitControlPoints(int32_t uCount, int32_t uType, int32_t vCount, int32_t vType) {
  UCount = uCount;
  UType = uType;
  VCount = vCount;
  VType = vType;
  SizeControlPoints();
}

ZnxObject& ZnxPatch::Copy(const ZnxObject& source) {
  if (&source == this || source.GetClassId() != GetClassId()) return *this;
  const ZnxPatch& other = static_cast<const ZnxPatch&>(source);
  Reset();
  SurfaceMode = other.SurfaceMode;
  UStep = other.UStep;
  VStep = other.VStep;
  UClosed = other.UClosed;
  VClosed = other.VClosed;
  UCappedStart = other.UCappedStart;
  UCappedEnd = other.UCappedEnd;
  VCappedStart = other.VCappedStart;
  VCappedEnd = other.VCappedEnd;
  InitControlPoints(other.UCount, other.UType, other.VCount, other.VType);
  ZnxGeometry::Copy(source);
  return *this;
}

bool ZnxPatch::ContentWriteTo(ZnxObjectContentStream& stream) {
  const bool written = stream.WriteInt32(UType) && stream.WriteInt32(VType) &&
                       stream.WriteInt32(UCount) && stream.WriteInt32(VCount) &&
                       stream.WriteInt32(UStep) && stream.WriteInt32(VStep) &&
                       WriteFlag(stream, UClosed) && WriteFlag(stream, VClosed) &&
                       WriteFlag(stream, UCappedStart) && WriteFlag(stream, UCappedEnd) &&
                       WriteFlag(stream, VCappedStart) && WriteFlag(stream, VCappedEnd) &&
                       stream.WriteInt32(SurfaceMode);
  return written && ZnxGeometryBase::ContentWriteTo(stream);
}

bool ZnxPatch::ContentReadFrom(ZnxObjectContentStream& stream) {
  // Content comes back from outside: unknown types and negative counts or steps are refused,
  // and the grid must fit in what the stream still holds (the point count, then the points)
  // before anything is sized from it.
  if (!ReadField(stream, &UType, IsKnownType) || !ReadField(stream, &VType, IsKnownType) ||
      !ReadField(stream, &UCount, NotNegative) || !ReadField(stream, &VCount, NotNegative) ||
      !ReadField(stream, &UStep, NotNegative) || !ReadField(stream, &VStep, NotNegative) ||
      !ReadFlag(stream, &UClosed) || !ReadFlag(stream, &VClosed) ||
      !ReadFlag(stream, &UCappedStart) || !ReadFlag(stream, &UCappedEnd) ||
      !ReadFlag(stream, &VCappedStart) || !ReadFlag(stream, &VCappedEnd) ||
      !stream.ReadInt32(&SurfaceMode)) {
    return false;
  }
  const int64_t points = int64_t(UCount) * VCount;
  if (points > kMaxControlPoints || points * kPointBytes > stream.GetRemaining() - 4) {
    return false;
  }
  SizeControlPoints();
  // The geometry base's content brings its own point count; a grid with fewer points than
  // UCount x VCount would send every evaluation of it out of the array.
  return ZnxGeometryBase::ContentReadFrom(stream) && GetControlPointsCount() >= points;
}

ZnxPatch* ZnxNode::GetPatch() const {
  return static_cast<ZnxPatch*>(
      SearchAttributeOfType(ZnxNodeAttribute::ePatch, ZnxPatch::ClassId, ZnxGeometry::ClassId));
}
