// The "Embedding" block of a 7.x file: the files stored inside the scene file, written into the
// media folder when the scene is read, and the properties that refer to them.

#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_data_holders.h"
#include "sdk/io/native/znx_native_properties70.h"
#include "sdk/io/native/znx_native_read_context.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"
#include "sdk/object/znx_xref_manager.h"

namespace {
// Option paths looked up in the I/O settings: whether to extract, and a base folder for the
// extraction.
constexpr const char* kExtractOption = "Import|AdvOptGrp|FileFormat|Znx|ExtractEmbeddedData";
constexpr const char* kExtractFolderOption = "Import|IncludeGrp|EmbedTexture|ExtractFolder";
constexpr const char* kNoMediaFolder = "Unable to create .znm folder to extract embedded files";

bool StatusIsClear(const ZnxStatus* status) { return !status || status->GetCode() == ZnxStatus::Success; }
}  // namespace

bool ZnxNativeReaderB::ReadEmbeddedFiles() {
  ZnxNativeReadContext& c = *mContext;
  ZnxFieldStream* stream = c.mStream;
  // A file without an Embedding field succeeds with nothing done.
  if (!stream || !stream->OpenField("Embedding")) return true;
  const ZnxIOSettings* settings = c.mIOSettings;
  // Extraction is on when the option is unset; when it is off, the field is closed unread and the
  // read still succeeds.
  if (settings && !settings->GetBoolProp(kExtractOption, true)) {
    stream->CloseField();
    return true;
  }
  if (!stream->EnterBlock()) {
    stream->CloseField();
    // When the block does not enter, the read ends with whatever status is already set.
    return StatusIsClear(mStatus);
  }
  ZnxString mediaFolder;
  const int32_t count = stream->GetFieldCount("File");
  // The loop stops as soon as the status carries an error, such as the media-folder failure below.
  for (int32_t i = 0; i < count && StatusIsClear(mStatus); ++i) {
    if (!stream->OpenFieldOccurrence("File", i)) continue;
    // The media folder is resolved once, at the first File field that opens, so a file with no
    // File fields creates no folder; an empty ExtractFolder setting passes null.
    if (mediaFolder.IsEmpty()) {
      const ZnxString base = settings ? settings->GetStringProp(kExtractFolderOption, "") : ZnxString();
      mediaFolder = stream->GetMediaFolder(true, base.IsEmpty() ? nullptr : base.CStr());
      if (mediaFolder.IsEmpty()) {
        // The File field is closed before the break so that the LeaveBlock and CloseField after
        // the loop still pair up.
        stream->CloseField();
        if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "%s", kNoMediaFolder);
        break;
      }
    }
    if (stream->EnterBlock()) {
      ZnxString fileName(stream->ReadStringField("Filename", ""));
      if (stream->OpenField("Content")) {
        // Only the plain name counts: the stored path never chooses where we write. The
        // consumers then point at the file where it really is.
        ZnxNativeFileHolder holder(mediaFolder.CStr(), fileName.CStr());
        if (ReadBinaryDataChunks(stream, &holder)) {
          // On success the consumers get the path the bytes were written to, or the existing file
          // that was kept there; otherwise the stored name stays and whatever was created is
          // removed.
          fileName = holder.GetPath();
        } else {
          holder.Discard();
        }
        stream->CloseField();
      }
      // Consumers are read even when Content is absent or its read failed, and then point at the
      // stored name.
      if (stream->OpenField("Consumers")) {
        if (stream->EnterBlock()) {
          ReadEmbeddedFileConsumers(fileName.CStr());
          stream->LeaveBlock();
        }
        stream->CloseField();
      }
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
  stream->LeaveBlock();
  stream->CloseField();
  return StatusIsClear(mStatus);
}

void ZnxNativeReaderB::ReadEmbeddedFileConsumers(const char* fileName) {
  ZnxNativeReadContext& c = *mContext;
  ZnxFieldStream* stream = c.mStream;
  const ZnxXRefManager* xref = mManager ? mManager->GetXRefManager() : nullptr;
  const int32_t count = stream->GetFieldCount("Consumer");
  for (int32_t i = 0; i < count; ++i) {
    if (!stream->OpenFieldOccurrence("Consumer", i)) continue;
    // Each Consumer holds an object id, a property path and a URL part, read in that order; the
    // field is closed before the lookups.
    const int64_t id = stream->ReadInt64();
    const ZnxString propertyName(stream->ReadString());
    const int32_t part = stream->ReadInt();
    stream->CloseField();
    ZnxObject* object = c.FindObject(id);
    if (!object) continue;
    ZnxProperty property = object->FindPropertyByPath(propertyName.CStr(), true);
    if (!property.IsValid()) continue;
    ZnxString current;
    // With an XRef manager the current URL is resolved through it; otherwise it is read straight
    // from the property.
    if (xref) {
      xref->ResolveUrlAt(property, part, current);
    } else {
      current = ZnxXRefManager::GetUrlAt(property, part);
    }
    // A property that already points at the file is left untouched.
    if (current == ZnxString(fileName)) continue;
    ZnxString text = ReplaceUrlPart(property.GetString().CStr(), part, fileName);
    property.Set(&text, 18);
  }
}
