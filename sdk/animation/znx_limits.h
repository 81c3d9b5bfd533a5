#pragma once
// A box that confines one transform channel (translation, rotation or scaling): a minimum and
// a maximum per axis, each switchable on its own, and an active flag for the whole channel.

#include <cstdint>

#include "sdk/foundation/znx_vector3.h"

class ZnxLimits {
 public:
  ZnxLimits() = default;
  ZnxLimits(const ZnxLimits&) = default;
  ZnxLimits& operator=(const ZnxLimits&) = default;

  bool GetActive() const { return (mFlags & kActive) != 0; }
  void SetActive(bool active) { SetBit(kActive, active); }

  bool GetMinXActive() const { return (mFlags & kMinX) != 0; }
  bool GetMinYActive() const { return (mFlags & kMinY) != 0; }
  bool GetMinZActive() const { return (mFlags & kMinZ) != 0; }
  void SetMinXActive(bool active) { SetBit(kMinX, active); }
  void SetMinYActive(bool active) { SetBit(kMinY, active); }
  void SetMinZActive(bool active) { SetBit(kMinZ, active); }
  void GetMinActive(bool& x, bool& y, bool& z) const;
  void SetMinActive(bool x, bool y, bool z);

  bool GetMaxXActive() const { return (mFlags & kMaxX) != 0; }
  bool GetMaxYActive() const { return (mFlags & kMaxY) != 0; }
  bool GetMaxZActive() const { return (mFlags & kMaxZ) != 0; }
  void SetMaxXActive(bool active) { SetBit(kMaxX, active); }
  void SetMaxYActive(bool active) { SetBit(kMaxY, active); }
  void SetMaxZActive(bool active) { SetBit(kMaxZ, active); }
  void GetMaxActive(bool& x, bool& y, bool& z) const;
  void SetMaxActive(bool x, bool y, bool z);

  const ZnxVector3& GetMin() const { return mMin; }
  void SetMin(const ZnxVector3& min) { mMin = min; }
  const ZnxVector3& GetMax() const { return mMax; }
  void SetMax(const ZnxVector3& max) { mMax = max; }

  bool IsAnyAxisActive() const { return (mFlags & 0x7E) != 0; }
  // Each axis raised to its active minimum, then lowered to its active maximum, so that the
  // maximum wins when a minimum exceeds it. A value that is not a number stays as it is.
  ZnxVector3 Apply(const ZnxVector3& value) const;

  uint8_t GetFlags() const { return mFlags; }

 private:
  static constexpr uint8_t kActive = 0x01;
  static constexpr uint8_t kMinX = 0x02;
  static constexpr uint8_t kMinY = 0x04;
  static constexpr uint8_t kMinZ = 0x08;
  static constexpr uint8_t kMaxX = 0x10;
  static constexpr uint8_t kMaxY = 0x20;
  static constexpr uint8_t kMaxZ = 0x40;

  void SetBit(uint8_t bit, bool on) { mFlags = on ? (mFlags | bit) : (mFlags & ~bit); }

  uint8_t mFlags = 0;
  ZnxVector3 mMin;
  ZnxVector3 mMax;
};
