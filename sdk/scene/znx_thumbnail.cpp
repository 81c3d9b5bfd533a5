/*
 * Keeps a thumbnail picture as a heap pixel buffer inside a private record that Construct creates
 * and Destruct frees. The buffer's byte count comes from the size code and the data format, at 3
 * or 4 bytes per pixel. SetSize and SetDataFormat both drop the buffer and allocate it again, so
 * any picture already stored is lost. A custom size is read from the CustomHeight and CustomWidth
 * properties only when SetSize is called. Copy takes the other's format and size and copies as
 * many bytes as both buffers hold.
 */
#include "sdk/scene/znx_thumbnail.h"

#include <cstring>
#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxThumbnail)

void ZnxThumbnail::ConstructProperties(bool force) {
  ZnxObject::ConstructProperties(force);
  // Both custom sides default to 100 pixels; they only matter once SetSize(eCustomSize) reads
  // them.
  const int32_t hundred = 100;
  CustomHeight =
      ZnxConstructProperty(this, ZnxIntegerDT, "CustomHeight", ZnxDefaultInt(hundred), force);
  CustomWidth =
      ZnxConstructProperty(this, ZnxIntegerDT, "CustomWidth", ZnxDefaultInt(hundred), force);
}

void ZnxThumbnail::Construct(const ZnxObject* source) {
  ZnxObject::Construct(source);
  // The record is made only when none exists, so a repeated Construct keeps the current buffer.
  if (!mRecord) mRecord = ZnxNew<PixelRecord>();
}

void ZnxThumbnail::Destruct(bool recursive) {
  if (mRecord) {
    // FreeBuffer works through the record, so the buffer is released before the record is deleted.
    FreeBuffer();
    ZnxDelete(mRecord);
    mRecord = nullptr;
  }
  ZnxObject::Destruct(recursive);
}

void ZnxThumbnail::FreeBuffer() {
  if (!mRecord) return;
  ZnxFree(mRecord->mBuffer);
  mRecord->mBuffer = nullptr;
  // Zeroing the count keeps GetAllocatedSizeInBytes and SetThumbnailImage consistent with the now
  // missing buffer.
  mRecord->mAllocated = 0;
}

ZnxObject& ZnxThumbnail::Copy(const ZnxObject& source) {
  if (!HasSameClassAs(&source)) return *this;
  const ZnxThumbnail& other = static_cast<const ZnxThumbnail&>(source);
  ZnxObject::Copy(source);
  const int32_t format = other.GetDataFormat();
  if (format == eRGB_24 || format == eRGBA_32) SetDataFormat(format);
  if (!mRecord || !other.mRecord) return *this;
  // The other's recorded custom size, not its properties, says how big its picture is.
  if (other.GetSize() == eCustomSize) {
    FreeBuffer();
    mRecord->mSize = eCustomSize;
    mRecord->mCustomHeight = other.mRecord->mCustomHeight;
    mRecord->mCustomWidth = other.mRecord->mCustomWidth;
    // For example, a 10 by 20 custom RGBA picture gives 10 * 20 * 4 = 800 bytes; a zero side gives
    // 0, and no buffer is allocated.
    const uint64_t bytes = GetSizeInBytes();
    if (bytes) {
      mRecord->mBuffer = static_cast<uint8_t*>(ZnxMalloc(bytes));
      mRecord->mAllocated = bytes;
    }
  } else {
    SetSize(other.GetSize());
  }
  if (mRecord->mBuffer && other.mRecord->mBuffer) {
    // Copying the smaller of the two allocations keeps memcpy within both buffers when their sizes
    // differ.
    const uint64_t bytes = mRecord->mAllocated < other.mRecord->mAllocated
                               ? mRecord->mAllocated
                               : other.mRecord->mAllocated;
    std::memcpy(mRecord->mBuffer, other.mRecord->mBuffer, bytes);
  }
  return *this;
}

void ZnxThumbnail::SetDataFormat(int32_t format) {
  if (!mRecord || (format != eRGB_24 && format != eRGBA_32)) return;
  // An unchanged format keeps the buffer and the picture it holds.
  if (mRecord->mFormat == format) return;
  mRecord->mFormat = format;
  // The buffer follows the format, so that the reported byte count is always what the buffer
  // holds; the picture itself is not converted.
  if (mRecord->mSize != eNotSet) {
    // For example, 64x64 going from RGB to RGBA grows from 12288 to 16384 bytes, and the old
    // pixels are dropped.
    const uint64_t bytes = GetSizeInBytes();
    FreeBuffer();
    if (bytes) {
      mRecord->mBuffer = static_cast<uint8_t*>(ZnxMalloc(bytes));
      mRecord->mAllocated = bytes;
    }
  }
}

// Without a record, RGB is reported.
int32_t ZnxThumbnail::GetDataFormat() const { return mRecord ? mRecord->mFormat : eRGB_24; }

namespace {

// A side read from a property: negative or oversized values, which only a damaged file gives,
// count as no picture.
int32_t CheckedSide(int32_t value) {
  // For example, 5000 or -3 become 0, which makes the custom byte count 0 so that no buffer is
  // allocated.
  return (value > 0 && value <= ZnxThumbnail::kMaxCustomSide) ? value : 0;
}

}  // namespace

void ZnxThumbnail::SetSize(int32_t size) {
  if (!mRecord) return;
  FreeBuffer();
  // The size is cleared first, so an unknown code leaves eNotSet with no buffer.
  mRecord->mSize = eNotSet;
  if (size != e64x64 && size != e128x128 && size != eCustomSize) return;
  mRecord->mSize = size;
  if (size == eCustomSize) {
    int32_t height = 0;
    int32_t width = 0;
    // The properties are read only here; changing them later does not resize the buffer until
    // SetSize runs again.
    CustomHeight.Get(&height, 10);
    CustomWidth.Get(&width, 10);
    mRecord->mCustomHeight = CheckedSide(height);
    mRecord->mCustomWidth = CheckedSide(width);
  }
  const uint64_t bytes = GetSizeInBytes();
  if (bytes) {
    mRecord->mBuffer = static_cast<uint8_t*>(ZnxMalloc(bytes));
    mRecord->mAllocated = bytes;
  }
}

int32_t ZnxThumbnail::GetSize() const { return mRecord ? mRecord->mSize : eNotSet; }

uint64_t ZnxThumbnail::GetSizeInBytes() const {
  if (!mRecord) return 0;
  const uint64_t pixel = mRecord->mFormat == eRGBA_32 ? 4 : 3;
  switch (mRecord->mSize) {
    case e64x64: return 64u * 64u * pixel;
    case e128x128: return 128u * 128u * pixel;
    case eCustomSize:
      // Both sides are widened to 64 bits before they are multiplied; the largest case is 4096 *
      // 4096 * 4 = 67108864 bytes.
      return static_cast<uint64_t>(mRecord->mCustomHeight) *
             static_cast<uint64_t>(mRecord->mCustomWidth) * pixel;
    default: return 0;
  }
}

uint64_t ZnxThumbnail::GetAllocatedSizeInBytes() const {
  return mRecord ? mRecord->mAllocated : 0;
}

bool ZnxThumbnail::SetThumbnailImage(const uint8_t* image) {
  if (!mRecord || mRecord->mSize == eNotSet) return false;
  // The whole allocation is copied from the pointer, so the image must hold
  // GetAllocatedSizeInBytes bytes; a null image or a missing buffer copies nothing and still
  // returns true.
  if (image && mRecord->mBuffer) std::memcpy(mRecord->mBuffer, image, mRecord->mAllocated);
  return true;
}

uint8_t* ZnxThumbnail::GetThumbnailImage() const { return mRecord ? mRecord->mBuffer : nullptr; }
