#pragma once
// The key walk shared by both unroll filters: every key of a range of three synchronized
// Euler curves becomes the equivalent triple nearest to a moving reference.

#include <cstdint>

#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_vector4.h"

class AnimCurveCore;
class CurveChannelNode;

struct UnrollKeySettings {
  int32_t rotationOrder = 0;
  bool qualityCheck = false;
  double precision = 0.25;
  bool resetFlippedTangents = false;
};

// How well the Euler step from p to q follows the change of orientation: the squared turn
// angle over the squared Euler distance (100 for no distance).
double UnrollQualityRatio(const ZnxVector4& p, const ZnxVector4& q);

// Rewrites the keys of the three cores (which have keys at the same times) from the key at
// rangeStart to the key at rangeEnd. The reference starts at (0, 0, 0) when the range starts
// at key 0, else at that key's values. Answers false (nothing changed) when the first core
// has no key; first and last receive the key indices walked.
bool UnrollKeys(AnimCurveCore* const cores[3], ZnxTime rangeStart, ZnxTime rangeEnd,
                const UnrollKeySettings& settings, int32_t& first, int32_t& last);

// Whether UnrollKeys would change any key of the three cores (which have keys at the same
// times); the cores stay as they are.
bool UnrollKeysWouldChange(AnimCurveCore* const cores[3], ZnxTime rangeStart, ZnxTime rangeEnd,
                           const UnrollKeySettings& settings);

// Puts the rewritten keys of copies between start and stop into the three Euler curves
// inputs, turning the copied span by whole turns so that it continues the keys before start
// (when there are any), and the keys after stop so that they continue the span.
void SpliceEulerSpan(AnimCurveCore* const inputs[3], AnimCurveCore* const copies[3],
                     int32_t rotationOrder, ZnxTime start, ZnxTime stop);

// A temporary Euler rotation node "R" whose children "X", "Y", "Z" run on the three cores,
// which stay the caller's: DestroyTemporaryRotationNode detaches them before it frees the
// nodes. A negative order keeps the node's default one.
CurveChannelNode* CreateTemporaryRotationNode(AnimCurveCore* const cores[3],
                                              int32_t rotationOrder);
void DestroyTemporaryRotationNode(CurveChannelNode* node);
