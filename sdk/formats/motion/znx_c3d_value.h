#pragma once
// The typed values and records of a C3D parameter section: a value is an n-dimensional array
// of characters, bytes, 16-bit integers or 32-bit floats (dimension 0 the slowest-varying one,
// the reverse of the file's order); a parameter record is a group or a parameter with its
// name, id, value and description.

#include <cstdint>

class ZnxC3dValue {
 public:
  // Type codes: the low 4 bits are the element size.
  static constexpr uint32_t kCharacter = 0x40000001u;
  static constexpr uint32_t kByte = 1u;
  static constexpr uint32_t kInt16 = 0x80000002u;
  static constexpr uint32_t kFloat = 0xA0000004u;
  static constexpr uint32_t kDouble = 0xA0000008u;
  static constexpr uint32_t kSignedFlag = 0x80000000u;
  static constexpr uint32_t kFloatFlag = 0x20000000u;
  static constexpr int32_t kMaxDimensions = 255;

  // dimensions: n sizes, slowest first. With data the value only points at it (it owns only
  // its dimensions); without, it allocates zeroed storage for the product of the dimensions,
  // at most maxElements of them (a negative bound: no bound). Creation fails (null) when the
  // storage cannot be had.
  static ZnxC3dValue* Create(uint32_t type, int32_t n, const int32_t* dimensions, void* data = nullptr,
                             int64_t maxElements = -1);
  ~ZnxC3dValue();
  ZnxC3dValue(const ZnxC3dValue&) = delete;
  ZnxC3dValue& operator=(const ZnxC3dValue&) = delete;

  int32_t GetDimension(int32_t i) const { return i >= 0 && i < mCount ? mDimensions[i] : 0; }
  int32_t GetDimensionCount() const { return mCount; }
  uint32_t GetType() const { return mType; }
  int32_t GetElementSize() const { return int32_t(mType & 0xF); }
  void* GetData() const { return mData; }
  // The elements the storage holds (fewer than the dimensions' product when the record could
  // not fill them all).
  int64_t GetElementCount() const { return mElements; }

  // Row k of a two-dimensional value: a view (owning nothing) of dimension 1's elements; null
  // when the storage does not hold the whole row.
  ZnxC3dValue* CreateRowView(int32_t k) const;
  // The characters of a character value, null for others.
  const char* GetText() const { return mType == kCharacter ? static_cast<const char*>(mData) : nullptr; }
  // Into a character row of `length` elements: the text's characters until the length or a
  // byte of 1 or less (as a signed byte, so 0x80 and above too), then spaces to the length.
  void SetText(const char* text, int32_t length);

  // The first element, converted: integers by their own width (narrowed by the low bits or
  // widened with their sign), characters as signed bytes, floats truncated toward zero.
  int64_t GetInt64() const;
  uint64_t GetUInt64() const;
  int32_t GetInt32() const { return int32_t(GetInt64()); }
  int16_t GetInt16() const { return int16_t(GetInt64()); }
  int8_t GetInt8() const { return int8_t(GetInt64()); }
  uint32_t GetUInt32() const { return uint32_t(GetUInt64()); }
  uint16_t GetUInt16() const { return uint16_t(GetUInt64()); }
  uint8_t GetUInt8() const { return uint8_t(GetUInt64()); }
  double GetDouble() const;
  float GetFloat() const { return float(GetDouble()); }
  // Element i as a number (0 past the storage).
  double GetElementDouble(int64_t i) const;
  int64_t GetElementInt64(int64_t i) const;
  // Stores the value converted to the element type in the first element.
  void SetInt64(int64_t value);
  void SetDouble(double value);
  void SetElementInt64(int64_t i, int64_t value);
  void SetElementDouble(int64_t i, double value);

  // Use Create; public only for the SDK allocator.
  ZnxC3dValue() = default;

 private:
  void* mData = nullptr;
  int32_t* mDimensions = nullptr;
  uint32_t mType = 0;
  int32_t mCount = 0;
  int64_t mElements = 0;
  // 1: the dimensions, 2: the data.
  int32_t mOwnership = 0;
};

// One record of the parameter section.
class ZnxC3dParameter {
 public:
  static constexpr int32_t kNameSize = 32;

  ZnxC3dParameter() = default;
  ~ZnxC3dParameter();
  ZnxC3dParameter(const ZnxC3dParameter&) = delete;
  ZnxC3dParameter& operator=(const ZnxC3dParameter&) = delete;

  bool IsGroup() const { return id < 0; }
  // Takes the value (owned); a previous one goes.
  void SetValue(ZnxC3dValue* value);
  // A copy of the text (owned); null clears it.
  void SetDescription(const char* text);
  void SetName(const char* text);

  char name[kNameSize] = {};
  int32_t locked = 0;
  int8_t id = 0;
  ZnxC3dValue* value = nullptr;
  char* description = nullptr;
  // 1: owns the value, 2: owns the description.
  int32_t ownership = 0;
};
