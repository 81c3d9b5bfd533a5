#pragma once
// The transform part of the Alembic importer: a transform sample becomes a node's "Lcl
// Translation", "Lcl Rotation" (XYZ angles in degrees) and "Lcl Scaling", and an animated
// transform becomes X, Y and Z curves of those three properties, keyed at the transform's own
// rate over the take and then rid of the channels that do not change.
//
// A sampling that gives no usable step (acyclic, or a step shorter than one tick) is keyed at
// its own sample times instead. The number of key times a whole import makes is bounded, so a
// few bytes naming an enormous span or a tiny step cannot exhaust memory.

#include <cstdint>
#include <vector>

#include "sdk/foundation/znx_time.h"
#include "sdk/formats/alembic/archive/abc_object.h"
#include "sdk/formats/alembic/archive/abc_time_sampling.h"
#include "sdk/formats/alembic/archive/abc_xform.h"

class ZnxAnimLayer;
class ZnxNode;

class ZnxAlembicTransformConverter {
 public:
  // Sets the node's local transform from the transform sample nearest to the time; nothing
  // for a null node or an object that is no transform.
  static void SetStaticTransform(ZnxNode* node, const Abc::IObject& object, double seconds);

  // Keys the node's local transform from start to end at the transform's own rate, then
  // removes the curves that carry no change. `keyBudget`, when given, is how many key times
  // the import may still make; it is lowered by those made.
  static void AnimateTransform(ZnxTime start, ZnxTime end, const Abc::IXform& transform, ZnxNode* node,
                               ZnxAnimLayer* layer, int64_t* keyBudget = nullptr);

  // The key times: start, start + step ... up to end; or, without a usable step, the sample
  // times within the span (at least the start). At most `limit` of them.
  static std::vector<ZnxTime> KeyTimes(ZnxTime start, ZnxTime end, const Abc::TimeSampling& sampling,
                                       uint64_t sampleCount, int64_t limit);
};
