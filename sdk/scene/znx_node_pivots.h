#pragma once
// A node's two pivot sets: the source set (index 0) describing its current pivots and the
// destination set (index 1) describing the pivots its animation is to be converted to. A set
// is made on the first store of a value that is not a default; until then reads answer the
// defaults. Vector fields stay null until a value is stored in them.

#include <cstdint>

#include "sdk/foundation/znx_vector4.h"

struct ZnxPivotSet {
  enum EPivotState : int32_t { ePivotActive = 0, ePivotReference = 1 };
  // The vector fields, in their storage order.
  enum EVector : int32_t {
    eRotationOffset = 0,
    eRotationPivot,
    ePreRotation,
    ePostRotation,
    eScalingOffset,
    eScalingPivot,
    eGeometricTranslation,
    eGeometricRotation,
    eGeometricScaling,
    eVectorCount
  };

  // Frees the vectors and gives every other field its reset value.
  void Reset();
  // The stored vector, or the default of the field: (0, 0, 0, 1), or (1, 1, 1, 1) for the
  // geometric scaling.
  const ZnxVector4& Get(EVector which) const;
  static const ZnxVector4& GetDefault(EVector which);

  ZnxVector4* mVectors[eVectorCount] = {};
  int32_t mRotationOrder = 0;
  int32_t mRotationSpaceForLimitOnly = 0;
  int32_t mQuaternionInterpolation = 0;
  int32_t mState = ePivotReference;
};

class ZnxNodePivots {
 public:
  ZnxNodePivots() = default;
  ~ZnxNodePivots();
  ZnxNodePivots(const ZnxNodePivots&) = delete;
  ZnxNodePivots& operator=(const ZnxNodePivots&) = delete;

  static bool IsValidIndex(int32_t index) { return index == 0 || index == 1; }

  // Both sets back to untouched with state 1; existing sets are reset and kept.
  void Reset();
  bool IsTouched(int32_t index) const { return !mUntouched[index]; }
  bool HasSet(int32_t index) const { return mSets[index] != nullptr; }
  // Marks the index touched and makes the set when missing; the node's state is copied in.
  ZnxPivotSet& ForWriting(int32_t index);
  // The set, or (never made) a set of defaults carrying the node's state for the index. Reads
  // write nothing: a node in the reference state answers one shared, constant set of defaults,
  // and a node given another state keeps its own (made when the state is set), so concurrent
  // readers never race.
  const ZnxPivotSet& ForReading(int32_t index) const;

  int32_t GetState(int32_t index) const { return mStates[index]; }
  void SetState(int32_t index, int32_t state);

  // Stores the vector unless the index is untouched and x, y and z equal the default.
  void StoreVector(int32_t index, ZnxPivotSet::EVector which, const ZnxVector4& value);
  // Stores an integer field (order or interpolation mode) unless the index is untouched and
  // the value is 0.
  void StoreCode(int32_t index, int32_t ZnxPivotSet::*field, int32_t value);

 private:
  void DropStateDefaults(int32_t index);

  ZnxPivotSet* mSets[2] = {nullptr, nullptr};
  // Defaults carrying a state other than the reference one, for an index without a set; a
  // node rarely has one, so they are not kept inline (every node would pay for them).
  ZnxPivotSet* mStateDefaults[2] = {nullptr, nullptr};
  int32_t mStates[2] = {ZnxPivotSet::ePivotReference, ZnxPivotSet::ePivotReference};
  bool mUntouched[2] = {true, true};
};
