/*
 * Loaders for the movie tags that define images: JPEG tables, JPEG, lossless and external images,
 * sub-images and font textures. Each reads its fields from the task's stream, then registers an
 * image source, an image file info or a resource data record on the task under the tag's id. JPEG
 * data goes through the JPEG reader in the registry of the load states. DefineBits decodes against
 * tables that a JPEGTables tag stored on the task earlier, so those tables must come first.
 */
#include "uikit/orl/image/image_tag_loaders.h"

#include "uikit/kernel/memory_file.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/font/font.h"
#include "uikit/orl/font/texture_glyph_data.h"
#include "uikit/orl/image/image_data_creators.h"
#include "uikit/orl/image/image_file_info.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/image/jpeg_alpha_image.h"
#include "uikit/orl/image/lossless_image.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_load_task.h"
#include "uikit/orl/resource_handle.h"
#include "uikit/render/image/file_bytes.h"
#include "uikit/render/image/image_file_handler.h"
#include "uikit/render/image/jpeg_image_file.h"
#include "uikit/render/image/jpeg_tables_data.h"

#include <cstring>

namespace Calyxa::Orl {

using namespace Render;

namespace {

const char kNoRegistry[] = "Image file handler registry is not installed - can't load jpeg image data";
const char kNoJpeg[] = "Jpeg System is not installed - can't load jpeg image data";

// The JPEG reader, or none with the reason logged.
JpegImageFileReader* FindJpegReader(MovieLoadTask* task) {
  auto* registry = static_cast<ImageFileHandlerRegistry*>(task->GetLoadStates()->GetImageFileRegistry());
  if (!registry) {
    task->GetLoadStates()->LogError("%s", kNoRegistry);
    return nullptr;
  }
  auto* reader = dynamic_cast<JpegImageFileReader*>(registry->GetReader(Render::FileFormat_JPEG));
  if (!reader) task->GetLoadStates()->LogError("%s", kNoJpeg);
  return reader;
}

// The rest of the open tag, as far as the data holds it; none when it holds nothing.
MemoryBuffer* ReadRestOfTag(MovieLoadTask* task) {
  uint32_t got = 0;
  const uint8_t* bytes = task->ReadTagBytes(task->GetBytesLeftInTag(), &got);
  // A tag holding more than INT32_MAX bytes is refused, because LoadJpeg passes the size to
  // MemoryFile as int32_t.
  if (got == 0 || got > uint32_t(INT32_MAX)) return nullptr;
  auto* buffer = new MemoryBuffer;
  if (!buffer) return nullptr;
  if (!buffer->Bytes.Resize(got)) {
    buffer->Release();
    return nullptr;
  }
  // The copy lives in a counted buffer, which the memory file below takes as its owner.
  std::memcpy(buffer->Bytes.GetData(), bytes, got);
  return buffer;
}

// A JPEG stream starts with a start-of-image marker, or with the stray end-of-image marker some
// writers put before it.
bool LooksLikeJpeg(const MemoryBuffer* bytes) {
  const uint8_t* b = bytes->GetData();
  return bytes->GetSize() >= 2 && b[0] == 0xFF && (b[1] == 0xD8 || b[1] == 0xD9);
}

MemoryHeap* DefinitionHeap(MovieLoadTask* task) {
  MemoryHeap* heap = task->GetLoadData()->GetHeap();
  return heap ? heap : GlobalHeap;
}

void LoadJpeg(MovieLoadTask* task, const TagInfo& info, bool withTables) {
  const uint32_t id = task->ReadU16();
  (void)info;
  JpegImageFileReader* reader = FindJpegReader(task);
  if (!reader) return;
  MemoryBuffer* bytes = ReadRestOfTag(task);
  if (!bytes) return;
  // The buffer is passed in as the file's owner; both local references are dropped once the source
  // has been read.
  auto* file = new MemoryFile("", bytes->GetData(), int32_t(bytes->GetSize()), bytes);
  if (!file) {
    bytes->Release();
    return;
  }
  ImageCreateArgs args;
  args.Heap = DefinitionHeap(task);
  ImageSource* source = nullptr;
  // Only DefineBitsJPEG2 data that does not start like a JPEG goes to format detection; DefineBits
  // data is always read as JPEG.
  if (!withTables && !LooksLikeJpeg(bytes)) {
    // Movie writers also store PNG (and GIF) files in DefineBitsJPEG2: another reader of the
    // registry reads them when it knows their format.
    auto* registry = static_cast<ImageFileHandlerRegistry*>(task->GetLoadStates()->GetImageFileRegistry());
    ImageFileReader* other = nullptr;
    registry->DetectFormat(&other, file);
    // If detection finds no reader, or only the JPEG reader, no source is made and the tag adds
    // nothing.
    if (other && other != reader) source = other->ReadImageSource(file, args);
  } else {
    // DefineBits decodes after the movie's tables; DefineBitsJPEG2 carries its own, which may
    // come as a tables-only stream ahead of the image.
    source = withTables ? reader->ReadImageSourceWithTables(file, args, task->GetJpegTables(), 0, false)
                        : reader->ReadImageSourceWithTables(file, args, nullptr, 0, true);
  }
  bytes->Release();
  file->Release();
  if (!source) return;
  task->AddImageResource(id, source);
  source->Release();
}

}  // namespace

void JPEGTablesLoader(MovieLoadTask* task, const TagInfo& info) {
  // Tables are stored only when a JPEG reader is installed and the tag is not empty.
  if (!FindJpegReader(task) || info.TagLength == 0) return;
  uint32_t got = 0;
  const uint8_t* bytes = task->ReadTagBytes(info.TagLength, &got);
  if (got == 0) return;
  // The bytes are copied into a tables record on the definition's heap, and the local reference is
  // dropped once the task has the record.
  JPEGTablesData* tables = JPEGTablesData::Create(got, DefinitionHeap(task));
  if (!tables) return;
  std::memcpy(tables->Data, bytes, got);
  task->SetJpegTables(tables);
  tables->Release();
}

void DefineBitsLoader(MovieLoadTask* task, const TagInfo& info) { LoadJpeg(task, info, true); }

void Orl_DefineBitsJpeg2Loader(MovieLoadTask* task, const TagInfo& info) { LoadJpeg(task, info, false); }

void Orl_DefineBitsJpeg3Loader(MovieLoadTask* task, const TagInfo& info) {
  const uint32_t id = task->ReadU16();
  const uint32_t alphaOffset = task->ReadU32();
  // Tag type 90 carries a deblocking value after the alpha offset; reading it puts the stream at
  // the image bytes.
  if (info.TagType == 90) task->ReadU16();  // DeblockParam, not used
  auto* registry = static_cast<ImageFileHandlerRegistry*>(task->GetLoadStates()->GetImageFileRegistry());
  ZlibSupport* zlib = task->GetLoadStates()->GetZlibSupport();
  if (!registry) {
    task->GetLoadStates()->LogError("%s", kNoRegistry);
    return;
  }
  if (!zlib) {
    task->GetLoadStates()->LogError("ZlibState is not set - can't load zipped image data");
    return;
  }
  if (!FindJpegReader(task)) return;
  MemoryBuffer* bytes = ReadRestOfTag(task);
  if (!bytes) return;
  // The image gets the whole rest of the tag together with the alpha offset read above.
  auto* image = new (DefinitionHeap(task)) JpegAlphaImage(zlib, bytes, alphaOffset, 0);
  bytes->Release();
  if (!image) return;
  if (image->GetSize().Width > 0 && image->GetSize().Height > 0) task->AddImageResource(id, image);
  image->Release();
}

void DefBitsLossless2(MovieLoadTask* task, const TagInfo& info) {
  const uint32_t id = task->ReadU16();
  const uint32_t bitmapFormat = task->ReadU8();
  const uint32_t width = task->ReadU16();
  const uint32_t height = task->ReadU16();
  ZlibSupport* zlib = task->GetLoadStates()->GetZlibSupport();
  if (!zlib) {
    task->GetLoadStates()->LogError("Error: OrlZlibState is not set - can't load zipped image data\n");
    return;
  }
  const int32_t variant = LosslessVariantOf(info.TagType, bitmapFormat);
  if (variant < 0) return;
  LosslessBitmap bitmap;
  bitmap.Variant = uint32_t(variant);
  bitmap.Width = width;
  bitmap.Height = height;
  // Tag 36 decodes to RGBA; every other lossless tag decodes to RGB.
  bitmap.Target = info.TagType == 36 ? Format_R8G8B8A8 : Format_R8G8B8;
  // Format 3 stores its table size less one, so a byte of 255 gives 256.
  if (bitmapFormat == 3) bitmap.TableSize = uint32_t(task->ReadU8()) + 1;
  // An empty image, or one past the pixel budget, is refused before anything is allocated.
  if (!WithinImageBudget(width, height)) return;
  bitmap.Bytes = ReadRestOfTag(task);
  if (!bitmap.Bytes) return;
  auto* source = new LosslessImageSource(zlib, bitmap);
  bitmap.Bytes->Release();
  if (!source) return;
  task->AddImageResource(id, source);
  source->Release();
}

void DefineExternalImage(MovieLoadTask* task, const TagInfo& info) {
  (void)info;
  Stream& in = task->GetStream();
  // Only bits 0 to 16 and bit 19 of the id are kept: 0x60005 becomes 5, while 0x90002 stays as it
  // is.
  const uint32_t id = in.ReadU32() & 0x9FFFF;
  const uint32_t format = in.ReadU16();
  const uint16_t targetWidth = in.ReadU16();
  const uint16_t targetHeight = in.ReadU16();
  String exportName, fileName;
  in.ReadStringWithLength(&exportName);
  in.ReadStringWithLength(&fileName);
  ResourceHandle handle;
  CreateImageFileInfo(task, id, fileName.ToCStr(), exportName.ToCStr(), int32_t(format), targetWidth, targetHeight,
                      &handle);
}

void DefineExternalGradientImage(MovieLoadTask* task, const TagInfo& info) {
  (void)info;
  Stream& in = task->GetStream();
  const uint32_t id = in.ReadU16();
  const uint32_t format = in.ReadU16();
  in.ReadU16();  // GradientSize, not used
  String fileName;
  in.ReadStringWithLength(&fileName);
  ResourceHandle handle;
  // Gradient images take id | 0x50000, so gradient 4 is held under 0x50004.
  CreateImageFileInfo(task, id | 0x50000, fileName.ToCStr(), "", int32_t(format), 0, 0, &handle);
}

void DefineSubImageLoader(MovieLoadTask* task, const TagInfo& info) {
  (void)info;
  Stream& in = task->GetStream();
  const uint32_t id = in.ReadU16();
  const uint32_t imageId = in.ReadU16();
  auto* sub = new SubImageInfo;
  if (!sub) return;
  // The base is named as imageId | 0x90000, so an external image used as a base needs that bit in
  // its id, as in 0x90002 for base 2.
  sub->ImageId = imageId | 0x90000;
  sub->Left = in.ReadU16();
  sub->Top = in.ReadU16();
  sub->Right = in.ReadU16();
  sub->Bottom = in.ReadU16();
  ResourceData data;
  // SubImageCreator makes the sub-image later from this record; the local reference is dropped
  // once the task has the record.
  data.Creator = &SubImageCreator::Instance;
  data.Data = sub;
  ResourceHandle handle;
  task->AddDataResource(&handle, id, data);
  sub->Release();
}

void FontTextureInfo(MovieLoadTask* task, const TagInfo& info) {
  (void)info;
  Stream& in = task->GetStream();
  const uint32_t textureId = in.ReadU32();
  const uint32_t textureFormat = in.ReadU16();
  String fileName;
  in.ReadStringWithLength(&fileName);
  const uint16_t textureWidth = in.ReadU16();
  const uint16_t textureHeight = in.ReadU16();
  const uint32_t padPixels = in.ReadU8();
  const uint32_t nominalSize = in.ReadU16();
  ResourceHandle texture;
  CreateImageFileInfo(task, textureId, fileName.ToCStr(), "", int32_t(textureFormat), textureWidth, textureHeight,
                      &texture);

  // The glyph records of the texture; their count bounded by the bytes that can hold them.
  uint32_t glyphCount = in.ReadU16();
  // Each glyph record is six floats, or 24 bytes, so 100 bytes left in the tag allow at most 4
  // records.
  const uint32_t fitting = task->GetBytesLeftInTag() / 24;
  if (glyphCount > fitting) glyphCount = fitting;
  ArrayBuf<TextureGlyph*> glyphs;
  // A failed resize ends the tag before any glyph is made.
  if (!glyphs.Resize(glyphCount)) return;
  for (uint32_t i = 0; i < glyphCount; ++i) {
    auto* glyph = new TextureGlyph;
    glyphs[i] = glyph;
    float values[6];
    // The six floats are read even when the glyph could not be made, so the next record starts
    // where it should.
    for (float& v : values) v = in.ReadFloat();
    if (!glyph) continue;
    // The UV bounds come from the start of the values and the UV origin from the fifth value on.
    std::memcpy(glyph->UvBounds, values, sizeof(glyph->UvBounds));
    std::memcpy(glyph->UvOrigin, values + 4, sizeof(glyph->UvOrigin));
    Resource* resource = texture.GetResource();
    // A texture already held as an image resource is set on the glyph directly; a texture known
    // only as a binding slot is recorded by its binding index.
    if (resource && (resource->GetResourceTypeCode() & 0xFF00) == ResourceType_Image) {
      glyph->SetImage(static_cast<ImageResource*>(resource)->GetImage());
    } else if (texture.IsIndex()) {
      glyph->ImageResourceIndex = int32_t(texture.GetBindingIndex());
    }
  }

  const uint32_t fontCount = in.ReadU16();
  // Reading of fonts and pairs stops once the stream has read past the end of the tag.
  for (uint32_t f = 0; f < fontCount && !in.HasReadPastEnd(); ++f) {
    const uint32_t fontId = in.ReadU16();
    const uint32_t pairCount = in.ReadU16();
    Font* font = task->GetDataDef()->FindFont(fontId);
    TextureGlyphData* data = font ? font->GetTextureGlyphData() : nullptr;
    // A font without texture glyph data gets it with its first texture tag, made for its glyph
    // shape count; the nominal size, padding and texture size come from that tag, and any later
    // tag for the same font keeps them and only adds its texture.
    if (font && !data) {
      data = new (DefinitionHeap(task)) TextureGlyphData(font->GetGlyphShapeCount(), true);
      if (data) {
        data->NominalGlyphSize = nominalSize;
        data->PadPixels = padPixels;
        data->TextureWidth = textureWidth;
        data->TextureHeight = textureHeight;
        font->SetTextureGlyphData(data);
        data->Release();
      }
    }
    if (data) data->AddImage(textureId, texture);
    for (uint32_t p = 0; p < pairCount && !in.HasReadPastEnd(); ++p) {
      const uint32_t indexInFont = in.ReadU16();
      const uint32_t indexInTexture = in.ReadU16();
      // A pair naming no record of this texture, or a glyph the font does not have, is skipped.
      if (!data || indexInTexture >= glyphCount || !glyphs[indexInTexture]) continue;
      if (indexInFont >= data->GetGlyphCount()) continue;
      data->SetTextureGlyph(indexInFont, *glyphs[indexInTexture]);
    }
  }
  // Drops the glyph references this loader created.
  for (uint32_t i = 0; i < glyphCount; ++i) {
    if (glyphs[i]) glyphs[i]->Release();
  }
}

}  // namespace Calyxa::Orl
