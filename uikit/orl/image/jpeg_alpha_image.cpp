/*
 * Decodes a JPEG stream followed by a zlib-compressed alpha plane into RGBA rows. The constructor
 * keeps references to the zlib support and the byte buffer, clamps the alpha offset, and opens a
 * decoder once only to learn the size. Each Decode opens a new decoder and a new inflater, pairs
 * one JPEG row with one alpha row, and passes the joined row through PremultipliedRows. Each row
 * that comes out is converted to the destination's format and stored.
 */
#include "uikit/orl/image/jpeg_alpha_image.h"

#include "uikit/kernel/memory_file.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/image/premultiplied_rows.h"
#include "uikit/render/image/image_convert.h"
#include "uikit/render/image/jpeg_image_file.h"

#include <cstring>

namespace Calyxa::Orl {

using namespace Render;

namespace {

// A decoder over the JPEG part, started for RGB rows; none when the stream cannot start.
JpegDecoder* OpenJpeg(MemoryBuffer* bytes, uint32_t length) {
  // The JPEG part is the first `length` bytes, so an offset of zero leaves no JPEG and no decoder.
  if (!bytes || length == 0) return nullptr;
  auto* file = new MemoryFile("", bytes->GetData(), int32_t(length), bytes);
  if (!file) return nullptr;
  // Through the file reader: movie JPEG data may open with tables or a stray end marker.
  JpegDecoder* d = JpegDecoder::CreateFromStream(file);
  file->Release();
  // The output format is set before StartImage, so every scanline comes out as three bytes per
  // pixel.
  if (d) d->SetOutputFormat(Format_R8G8B8);
  if (!d || d->HasError() || !(d->GetFlags() & JpegDecoder::Flag_HeaderRead) || !d->StartImage()) {
    delete d;
    return nullptr;
  }
  return d;
}

}  // namespace

JpegAlphaImage::JpegAlphaImage(ZlibSupport* zlib, MemoryBuffer* bytes, uint32_t alphaOffset, uint32_t use,
                               UpdateQueue* queue)
    : Image(queue), zlib_(zlib), bytes_(bytes), use_(use), size_{0, 0} {
  if (zlib_) zlib_->AddRef();
  if (bytes_) bytes_->AddRef();
  const size_t total = bytes_ ? bytes_->GetSize() : 0;
  // Clamping keeps the JPEG length and the alpha range inside the buffer. For example, with 500
  // bytes and an offset of 0x7FFFFFFF, the JPEG spans all 500 bytes and the alpha range is empty,
  // so Decode fails on its first alpha read.
  alphaOffset_ = alphaOffset < total ? alphaOffset : uint32_t(total);
  // If the header cannot be read, size_ stays 0x0, and Decode then refuses to run.
  if (JpegDecoder* d = OpenJpeg(bytes_, alphaOffset_)) {
    size_ = d->GetSize();
    delete d;
  }
}

JpegAlphaImage::~JpegAlphaImage() {
  if (bytes_) bytes_->Release();
  if (zlib_) zlib_->Release();
}

bool JpegAlphaImage::Decode(ImageData* dest, ScanlineFunc f, void* arg) const {
  // A zero width means the constructor never read a JPEG header.
  if (!dest || !zlib_ || size_.Width == 0) return false;
  const ImagePlane& plane = dest->Planes[0];
  if (!plane.Data || plane.Width != size_.Width || plane.Height != size_.Height) return false;
  JpegDecoder* d = OpenJpeg(bytes_, alphaOffset_);
  if (!d) return false;
  const uint32_t w = size_.Width;
  // The stream is read again here, so the size is checked against the one taken at construction
  // before any row is written.
  bool ok = d->GetSize() == size_;
  File* inflater = nullptr;
  if (ok) {
    // The inflater covers the bytes from the alpha offset to the end of the buffer, which is empty
    // when the offset was clamped.
    auto* file = new MemoryFile("", bytes_->GetData() + alphaOffset_, int32_t(bytes_->GetSize() - alphaOffset_), bytes_);
    inflater = file ? zlib_->CreateZlibFile(file) : nullptr;
    if (file) file->Release();
    ok = inflater && inflater->IsValid();
  }
  ArrayBuf<uint8_t> rgb, alpha;
  PremultipliedRows straight;
  ScanlineBuffer buffer;
  uint8_t stack[4096];
  if (ok) {
    ok = rgb.Resize(size_t(w) * 3) && alpha.Resize(w) && straight.Init(w);
    // The scratch row holds RGBA, and StoreRow converts it to dest->Format. The 4096-byte stack
    // array is offered as the space for that row.
    buffer.Init(Format_R8G8B8A8, w, dest->Format, stack, sizeof(stack));
    ok = ok && buffer.SourceRow;
  }
  uint32_t written = 0;
  // `written` counts rows that PremultipliedRows has released, not input rows, because Push may
  // hold a row back.
  auto emit = [&](const uint8_t* row) {
    std::memcpy(buffer.SourceRow, row, size_t(w) * 4);
    buffer.StoreRow(plane.Data + uint64_t(written++) * plane.Pitch, nullptr, f, arg);
  };
  for (uint32_t y = 0; ok && y < size_.Height; ++y) {
    ok = d->ReadScanline(rgb.GetData());
    // A short alpha plane keeps what it has; no byte at all ends the decode.
    const int32_t got = ok ? inflater->Read(alpha.GetData(), int32_t(w)) : 0;
    if (got <= 0) ok = false;
    if (!ok) break;
    // The missing alpha bytes of a short row are set to 0. For example, with 12 alpha bytes and a
    // width of 8, row 0 is full, row 1 gets 4 bytes and 4 zeros, and row 2 reads nothing, which
    // fails the decode.
    if (uint32_t(got) < w) std::memset(alpha.GetData() + got, 0, w - uint32_t(got));
    uint8_t* row = straight.NextRow();
    for (uint32_t x = 0; x < w; ++x) {
      std::memcpy(row + 4 * x, rgb.GetData() + 3 * x, 3);
      row[4 * x + 3] = alpha[x];
    }
    if (const uint8_t* done = straight.Push()) emit(done);
  }
  if (ok) {
    // Finish releases the row that Push was still holding. It is skipped on failure, so a failed
    // decode may leave the last rows unwritten.
    if (const uint8_t* done = straight.Finish()) emit(done);
  }
  if (inflater) inflater->Release();
  delete d;
  return ok;
}

}  // namespace Calyxa::Orl
