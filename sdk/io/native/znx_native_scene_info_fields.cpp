/*
 * Writes the fields shared by the version-5 and 6.x/7.x writers, in a fixed order, through the
 * field stream. The metadata is a complete field with its own block, the thumbnail fields go into
 * a block the caller has opened, and the summary take leaves its block open for the caller.
 */
#include "sdk/io/native/znx_native_scene_info_fields.h"

#include <cstdint>

#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_thumbnail.h"

void ZnxWriteDocumentMetaData(ZnxFieldStream* stream, ZnxDocumentInfo* info) {
  stream->BeginField("MetaData");
  stream->BeginBlock();
  stream->WriteIntField("Version", 100);
  stream->WriteStringField("Title", info->mTitle.CStr());
  stream->WriteStringField("Subject", info->mSubject.CStr());
  stream->WriteStringField("Author", info->mAuthor.CStr());
  stream->WriteStringField("Keywords", info->mKeywords.CStr());
  stream->WriteStringField("Revision", info->mRevision.CStr());
  stream->WriteStringField("Comment", info->mComment.CStr());
  stream->EndBlock();
  stream->EndField();
}

void ZnxWriteThumbnailFields(ZnxFieldStream* stream, ZnxThumbnail* thumbnail, bool byteArray) {
  const uint8_t* image = thumbnail->GetThumbnailImage();
  // A thumbnail with no image gets length 0, which writes an empty "ImageData" field.
  const int64_t length = image ? static_cast<int64_t>(thumbnail->GetSizeInBytes()) : 0;
  stream->WriteIntField("Version", 100);
  stream->WriteIntField("Format", thumbnail->GetDataFormat());
  stream->WriteIntField("Size", thumbnail->GetSize());
  // The encoding is always written as 0, which is the only value the thumbnail reader accepts.
  stream->WriteIntField("ImageEncoding", 0);
  stream->BeginField("ImageData");
  if (byteArray) {
    stream->WriteUnsignedCharArray(length, image);
  } else {
    // In the non-array form, each byte is written as its own integer value.
    for (int64_t i = 0; i < length; ++i) stream->WriteInt(image[i]);
  }
  stream->EndField();
}

void ZnxBeginSummaryTake(ZnxFieldStream* stream, const ZnxString& name, const ZnxTakeInfo& take) {
  stream->BeginField("Take");
  stream->WriteZnxString(name);
  stream->BeginBlock();
  // When the description is empty, the "Comments" field is left out.
  if (!take.mDescription.IsEmpty()) stream->WriteStringField("Comments", take.mDescription.CStr());
  stream->WriteTimeSpanField("LocalTime", take.mLocalTimeSpan.GetStart(), take.mLocalTimeSpan.GetStop());
  stream->WriteTimeSpanField("ReferenceTime", take.mReferenceTimeSpan.GetStart(), take.mReferenceTimeSpan.GetStop());
}
