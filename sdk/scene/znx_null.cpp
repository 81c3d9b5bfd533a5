/*
 * Implements the null attribute. Its two properties are built with size 100 and the cross look.
 * Reset puts them back to those values on fresh construction and before every copy from another
 * null. A node finds its null through its default attribute of null type.
 */
#include "sdk/scene/znx_null.h"

#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_string_list.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxNull)

namespace {

const char* const kNullLooks[] = {"None", "Cross"};

}  // namespace

void ZnxNull::ConstructProperties(bool force) {
  ZnxNodeAttribute::ConstructProperties(force);
  // The property default and Reset both take the size from GetSizeDefaultValue, so they cannot
  // disagree.
  const double size = GetSizeDefaultValue();
  const int32_t cross = eCross;
  Size = ZnxConstructProperty(this, ZnxNumberDT, "Size", ZnxDefaultDouble(size), force);
  Look = ZnxConstructProperty(this, ZnxEnumDT, "Look", ZnxDefaultEnum(cross), force);
  // Texts are added in enum order, so index 0 reads None and index 1 reads Cross.
  ZnxAddEnumTexts(Look, kNullLooks, 2);
}

void ZnxNull::Construct(const ZnxObject* source) {
  ZnxNodeAttribute::Construct(source);
  if (!source) Reset();
}

void ZnxNull::Reset() {
  const double size = GetSizeDefaultValue();
  const int32_t cross = eCross;
  Size.Set(&size, 12, true);
  Look.Set(&cross, 10, true);
}

ZnxObject& ZnxNull::Copy(const ZnxObject& source) {
  // A source of another class leaves this null as it was.
  if (!HasSameClassAs(&source)) return *this;
  // Reset runs first, and the base copy then writes the source's values over the defaults.
  Reset();
  return ZnxNodeAttribute::Copy(source);
}

ZnxStringList ZnxNull::GetKindFlags() const {
  ZnxStringList flags;
  flags.Add("Null");
  return flags;
}

ZnxNull* ZnxNode::GetNull() const {
  // The static cast relies on the lookup returning either an attribute of ZnxNull's class id or
  // null.
  return static_cast<ZnxNull*>(
      GetDefaultAttributeOfType(ZnxNodeAttribute::eNull, ZnxNull::ClassId));
}
