// Where a node's transform data lives: a block of the node's own once it was given something
// of its own, else one of a few shared constants that nodes nobody configured all read.

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/scene/znx_node.h"

namespace {

const ZnxTransformData& NodeTransformDataFresh() {
  static const ZnxTransformData data;
  return data;
}

// What reading a node's untouched limit properties into its data gives (readers do it for every
// node they load): the same as fresh data but for the scaling maximum, whose property starts at
// (1, 1, 1). Shared so that a loaded scene's nodes stay without data of their own too.
const ZnxTransformData& NodeTransformDataSynced() {
  static const ZnxTransformData data = [] {
    ZnxTransformData synced;
    synced.GetScalingLimits().SetMax(ZnxVector3(1.0, 1.0, 1.0));
    return synced;
  }();
  return data;
}

}  // namespace

const ZnxTransformData* ZnxNode::DefaultTransformData() { return &NodeTransformDataFresh(); }

ZnxTransformData& ZnxNode::GetTransformData() {
  if (!mOwnsTransformData) {
    mTransformData = ZnxNew<ZnxTransformData>(*mTransformData);
    mOwnsTransformData = true;
  }
  // Made above as a mutable object; only the shared constants are truly const.
  return *const_cast<ZnxTransformData*>(mTransformData);
}

void ZnxNode::SettleTransformData(const ZnxTransformData& edited) {
  if (mOwnsTransformData) {
    GetTransformData() = edited;
    return;
  }
  for (const ZnxTransformData* shared : {&NodeTransformDataFresh(), &NodeTransformDataSynced()}) {
    if (edited.IsIdenticalTo(*shared)) {
      mTransformData = shared;
      return;
    }
  }
  mTransformData = ZnxNew<ZnxTransformData>(edited);
  mOwnsTransformData = true;
}

void ZnxNode::ReleaseTransformData() {
  if (mOwnsTransformData) ZnxDelete(const_cast<ZnxTransformData*>(mTransformData));
  mOwnsTransformData = false;
  mTransformData = DefaultTransformData();
}
