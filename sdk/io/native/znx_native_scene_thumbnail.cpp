/*
 * Reads the "Thumbnail" field of the current block into a new thumbnail made through the manager.
 * It reads the format and size first, because these size the thumbnail's own buffer; the picture
 * is then read into that buffer, and the block's properties follow. The "Thumbnail" field is
 * closed whether the thumbnail is accepted or not, so the caller's stream position stays the same
 * either way.
 */
#include "sdk/io/native/znx_native_scene_thumbnail.h"

#include <cstdint>
#include <cstring>

#include "sdk/foundation/znx_progress.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_properties70.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/scene/znx_thumbnail.h"

ZnxThumbnail* ReadNativeSceneThumbnail(ZnxFieldStream* stream, ZnxManager* manager, ZnxProgress* progress,
                                       bool byteValues) {
  if (!stream || !manager || !stream->OpenField("Thumbnail")) return nullptr;
  ZnxThumbnail* thumbnail = ZnxThumbnail::Create(manager, "");
  bool ok = false;
  if (thumbnail && stream->HasBlock() && stream->EnterBlock()) {
    stream->ReadIntField("Version", 100);  // read, not used
    thumbnail->SetDataFormat(stream->ReadIntField("Format", 0));
    thumbnail->SetSize(stream->ReadIntField("Size", 0));
    uint8_t* buffer = thumbnail->GetThumbnailImage();
    // The number of bytes to read comes from the buffer the size produced, not from the length of
    // the data in the file.
    const uint64_t capacity = buffer ? thumbnail->GetAllocatedSizeInBytes() : 0;
    if (stream->ReadIntField("ImageEncoding", 0) == 0 && capacity > 0) {
      if (stream->OpenField("ImageData")) {
        if (byteValues) {
          // Values past the field's end read as 0.
          for (uint64_t i = 0; i < capacity; ++i) buffer[i] = static_cast<uint8_t>(stream->ReadInt() & 0xFF);
        } else if (capacity <= static_cast<uint64_t>(INT32_MAX)) {
          ReadByteArrayInto(stream, buffer, static_cast<int32_t>(capacity));
        }
        stream->CloseField();
      }
      // The thumbnail is accepted even without an "ImageData" field; in that case the buffer is
      // left unchanged.
      ok = true;
    }
    if (progress) progress->Update(1.0f, thumbnail->GetName());
    // The block's remaining properties are read into the thumbnail before the block is left.
    ReadProperties70(stream, thumbnail);
    stream->LeaveBlock();
  }
  stream->CloseField();
  if (ok) return thumbnail;
  if (thumbnail) thumbnail->Destroy();
  return nullptr;
}
