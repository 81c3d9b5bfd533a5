#pragma once
// The scene thumbnail of a native file's scene information (and of the 6.x takes): the
// "Thumbnail" field of the current block.

class ZnxFieldStream;
class ZnxManager;
class ZnxProgress;
class ZnxThumbnail;

// A new thumbnail made through the manager, or null when the block has no "Thumbnail" field,
// its picture is not plain (an "ImageEncoding" other than 0) or its size gives no picture; a
// refused thumbnail is destroyed. byteValues: the picture is stored as one value per byte (the
// 6.x form, each value's low byte) rather than as one byte array.
ZnxThumbnail* ReadNativeSceneThumbnail(ZnxFieldStream* stream, ZnxManager* manager, ZnxProgress* progress,
                                       bool byteValues);
