#pragma once
// The shared attribute record of a key and the flat form in which callers pass a whole key.
//
// A key's record describes the segment that starts at the key: its own right side and the left
// side of the next key (its "next-left" side). Records are shared by reference count between
// keys, and between curves once keys are copied.

#include <atomic>
#include <cstdint>
#include <cstring>

#include "sdk/foundation/znx_time.h"

namespace CurveKeyFlag {
inline constexpr uint32_t kConstant = 0x2;
inline constexpr uint32_t kLinear = 0x4;
inline constexpr uint32_t kCubic = 0x8;
inline constexpr uint32_t kInterpolationMask = 0xE;

inline constexpr uint32_t kConstantNext = 0x100;  // with constant interpolation
inline constexpr uint32_t kTangentAuto = 0x100;   // with cubic interpolation
inline constexpr uint32_t kTangentTcb = 0x200;
inline constexpr uint32_t kTangentUser = 0x400;
inline constexpr uint32_t kTangentBreak = 0x800;
inline constexpr uint32_t kClamp = 0x1000;
inline constexpr uint32_t kTimeIndependent = 0x2000;
inline constexpr uint32_t kClampProgressive = 0x6000;
inline constexpr uint32_t kTangentModeMask = 0xF00;
inline constexpr uint32_t kTangentFieldMask = 0x7F00;

inline constexpr uint32_t kModeAuto = 0x100;
inline constexpr uint32_t kModeAutoBroken = 0x900;
inline constexpr uint32_t kModeTcb = 0x200;
inline constexpr uint32_t kModeUser = 0x400;
inline constexpr uint32_t kModeUserBroken = 0xC00;

inline constexpr uint32_t kSelected = 0x10000;
inline constexpr uint32_t kSelectLeft = 0x20000;
inline constexpr uint32_t kSelectRight = 0x40000;
inline constexpr uint32_t kMarkedForManipulation = 0x80000;
inline constexpr uint32_t kShowLeft = 0x100000;
inline constexpr uint32_t kShowRight = 0x200000;
inline constexpr uint32_t kShowMask = 0x300000;

inline constexpr uint32_t kWeightedRight = 0x1000000;
inline constexpr uint32_t kWeightedNextLeft = 0x2000000;
inline constexpr uint32_t kWeightedMask = 0x3000000;
inline constexpr uint32_t kVelocityRight = 0x10000000;
inline constexpr uint32_t kVelocityNextLeft = 0x20000000;
inline constexpr uint32_t kVelocityMask = 0x30000000;

inline uint32_t Interp(uint32_t f) { return f & kInterpolationMask; }
inline uint32_t Mode(uint32_t f) { return f & kTangentModeMask; }
inline bool IsCubic(uint32_t f) { return Interp(f) == kCubic; }
inline bool IsAuto(uint32_t f) { return Mode(f) == kModeAuto || Mode(f) == kModeAutoBroken; }
inline bool IsUser(uint32_t f) { return Mode(f) == kModeUser || Mode(f) == kModeUserBroken; }
inline bool IsTcb(uint32_t f) { return Mode(f) == kModeTcb; }
inline bool IsCubicAuto(uint32_t f) { return IsCubic(f) && IsAuto(f); }
inline bool IsCubicUser(uint32_t f) { return IsCubic(f) && IsUser(f); }
inline bool IsCubicTcb(uint32_t f) { return IsCubic(f) && IsTcb(f); }
}  // namespace CurveKeyFlag

// Weights and velocities travel as signed 16-bit counts of 1/9999.
inline constexpr float kCurveWeightUnit = 9999.0f;
inline constexpr int16_t kCurveDefaultWeight = 3333;
inline constexpr float kCurveMinWeight = 1.0001e-4f;
inline constexpr float kCurveMaxWeight = 0.99f;

struct CurveKeyAttributes {
  uint32_t flags = 0;
  float data0 = 0.0f;  // right slope, right automatic value or TCB tension
  float data1 = 0.0f;  // next-left slope, next-left automatic value or TCB continuity
  uint32_t data2 = 0;  // TCB bias (float bits) or the two packed weights
  uint32_t data3 = 0;  // the two packed velocities
  // Keys of curves of several managers, on several threads, share records (the default record
  // above all): once a record may be shared, its count is changed and read through the pools'
  // AddRef and ReleaseAttributes and through SharedCount, never directly.
  int32_t refCount = 0;

  int32_t SharedCount() const {
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(refCount)).load(std::memory_order_acquire);
  }

  static uint32_t Pack(int16_t first, int16_t second) {
    return uint32_t(uint16_t(first)) | (uint32_t(uint16_t(second)) << 16);
  }
  static int16_t First(uint32_t word) { return int16_t(uint16_t(word & 0xFFFFu)); }
  static int16_t Second(uint32_t word) { return int16_t(uint16_t(word >> 16)); }
  static float WordAsFloat(uint32_t word) {
    float f;
    std::memcpy(&f, &word, sizeof f);
    return f;
  }
  static uint32_t FloatAsWord(float f) {
    uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    return w;
  }

  int16_t RightWeight() const { return First(data2); }
  int16_t NextLeftWeight() const { return Second(data2); }
  int16_t RightVelocity() const { return First(data3); }
  int16_t NextLeftVelocity() const { return Second(data3); }
  float Bias() const { return WordAsFloat(data2); }

  // Equal attribute values: the flags and the four data words. The packed words compare
  // bit for bit so that two different packed pairs never pass as equal floats (+0 / -0).
  bool SameValues(const CurveKeyAttributes& other) const {
    return flags == other.flags && data0 == other.data0 && data1 == other.data1 &&
           data2 == other.data2 && data3 == other.data3;
  }
  void CopyValues(const CurveKeyAttributes& other) {
    flags = other.flags;
    data0 = other.data0;
    data1 = other.data1;
    data2 = other.data2;
    data3 = other.data3;
  }

  // Flags 0x2108 (cubic, automatic, time-independent), weights of one third, no velocity.
  static CurveKeyAttributes DefaultValues();

  // Starts from the current values and applies a full key description: interpolation,
  // tangent mode, the two data floats, weighted bits, weights and velocities.
  void Build(uint32_t interpolation, uint32_t tangentMode, float d0, float d1,
             uint32_t weightedBits, float rightWeight, float nextLeftWeight, float rightVelocity,
             float nextLeftVelocity);
};

// Converts a weight to its stored 16-bit form, limited to [1.0001e-4, 0.99].
int16_t CurveWeightToStored(float weight);
// A velocity goes to its stored form through ZnxAnimCurveKeyRecord::VelocityToFixed, the one
// conversion of that form.
inline float CurveStoredToFloat(int16_t stored) { return float(stored) / kCurveWeightUnit; }

// A whole key as passed between callers.
struct CurveKeyRecord {
  ZnxTime time;
  float value = 0.0f;
  uint32_t flags = 0;
  float data0 = 0.0f;
  float data1 = 0.0f;
  uint32_t data2 = 0;
  uint32_t data3 = 0;

  CurveKeyAttributes Attributes() const {
    CurveKeyAttributes a;
    a.flags = flags;
    a.data0 = data0;
    a.data1 = data1;
    a.data2 = data2;
    a.data3 = data3;
    return a;
  }
  void SetAttributes(const CurveKeyAttributes& a) {
    flags = a.flags;
    data0 = a.data0;
    data1 = a.data1;
    data2 = a.data2;
    data3 = a.data3;
  }
};

// What one side of a key looks like: used to read a key side and to restore it after edits.
struct ZnxAnimCurveTangentInfo {
  float mDerivative = 0.0f;
  float mWeight = 1.0f / 3.0f;
  float mVelocity = 0.0f;
  float mAuto = 0.0f;
  bool mWeighted = false;
  bool mHasVelocity = false;
};
