// The property blocks of the 6.x layout: "Properties60" (name, type, flags, value) or
// "Properties70" (name, type, data type, flags, value), both made of "Property" entries.

#include <cstring>

#include "sdk/foundation/znx_blob.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_data_holders.h"
#include "sdk/io/native/znx_native_properties70.h"
#include "sdk/io/native/znx_native_property_values.h"
#include "sdk/io/native/znx_native_reader_a.h"
#include "sdk/object/znx_data_type.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"

namespace {

// Gives the node attribute when the object is a ZnxNode, and null for any other object.
ZnxObject* AttributeOf(ZnxObject* object) {
  ZnxNode* node = ZnxObjectCast<ZnxNode>(object);
  return node ? node->GetNodeAttribute() : nullptr;
}

// Splits the name at the last '|': "Group|Child" gives parent path "Group" and leaf "Child". If
// that parent is missing, the property is created on the target under the full name instead.
// Whatever is created gets eImported.
ZnxProperty CreateOn(ZnxObject* target, const ZnxDataType& dataType, const char* name) {
  ZnxProperty property;
  if (const char* bar = std::strrchr(name, '|')) {
    const ZnxString parentPath(name, static_cast<uint64_t>(bar - name));
    ZnxProperty parent = target->FindPropertyByPath(parentPath.CStr(), true);
    if (parent.IsValid()) property = ZnxProperty::CreateUnder(parent, dataType, bar + 1, "", false);
  }
  if (!property.IsValid()) property = ZnxProperty::Create(target, dataType, name, "", false);
  if (property.IsValid()) property.SetFlag(ZnxPropertyFlags::eImported, true);
  return property;
}

// The blob of a 6.x entry: the declared size, then the "BinaryData" fields of the entry's block.
// Fewer bytes than declared still make a blob of the declared size (zero filled), but never
// larger than the source could hold.
void ReadBlobValue(ZnxFieldStream* stream, ZnxProperty& property) {
  // A size of zero or less returns before any chunk is read, so the property keeps its earlier
  // value.
  const int32_t size = stream->ReadInt();
  if (size < 1) return;
  // The holder is capped by the source size, so a declared size larger than the source cannot make
  // a larger blob.
  ZnxNativeBlobHolder holder(NativeSourceSize(stream));
  // If Begin or any chunk read fails, the property is left unchanged.
  if (!holder.Begin(size) || !ReadBegunBinaryDataChunks(stream, &holder, size)) return;
  ZnxBlob blob = holder.TakeBlob();
  // This is the same type code that the caller tested before sending the entry here.
  property.Set(&blob, 21);
}

}  // namespace

// The reader argument is unused; the call only forwards to the free function.
bool ZnxNativeReaderA::ReadPropertiesBlock(ZnxNativeReaderA* /*reader*/, ZnxObject* object,
                                           ZnxFieldStream* stream, bool readAll) {
  return ReadNativeSixPropertiesBlock(stream, object, readAll);
}

bool ReadNativeSixPropertiesBlock(ZnxFieldStream* stream, ZnxObject* object, bool readAll) {
  if (!object || !stream) return false;
  // "Properties70" is tried first. Only in that layout is a data type name read between the type
  // name and the letters.
  bool seventy = true;
  if (!stream->OpenField("Properties70")) {
    seventy = false;
    if (!stream->OpenField("Properties60")) return false;
  }
  // A field without a block still counts as read: the field is closed and true is returned.
  if (!stream->EnterBlock()) {
    stream->CloseField();
    return true;
  }
  const int32_t count = stream->GetFieldCount("Property");
  ZnxProperty& root = object->GetRootProperty();
  root.BeginNameIndex();
  for (int32_t i = 0; i < count; ++i) {
    if (!stream->OpenFieldOccurrence("Property", i)) continue;
    const ZnxString name(stream->ReadString());
    const ZnxString typeName(stream->ReadString());
    const ZnxString dataTypeName(seventy ? stream->ReadString() : "");
    const ZnxString letters(stream->ReadString());
    // An 'N' in the letters marks an entry for the node attribute. Such entries are read only when
    // readAll is set.
    const bool attributeEntry = std::strchr(letters.CStr(), 'N') != nullptr;
    if (attributeEntry && !readAll) {
      stream->CloseField();
      continue;
    }
    ZnxDataType dataType;
    // The data type name wins over the type name. If neither names a known data type, the entry is
    // dropped.
    if (seventy && !dataTypeName.IsEmpty()) dataType = ZnxManager::GetDataTypeFromName(dataTypeName.CStr());
    if (!dataType.IsValid()) dataType = ZnxManager::GetDataTypeFromName(typeName.CStr());
    if (!dataType.IsValid()) {
      stream->CloseField();
      continue;
    }
    ZnxObject* target = object;
    ZnxObject* attribute = AttributeOf(object);
    if (attributeEntry && attribute) target = attribute;
    // Lookup first targets the object, or the attribute for N entries. A plain entry not found on
    // a node is then looked up on its attribute, and if found there the attribute becomes the
    // target.
    ZnxProperty property = target->FindPropertyByPath(name.CStr(), true);
    if (!property.IsValid() && !attributeEntry && attribute) {
      property = attribute->FindPropertyByPath(name.CStr(), true);
      if (property.IsValid()) target = attribute;
    }
    if (!property.IsValid()) property = CreateOn(target, dataType, name.CStr());
    if (!property.IsValid()) {
      stream->CloseField();
      continue;
    }
    // Flags are set from the letters before the value is read. Empty letters are passed through
    // like any other letters.
    SetNativePropertyFlags(property, letters.CStr());
    // The type code comes from the property, not from the entry. An existing integer property
    // therefore reads an int even when the entry says double.
    const int32_t code = property.GetPropertyDataType().GetType();
    int32_t enumValue = 0;
    // If any of the three type names is valueless, no value is read. Limits are still read when U
    // is present.
    if (!IsValuelessDataType(dataType.GetName()) && !IsValuelessDataType(typeName.CStr()) &&
        !IsValuelessDataType(dataTypeName.CStr())) {
      if (code == 21) {
        ReadBlobValue(stream, property);
      } else {
        ReadNativePropertyValue(stream, property, code, &enumValue);
      }
    }
    // The limits follow the value, so they must be read after it. enumValue carries what the value
    // read produced.
    if (std::strchr(letters.CStr(), 'U')) ReadNativePropertyLimits(stream, property, code, enumValue, true);
    stream->CloseField();
  }
  root.EndNameIndex();
  stream->LeaveBlock();
  stream->CloseField();
  return true;
}
