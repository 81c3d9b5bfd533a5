#pragma once
// Fields that the version-5 writer and the 6.x/7.x writers write alike for a scene's
// information and its summary: the metadata block of the document information, a thumbnail's
// fields, and the start of a take's entry in the summary.

class ZnxDocumentInfo;
class ZnxFieldStream;
class ZnxString;
class ZnxThumbnail;
class ZnxTakeInfo;

// The "MetaData" field with its block: version, title, subject, author, keywords, revision and
// comment.
void ZnxWriteDocumentMetaData(ZnxFieldStream* stream, ZnxDocumentInfo* info);

// Inside a "Thumbnail" block: version, format, size, encoding and the image, as one byte array
// (7.x) or as one integer value per byte.
void ZnxWriteThumbnailFields(ZnxFieldStream* stream, ZnxThumbnail* thumbnail, bool byteArray);

// Opens the summary's "Take" field of that name and its block, and writes the take's comment
// (when it has one) and its local and reference spans; the caller adds the thumbnail and closes
// the block and the field.
void ZnxBeginSummaryTake(ZnxFieldStream* stream, const ZnxString& name, const ZnxTakeInfo& take);
