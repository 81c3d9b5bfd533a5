/*
 * Gives each scene reference its ten properties with their defaults: empty strings for the file
 * path, namespace, node name, proxy manager name and proxy tag, a depth of 0, and false for the
 * loaded, locked and two proxy flags. The base class's properties are constructed first, and force
 * is passed on to each construction.
 */
#include "sdk/scene/znx_scene_reference.h"

#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxSceneReference)

void ZnxSceneReference::ConstructProperties(bool force) {
  ZnxObject::ConstructProperties(force);
  const ZnxString empty;
  const ZnxPropertyDefault text{&empty, 18};
  const int32_t depth = 0;
  const bool off = false;
  ReferenceFilePath = ZnxConstructProperty(this, ZnxWqStringDT, "ReferenceFilePath", text, force);
  ReferenceNameSpace =
      ZnxConstructProperty(this, ZnxWqStringDT, "ReferenceNameSpace", text, force);
  ReferenceNodeName = ZnxConstructProperty(this, ZnxWqStringDT, "ReferenceNodeName", text, force);
  ReferenceDepth =
      ZnxConstructProperty(this, ZnxIntegerDT, "ReferenceDepth", ZnxDefaultInt(depth), force);
  IsLoaded = ZnxConstructProperty(this, ZnxBoolDT, "IsLoaded", ZnxDefaultBool(off), force);
  IsLocked = ZnxConstructProperty(this, ZnxBoolDT, "IsLocked", ZnxDefaultBool(off), force);
  IsOriginalProxy =
      ZnxConstructProperty(this, ZnxBoolDT, "IsOriginalProxy", ZnxDefaultBool(off), force);
  IsActiveProxy =
      ZnxConstructProperty(this, ZnxBoolDT, "IsActiveProxy", ZnxDefaultBool(off), force);
  ProxyManagerName = ZnxConstructProperty(this, ZnxWqStringDT, "ProxyManagerName", text, force);
  ProxyTag = ZnxConstructProperty(this, ZnxWqStringDT, "ProxyTag", text, force);
}
