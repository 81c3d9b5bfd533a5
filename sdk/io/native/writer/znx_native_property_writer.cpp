/*
 * Turns object properties into native-format property rows. Each row holds the name, a type word,
 * an optional second type name, flag letters and the value, and some user-defined properties add
 * limits or enum items. ZnxWriteNativeProperty writes one row in the 6.x, 6.x-compatible or 7.x
 * layout. ZnxWriteProperties60 and ZnxWriteProperties70 walk an object's properties and decide
 * which rows to emit. Both skip a property whose value equals the same path on the object's page
 * source, and the 6.x walk also covers a node's merged attribute.
 */
#include "sdk/io/native/writer/znx_native_property_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>
#include <algorithm>

#include "sdk/foundation/znx_blob.h"
#include "sdk/foundation/znx_date_time.h"
#include "sdk/foundation/znx_distance.h"
#include "sdk/foundation/znx_half_float.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_nurbs.h"
#include "sdk/geometry/znx_patch.h"
#include "sdk/io/native/writer/znx_object_type_table.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"

namespace {

constexpr uint32_t kPropertyWriterLockShift = 7;
constexpr uint32_t kPropertyWriterMuteShift = 11;
// Lock and mute masks are four bits each, at bits 7 to 10 and 11 to 14. 0xF << 7 is 0x780 and 0xF
// << 11 is 0x7800, which together give 0x7F80.
constexpr uint32_t kPropertyWriterLockMuteBits = 0x7F80;

// Type codes that get a min/max pair after the value are 1 to 8, 10 and 12. Every other code, 9
// and 11 included, gets none.
bool PropertyWriterHasLimitsRow(int32_t code) {
  return (code >= 1 && code <= 8) || code == 10 || code == 12;
}

// The limits are the property's own when it has a finite one; otherwise both are its value.
// The property is not changed: export leaves the scene as it found it.
void PropertyWriterLimits(const ZnxProperty& property, double value, double* minimum, double* maximum) {
  // A minus-infinity minimum or a plus-infinity maximum counts as no limit. Example: minimum 0
  // with no maximum gives 0 and +infinity, while a value of 5 with no usable limit gives 5 and 5.
  const bool hasMin = property.HasMinLimit() && !(std::isinf(property.GetMinLimit()) && property.GetMinLimit() < 0);
  const bool hasMax = property.HasMaxLimit() && !(std::isinf(property.GetMaxLimit()) && property.GetMaxLimit() > 0);
  if (!hasMin && !hasMax) {
    *minimum = value;
    *maximum = value;
    return;
  }
  *minimum = property.HasMinLimit() ? property.GetMinLimit() : -INFINITY;
  *maximum = property.HasMaxLimit() ? property.GetMaxLimit() : INFINITY;
}

template <typename T>
T PropertyWriterTruncate(double value) {
  // Truncation toward zero, saturated to the type: NaN and infinities never reach the cast.
  if (std::isnan(value)) return T{0};
  const double low = static_cast<double>(std::numeric_limits<T>::lowest());
  const double high = static_cast<double>(std::numeric_limits<T>::max());
  // Example for int8_t: 300.7 gives 127, -1000 gives -128, and -3.9 gives -3.
  if (value <= low) return std::numeric_limits<T>::lowest();
  if (value >= high) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

double PropertyWriterValueAsDouble(const ZnxProperty& property) {
  double value = 0.0;
  // Reads the value as code 12, the double form, to feed the limits fallback.
  property.Get(&value, 12);
  return value;
}

void PropertyWriterWriteLimits(ZnxFieldStream* s, const ZnxProperty& property, int32_t code) {
  double minimum = 0.0;
  double maximum = 0.0;
  PropertyWriterLimits(property, PropertyWriterValueAsDouble(property), &minimum, &maximum);
  // Each limit is written with the same write call as the value's type, except code 8, which
  // writes doubles like code 12. Codes 8 and 12 keep an infinite limit as it is, while integer
  // codes saturate it, so +infinity becomes INT32_MAX for code 10.
  for (double limit : {minimum, maximum}) {
    switch (code) {
      case 1: s->WriteByte(PropertyWriterTruncate<int8_t>(limit)); break;
      case 2: s->WriteUnsignedByte(PropertyWriterTruncate<uint8_t>(limit)); break;
      case 3: s->WriteShort(PropertyWriterTruncate<int16_t>(limit)); break;
      case 4: s->WriteUnsignedShort(PropertyWriterTruncate<uint16_t>(limit)); break;
      case 5: s->WriteUInt(PropertyWriterTruncate<uint32_t>(limit)); break;
      case 6: s->WriteInt64(PropertyWriterTruncate<int64_t>(limit)); break;
      case 7: s->WriteUInt64(PropertyWriterTruncate<uint64_t>(limit)); break;
      case 10: s->WriteInt(PropertyWriterTruncate<int32_t>(limit)); break;
      default: s->WriteDouble(limit); break;  // 8 and 12
    }
  }
}

void PropertyWriterWriteBlob(ZnxFieldStream* s, const ZnxProperty& property) {
  ZnxBlob blob;
  property.Get(&blob, 21);
  // A negative size is written as 0. Bytes go out in chunks no larger than the stream's raw size
  // limit, or in one piece when that limit is 0 or less. For example, size 10 with limit 4 writes
  // 4, 4 and 2 bytes.
  const int32_t size = blob.GetSize() > 0 ? blob.GetSize() : 0;
  s->WriteInt(size);
  s->BeginBlock();
  // An empty blob still gets its size and an empty block, but no BinaryData field.
  if (size > 0) {
    const int64_t limit = s->GetRawSizeLimit() > 0 ? s->GetRawSizeLimit() : size;
    const auto* bytes = static_cast<const uint8_t*>(blob.GetData());
    s->BeginField("BinaryData");
    for (int64_t at = 0; at < size;) {
      const int64_t piece = std::min<int64_t>(limit, size - at);
      s->WriteRaw(bytes + at, piece);
      at += piece;
    }
    s->EndField();
  }
  s->EndBlock();
}

void PropertyWriterWriteValue(ZnxFieldStream* s, const ZnxProperty& property, int32_t code) {
  switch (code) {
    case 1: { int8_t v = 0; property.Get(&v, 1); s->WriteByte(v); break; }
    case 2: { uint8_t v = 0; property.Get(&v, 2); s->WriteUnsignedByte(v); break; }
    case 3: { int16_t v = 0; property.Get(&v, 3); s->WriteShort(v); break; }
    case 4: { uint16_t v = 0; property.Get(&v, 4); s->WriteUnsignedShort(v); break; }
    case 5: { uint32_t v = 0; property.Get(&v, 5); s->WriteUInt(v); break; }
    case 6: { int64_t v = 0; property.Get(&v, 6); s->WriteInt64(v); break; }
    case 7: { uint64_t v = 0; property.Get(&v, 7); s->WriteUInt64(v); break; }
    // Half floats are widened and written as float.
    case 8: { ZnxHalfFloat v; property.Get(&v, 8); s->WriteFloat(v.ToFloat()); break; }
    // Booleans are written as the int 1 or 0.
    case 9: { bool v = false; property.Get(&v, 9); s->WriteInt(v ? 1 : 0); break; }
    case 10: { int32_t v = 0; property.Get(&v, 10); s->WriteInt(v); break; }
    case 11: { float v = 0.0f; property.Get(&v, 11); s->WriteFloat(v); break; }
    case 12: { double v = 0.0; property.Get(&v, 12); s->WriteDouble(v); break; }
    case 13: {
      ZnxVector2 v;
      property.Get(&v, 13);
      s->WriteDouble(v[0]);
      s->WriteDouble(v[1]);
      break;
    }
    case 14: {
      ZnxVector3 v;
      property.Get(&v, 14);
      for (double d : v.mData) s->WriteDouble(d);
      break;
    }
    case 15: {
      ZnxVector4 v;
      property.Get(&v, 15);
      for (int32_t i = 0; i < 4; ++i) s->WriteDouble(v[i]);
      break;
    }
    case 16: {
      ZnxMatrix v;
      property.Get(&v, 16);
      for (int32_t row = 0; row < 4; ++row)
        for (int32_t column = 0; column < 4; ++column) s->WriteDouble(v.Get(row, column));
      break;
    }
    case 17:
    // Both enum codes read and write their value as a plain int, using code 10.
    case -17: { int32_t v = 0; property.Get(&v, 10); s->WriteInt(v); break; }
    case 18: { ZnxString v; property.Get(&v, 18); s->WriteString(v.CStr()); break; }
    case 19: { ZnxTime v; property.Get(&v, 19); s->WriteTime(v); break; }
    case 21: PropertyWriterWriteBlob(s, property); break;
    case 22: {
      ZnxDistance v;
      property.Get(&v, 22);
      s->WriteFloat(v.Value());
      s->WriteString(v.UnitName());
      break;
    }
    case 23: {
      ZnxDateTime v;
      property.Get(&v, 23);
      char text[64] = "";
      if (v.IsValid()) {
        // Writes day, month and year, then the time with milliseconds. An invalid date writes an
        // empty string.
        std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d.%03d", v.Day(), v.Month(), v.Year(),
                      v.Hour(), v.Minute(), v.Second(), v.Millisecond());
      }
      s->WriteString(text);
      break;
    }
    default:
      break;  // 0 and 20 carry no value; unknown codes neither
  }
}

}  // namespace

// Example: 3 gives '3', 12 gives 'c', and 0 or 15 give no letter.
char ZnxNativeMaskLetter(uint32_t mask) {
  if (mask >= 1 && mask <= 9) return static_cast<char>('0' + mask);
  if (mask >= 10 && mask <= 14) return static_cast<char>('a' + (mask - 10));
  return 0;
}

// Builds the flag letters: A (with + when animated), then U, then H. Layouts other than 7.x add
// only N, which marks a merged attribute's rows. The 7.x layout adds L and M, each followed by its
// mask letter: lock 3 and mute 12 give "L3Mc", and a mask of 15 gives a bare letter.
ZnxString ZnxNativePropertyFlagText(uint32_t flags, bool attribute, ZnxNativePropertyLayout layout) {
  ZnxString text;
  if (flags & ZnxPropertyFlags::eAnimatable) {
    text += "A";
    if (flags & ZnxPropertyFlags::eAnimated) text += "+";
  }
  if (flags & ZnxPropertyFlags::eUserDefined) text += "U";
  if (flags & ZnxPropertyFlags::eHidden) text += "H";
  if (layout != ZnxNativePropertyLayout::kSeven) {
    if (attribute) text += "N";
    return text;
  }
  const uint32_t lock = (flags >> kPropertyWriterLockShift) & 0xF;
  const uint32_t mute = (flags >> kPropertyWriterMuteShift) & 0xF;
  for (auto [letter, mask] : {std::pair<const char*, uint32_t>{"L", lock}, {"M", mute}}) {
    if (!mask) continue;
    text += letter;
    if (char c = ZnxNativeMaskLetter(mask)) text += ZnxString(c, 1);
  }
  return text;
}

// Animatable properties write the data type's name, or an empty string when it has none. Other
// properties write its type name.
const char* ZnxNativePropertyTypeWord(const ZnxProperty& property) {
  const ZnxDataType type = property.GetPropertyDataType();
  if (property.HasFlag(ZnxPropertyFlags::eAnimatable)) return type.GetName() ? type.GetName() : "";
  return type.GetTypeName();
}

void ZnxWriteNativeProperty(ZnxFieldStream* s, const ZnxProperty& property, ZnxNativePropertyLayout layout,
                            bool attribute) {
  // Invalid or not-savable properties write nothing, not even an empty field.
  if (!s || !property.IsValid() || property.HasFlag(ZnxPropertyFlags::eNotSavable)) return;
  const uint32_t flags = property.GetFlags();
  const ZnxDataType type = property.GetPropertyDataType();
  const int32_t code = type.GetType();
  const char* word = ZnxNativePropertyTypeWord(property);
  s->BeginField(layout == ZnxNativePropertyLayout::kSeven ? "P" : "Property");
  s->WriteZnxString(property.GetHierarchicalName());
  s->WriteString(word);
  // Layouts other than plain 6.x add the data type's name as a second word, but only when it
  // differs from the first word ignoring case. For an animatable property the first word is
  // already that name, so the second is empty.
  if (layout != ZnxNativePropertyLayout::kSix) {
    const char* name = type.GetName() ? type.GetName() : "";
    s->WriteString(ZnxString(name).CompareNoCase(word) != 0 ? name : "");
  }
  s->WriteZnxString(ZnxNativePropertyFlagText(flags, attribute, layout));
  PropertyWriterWriteValue(s, property, code);
  const bool userDefined = (flags & ZnxPropertyFlags::eUserDefined) != 0;
  // Limits follow the value only for user-defined animatable properties of the codes listed above.
  if (PropertyWriterHasLimitsRow(code) && userDefined && (flags & ZnxPropertyFlags::eAnimatable))
    PropertyWriterWriteLimits(s, property, code);
  // User-defined enums end with their items joined by "~", with a missing item written as empty
  // text. For example, items "a", null and "b" give "a~~b".
  if ((code == 17 || code == -17) && userDefined) {
    ZnxString items;
    const int32_t count = property.GetEnumCount();
    for (int32_t i = 0; i < count; ++i) {
      if (i) items += "~";
      const char* item = property.GetEnumValue(i);
      items += item ? item : "";
    }
    s->WriteZnxString(items);
  }
  s->EndField();
}

// True for any node attribute that is not a geometry. A geometry counts only when it is a mesh, a
// patch or a ZnxNurbs.
bool ZnxIsMergedAttributeKind(const ZnxObject* attribute) {
  if (!attribute || !attribute->GetClassId().Is(ZnxNodeAttribute::ClassId)) return false;
  if (!attribute->GetClassId().Is(ZnxGeometry::ClassId)) return true;
  return attribute->GetClassId().Is(ZnxMesh::ClassId) || attribute->GetClassId().Is(ZnxPatch::ClassId) ||
         attribute->GetClassId().Is(ZnxNurbs::ClassId);
}

// Returns a node's first source attribute when it is of a merged kind and is not the node itself.
// Anything else, including a non-node object, gives null.
ZnxObject* ZnxMergedNodeAttribute(ZnxObject* object) {
  if (!object || !object->GetClassId().Is(ZnxNode::ClassId)) return nullptr;
  ZnxObject* attribute = object->GetSourceObject<ZnxNodeAttribute>(0);
  if (!attribute || attribute == object || !ZnxIsMergedAttributeKind(attribute)) return nullptr;
  return attribute;
}

namespace {

// True only when the page source has a property with the same hierarchical name and an equal
// value. Such properties are left out of the output.
bool PropertyWriterSameAsReference(const ZnxObject* reference, const ZnxProperty& property) {
  if (!reference) return false;
  const ZnxProperty other = reference->FindPropertyByPath(property.GetHierarchicalName().CStr(), true);
  return other.IsValid() && property.CompareValue(other);
}

}  // namespace

// Writes one block with the object's own properties followed by those of its merged attribute,
// marking the attribute's rows with N. The compatible form names the field Properties70 and also
// drops values still at their class default. The block is written even when it is empty.
void ZnxWriteProperties60(ZnxFieldStream* s, ZnxObject* object, bool compatible) {
  if (!s || !object) return;
  ZnxObject* attribute = ZnxMergedNodeAttribute(object);
  const ZnxObject* reference = object->GetPageSource();
  const ZnxNativePropertyLayout layout =
      compatible ? ZnxNativePropertyLayout::kSixCompatible : ZnxNativePropertyLayout::kSix;
  s->BeginField(compatible ? "Properties70" : "Properties60");
  s->BeginBlock();
  for (ZnxObject* owner : {object, attribute}) {
    if (!owner) continue;
    for (ZnxProperty p = owner->GetFirstProperty(); p.IsValid(); p = owner->GetNextProperty(p)) {
      if (PropertyWriterSameAsReference(reference, p)) continue;
      if (compatible && p.IsValueFromClassDefault()) continue;
      ZnxWriteNativeProperty(s, p, layout, owner == attribute);
    }
  }
  s->EndBlock();
  s->EndField();
}

// Opens the 7.x property block only when the first row is about to be written, so an object with
// nothing to write gets no Properties70 field at all.
void ZnxWriteProperties70(ZnxFieldStream* s, ZnxObject* object, const ZnxObjectTypeTable* table) {
  if (!s || !object) return;
  const ZnxObject* reference = object->GetPageSource();
  const ZnxObjectTypeEntry* entry = table ? table->Find(ZnxRuntimeTypeName(object)) : nullptr;
  const bool hasTemplate = entry && entry->mTemplate;
  bool open = false;
  for (ZnxProperty p = object->GetFirstProperty(); p.IsValid(); p = object->GetNextProperty(p)) {
    if (p.HasFlag(ZnxPropertyFlags::eNotSavable)) continue;
    if (PropertyWriterSameAsReference(reference, p)) continue;
    // Class-default values are skipped only when the object's type has a template in the table,
    // and never when any lock or mute bit is set. So a locked default still reaches the file.
    if (hasTemplate && p.IsValueFromClassDefault() && !(p.GetFlags() & kPropertyWriterLockMuteBits)) continue;
    if (!open) {
      s->BeginField("Properties70");
      s->BeginBlock();
      open = true;
    }
    ZnxWriteNativeProperty(s, p, ZnxNativePropertyLayout::kSeven, false);
  }
  if (open) {
    s->EndBlock();
    s->EndField();
  }
}
