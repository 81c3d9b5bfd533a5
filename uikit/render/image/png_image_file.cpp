/*
 * Decodes PNG streams through libpng: the constructor checks the signature, Initialize reads the
 * header and sets the transforms, and Decode reads every row through a ScanlineBuffer and then
 * frees the library state, so a decoder serves one decode. Library errors reach OnError, which
 * keeps the text and jumps back to the setjmp in Initialize or ReadRows.
 */
#include "uikit/render/image/png_image_file.h"

#include "uikit/kernel/file.h"
#include "uikit/kernel/memory_file.h"
#include "uikit/render/image/image_convert.h"
#include "uikit/render/image/raw_image.h"

#include <csetjmp>
#include <cstring>

namespace Calyxa::Render {

// libpng's read callback; the io pointer is the file set in Initialize. A request above INT32_MAX
// or a short read raises png_error, which ends in OnError's jump, so no partial row is returned.
void PngDecoder::ReadData(png_structp png, png_bytep data, size_t length) {
  File* file = static_cast<File*>(png_get_io_ptr(png));
  const int32_t got = length <= size_t(INT32_MAX) ? file->Read(data, int32_t(length)) : -1;
  if (got < 0 || size_t(got) != length) png_error(png, "Read Error.");
}

void PngDecoder::OnError(png_structp png, png_const_charp message) {
  auto* self = static_cast<PngDecoder*>(png_get_error_ptr(png));
  // At most 99 characters are kept so the terminator fits the 100-byte buffer; a null message
  // leaves empty text.
  const size_t n = message ? strnlen(message, sizeof(self->errorText_) - 1) : 0;
  if (n) std::memcpy(self->errorText_, message, n);
  self->errorText_[n] = '\0';
  png_longjmp(png, 1);
}

namespace {
// Warnings (unknown chunks, bad CRCs in ancillary ones) say nothing a viewer could act on.
void IgnoreWarning(png_structp, png_const_charp) {}
}  // namespace

PngDecoder::PngDecoder(File* file) : file_(file) {
  if (!file_) return;
  // Counted before any check so the destructor's Release balances it on every path.
  file_->AddRef();
  if (!file_->IsValid()) return;
  const char* path = file_->GetFilePath();
  if (path) {
    std::strncpy(path_, path, sizeof(path_) - 1);
  }
  start_ = file_->LTell();
  uint8_t signature[8];
  // start_ is the offset of the signature; Initialize runs only when all 8 bytes match, otherwise
  // Valid stays false.
  if (start_ >= 0 && file_->Read(signature, 8) == 8 && png_sig_cmp(signature, 0, 8) == 0) Initialize();
}

PngDecoder::~PngDecoder() {
  Destroy();
  if (file_) file_->Release();
}

void PngDecoder::Destroy() {
  if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  png_ = nullptr;
  info_ = nullptr;
  // Clearing Valid makes a spent decoder report invalid, which PngImageSource::Decode uses to
  // build a new one.
  Valid = false;
}

bool PngDecoder::Initialize() {
  // Runs once; a later call answers whether the library state still exists, which is false after
  // Destroy.
  if (initialized_) return png_ != nullptr;
  initialized_ = true;
  // Seeks just past the checked signature, which png_set_sig_bytes then tells libpng to skip.
  if (file_->LSeek(start_ + 8, File::Seek_Set) != start_ + 8) return false;
  png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, OnError, IgnoreWarning);
  if (!png_) return false;
  info_ = png_create_info_struct(png_);
  if (!info_) {
    Destroy();
    return false;
  }
  png_set_read_fn(png_, file_, ReadData);
  // Sides from the file are bounded before libpng allocates for them.
  png_set_user_limits(png_, kMaxImageSide, kMaxImageSide);
  if (setjmp(png_jmpbuf(png_))) {
    Destroy();
    return false;
  }
  png_uint_32 w = 0, h = 0;
  int depth = 0, color = 0, interlace = 0;
  png_set_sig_bytes(png_, 8);
  png_read_info(png_, info_);
  png_get_IHDR(png_, info_, &w, &h, &depth, &color, &interlace, nullptr, nullptr);
  // Multiplied in 64 bits so a large width times height cannot wrap before the pixel limit check.
  if (uint64_t(w) * h > kMaxImagePixels) png_error(png_, "Image too large.");
  if (depth == 16) png_set_strip_16(png_);
  if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png_);
  if (depth < 8) png_set_expand_gray_1_2_4_to_8(png_);
  if (png_get_valid(png_, info_, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png_);
  if (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png_);
  double fileGamma = 0;
  // Gamma is corrected only when the file has a gAMA chunk, from its value to a 2.2 display.
  if (png_get_gAMA(png_, info_, &fileGamma)) png_set_gamma(png_, 2.2, fileGamma);
  // png_read_image de-interlaces only with interlace handling on.
  if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png_);
  png_read_update_info(png_, info_);
  // Read again after png_read_update_info so the stored fields and RowBytes describe the
  // transformed rows, not the file's.
  png_get_IHDR(png_, info_, &w, &h, &depth, &color, &interlace, nullptr, nullptr);
  Width = w, Height = h, BitDepth = depth, ColorType = color, Interlace = interlace;
  RowBytes = int32_t(png_get_rowbytes(png_, info_));
  Valid = true;
  return true;
}

bool PngDecoder::ReadAllRows(png_bytepp rows) {
  png_read_image(png_, rows);
  return true;
}

bool PngDecoder::ReadRow(png_bytep row) {
  png_read_row(png_, row, nullptr);
  return true;
}

bool PngDecoder::Decode(ImageFormat target, ImageData* data, ScanlineFunc f, void* arg) {
  if (!Initialize()) return false;
  ImageFormat natural;
  uint64_t rowBytes;
  if (ColorType == PNG_COLOR_TYPE_RGB) {
    natural = Format_R8G8B8, rowBytes = uint64_t(Width) * 3;
  } else if (ColorType == PNG_COLOR_TYPE_RGB_ALPHA) {
    natural = Format_R8G8B8A8, rowBytes = uint64_t(Width) * 4;
  } else {
    return true;
  }
  const ImagePlane& plane = data->Planes[0];
  if (!plane.Data || plane.Width != Width || plane.Height != Height) return false;
  // Row stride rounded up to a multiple of 4, from libpng's row size when known: a 5-pixel RGB row
  // of 15 bytes gets a pitch of 16.
  const uint64_t pitch = ((RowBytes > 0 ? uint64_t(RowBytes) : rowBytes) + 3) & ~uint64_t(3);
  uint8_t* block = nullptr;
  if (Interlace != PNG_INTERLACE_NONE) {
    // Interlaced images are read whole: Height row pointers then Height rows of pitch bytes, e.g.
    // 10 rows at pitch 16 with 8-byte pointers take 240.
    const uint64_t bytes = uint64_t(Height) * (sizeof(png_bytep) + pitch);
    block = bytes <= SIZE_MAX ? static_cast<uint8_t*>(GlobalHeap->Alloc(size_t(bytes))) : nullptr;
    if (!block) {
      Destroy();
      return false;
    }
  }
  const bool ok = ReadRows(block, pitch, natural, target, data, f, arg);
  if (block) GlobalHeap->Free(block);
  // The library state goes whether or not the rows were read, so this decoder cannot decode again.
  Destroy();
  return ok;
}

// Separate from Decode so that nothing with a destructor lives across the library's jump.
bool PngDecoder::ReadRows(uint8_t* block, uint64_t pitch, ImageFormat natural, ImageFormat target, ImageData* data,
                          ScanlineFunc f, void* arg) {
  // ScanlineBuffer gets this stack area for its row storage; a null SourceRow means it has none to
  // use.
  uint8_t stack[4096];
  ScanlineBuffer buffer;
  buffer.Init(natural, Width, target, stack, sizeof(stack));
  if (!buffer.SourceRow) return false;
  const ImagePlane& plane = data->Planes[0];
  // Any library error while reading rows jumps back here and returns false; Decode still frees the
  // block.
  if (setjmp(png_jmpbuf(png_))) return false;
  // Rows that need neither conversion nor a caller's row function go straight to their place.
  const bool direct = !buffer.Converter && f == CopyScanline && plane.Pitch >= buffer.SourceBytes;
  if (block) {
    auto** rows = reinterpret_cast<png_bytepp>(block);
    uint8_t* pixels = block + sizeof(png_bytep) * Height;
    for (uint32_t i = 0; i < Height; ++i) rows[i] = pixels + i * pitch;
    ReadAllRows(rows);
    for (uint32_t i = 0; i < Height; ++i) {
      // Each de-interlaced row passes through the buffer so conversion and f run as for rows read
      // one at a time.
      std::memcpy(buffer.SourceRow, rows[i], size_t(buffer.SourceBytes));
      buffer.StoreRow(plane.Data + i * plane.Pitch, nullptr, f, arg);
    }
  } else {
    for (uint32_t i = 0; i < Height; ++i) {
      if (direct) {
        ReadRow(plane.Data + i * plane.Pitch);
        continue;
      }
      ReadRow(buffer.SourceRow);
      buffer.StoreRow(plane.Data + i * plane.Pitch, nullptr, f, arg);
    }
  }
  // Reads the chunks after the image data; an error there also jumps back and yields false.
  png_read_end(png_, nullptr);
  return true;
}

bool PngImageSource::ReadHeader() {
  decoder_ = new PngDecoder(File_);
  if (!decoder_ || !decoder_->IsValid()) return false;
  Width = decoder_->Width;
  Height = decoder_->Height;
  if (TargetFormat == 0) TargetFormat = Format_R8G8B8A8;
  return true;
}

PngImageSource::~PngImageSource() { delete decoder_; }

bool PngImageSource::Decode(ImageData* dest, ScanlineFunc f, void* arg) const {
  // A decoder serves one decode; a later one reads the file again.
  if (!decoder_ || !decoder_->IsValid()) {
    delete decoder_;
    decoder_ = nullptr;
    // Puts the file back at the data start so the new decoder finds the signature there.
    if (!RewindToData()) return false;
    decoder_ = new PngDecoder(File_);
    if (!decoder_ || !decoder_->IsValid()) return false;
  }
  return decoder_->Decode(TargetFormat, dest, f, arg);
}

Image* PngImageSource::CreateImage(const ImageCreateArgs& args) {
  if (!CanDecodeOnDemand(args)) return ImageSource::CreateImage(args);
  MemoryHeap* heap = args.Heap ? args.Heap : GlobalHeap;
  UpdateQueue* queue = QueueFor(args);
  // Copying the bytes moves the file under the kept decoder: a later decode starts afresh.
  delete decoder_;
  decoder_ = nullptr;
  auto* image = new (heap) PngOnDemandImage(TargetFormat, {Width, Height}, args.Use, queue, File_, DataStart);
  // An image without its bytes could never decode: report the failure now.
  if (image && image->Format == 0) {
    image->Release();
    return nullptr;
  }
  return image;
}

bool PngOnDemandImage::Decode(ImageData* dest, ScanlineFunc f, void* arg) const {
  // Each decode opens a memory file over the image's bytes; the decoder holds its own count of it,
  // so this one is dropped at once.
  MemoryFile* file = OpenBytes();
  if (!file) return false;
  auto* decoder = new PngDecoder(file);
  file->Release();
  // Format is the target here, so rows come out in the image's own format.
  const bool ok = decoder && decoder->IsValid() && decoder->Decode(Format, dest, f, arg);
  delete decoder;
  return ok;
}

bool PngImageFileReader::MatchFormat(File* file, const uint8_t* header, uint32_t headerLength) const {
  uint8_t scratch[8];
  const uint8_t* bytes = PeekHeader(file, header, headerLength, scratch, 8);
  // Matches only when 8 bytes are at hand and they are the PNG signature.
  return bytes && png_sig_cmp(bytes, 0, 8) == 0;
}

ImageSource* PngImageFileReader::ReadImageSource(File* file, const ImageCreateArgs& args) const {
  if (!file || !file->IsValid()) return nullptr;
  auto* source = new PngImageSource(file, args.Format);
  if (source && !source->ReadHeader()) {
    source->Release();
    return nullptr;
  }
  return source;
}

PngDecoder* PngImageFileReader::CreateDecoder(File* file) const {
  auto* decoder = new PngDecoder(file);
  if (decoder && !decoder->IsValid()) {
    delete decoder;
    return nullptr;
  }
  return decoder;
}

ImageFileReader* GetPngReader() {
  static PngImageFileReader reader;
  return &reader;
}

}  // namespace Calyxa::Render
