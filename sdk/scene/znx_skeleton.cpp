/*
 * Implements the skeleton node attribute, whose type decides its kind name, its kind flags and
 * whether its "Color" property is saved. Construct and Reset both go through ResetStep, which
 * makes the attribute a root, writes the default values only when asked to, and clears both
 * set-flags afterwards. SetSkeletonType must come before SetLimbNodeColor, because the colour is
 * refused for the types that do not carry one. Copy rebuilds the state in a fixed order, so that
 * the flags it copies are not overwritten by its own setter calls.
 */
#include "sdk/scene/znx_skeleton.h"

#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_string_list.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxSkeleton)

namespace {

bool CarriesLimbNodeColor(int32_t type) {
  return type == ZnxSkeleton::eLimb || type == ZnxSkeleton::eLimbNode;
}

}  // namespace

void ZnxSkeleton::ConstructProperties(bool force) {
  ZnxNodeAttribute::ConstructProperties(force);
  const double size = GetSizeDefaultValue();
  const double length = GetLimbLengthDefaultValue();
  Size = ZnxConstructProperty(this, ZnxNumberDT, "Size", ZnxDefaultDouble(size), force);
  LimbLength = ZnxConstructProperty(this, ZnxNumberDT, "LimbLength", ZnxDefaultDouble(length),
                                    force, ZnxPropertyFlags::eHidden);
}

void ZnxSkeleton::Construct(const ZnxObject* source) {
  ZnxNodeAttribute::Construct(source);
  // Without a source object the defaults are written; with one, only the type and the set-flags
  // are reset, and the property values stay as the base construction left them.
  ResetStep(source == nullptr);
}

void ZnxSkeleton::ResetStep(bool withValues) {
  mType = eRoot;
  if (withValues) {
    const ZnxColor grey = GetLimbNodeColorDefaultValue();
    const ZnxVector3 rgb(grey[0], grey[1], grey[2]);
    Color.Set(&rgb, 14, true);
    // mType is already eRoot here, so "Color" ends up marked not savable.
    ApplyColorFlag();
    const double size = GetSizeDefaultValue();
    const double length = GetLimbLengthDefaultValue();
    Size.Set(&size, 12, true);
    LimbLength.Set(&length, 12, true);
  }
  // Cleared after the writes above, so that default values never count as explicitly set.
  mTypeIsSet = false;
  mLimbNodeColorIsSet = false;
}

bool ZnxSkeleton::ApplyColorFlag() {
  return Color.SetFlag(ZnxPropertyFlags::eNotSavable, !CarriesLimbNodeColor(mType));
}

// Every value, unknown ones included, marks the type as set; the flag on "Color" then follows the
// new type.
bool ZnxSkeleton::SetSkeletonType(EType type) {
  mType = type;
  mTypeIsSet = true;
  return ApplyColorFlag();
}

bool ZnxSkeleton::SetLimbNodeColor(const ZnxColor& color) {
  // The check reads the current type, so a colour given before the type is changed to a limb is
  // refused and "Color" is left unchanged.
  if (!CarriesLimbNodeColor(mType)) return false;
  const ZnxVector3 rgb(color[0], color[1], color[2]);
  Color.Set(&rgb, 14, true);
  mLimbNodeColorIsSet = true;
  return true;
}

ZnxColor ZnxSkeleton::GetLimbNodeColor() const {
  // If the read fails the result is black; alpha is always 1.0, whatever was passed to
  // SetLimbNodeColor.
  ZnxVector3 rgb(0.0, 0.0, 0.0);
  Color.Get(&rgb, 14);
  return ZnxColor(rgb, 1.0);
}

const char* ZnxSkeleton::GetKindName() const {
  switch (mType) {
    case eRoot:
    case eEffector: return "Root";
    case eLimb: return "Limb";
    case eLimbNode: return "LimbNode";
    default: return "";
  }
}

ZnxStringList ZnxSkeleton::GetKindFlags() const {
  ZnxStringList flags;
  switch (mType) {
    case eRoot:
    case eEffector:
      flags.Add("Null");
      flags.Add("Skeleton");
      flags.Add("Root");
      break;
    case eLimb:
    case eLimbNode: flags.Add("Skeleton"); break;
    default: break;
  }
  return flags;
}

// Another class leaves this object untouched. ResetStep runs first so that the base copy and the
// steps below write over the defaults. SetLimbNodeColor marks the colour as set, so the source's
// flag is restored last: a limb node whose colour was never set yields a copy whose flag is false.
ZnxObject& ZnxSkeleton::Copy(const ZnxObject& source) {
  if (!HasSameClassAs(&source)) return *this;
  const ZnxSkeleton& other = static_cast<const ZnxSkeleton&>(source);
  ResetStep(true);
  ZnxNodeAttribute::Copy(source);
  SetSkeletonType(other.mType);
  if (other.mType == eLimb) {
    // The limb length is copied again only for limbs; for other types it keeps what the base copy
    // gave it.
    const double length = other.LimbLength.Get<double>();
    LimbLength.Set(&length, 12, true);
  }
  if (CarriesLimbNodeColor(other.mType)) SetLimbNodeColor(other.GetLimbNodeColor());
  mLimbNodeColorIsSet = other.mLimbNodeColorIsSet;
  return *this;
}

bool ZnxSkeleton::IsSkeletonRoot() const {
  ZnxNode* node = GetNode(0);
  if (!node) return false;
  ZnxNode* parent = node->GetParent();
  // A parent whose default attribute is not a skeleton, such as a null, still makes this a root.
  return !parent || !parent->GetSkeleton();
}

ZnxSkeleton* ZnxNode::GetSkeleton() const {
  return static_cast<ZnxSkeleton*>(
      GetDefaultAttributeOfType(ZnxNodeAttribute::eSkeleton, ZnxSkeleton::ClassId));
}
