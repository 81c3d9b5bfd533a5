#pragma once
// The plain data types of property samples and their sizes: an element of a property is
// `extent` values of one plain type (a V3f is three 32-bit floats).

#include <cstdint>

namespace Abc {

enum PlainOldDataType : uint8_t {
  kBooleanPOD = 0,
  kUint8POD = 1,
  kInt8POD = 2,
  kUint16POD = 3,
  kInt16POD = 4,
  kUint32POD = 5,
  kInt32POD = 6,
  kUint64POD = 7,
  kInt64POD = 8,
  kFloat16POD = 9,
  kFloat32POD = 10,
  kFloat64POD = 11,
  kStringPOD = 12,
  kWstringPOD = 13,
  kNumPlainOldDataTypes = 14,
};

// Bytes of one value in the file; strings have no fixed size and give 0.
inline uint32_t PODNumBytes(PlainOldDataType pod) {
  static constexpr uint8_t kSizes[kNumPlainOldDataTypes] = {1, 1, 1, 2, 2, 4, 4, 8, 8, 2, 4, 8, 0, 0};
  return pod < kNumPlainOldDataTypes ? kSizes[pod] : 0;
}

class DataType {
 public:
  DataType() = default;
  DataType(PlainOldDataType pod, uint8_t extent) : mPod(pod), mExtent(extent) {}

  PlainOldDataType getPod() const { return mPod; }
  uint8_t getExtent() const { return mExtent; }
  // Bytes of one element (0 for strings).
  uint32_t getNumBytes() const { return PODNumBytes(mPod) * mExtent; }
  bool isFloat() const { return mPod == kFloat16POD || mPod == kFloat32POD || mPod == kFloat64POD; }
  bool isString() const { return mPod == kStringPOD || mPod == kWstringPOD; }
  bool operator==(const DataType& other) const { return mPod == other.mPod && mExtent == other.mExtent; }

 private:
  PlainOldDataType mPod = kUint8POD;
  uint8_t mExtent = 1;
};

}  // namespace Abc
