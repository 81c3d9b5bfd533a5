/*
 * Decodes JPEG data through libjpeg for the image loader. A JpegDecoder owns a decompress object
 * whose input is a JpegSource, reading either a kit File in 2048-byte chunks or a byte range in
 * memory; each libjpeg call is wrapped in setjmp, so an error lands in Fail, which destroys the
 * object and leaves the Error flag set for every later call. OpenImage chooses how a decoder
 * starts: tables from JPEGTablesData first and then the image from the file, the stream's own
 * tables first, or a plain file. DecodeJpegRows reads every scanline into plane 0 and then deletes
 * the decoder. JpegImageSource keeps its header-reading decoder for the first Decode,
 * JpegOnDemandImage decodes from file bytes held in memory, and JpegImageFileReader recognises the
 * FF D8 start and builds sources, images and decoders.
 */
#include "uikit/render/image/jpeg_image_file.h"

#include "uikit/kernel/file.h"
#include "uikit/kernel/memory_file.h"
#include "uikit/render/image/image_convert.h"
#include "uikit/render/image/jpeg_tables_data.h"
#include "uikit/render/image/raw_image.h"

#include <jerror.h>

#include <csetjmp>
#include <cstring>

namespace Calyxa::Render {

namespace {

// Bytes read from a file per refill, and the size of each source's buffer.
constexpr uint32_t kBufferBytes = 2048;
// A progressive file needs a coefficient buffer as large as the image; past this libjpeg
// refuses instead of allocating (it has no backing store here).
constexpr long kMaxJpegMemory = long(3) << 29;
// Progressive streams may carry endless tiny scans, each a full pass over the coefficients.
constexpr int kMaxScans = 1000;
constexpr uint8_t kEndOfImage[2] = {0xFF, 0xD9};
constexpr int kStateReady = 202;  // DSTATE_READY: the image header has been read

}  // namespace

// The libjpeg source manager of a decoder: over a kit file, or over bytes in memory.
struct JpegSource {
  // Must stay the first member: Of turns info->src, which points at pub, back into the whole
  // JpegSource.
  jpeg_source_mgr pub;
  File* file;
  // Stays true until the first refill. An empty first read then fails the read instead of being
  // treated as a truncated file.
  bool startOfFile;
  // Set once a closing end marker has been inserted, so that FileSkip stops instead of reading
  // further.
  bool atEnd;
  uint8_t buffer[kBufferBytes];
};

namespace {

// Zeroed so that file is null and both flags are false; memory sources rely on DeleteSource seeing
// no file.
JpegSource* NewSource() {
  auto* source = static_cast<JpegSource*>(GlobalHeap->Alloc(sizeof(JpegSource)));
  if (source) std::memset(source, 0, sizeof(JpegSource));
  return source;
}

void DeleteSource(JpegSource* source) {
  if (!source) return;
  if (source->file) source->file->Release();
  GlobalHeap->Free(source);
}

JpegSource* Of(j_decompress_ptr info) { return reinterpret_cast<JpegSource*>(info->src); }

// libjpeg calls this before it reads; it resets both flags so a new read starts from a fresh
// state.
void FileInit(j_decompress_ptr info) {
  Of(info)->startOfFile = true;
  Of(info)->atEnd = false;
}

boolean FileFill(j_decompress_ptr info) {
  JpegSource* s = Of(info);
  int32_t n = s->file->Read(s->buffer, int32_t(kBufferBytes));
  if (n <= 0) {
    // Returning FALSE makes libjpeg suspend, which ReadHeader treats as a failure, so an empty
    // file gives no decoder.
    if (s->startOfFile) return FALSE;
    // The data ends early: close the stream so the rows decoded so far are kept.
    s->buffer[0] = 0xFF, s->buffer[1] = 0xD9;
    n = 2;
    s->atEnd = true;
  }
  // Some movie JPEG data starts with a stray end marker before its start marker.
  if (s->startOfFile && n >= 4 && s->buffer[0] == 0xFF && s->buffer[1] == 0xD9 && s->buffer[2] == 0xFF && s->buffer[3] == 0xD8) {
    // Swaps bytes 1 and 3 so that FF D9 FF D8 reads FF D8 FF D9, and the stream opens with its
    // start marker.
    s->buffer[1] = 0xD8, s->buffer[3] = 0xD9;
  }
  s->pub.next_input_byte = s->buffer;
  s->pub.bytes_in_buffer = size_t(n);
  s->startOfFile = false;
  return TRUE;
}

void FileSkip(j_decompress_ptr info, long count) {
  JpegSource* s = Of(info);
  if (count <= 0) return;
  size_t n = size_t(count);
  // Drops whatever is buffered, then refills and repeats. Example: skipping 3000 bytes with 500
  // buffered drops 500, refills 2048 and drops them, refills again, then moves ahead by the
  // remaining 452.
  while (n > s->pub.bytes_in_buffer) {
    n -= s->pub.bytes_in_buffer;
    s->pub.bytes_in_buffer = 0;
    // Past the end only the inserted end marker is left: skipping stops at it.
    if (s->atEnd || !FileFill(info)) return;
  }
  s->pub.next_input_byte += n;
  s->pub.bytes_in_buffer -= n;
}

void Nothing(j_decompress_ptr) {}

// Memory streams have nothing to refill: a read past the end finds an end marker.
boolean MemoryFill(j_decompress_ptr info) {
  // The marker lives in static storage, so the pointer stays valid, and every further fill returns
  // the same two bytes.
  info->src->next_input_byte = kEndOfImage;
  info->src->bytes_in_buffer = 2;
  return TRUE;
}

void MemorySkip(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  // A skip that reaches or passes the end lands on the end marker instead of moving past the
  // buffer.
  if (size_t(count) >= info->src->bytes_in_buffer) {
    MemoryFill(info);
    return;
  }
  info->src->next_input_byte += count;
  info->src->bytes_in_buffer -= size_t(count);
}

void LimitScans(j_common_ptr info) {
  // libjpeg calls the progress monitor as it works. Past kMaxScans, error_exit is raised, which
  // jumps back to the setjmp of whichever decoder call is running.
  if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
    info->err->msg_code = JERR_NOTIMPL;
    (*info->err->error_exit)(info);
  }
}

// Replaces libjpeg's message output, so errors print nothing.
void Silent(j_common_ptr) {}

// With the libjpeg-turbo colour extensions, libjpeg writes RGBA, BGRA or BGR itself; otherwise it
// writes RGB, and SetOutputFormat only ever keeps formats listed here.
J_COLOR_SPACE OutputSpace(ImageFormat format) {
#ifdef JCS_EXTENSIONS
  switch (format) {
    case Format_R8G8B8A8: return JCS_EXT_RGBA;
    case Format_B8G8R8A8: return JCS_EXT_BGRA;
    case Format_B8G8R8: return JCS_EXT_BGR;
    default: break;
  }
#endif
  (void)format;
  return JCS_RGB;
}

}  // namespace

// Arms the jump before jpeg_create_decompress, because creation can raise an error; at that point
// created_ is still false, so Fail destroys nothing.
bool JpegDecoder::Construct() {
  if (!JpegErrorSetup(&error_)) {
    flags_ |= Flag_Error;
    return false;
  }
  error_.base.output_message = Silent;
  info_.err = &error_.base;
  if (setjmp(*error_.jump)) {
    Fail();
    return false;
  }
  jpeg_create_decompress(&info_);
  created_ = true;
  // Caps libjpeg's own allocations at the kMaxJpegMemory limit.
  info_.mem->max_memory_to_use = kMaxJpegMemory;
  progress_.progress_monitor = LimitScans;
  info_.progress = &progress_;
  return true;
}

// Clears Started so that FinishImage and Abort leave the destroyed object alone, and sets Error so
// that every later call returns early through HasError.
void JpegDecoder::Fail() {
  if (created_) jpeg_destroy_decompress(&info_);
  created_ = false;
  flags_ = uint8_t((flags_ & ~Flag_Started) | Flag_Error);
}

void JpegDecoder::SetSource(JpegSource* source) {
  // Frees the previous source together with its file reference.
  DeleteSource(source_);
  source_ = source;
  info_.src = source ? &source->pub : nullptr;
}

// Can replace a memory source after tables were read from it. The decompress object keeps those
// tables, so the image read next from the file can use them.
bool JpegDecoder::SwitchToFile(File* file) {
  if (HasError() || !file) return false;
  JpegSource* s = NewSource();
  if (!s) return false;
  // Takes a reference, because DeleteSource releases the file along with the source.
  file->AddRef();
  s->file = file;
  s->pub.init_source = FileInit;
  s->pub.fill_input_buffer = FileFill;
  s->pub.skip_input_data = FileSkip;
  s->pub.resync_to_restart = jpeg_resync_to_restart;
  s->pub.term_source = Nothing;
  SetSource(s);
  return true;
}

JpegDecoder* JpegDecoder::CreateFromFile(File* file, ImageFormat target) {
  auto* d = new JpegDecoder;
  // The decoder is returned even when a step below fails; callers check its flags through Usable
  // or KeepUsable.
  if (!d) return nullptr;
  d->SetOutputFormat(target);
  // StartImage reads the header as part of starting, so HeaderRead is set here by hand.
  if (d->Construct() && d->SwitchToFile(file) && d->StartImage()) d->flags_ |= Flag_HeaderRead;
  return d;
}

JpegDecoder* JpegDecoder::CreateFromStream(File* file) {
  auto* d = new JpegDecoder;
  if (!d) return nullptr;
  // Passing false lets a stream that holds only tables succeed.
  if (d->Construct() && d->SwitchToFile(file)) d->ReadHeader(false);
  return d;
}

JpegDecoder* JpegDecoder::CreateFromMemory(const uint8_t* bytes, uint64_t length) {
  auto* d = new JpegDecoder;
  if (!d) return nullptr;
  // The bytes are used in place, not copied, so they must stay valid while the decoder reads them.
  // Bad input still returns a decoder, one without HeaderRead.
  if (!d->Construct() || !bytes || length == 0) return d;
  JpegSource* s = NewSource();
  if (!s) return d;
  s->pub.next_input_byte = bytes;
  s->pub.bytes_in_buffer = size_t(length);
  s->pub.init_source = Nothing;
  s->pub.fill_input_buffer = MemoryFill;
  s->pub.skip_input_data = MemorySkip;
  s->pub.resync_to_restart = jpeg_resync_to_restart;
  s->pub.term_source = Nothing;
  d->SetSource(s);
  d->ReadHeader(false);
  return d;
}

JpegDecoder::~JpegDecoder() {
  // Finishes any started decode while the decompress object still exists.
  FinishImage();
  if (created_) jpeg_destroy_decompress(&info_);
  DeleteSource(source_);
  JpegErrorTeardown(&error_);
}

// Empties the buffer, so the next read calls the source's fill function.
void JpegDecoder::ResetInput() {
  if (!info_.src) return;
  info_.src->next_input_byte = nullptr;
  info_.src->bytes_in_buffer = 0;
}

// The header of an image, with the pixel budget applied before anything is allocated for it.
bool JpegDecoder::ReadHeader(bool requireImage) {
  if (HasError() || !created_ || !info_.src) return false;
  if (setjmp(*error_.jump)) {
    Fail();
    return false;
  }
  const int result = jpeg_read_header(&info_, requireImage ? TRUE : FALSE);
  // JPEG_SUSPENDED means the input ran out, for example an empty file. When an image is not
  // required, a tables-only header is also accepted.
  if (result == JPEG_SUSPENDED || (requireImage && result != JPEG_HEADER_OK)) {
    Fail();
    return false;
  }
  // The product is taken in 64 bits. Example: 100000 x 100000 is 1e10, which would wrap in 32 bits
  // but is compared here as it is.
  if (result == JPEG_HEADER_OK && uint64_t(info_.image_width) * info_.image_height > kMaxImagePixels) {
    std::strcpy(error_.message, "Image too large.");
    Fail();
    return false;
  }
  flags_ |= Flag_HeaderRead;
  return true;
}

bool JpegDecoder::StartImage() {
  if (HasError() || !created_) return false;
  // A header read earlier leaves the object in the ready state; otherwise the header is read now
  // and must describe an image.
  if (info_.global_state != kStateReady && !ReadHeader(true)) return false;
  if (setjmp(*error_.jump)) {
    Fail();
    return false;
  }
  info_.out_color_space = OutputSpace(outputFormat_);
  // jpeg_start_decompress returns FALSE only when the input suspends, which is treated as a
  // failure here.
  if (!jpeg_start_decompress(&info_)) {
    Fail();
    return false;
  }
  flags_ |= Flag_Started;
  return true;
}

void JpegDecoder::SetOutputFormat(ImageFormat target) {
  // Without the colour extensions every decode produces RGB, and DecodeJpegRows converts from
  // GetOutputFormat to the target format.
  outputFormat_ = Format_R8G8B8;
#ifdef JCS_EXTENSIONS
  if (target == Format_R8G8B8A8 || target == Format_B8G8R8A8 || target == Format_B8G8R8) outputFormat_ = target;
#else
  (void)target;
#endif
}

bool JpegDecoder::ReadHeaderOnly() {
  if (HasError() || !created_) return false;
  if (info_.global_state != kStateReady && !ReadHeader(true)) return false;
  // Sets RGB output without starting the decode, so only the header and its sizes are available.
  info_.out_color_space = JCS_RGB;
  return true;
}

bool JpegDecoder::FinishImage() {
  // With nothing started, there is nothing to finish, and that counts as success.
  if (!(flags_ & Flag_Started)) return true;
  if (setjmp(*error_.jump)) {
    Fail();
    return false;
  }
  // Rows not read are dropped rather than decoded just to be discarded.
  if (info_.output_scanline < info_.output_height) {
    jpeg_abort_decompress(&info_);
  } else {
    jpeg_finish_decompress(&info_);
  }
  flags_ &= uint8_t(~Flag_Started);
  return true;
}

void JpegDecoder::Abort() {
  if (!(flags_ & Flag_Started)) return;
  jpeg_abort_decompress(&info_);
  flags_ &= uint8_t(~Flag_Started);
}

ImageSize JpegDecoder::GetSize() const {
  // After the start, these are the output sizes libjpeg will produce; before it, the sizes in the
  // header.
  if (flags_ & Flag_Started) return {info_.output_width, info_.output_height};
  return {info_.image_width, info_.image_height};
}

bool JpegDecoder::ReadScanline(uint8_t* row) {
  if (HasError() || !(flags_ & Flag_Started)) return false;
  if (setjmp(*error_.jump)) {
    Fail();
    return false;
  }
  JSAMPROW rows[1] = {row};
  // Reads one row per call; false at the end of the image or on an error.
  return jpeg_read_scanlines(&info_, rows, 1) == 1;
}

jvirt_barray_ptr* JpegDecoder::ReadCoefficients() {
  if (HasError() || !created_) return nullptr;
  if (setjmp(*error_.jump)) {
    Fail();
    return nullptr;
  }
  // Returns libjpeg's coefficient arrays, or null after an error.
  return jpeg_read_coefficients(&info_);
}

bool DecodeJpegRows(JpegDecoder* decoder, ImageFormat target, ImageData* data, ScanlineFunc f, void* arg) {
  // Takes ownership of the decoder and deletes it on every path, including failures.
  const ImageSize size = decoder->GetSize();
  const ImagePlane& plane = data->Planes[0];
  // Plane 0 must match the decoded size exactly.
  bool ok = !decoder->HasError() && plane.Data && plane.Width == size.Width && plane.Height == size.Height;
  if (ok) {
    uint8_t stack[4096];
    ScanlineBuffer buffer;
    buffer.Init(decoder->GetOutputFormat(), size.Width, target, stack, sizeof(stack));
    ok = buffer.SourceRow != nullptr;
    // When no conversion is needed, the row is a plain copy and the pitch fits it, so rows decode
    // straight into the plane; otherwise each row goes through SourceRow and StoreRow.
    const bool direct = !buffer.Converter && f == CopyScanline && plane.Pitch >= buffer.SourceBytes;
    for (uint32_t i = 0; ok && i < size.Height; ++i) {
      uint8_t* row = plane.Data + i * plane.Pitch;
      ok = decoder->ReadScanline(direct ? row : buffer.SourceRow);
      if (ok && !direct) buffer.StoreRow(row, nullptr, f, arg);
    }
  }
  delete decoder;
  return ok;
}

namespace {

// A decoder counts as usable only if it exists, has read a header and has not failed.
bool Usable(const JpegDecoder* d) { return d && (d->GetFlags() & JpegDecoder::Flag_HeaderRead) && !d->HasError(); }

// The stream's own header, or the tables first and then the image from `file`.
JpegDecoder* OpenImage(File* file, JPEGTablesData* tables, bool tablesFirst, ImageFormat target) {
  JpegDecoder* d;
  // Tables in memory are read first, then input switches to the file and the image is started from
  // it.
  if (tables && tables->HasData()) {
    d = JpegDecoder::CreateFromMemory(tables->Data, tables->Length);
    if (d) d->SetOutputFormat(target);
    if (Usable(d) && d->SwitchToFile(file)) d->StartImage();
  } else if (tablesFirst) {
    d = JpegDecoder::CreateFromStream(file);
    if (d) d->SetOutputFormat(target);
    if (Usable(d)) d->StartImage();
  } else {
    d = JpegDecoder::CreateFromFile(file, target);
  }
  // Only a decoder that has started decompressing is handed out; anything else is deleted here.
  if (Usable(d) && (d->GetFlags() & JpegDecoder::Flag_Started)) return d;
  delete d;
  return nullptr;
}

}  // namespace

JpegImageSource::JpegImageSource(File* file, ImageFormat target, JPEGTablesData* tables, bool tablesFirst)
    : FileImageSource(file, target), tables_(tables), tablesFirst_(tablesFirst) {
  // The source holds a reference on the tables, which its destructor releases.
  if (tables_) tables_->AddRef();
}

JpegImageSource::~JpegImageSource() {
  delete decoder_;
  if (tables_) tables_->Release();
}

JpegDecoder* JpegImageSource::MakeDecoder(ImageFormat target) const {
  return File_ ? OpenImage(File_, tables_, tablesFirst_, target) : nullptr;
}

bool JpegImageSource::ReadHeader() {
  // The decoder is kept, so the first Decode uses it without reopening the file.
  decoder_ = MakeDecoder(TargetFormat);
  if (!decoder_) return false;
  const ImageSize size = decoder_->GetSize();
  Width = size.Width;
  Height = size.Height;
  // 0 means no format was requested, and JPEG output then defaults to RGB.
  if (TargetFormat == 0) TargetFormat = Format_R8G8B8;
  return true;
}

bool JpegImageSource::Decode(ImageData* dest, ScanlineFunc f, void* arg) const {
  JpegDecoder* d = decoder_;
  // The kept decoder is taken out, so it serves one Decode only; any later Decode rewinds the file
  // and opens a new decoder.
  decoder_ = nullptr;
  if (!d) {
    if (!RewindToData()) return false;
    d = MakeDecoder(TargetFormat);
    if (!d) return false;
  }
  return DecodeJpegRows(d, TargetFormat, dest, f, arg);
}

Image* JpegImageSource::CreateImage(const ImageCreateArgs& args) {
  if (!CanDecodeOnDemand(args)) return ImageSource::CreateImage(args);
  MemoryHeap* heap = args.Heap ? args.Heap : GlobalHeap;
  UpdateQueue* queue = QueueFor(args);
  // Copying the bytes moves the file under the kept decoder: a later decode starts afresh.
  delete decoder_;
  decoder_ = nullptr;
  auto* image = new (heap)
      JpegOnDemandImage(TargetFormat, {Width, Height}, args.Use, queue, File_, DataStart, ByteLength, tables_);
  // An image holding no file bytes could never decode, so it is released and none is returned.
  if (image && image->FileBytes.GetSize() == 0) {
    image->Release();
    return nullptr;
  }
  return image;
}

JpegOnDemandImage::JpegOnDemandImage(ImageFormat format, const ImageSize& size, uint32_t use, UpdateQueue* queue, File* file,
                                     int64_t start, uint64_t length, JPEGTablesData* tables)
    : OnDemandImage(format, size, use, queue, file, start, length), tables_(tables) {
  if (tables_) tables_->AddRef();
}

JpegOnDemandImage::~JpegOnDemandImage() {
  if (tables_) tables_->Release();
}

bool JpegOnDemandImage::Decode(ImageData* dest, ScanlineFunc f, void* arg) const {
  MemoryFile* file = OpenBytes();
  if (!file) return false;
  // Bytes in memory may hold tables ahead of the image whatever the flag says.
  JpegDecoder* d = OpenImage(file, tables_, true, Format);
  // The decoder holds its own reference to the memory file through SwitchToFile, so this one can
  // be dropped at once.
  file->Release();
  return d && DecodeJpegRows(d, Format, dest, f, arg);
}

bool JpegImageFileReader::MatchFormat(File* file, const uint8_t* header, uint32_t headerLength) const {
  uint8_t scratch[2];
  // PeekHeader copies into the scratch bytes when the given header is too short; a JPEG must start
  // with FF D8.
  const uint8_t* bytes = PeekHeader(file, header, headerLength, scratch, 2);
  return bytes && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

ImageSource* JpegImageFileReader::ReadImageSource(File* file, const ImageCreateArgs& args) const {
  return ReadImageSourceWithTables(file, args, nullptr, 0, false);
}

ImageSource* JpegImageFileReader::ReadImageSourceWithTables(File* file, const ImageCreateArgs& args, JPEGTablesData* tables,
                                                            uint64_t byteLength, bool tablesFirst) const {
  if (!file || !file->IsValid()) return nullptr;
  auto* source = new JpegImageSource(file, args.Format, tables, tablesFirst);
  if (!source) return nullptr;
  // The byte length is set before ReadHeader, which is the first use of the file.
  source->ByteLength = byteLength;
  if (!source->ReadHeader()) {
    source->Release();
    return nullptr;
  }
  return source;
}

Image* JpegImageFileReader::CreateOnDemandImage(File* file, const ImageCreateArgs& args, const ImageSize& size,
                                                uint64_t byteLength) const {
  if (!file || !file->IsValid()) return nullptr;
  MemoryHeap* heap = args.Heap ? args.Heap : GlobalHeap;
  UpdateQueue* queue = QueueFor(args);
  // Format 0 and no tables: the data is taken to start at the file's current position.
  auto* image = new (heap) JpegOnDemandImage(0, size, args.Use, queue, file, file->LTell(), byteLength, nullptr);
  if (image && image->FileBytes.GetSize() == 0) {
    image->Release();
    return nullptr;
  }
  return image;
}

namespace {

// A source over a loader's on-demand JPEG image: everything goes to the image.
class JpegImageForSource : public ImageSource {
 public:
  // Holds a reference on the image, which the destructor releases.
  explicit JpegImageForSource(OnDemandImage* image) : image_(image) { image_->AddRef(); }

  // Parses the header from the image's bytes in memory to fill in its sizes, defaulting the format
  // to RGB when none was set.
  bool ReadHeader() {
    if (!image_->GetDecodeSource()) return false;
    JpegDecoder* d = JpegDecoder::CreateFromMemory(image_->FileBytes.GetData(), image_->FileBytes.GetSize());
    const bool ok = Usable(d) && d->StartImage();
    if (ok) {
      const ImageSize size = d->GetSize();
      image_->Width = size.Width;
      image_->Height = size.Height;
      if (image_->Format == 0) image_->Format = Format_R8G8B8;
    }
    delete d;
    return ok;
  }

  uint32_t GetImageType() const override { return image_->GetImageType(); }
  ImageFormat GetFormat() const override { return image_->GetFormat(); }
  ImageSize GetSize() const override { return image_->GetSize(); }
  uint32_t GetMipmapCount() const override { return image_->GetMipmapCount(); }
  bool Decode(ImageData* dest, ScanlineFunc f, void* arg) const override { return image_->Decode(dest, f, arg); }
  Image* GetAsImage() override { return image_; }
  // When on-demand decoding is allowed, the same image is returned with an extra reference instead
  // of a new one.
  Image* CreateImage(const ImageCreateArgs& args) override {
    if (!CanDecodeOnDemand(args)) return ImageSource::CreateImage(args);
    image_->AddRef();
    return image_;
  }

 protected:
  ~JpegImageForSource() override { image_->Release(); }

 private:
  OnDemandImage* image_;
};

}  // namespace

ImageSource* JpegImageFileReader::CreateSourceForImage(OnDemandImage* image) const {
  if (!image) return nullptr;
  auto* source = new JpegImageForSource(image);
  if (source && !source->ReadHeader()) {
    source->Release();
    return nullptr;
  }
  return source;
}

namespace {

// Deletes a decoder that failed, so callers get either a usable decoder or null.
JpegDecoder* KeepUsable(JpegDecoder* d) {
  if (Usable(d)) return d;
  delete d;
  return nullptr;
}

}  // namespace

JpegDecoder* JpegImageFileReader::CreateDecoder(File* file) const { return KeepUsable(JpegDecoder::CreateFromFile(file)); }

JpegDecoder* JpegImageFileReader::CreateDecoderFromMemory(const uint8_t* bytes, uint64_t length) const {
  return KeepUsable(JpegDecoder::CreateFromMemory(bytes, length));
}

JpegDecoder* JpegImageFileReader::CreateDecoderFromStream(File* file) const {
  return KeepUsable(JpegDecoder::CreateFromStream(file));
}

JpegImageFileReader* GetJpegReader() {
  // A single reader for the whole program, created on first use.
  static JpegImageFileReader reader;
  return &reader;
}

ImageFileReader* GetJpegReaderHandler() { return GetJpegReader(); }

}  // namespace Calyxa::Render
