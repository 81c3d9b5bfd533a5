#pragma once
// The property blocks: the 7.x one, with one "P" entry per property of an object
// ("Properties70"), the 6.x one, and the raw "BinaryData" chunks that carry blob values and
// embedded files.

#include <cstdint>

#include "sdk/foundation/znx_string.h"

class ZnxFieldStream;
class ZnxNativeDataHolder;
class ZnxObject;

// Reads the current block's "Properties70" field into the object's properties. True, also when
// the field is absent.
bool ReadProperties70(ZnxFieldStream* stream, ZnxObject* object);
// The property block of the 6.x layout: the current block's "Properties70" or else its
// "Properties60" field. False when it has neither. readAll also takes the entries marked "N"
// (a node attribute's, which a model's block carries).
bool ReadNativeSixPropertiesBlock(ZnxFieldStream* stream, ZnxObject* object, bool readAll);

// Reads a total size and then the chunks of the current field's block into the holder. Failures
// go into the stream's status.
bool ReadBinaryDataChunks(ZnxFieldStream* stream, ZnxNativeDataHolder* holder);
// The same for a size read by the caller and a holder already begun for it.
bool ReadBegunBinaryDataChunks(ZnxFieldStream* stream, ZnxNativeDataHolder* holder,
                               int64_t size);

// The most bytes the stream's source can hold (its file size); 0 when it is not a named file.
int64_t NativeSourceSize(ZnxFieldStream* stream);

// The "|"-separated parts of the text rejoined with "|", the part at `index` replaced. An index
// outside the parts leaves them as they were.
ZnxString ReplaceUrlPart(const char* text, int32_t index, const char* replacement);
