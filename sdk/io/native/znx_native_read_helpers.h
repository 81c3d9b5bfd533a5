#pragma once
// Small reads that several section readers of the native format share.

#include <cstdint>
#include <memory>
#include <string>

class ZnxFieldStream;
class ZnxLayerElementArray;
class ZnxMesh;

// The values of the current field as one array, whatever the layout: a 7.x data field holds
// one array value (taken whole), a 6.x field holds plain values (read one by one, exactly as
// many as the field holds, from the read position on). The values live as long as this
// object or, in the 7.x layout, until the field's next array read.
template <typename T>
class ZnxNativeFieldValues {
 public:
  explicit ZnxNativeFieldValues(ZnxFieldStream* stream);
  ZnxNativeFieldValues(const ZnxNativeFieldValues&) = delete;
  ZnxNativeFieldValues& operator=(const ZnxNativeFieldValues&) = delete;
  // Null when the field gave no values.
  const T* Data() const { return mCount > 0 ? mData : nullptr; }
  int32_t Count() const { return mCount; }

 private:
  const T* mData = nullptr;
  int32_t mCount = 0;
  std::unique_ptr<T[]> mOwn;
};

// The values of the current field in runs, for readers that place them one by one: a 7.x
// array value whole, the plain values of the older layouts a few thousand at a time, so that
// no long field is ever copied whole on the way. Runs hold a multiple of 12 values (unless the
// field ends), so that groups of 2, 3 or 4 values never straddle two runs.
template <typename T>
class ZnxNativeValueRuns {
 public:
  static constexpr int32_t kRun = 4092;
  explicit ZnxNativeValueRuns(ZnxFieldStream* stream);
  int32_t Count() const { return mCount; }
  // fn(values, first, n) for consecutive runs covering values [0, Count()).
  template <typename Fn>
  void ForEach(Fn fn) {
    if (mArray) {
      if (mCount > 0) fn(mArray, 0, mCount);
      return;
    }
    std::unique_ptr<T[]> run(new T[static_cast<size_t>(mCount < kRun ? mCount : kRun)]);
    for (int32_t first = 0; first < mCount; first += kRun) {
      const int32_t n = mCount - first < kRun ? mCount - first : kRun;
      ReadPlain(run.get(), n);
      fn(static_cast<const T*>(run.get()), first, n);
    }
  }

 private:
  void ReadPlain(T* values, int32_t n);

  ZnxFieldStream* mStream;
  const T* mArray = nullptr;
  int32_t mCount = 0;
};

template <>
void ZnxNativeValueRuns<int32_t>::ReadPlain(int32_t* values, int32_t n);
template <>
void ZnxNativeValueRuns<double>::ReadPlain(double* values, int32_t n);
extern template class ZnxNativeValueRuns<int32_t>;
extern template class ZnxNativeValueRuns<double>;

// The current field's doubles in groups of Width (a stray value or two at the end dropped), for
// a destination of Stride doubles a group (the doubles past a group 0). Once the count is
// known, room(context, groups) sizes the destination and hands out its first double, or null
// when it cannot take them all. Where it can, a 7.x array is inflated straight into it and
// spread out in place: no buffer and no copy of the values. Otherwise (and in the 6.x layout)
// the values come as ZnxNativeFieldValues gives them, for the caller to copy.
template <int32_t Width, int32_t Stride>
class ZnxNativePlacedGroups {
 public:
  using Room = double* (*)(void* context, int32_t groups);
  ZnxNativePlacedGroups(ZnxFieldStream* stream, Room room, void* context);
  ZnxNativePlacedGroups(const ZnxNativePlacedGroups&) = delete;
  ZnxNativePlacedGroups& operator=(const ZnxNativePlacedGroups&) = delete;
  // The groups are in the destination.
  bool Placed() const { return mPlaced; }
  // Otherwise the values read (null when none) and their count.
  const double* Values() const { return mCount > 0 ? mValues : nullptr; }
  int32_t Count() const { return mCount; }

 private:
  static void* Place(void* context, int64_t count);

  Room mRoom;
  void* mContext;
  double* mSlots = nullptr;
  const double* mValues = nullptr;
  int32_t mCount = 0;
  bool mPlaced = false;
  std::unique_ptr<double[]> mOwn;
};

extern template class ZnxNativePlacedGroups<3, 4>;
extern template class ZnxNativePlacedGroups<2, 2>;

extern template class ZnxNativeFieldValues<bool>;
extern template class ZnxNativeFieldValues<int32_t>;
extern template class ZnxNativeFieldValues<float>;
extern template class ZnxNativeFieldValues<double>;
extern template class ZnxNativeFieldValues<uint8_t>;

// The control-point index a negative polygon or line index closes with: |v| - 1. The most
// negative int has no |v| and reads as the largest index below INT_MAX, as files written that
// way expect.
inline int32_t ZnxNativeClosingIndex(int32_t value) { return value == INT32_MIN ? 2147483646 : -value - 1; }

// The "Vertices" field of the current block: three values a control point; the mesh is sized
// to the points the field holds (a stray value or two are cut off).
void ZnxNativeReadMeshVertices(ZnxFieldStream* stream, ZnxMesh* mesh);
// The "PolygonVertexIndex" field: a negative index closes its polygon; a list that ends
// without one leaves its last polygon open. Indices are stored as given.
void ZnxNativeReadMeshPolygons(ZnxFieldStream* stream, ZnxMesh* mesh);

// Whether the stream reads the 6.x layout (plain values, "Properties60" blocks) rather than
// the 7.x one.
bool IsNativeSixLayout(const ZnxFieldStream* stream);

// Makes the first section current for an open-time read: opened here (opened set) or, when the
// open already left it current, rewound. False when another section is current or none opens.
bool OpenNativeFirstSection(ZnxFieldStream* stream, bool* opened);

// Reads the current field's value as a byte array and copies as many bytes into the buffer as
// fit; the rest of the buffer is set to 0. Returns the number of bytes copied.
int32_t ReadByteArrayInto(ZnxFieldStream* stream, void* buffer, int32_t size);
// The same for a double array of `count` elements.
int32_t ReadDoubleArrayInto(ZnxFieldStream* stream, double* buffer, int32_t count);
// The current field's int32 array, stored into the layer-element array as int32 values.
void ReadIntArrayInto(ZnxFieldStream* stream, ZnxLayerElementArray& array);

// A file name a scene file gives (a take file, for instance) as a path under the scene's
// folder: a relative path without ".." elements stays; an absolute, drive-letter or UNC path,
// or one that climbs out of the folder, keeps only its file name. Empty when nothing usable is
// left.
std::string ConfinedSceneRelativePath(const char* name);
