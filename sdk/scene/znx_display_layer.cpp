/*
 * Builds the layer's four properties after the exclusive collection's own: Color defaults to grey
 * (0.8, 0.8, 0.8), Show to true, and Freeze and LODBox to false, with force passed to each
 * construction.
 */
#include "sdk/scene/znx_display_layer.h"

#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxDisplayLayer)

void ZnxDisplayLayer::ConstructProperties(bool force) {
  ZnxCollectionExclusive::ConstructProperties(force);
  const ZnxVector3 grey(0.8, 0.8, 0.8);
  const bool on = true;
  const bool off = false;
  Color = ZnxConstructProperty(this, ZnxColorDT, "Color", {&grey, 14}, force);
  Show = ZnxConstructProperty(this, ZnxBoolDT, "Show", ZnxDefaultBool(on), force);
  Freeze = ZnxConstructProperty(this, ZnxBoolDT, "Freeze", ZnxDefaultBool(off), force);
  LODBox = ZnxConstructProperty(this, ZnxBoolDT, "LODBox", ZnxDefaultBool(off), force);
}
