/*
 * Reads an object's "Properties70" block: each "P" entry gives a name, a type, a data type and
 * flag letters, then a value and, with "U", limits. Missing properties are created, nested ones
 * under their "|"-separated parent path, and only created ones are marked imported. Blob values
 * and embedded files arrive as a total size followed by "BinaryData" chunks that are written into
 * a holder up to that size. Failures there are reported through the stream's status. Two helpers
 * give the source file's size and rewrite one part of a "|"-separated string.
 */
#include "sdk/io/native/znx_native_properties70.h"

#include <cstring>

#include "sdk/foundation/znx_blob.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_data_holders.h"
#include "sdk/io/native/znx_native_property_values.h"
#include "sdk/object/znx_data_type.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"

namespace {

constexpr const char* kCorruptChunk = "Error decoding binary data chunk. The file may be corrupted.";
constexpr const char* kCannotWrite = "Error decoding binary data chunk. Cannot write data.";

void Fail(ZnxFieldStream* stream, const char* text) {
  // Nothing is recorded when the stream has no status object.
  if (ZnxStatus* status = stream->GetStatus()) status->SetCodeFormatted(ZnxStatus::UnknownError, "%s", text);
}

// The data type name wins when it is non-empty and known; otherwise the type name decides, and an
// invalid result skips the entry.
ZnxDataType DataTypeOfEntry(const char* typeName, const char* dataTypeName) {
  if (dataTypeName && *dataTypeName) {
    ZnxDataType named = ZnxManager::GetDataTypeFromName(dataTypeName);
    if (named.IsValid()) return named;
  }
  return ZnxManager::GetDataTypeFromName(typeName);
}

// Example: for "A|B|C" the whole path is looked up first; if absent, "A|B" must exist and "C" is
// created under it, otherwise the property is invalid and the entry is skipped.
ZnxProperty FindOrCreate(ZnxObject* object, const ZnxDataType& dataType, const char* name) {
  ZnxProperty property = object->FindPropertyByPath(name, true);
  if (property.IsValid()) return property;
  const char* bar = std::strrchr(name, '|');
  if (!bar) {
    property = ZnxProperty::Create(object, dataType, name, "", false);
  } else {
    const ZnxString parentPath(name, static_cast<uint64_t>(bar - name));
    ZnxProperty parent = object->FindPropertyByPath(parentPath.CStr(), true);
    if (parent.IsValid()) property = ZnxProperty::CreateUnder(parent, dataType, bar + 1, "", false);
  }
  if (property.IsValid()) property.SetFlag(ZnxPropertyFlags::eImported, true);
  return property;
}

void ReadEntry(ZnxFieldStream* stream, ZnxObject* object) {
  // The four strings are read in this order before any value.
  const ZnxString name(stream->ReadString());
  const ZnxString typeName(stream->ReadString());
  const ZnxString dataTypeName(stream->ReadString());
  const ZnxString letters(stream->ReadString());
  const ZnxDataType dataType = DataTypeOfEntry(typeName.CStr(), dataTypeName.CStr());
  if (!dataType.IsValid()) return;
  ZnxProperty property = FindOrCreate(object, dataType, name.CStr());
  if (!property.IsValid()) return;
  SetNativePropertyFlags(property, letters.CStr());
  // The same letters drive both the flags and the masks.
  SetNativePropertyMasks(property, letters.CStr());

  const int32_t code = property.GetPropertyDataType().GetType();
  int32_t enumValue = 0;
  if (!IsValuelessDataType(typeName.CStr()) && !IsValuelessDataType(dataTypeName.CStr()) &&
      !IsValuelessDataType(dataType.GetName())) {
    // Type code 21 is read as chunked binary data and stored as a blob; every other code goes to
    // the value reader, which also reports an enum value for the limits.
    if (code == 21) {
      // The holder is given the source size, which is 0 when the stream has no named file.
      ZnxNativeBlobHolder holder(NativeSourceSize(stream));
      if (ReadBinaryDataChunks(stream, &holder)) {
        ZnxBlob blob = holder.TakeBlob();
        // The property is set only when all chunks were read; on failure it keeps its value.
        property.Set(&blob, 21);
      }
    } else {
      ReadNativePropertyValue(stream, property, code, &enumValue);
    }
  }
  // Limits follow the value only when the letters contain "U", and they get the enum value read
  // above.
  if (std::strchr(letters.CStr(), 'U')) {
    ReadNativePropertyLimits(stream, property, code, enumValue, false);
  }
}

}  // namespace

int64_t NativeSourceSize(ZnxFieldStream* stream) {
  const ZnxString fileName = stream ? stream->GetFileName() : ZnxString();
  if (fileName.IsEmpty()) return 0;
  const ZnxString name = stream->GetFullPath(fileName.CStr());
  if (!ZnxFileUtils::Exist(name.CStr())) return 0;
  const uint64_t size = ZnxFileUtils::Size(name.CStr());
  // Example: a 5 GiB file gives 2147483647.
  return size > INT32_MAX ? INT32_MAX : static_cast<int64_t>(size);
}

bool ReadProperties70(ZnxFieldStream* stream, ZnxObject* object) {
  if (!stream || !object) return true;
  if (!stream->OpenField("Properties70")) return true;
  if (!stream->EnterBlock()) {
    stream->CloseField();
    return true;
  }
  // Entries are counted once and opened by index; one that fails to open is skipped.
  const int32_t count = stream->GetFieldCount("P");
  ZnxProperty& root = object->GetRootProperty();
  // The name index is kept open over every entry and closed before the block is left.
  root.BeginNameIndex();
  for (int32_t i = 0; i < count; ++i) {
    if (!stream->OpenFieldOccurrence("P", i)) continue;
    ReadEntry(stream, object);
    stream->CloseField();
  }
  root.EndNameIndex();
  stream->LeaveBlock();
  stream->CloseField();
  return true;
}

bool ReadBinaryDataChunks(ZnxFieldStream* stream, ZnxNativeDataHolder* holder) {
  if (!stream || !holder) return false;
  // The total size comes from the current field before its block is entered.
  const int64_t size = stream->ReadInt();
  if (!holder->Begin(size)) {
    Fail(stream, kCannotWrite);
    return false;
  }
  return ReadBegunBinaryDataChunks(stream, holder, size);
}

bool ReadBegunBinaryDataChunks(ZnxFieldStream* stream, ZnxNativeDataHolder* holder,
                               int64_t size) {
  if (!stream || !holder) return false;
  if (!stream->EnterBlock()) return false;
  int64_t remaining = size;
  bool failed = false;
  const int32_t count = stream->GetFieldCount("BinaryData");
  // The loop stops at the first failure or once the size is reached; any chunks or values left are
  // not read.
  for (int32_t i = 0; i < count && remaining > 0 && !failed; ++i) {
    if (!stream->OpenFieldOccurrence("BinaryData", i)) continue;
    while (remaining > 0 && stream->GetRemainingValueCount() > 0) {
      int32_t length = 0;
      const void* chunk = stream->ReadRaw(&length);
      if (!chunk || length <= 0) {
        failed = true;
        break;
      }
      // Example: size 10 and chunks of 8 and 8 write 8, then 2.
      const int64_t take = length < remaining ? length : remaining;
      if (!holder->Write(chunk, take)) {
        failed = true;
        break;
      }
      remaining -= take;
    }
    stream->CloseField();
  }
  // The block is left on failure too, so the caller still closes the field it opened.
  stream->LeaveBlock();
  if (failed) Fail(stream, kCorruptChunk);
  // When the chunks hold fewer bytes than the size, the result is still true.
  return !failed;
}

// Example: "a|b|c" with index 1 and "X" gives "a|X|c"; empty parts stay, so "a||c" keeps its two
// bars. A null or empty text gives an empty string.
ZnxString ReplaceUrlPart(const char* text, int32_t index, const char* replacement) {
  ZnxString result;
  if (!text || !*text) return result;
  const char* at = text;
  int32_t part = 0;
  for (;;) {
    const char* bar = std::strchr(at, '|');
    const uint64_t length = bar ? static_cast<uint64_t>(bar - at) : std::strlen(at);
    if (part > 0) result += "|";
    if (part == index) {
      // A null replacement leaves that part empty.
      result += replacement ? replacement : "";
    } else {
      result += ZnxString(at, length);
    }
    if (!bar) break;
    at = bar + 1;
    ++part;
  }
  return result;
}
