#pragma once
// One key of a key-frame animation curve as the SDK hands it out: a time, a value and the
// attributes that say how the curve runs from this key to the next (interpolation, tangent
// mode, slopes, weights, velocities). The curve keeps bare records; callers see keys through
// a key implementation object, made, copied and released through three process-wide hooks.

#include <cstdint>

#include "sdk/foundation/znx_time.h"

// Attribute flag bits of a key.
struct ZnxAnimCurveKeyFlags {
  enum : uint32_t {
    eConstant = 0x2,
    eLinear = 0x4,
    eCubic = 0x8,
    eInterpolationMask = 0xe,
    eConstantNext = 0x100,  // with eConstant
    eTangentAuto = 0x100,   // with eCubic
    eTangentTCB = 0x200,
    eTangentUser = 0x400,
    eGenericBreak = 0x800,
    eGenericClamp = 0x1000,
    eGenericTimeIndependent = 0x2000,
    eGenericClampProgressive = 0x6000,
    eTangentMask = 0xf00,
    eTangentWithOverridesMask = 0x7f00,
    eSelectLeft = 0x20000,
    eSelectRight = 0x40000,
    eMarkedForManipulation = 0x80000,
    eTangentShowLeft = 0x100000,
    eTangentShowRight = 0x200000,
    eShowMask = 0x300000,
    eWeightedRight = 0x1000000,
    eWeightedNextLeft = 0x2000000,
    eWeightedMask = 0x3000000,
    eVelocityRight = 0x10000000,
    eVelocityNextLeft = 0x20000000,
    eVelocityMask = 0x30000000,
  };
  // The tangent mode of a new key: automatic and time-independent.
  static constexpr uint32_t kDefaultTangent = 0x2100;
  static constexpr uint32_t kDefaultFlags = 0x2108;
};

// The bare key. Weights and velocities are signed 16-bit counts of 1/9999 (3333 is 0.3333);
// in TCB mode data words 0 to 2 hold tension, continuity and bias as floats instead.
struct ZnxAnimCurveKeyRecord {
  static constexpr double kFixedUnit = 9999.0;
  static constexpr int16_t kDefaultWeight = 3333;
  static constexpr float kMinWeight = 0.00010001f;
  static constexpr float kMaxWeight = 0.99f;

  ZnxTime mTime;
  float mValue = 0.0f;
  uint32_t mFlags = ZnxAnimCurveKeyFlags::kDefaultFlags;
  float mData0 = 0.0f;
  float mData1 = 0.0f;
  uint32_t mData2 = Pack(kDefaultWeight, kDefaultWeight);  // right, next-left weight
  uint32_t mData3 = 0;                                     // right, next-left velocity

  // Fills the whole record: time, value, interpolation, tangent mode, the two data floats,
  // the weighted bits, the two weights (limited to 0.00010001 .. 0.99) and the two velocities.
  void Set(ZnxTime time, float value, uint32_t interpolation, uint32_t tangent, float data0,
           float data1, uint32_t weighted, float rightWeight, float nextLeftWeight,
           float rightVelocity, float nextLeftVelocity);

  bool IsCubic() const {
    return (mFlags & ZnxAnimCurveKeyFlags::eInterpolationMask) == ZnxAnimCurveKeyFlags::eCubic;
  }
  bool IsTCB() const {
    return (mFlags & ZnxAnimCurveKeyFlags::eTangentMask) == ZnxAnimCurveKeyFlags::eTangentTCB;
  }
  // Weights of one third, no velocity, weighted and velocity bits clear: what a key gets
  // when it becomes cubic.
  void CubicReset();

  int16_t GetWeight(int32_t side) const { return side ? High(mData2) : Low(mData2); }
  void SetWeight(int32_t side, int16_t value) { mData2 = Put(mData2, side, value); }
  int16_t GetVelocity(int32_t side) const { return side ? High(mData3) : Low(mData3); }
  void SetVelocity(int32_t side, int16_t value) { mData3 = Put(mData3, side, value); }
  // Data word 0 to 3 read or written as a float (the TCB form).
  float GetWordAsFloat(int32_t index) const;
  void SetWordAsFloat(int32_t index, float value);

  // A weight limited to 0.00010001 .. 0.99, and a velocity limited to the 16-bit range,
  // in their stored form.
  static int16_t WeightToFixed(float weight);
  static int16_t VelocityToFixed(float velocity);

  static constexpr uint32_t Pack(int16_t low, int16_t high) {
    return uint32_t(uint16_t(low)) | (uint32_t(uint16_t(high)) << 16);
  }

 private:
  static int16_t Low(uint32_t word) { return int16_t(uint16_t(word & 0xffffu)); }
  static int16_t High(uint32_t word) { return int16_t(uint16_t(word >> 16)); }
  static uint32_t Put(uint32_t word, int32_t side, int16_t value) {
    return side ? Pack(Low(word), value) : Pack(value, High(word));
  }
};

class ZnxAnimCurveKeyImpl {
 public:
  virtual ~ZnxAnimCurveKeyImpl() = default;
  virtual ZnxAnimCurveKeyImpl& CopyFrom(const ZnxAnimCurveKeyImpl& other) = 0;
  virtual void SetCubic(ZnxTime time, float value) = 0;
  virtual void SetTcb(ZnxTime time, float value, float tension, float continuity,
                      float bias) = 0;
  virtual float GetValue() const = 0;
  virtual void SetValue(float value) = 0;
  virtual uint32_t GetInterpolationBits() const = 0;
  virtual void SetInterpolationBits(uint32_t bits) = 0;
  virtual uint32_t GetTangentBits(bool includeOverrides) const = 0;
  virtual void SetTangentBits(uint32_t bits) = 0;
  virtual uint32_t GetWeightedBits() const = 0;
  virtual void SetWeightedBits(uint32_t bits, uint32_t mask) = 0;
  virtual void SetWeightValue(int32_t index, double weight) = 0;
  virtual uint32_t GetVelocityBits() const = 0;
  virtual void SetVelocityBits(uint32_t bits, uint32_t mask) = 0;
  virtual uint32_t GetConstantBit() const = 0;
  virtual void SetConstantBit(uint32_t bits) = 0;
  virtual float GetDataValue(int32_t index) const = 0;
  virtual void SetDataValue(int32_t index, float value) = 0;
  virtual void SetShowBits(uint32_t bits) = 0;
  virtual uint32_t GetShowBits() const = 0;
  virtual void SetBreakBit(bool on) = 0;
  virtual bool GetBreakBit() const = 0;
};

class ZnxAnimCurveKeyDefaultImpl : public ZnxAnimCurveKeyImpl {
 public:
  ZnxAnimCurveKeyDefaultImpl() = default;
  explicit ZnxAnimCurveKeyDefaultImpl(ZnxTime time) { mRecord.mTime = time; }

  ZnxAnimCurveKeyImpl& CopyFrom(const ZnxAnimCurveKeyImpl& other) override;
  void SetCubic(ZnxTime time, float value) override;
  void SetTcb(ZnxTime time, float value, float tension, float continuity, float bias) override;
  float GetValue() const override { return mRecord.mValue; }
  void SetValue(float value) override { mRecord.mValue = value; }
  uint32_t GetInterpolationBits() const override;
  void SetInterpolationBits(uint32_t bits) override;
  uint32_t GetTangentBits(bool includeOverrides) const override;
  void SetTangentBits(uint32_t bits) override;
  uint32_t GetWeightedBits() const override;
  void SetWeightedBits(uint32_t bits, uint32_t mask) override;
  // Index 2 (right, slope in data word 0) or 3 (next-left, slope in data word 1).
  void SetWeightValue(int32_t index, double weight) override;
  uint32_t GetVelocityBits() const override;
  void SetVelocityBits(uint32_t bits, uint32_t mask) override;
  uint32_t GetConstantBit() const override;
  void SetConstantBit(uint32_t bits) override;
  // Indices 0 and 1 are the data floats, 2 and 3 the weights, 4 and 5 the velocities; in TCB
  // mode indices 0 to 3 are the data words as floats. Other indices read 0 and write nothing.
  float GetDataValue(int32_t index) const override;
  void SetDataValue(int32_t index, float value) override;
  void SetShowBits(uint32_t bits) override;
  uint32_t GetShowBits() const override;
  void SetBreakBit(bool on) override;
  bool GetBreakBit() const override;
  virtual ZnxTime GetKeyTime() const { return mRecord.mTime; }
  virtual void SetKeyTime(ZnxTime time) { mRecord.mTime = time; }

  ZnxAnimCurveKeyRecord& GetRecord() { return mRecord; }
  const ZnxAnimCurveKeyRecord& GetRecord() const { return mRecord; }

  // The three hooks the curve layer uses: a new default key (null when memory runs out), a
  // copy of a key made by these hooks (null for null), and the release of one (null is fine).
  static ZnxAnimCurveKeyImpl* CreateHook();
  static ZnxAnimCurveKeyImpl* CloneHook(const ZnxAnimCurveKeyImpl* source);
  static void DestroyHook(ZnxAnimCurveKeyImpl* key);

 private:
  ZnxAnimCurveKeyRecord mRecord;
};
