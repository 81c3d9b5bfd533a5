#pragma once
// Stateless operations on key-frame curve cores: comparing, summarising key kinds, re-setting
// key modes over a curve-node tree, converting keys to another interpolation, resampling at a
// fixed period, splicing one curve into another, and how far a time lies outside the keys.
//
// Comparisons use the tolerance 2^-52 on floats widened to double and on key times in
// seconds. Keys made by these operations carry no weighting, weights of 1/3 and no velocity.

#include <cstdint>

#include "sdk/foundation/znx_time.h"

class AnimCurveCore;
class CurveChannelNode;
class ZnxStatus;

// Keys per kind: constant, linear, then cubic keys by tangent mode 0x100, 0x900, 0x400,
// 0xC00 and 0x200.
struct ZnxCurveKeyCounts {
  int32_t mConstant = 0;
  int32_t mLinear = 0;
  int32_t mCubicAuto = 0;
  int32_t mCubicAutoBreak = 0;
  int32_t mCubicUser = 0;
  int32_t mCubicUserBreak = 0;
  int32_t mCubicTcb = 0;
};

class ZnxCurveCoreUtils {
 public:
  static constexpr double kTolerance = 2.220446049250313e-16;

  // Default values, key counts, then per key time, value, interpolation and the data its
  // tangent mode uses.
  static bool AreEqual(const AnimCurveCore& a, const AnimCurveCore& b);
  // The OR of every key's interpolation (mask 0x0E) or tangent mode (mask 0x0F00). A curve
  // without keys gives false, "No keys" (code 1) in the status when given, and clears the
  // mixed-kinds flag; a curve whose keys differ in kind sets it (a curve of one kind leaves
  // it as it was).
  static bool GetInterpolationUnion(uint32_t& bits, const AnimCurveCore& core, ZnxStatus* status);
  static bool GetTangentModeUnion(uint32_t& bits, const AnimCurveCore& core, ZnxStatus* status);
  static int32_t KeysWereMixed();
  static bool CountKeysByKind(const AnimCurveCore& core, ZnxCurveKeyCounts& counts);
  // Children first, then the node's own keys; returns the node.
  static CurveChannelNode* SetKeyModesRecursive(uint32_t interpolation, uint32_t tangentMode, CurveChannelNode* node);
  // The destination becomes the source with every key of another interpolation sampled at
  // the step (at least once per key) in the new one. A step of 0 or less samples each such
  // key once.
  static AnimCurveCore& ConvertKeys(AnimCurveCore& source, AnimCurveCore& destination, uint32_t interpolation,
                                    uint32_t tangentMode, ZnxTime step);
  // Keys at start, start + period, ... up to the stop (and at the stop itself with the flag
  // when the period does not land on it). Nothing happens for an empty range, a period of 0
  // or less, or more samples than a curve can hold.
  static void Resample(AnimCurveCore& source, AnimCurveCore& destination, ZnxTime start, ZnxTime stop,
                       ZnxTime period, uint32_t interpolation, uint32_t tangentMode, bool addStopKey);
  // The number of keys Resample writes, or -1 when it writes none (the cases above).
  static int64_t ResampleKeyCount(ZnxTime start, ZnxTime stop, ZnxTime period, bool addStopKey);
  // The same, each sample taking its modes from the source key at or before it.
  static void ResampleKeepingModes(AnimCurveCore& source, AnimCurveCore& destination, ZnxTime start, ZnxTime stop,
                                   ZnxTime period, bool addStopKey);
  // Replaces the keys over [start, stop] by samples every period; infinite ends stand for the
  // first and last keys. With snap, a start that is not a multiple of the period moves up to
  // the next multiple when that multiple is above 0.
  static void ResampleInPlace(AnimCurveCore& core, ZnxTime period, ZnxTime start, ZnxTime stop, bool snap);
  // The output holds a's keys with those from b's first to b's last key time replaced by b's
  // keys; user tangents at the seams keep a's slopes. The output may be a or b.
  static void Merge(AnimCurveCore& a, AnimCurveCore& b, AnimCurveCore& output);
  // First key time − t when t is before it, else 0; last key time − t (0 or negative) when t
  // is after the last key, else 0. Both 0 for a curve without keys.
  static ZnxTime TimeBeforeFirstKey(const AnimCurveCore& core, ZnxTime time);
  static ZnxTime TimeAfterLastKey(const AnimCurveCore& core, ZnxTime time);

  // Both resampling forms in one: the interface level adds the governing key's bits 13-14
  // only, the core level bits 12-14.
  static void ResampleWithModesOf(AnimCurveCore& source, AnimCurveCore& destination, ZnxTime start, ZnxTime stop,
                                  ZnxTime period, bool addStopKey, uint32_t extendedMask);
};
