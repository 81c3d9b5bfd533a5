#include "sdk/io/native/znx_native_read_helpers.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/native/znx_field_stream.h"

namespace {

template <typename T>
T HelpersReadOne(ZnxFieldStream* stream);
template <>
bool HelpersReadOne<bool>(ZnxFieldStream* stream) { return stream->ReadBool(); }
template <>
float HelpersReadOne<float>(ZnxFieldStream* stream) { return stream->ReadFloat(); }
template <>
uint8_t HelpersReadOne<uint8_t>(ZnxFieldStream* stream) { return static_cast<uint8_t>(stream->ReadInt()); }

template <typename T>
const T* HelpersReadArray(ZnxFieldStream* stream, int32_t* count);
template <>
const bool* HelpersReadArray<bool>(ZnxFieldStream* stream, int32_t* count) { return stream->ReadBoolArray(count); }
template <>
const int32_t* HelpersReadArray<int32_t>(ZnxFieldStream* stream, int32_t* count) {
  return stream->ReadIntArray(count);
}
template <>
const float* HelpersReadArray<float>(ZnxFieldStream* stream, int32_t* count) { return stream->ReadFloatArray(count); }
template <>
const double* HelpersReadArray<double>(ZnxFieldStream* stream, int32_t* count) {
  return stream->ReadDoubleArray(count);
}
template <>
const uint8_t* HelpersReadArray<uint8_t>(ZnxFieldStream* stream, int32_t* count) {
  return stream->ReadUnsignedCharArray(count);
}

// A 6.x field's values from the read position on, taken from the field the stream has already
// parsed, so their count bounds the allocation; null (count 0) for a field without values.
template <typename T>
std::unique_ptr<T[]> HelpersReadSixValues(ZnxFieldStream* stream, int32_t* count) {
  *count = 0;
  const int64_t remaining = stream->GetRemainingValueCount();
  if (remaining <= 0 || remaining > INT32_MAX) return nullptr;
  std::unique_ptr<T[]> values(new T[static_cast<size_t>(remaining)]);
  if constexpr (std::is_same_v<T, double>) {
    stream->ReadDoubles(values.get(), static_cast<int32_t>(remaining));
  } else if constexpr (std::is_same_v<T, int32_t>) {
    stream->ReadInts(values.get(), static_cast<int32_t>(remaining));
  } else {
    for (int64_t i = 0; i < remaining; ++i) values[static_cast<size_t>(i)] = HelpersReadOne<T>(stream);
  }
  *count = static_cast<int32_t>(remaining);
  return values;
}

}  // namespace

bool IsNativeSixLayout(const ZnxFieldStream* stream) { return stream && !stream->IsVersion7Mode(); }

bool OpenNativeFirstSection(ZnxFieldStream* stream, bool* opened) {
  *opened = false;
  if (stream->GetCurrentSectionIndex() == 0) {
    stream->RewindBlock();
    return true;
  }
  if (stream->GetCurrentSectionIndex() != -1) return false;
  *opened = stream->OpenFirstSection();
  return *opened;
}

template <typename T>
ZnxNativeFieldValues<T>::ZnxNativeFieldValues(ZnxFieldStream* stream) {
  if (!stream) return;
  if (!IsNativeSixLayout(stream)) {
    int32_t count = 0;
    mData = HelpersReadArray<T>(stream, &count);
    mCount = mData && count > 0 ? count : 0;
    return;
  }
  mOwn = HelpersReadSixValues<T>(stream, &mCount);
  mData = mOwn.get();
}

template <typename T>
ZnxNativeValueRuns<T>::ZnxNativeValueRuns(ZnxFieldStream* stream) : mStream(stream) {
  if (!stream) return;
  if (!IsNativeSixLayout(stream)) {
    int32_t count = 0;
    mArray = HelpersReadArray<T>(stream, &count);
    mCount = mArray && count > 0 ? count : 0;
    return;
  }
  const int32_t remaining = stream->GetRemainingValueCount();
  mCount = remaining > 0 ? remaining : 0;
}

template <>
void ZnxNativeValueRuns<int32_t>::ReadPlain(int32_t* values, int32_t n) {
  mStream->ReadInts(values, n);
}

template <>
void ZnxNativeValueRuns<double>::ReadPlain(double* values, int32_t n) {
  mStream->ReadDoubles(values, n);
}

template class ZnxNativeValueRuns<int32_t>;
template class ZnxNativeValueRuns<double>;

template <int32_t Width, int32_t Stride>
ZnxNativePlacedGroups<Width, Stride>::ZnxNativePlacedGroups(ZnxFieldStream* stream, Room room, void* context)
    : mRoom(room), mContext(context) {
  if (!stream) return;
  if (IsNativeSixLayout(stream)) {
    mOwn = HelpersReadSixValues<double>(stream, &mCount);
    mValues = mOwn.get();
    return;
  }
  int32_t count = 0;
  const double* values = stream->PlaceDoubleArray(&count, &Place, this);
  if (!values || count <= 0) {
    mPlaced = false;
    return;
  }
  mCount = count;
  if (!mPlaced) {
    mValues = values;
    return;
  }
  // Group i goes to slots [Stride i, Stride i + Stride) from [start + Width i, ...): each write
  // ends before the next group read starts (the last group is loaded before it is written).
  const int32_t groups = count / Width;
  double* slots = mSlots;
  const double* source = slots + (int64_t{groups} * Stride - count);
  if constexpr (Stride != Width) {
    for (int32_t i = 0; i < groups; ++i) {
      double group[Stride] = {};
      for (int32_t k = 0; k < Width; ++k) group[k] = source[int64_t{i} * Width + k];
      for (int32_t k = 0; k < Stride; ++k) slots[int64_t{i} * Stride + k] = group[k];
    }
  }
}

template <int32_t Width, int32_t Stride>
void* ZnxNativePlacedGroups<Width, Stride>::Place(void* context, int64_t count) {
  auto* self = static_cast<ZnxNativePlacedGroups*>(context);
  const int32_t groups = static_cast<int32_t>(count / Width);
  double* slots = self->mRoom(self->mContext, groups);
  // Stray values would not fit behind the groups; they are rare enough to take the buffer.
  if (slots && groups > 0 && count % Width == 0) {
    self->mSlots = slots;
    self->mPlaced = true;
    return slots + (int64_t{groups} * Stride - count);
  }
  self->mPlaced = false;
  self->mOwn.reset(new (std::nothrow) double[static_cast<size_t>(count)]);
  return self->mOwn.get();
}

template class ZnxNativePlacedGroups<3, 4>;
template class ZnxNativePlacedGroups<2, 2>;

template class ZnxNativeFieldValues<bool>;
template class ZnxNativeFieldValues<int32_t>;
template class ZnxNativeFieldValues<float>;
template class ZnxNativeFieldValues<double>;
template class ZnxNativeFieldValues<uint8_t>;

int32_t ReadByteArrayInto(ZnxFieldStream* stream, void* buffer, int32_t size) {
  if (!buffer || size <= 0) return 0;
  std::memset(buffer, 0, static_cast<size_t>(size));
  if (!stream) return 0;
  const ZnxNativeFieldValues<uint8_t> values(stream);
  const uint8_t* bytes = values.Data();
  const int32_t count = values.Count();
  if (!bytes) return 0;
  const int32_t copied = count < size ? count : size;
  std::memcpy(buffer, bytes, static_cast<size_t>(copied));
  return copied;
}

int32_t ReadDoubleArrayInto(ZnxFieldStream* stream, double* buffer, int32_t count) {
  if (!buffer || count <= 0) return 0;
  for (int32_t i = 0; i < count; ++i) buffer[i] = 0.0;
  if (!stream) return 0;
  const ZnxNativeFieldValues<double> read(stream);
  const double* values = read.Data();
  const int32_t available = read.Count();
  if (!values) return 0;
  const int32_t copied = available < count ? available : count;
  for (int32_t i = 0; i < copied; ++i) buffer[i] = values[i];
  return copied;
}

void ReadIntArrayInto(ZnxFieldStream* stream, ZnxLayerElementArray& array) {
  const ZnxNativeFieldValues<int32_t> read(stream);
  const int32_t* values = read.Data();
  const int32_t count = read.Count();
  array.Resize(count);
  for (int32_t i = 0; i < count; ++i) array.SetAt(i, &values[i], 10);
}

// A take file's name as a path under the scene's folder: a relative path without ".."
// elements stays; an absolute, drive-letter or UNC path, or one that climbs out of the
// folder, keeps only its file name. Empty when nothing usable is left.
std::string ConfinedSceneRelativePath(const char* name) {
  std::string text(name ? name : "");
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  const bool absolute = !text.empty() && (text[0] == '/' || (text.size() > 1 && text[1] == ':'));
  std::string result;
  std::string last;
  bool climbs = false;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::string element = text.substr(start, end - start);
    start = end + 1;
    if (element.empty() || element == ".") continue;
    if (element == "..") climbs = true;
    if (!result.empty()) result += '/';
    result += element;
    last = element;
  }
  if (absolute || climbs) result = last;
  if (result == "..") result.clear();
  return result;
}

namespace {

static_assert(sizeof(ZnxVector4) == 4 * sizeof(double), "a point is four doubles");

// Every point is written from here on (placed, or copied when the values come through a
// buffer), or the count goes back to 0: fresh points need no clearing.
double* HelpersPointsRoom(void* context, int32_t groups) {
  auto* mesh = static_cast<ZnxMesh*>(context);
  if (mesh->GetControlPointsCount() == 0) {
    mesh->SetControlPointCountToFill(groups);
  } else {
    mesh->SetControlPointCount(groups);
  }
  ZnxVector4* points = mesh->GetControlPoints();
  return points && mesh->GetControlPointsCount() == groups ? points[0].Data() : nullptr;
}

// The corners of a 7.x "PolygonVertexIndex" array: straight into an empty mesh (a damaged
// array then leaves it empty again), else through a buffer of their own.
struct HelpersCornersRoom {
  ZnxMesh* mesh = nullptr;
  ZnxMesh::PolygonRecord* records = nullptr;
  int32_t* corners = nullptr;
  bool appended = false;
  std::unique_ptr<int32_t[]> own;
};

void* HelpersPlaceCorners(void* context, int64_t count) {
  auto* room = static_cast<HelpersCornersRoom*>(context);
  ZnxMesh* mesh = room->mesh;
  if (count <= INT32_MAX && mesh->GetPolygonCount() == 0 && mesh->GetPolygonVertexCount() == 0 &&
      mesh->AppendPolygons(0, static_cast<int32_t>(count), &room->records, &room->corners)) {
    room->appended = true;
    return room->corners;
  }
  room->own.reset(new (std::nothrow) int32_t[static_cast<size_t>(count)]);
  return room->own.get();
}

// The polygon table for the n corners just added at the mesh's end, closings of them negative.
// Indices are stored as given: a mesh tells its bad polygons itself, and dropping corners here
// would shift every per-corner layer value after them.
void HelpersBuildPolygons(ZnxMesh* mesh, ZnxMesh::PolygonRecord* records, int32_t* corners, int32_t n,
                          int32_t closings) {
  const int32_t base = mesh->GetPolygonVertexCount() - n;
  // A list that ends without a closing index leaves its last polygon open.
  const int32_t polygons = closings + (corners[n - 1] >= 0);
  int32_t* unused = nullptr;
  if (!mesh->AppendPolygons(polygons, 0, &records, &unused)) {
    // Corners without polygons would be no mesh at all; the mesh is the read's own.
    mesh->ClearPolygonArrays();
    return;
  }
  int32_t start = 0;
  int32_t polygon = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t v = corners[i];
    if (v >= 0) continue;
    corners[i] = ZnxNativeClosingIndex(v);
    records[polygon++] = {base + start, i + 1 - start, -1};
    start = i + 1;
  }
  if (start < n) records[polygon] = {base + start, n - start, -1};
}

int32_t HelpersCountClosings(const int32_t* values, int32_t n) {
  int32_t closings = 0;
  for (int32_t k = 0; k < n; ++k) closings += values[k] < 0;
  return closings;
}

}  // namespace

void ZnxNativeReadMeshVertices(ZnxFieldStream* stream, ZnxMesh* mesh) {
  if (!stream || !mesh || !stream->OpenField("Vertices")) return;
  if (!IsNativeSixLayout(stream)) {
    const ZnxNativePlacedGroups<3, 4> values(stream, &HelpersPointsRoom, mesh);
    if (!values.Placed()) {
      const double* run = values.Values();
      const int32_t count = values.Count() / 3;
      mesh->SetControlPointCount(count);
      ZnxVector4* points = mesh->GetControlPoints();
      // The mesh refuses counts past its limit; only what it holds is filled.
      const int32_t held = points ? mesh->GetControlPointsCount() : 0;
      for (int32_t i = 0; i < count && i < held; ++i) {
        points[i] = ZnxVector4(run[i * 3], run[i * 3 + 1], run[i * 3 + 2], 0.0);
      }
    }
    stream->CloseField();
    return;
  }
  ZnxNativeValueRuns<double> values(stream);
  const int32_t count = values.Count() / 3;
  mesh->SetControlPointCount(count);
  ZnxVector4* points = mesh->GetControlPoints();
  // The mesh refuses counts past its limit; only what it holds is filled.
  const int32_t held = points ? mesh->GetControlPointsCount() : 0;
  values.ForEach([&](const double* run, int32_t first, int32_t n) {
    for (int32_t k = 0; k + 2 < n; k += 3) {
      const int32_t i = (first + k) / 3;
      if (i < count && i < held) points[i] = ZnxVector4(run[k], run[k + 1], run[k + 2], 0.0);
    }
  });
  stream->CloseField();
}

void ZnxNativeReadMeshPolygons(ZnxFieldStream* stream, ZnxMesh* mesh) {
  if (!stream || !mesh || !stream->OpenField("PolygonVertexIndex")) return;
  if (!IsNativeSixLayout(stream)) {
    // The corners are inflated straight into the mesh; the polygon table is then sized once
    // and filled in one pass.
    HelpersCornersRoom room;
    room.mesh = mesh;
    int32_t n = 0;
    const int32_t* values = stream->PlaceIntArray(&n, &HelpersPlaceCorners, &room);
    if (!values) {
      if (room.appended) mesh->ClearPolygonArrays();
    } else if (room.appended) {
      HelpersBuildPolygons(mesh, room.records, room.corners, n, HelpersCountClosings(room.corners, n));
    } else if (mesh->AppendPolygons(0, n, &room.records, &room.corners)) {
      std::memcpy(room.corners, values, static_cast<size_t>(n) * sizeof(int32_t));
      HelpersBuildPolygons(mesh, room.records, room.corners, n, HelpersCountClosings(values, n));
    }
    stream->CloseField();
    return;
  }
  ZnxNativeValueRuns<int32_t> values(stream);
  const int32_t n = values.Count();
  ZnxMesh::PolygonRecord* records = nullptr;
  int32_t* corners = nullptr;
  // The corners go straight into the mesh, a run at a time, and the closing (negative) indices
  // are counted on the way.
  if (n > 0 && mesh->AppendPolygons(0, n, &records, &corners)) {
    int32_t closings = 0;
    values.ForEach([&](const int32_t* run, int32_t first, int32_t count) {
      std::memcpy(corners + first, run, static_cast<size_t>(count) * sizeof(int32_t));
      closings += HelpersCountClosings(run, count);
    });
    HelpersBuildPolygons(mesh, records, corners, n, closings);
  }
  stream->CloseField();
}
