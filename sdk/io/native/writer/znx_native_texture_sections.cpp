// The sections of file, layered and procedural textures and of thumbnails of both layouts,
// and the 6.x walks over them.

#include <algorithm>
#include <cstring>

#include "sdk/io/native/writer/znx_native_object_collector.h"
#include "sdk/io/native/writer/znx_native_writer_a.h"
#include "sdk/io/native/writer/znx_native_writer_b.h"
#include "sdk/io/native/writer/znx_native_writer_b_core.h"
#include "sdk/io/native/writer/znx_native_write_support.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_thumbnail.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_layered_texture.h"
#include "sdk/shading/znx_procedural_texture.h"
#include "sdk/shading/znx_texture.h"

// Maps the core's file version to a version number: 7100 through 7400 give 201100 through 201400,
// and any other value gives 201600.
int32_t ZnxNativeWriterB::GetVersionNumber() const {
  switch (mCore->mFileVersion) {
    case 7100: return 201100;
    case 7200: return 201200;
    case 7300: return 201300;
    case 7400: return 201400;
    default: return 201600;
  }
}

namespace {

// Gives an empty text instead of a null kind name, so headers always get a string.
const char* TextureKindName(const ZnxObject* object) {
  const char* kind = object->GetKindName();
  return kind ? kind : "";
}

// "Video::" and the media name; the current layout first drops a name-space prefix up to the
// name's first "::" and writes an empty name as an empty text.
ZnxString TextureMediaText(const ZnxString& media, bool seven) {
  // For example, "NS::Clip" gives "Video::Clip" here. The 6.x layout keeps it whole as
  // "Video::NS::Clip", and an empty name still gives "Video::". Only the first "::" is cut, so
  // "A::B::C" gives "Video::B::C".
  if (seven && media.IsEmpty()) return ZnxString();
  const char* text = media.CStr();
  const char* separator = seven ? std::strstr(text, "::") : nullptr;
  ZnxString out = "Video::";
  out += separator ? separator + 2 : text;
  return out;
}

}  // namespace

namespace {

// When the page source is a file texture t, each field is written only if it differs from t's, so
// the section records overrides alone. With no such source every field is written, and Type only
// in that case. If the header is refused, nothing is written.
void TextureWriteFile(ZnxNativeWriteContext& c, ZnxFileTexture* texture) {
  ZnxFieldStream* s = c.mStream;
  if (!c.WriteObjectHeader(texture, "Texture", TextureKindName(texture))) return;
  s->BeginBlock();
  ZnxFileTexture* t = ZnxObjectCast<ZnxFileTexture>(texture->GetPageSource());
  // Texts compare byte by byte, numbers exactly (a NaN never equals).
  auto textDiffers = [&](const char* mine, const char* theirs) { return !t || std::strcmp(mine, theirs) != 0; };
  // Both lambdas return true when t is null, so every comparison then writes its field. Because of
  // !(==), a NaN is written even when both sides are NaN.
  auto numberDiffers = [&](double mine, double theirs) { return !t || !(mine == theirs); };
  if (!t) s->WriteStringField("Type", texture->GetTextureType().CStr());
  s->WriteIntField("Version", 202);
  const ZnxString name = texture->GetNameWithNameSpacePrefix();
  // The names compared include their name-space prefix.
  if (!t || name != t->GetNameWithNameSpacePrefix()) s->WriteStringField("TextureName", name.CStr());
  // The object's properties go out between TextureName and Media.
  c.WriteObjectWithProgress(texture);
  if (!t || texture->GetMediaName() != t->GetMediaName())
    s->WriteStringField("Media", TextureMediaText(texture->GetMediaName(), c.IsSevenLayout()).CStr());
  // With no source, this compares against "" but textDiffers is already true, so an empty file
  // name is still written.
  if (textDiffers(texture->GetFileName(), t ? t->GetFileName() : ""))
    s->WriteStringField("FileName", texture->GetFileName());
  if (textDiffers(texture->GetRelativeFileName(), t ? t->GetRelativeFileName() : ""))
    s->WriteStringField("RelativeFilename", texture->GetRelativeFileName());
  const ZnxVector2 translation = texture->GetUVTranslation();
  const ZnxVector2 scaling = texture->GetUVScaling();
  // These fallbacks matter only for comparison, and numberDiffers ignores them when t is null.
  const ZnxVector2 zero;
  const ZnxVector2 tTranslation = t ? t->GetUVTranslation() : zero;
  const ZnxVector2 tScaling = t ? t->GetUVScaling() : zero;
  // A change in either component writes both.
  if (numberDiffers(translation[0], tTranslation[0]) || numberDiffers(translation[1], tTranslation[1])) {
    s->BeginField("ModelUVTranslation");
    s->WriteDouble(translation[0]);
    s->WriteDouble(translation[1]);
    s->EndField();
  }
  if (numberDiffers(scaling[0], tScaling[0]) || numberDiffers(scaling[1], tScaling[1])) {
    s->BeginField("ModelUVScaling");
    s->WriteDouble(scaling[0]);
    s->WriteDouble(scaling[1]);
    s->EndField();
  }
  const int32_t alpha = texture->GetAlphaSource();
  if (!t || alpha != t->GetAlphaSource())
    s->WriteStringField("Texture_Alpha_Source", alpha == 1 ? "RGB_Intensity" : alpha == 2 ? "Alpha_Black" : "None");
  const int32_t crop[4] = {texture->GetCroppingLeft(), texture->GetCroppingTop(), texture->GetCroppingRight(),
                           texture->GetCroppingBottom()};
  // A change on any edge writes all four values in left, top, right, bottom order.
  const bool cropDiffers = !t || crop[0] != t->GetCroppingLeft() || crop[1] != t->GetCroppingTop() ||
                           crop[2] != t->GetCroppingRight() || crop[3] != t->GetCroppingBottom();
  if (cropDiffers) {
    s->BeginField("Cropping");
    for (int32_t value : crop) s->WriteInt(value);
    s->EndField();
  }
  // EndBlock closes the block opened above; EndField pairs with the header written by
  // WriteObjectHeader.
  s->EndBlock();
  s->EndField();
}

// The 6.x layout and the current one before 201200 know no layer alphas.
void TextureWriteLayered(ZnxNativeWriteContext& c, ZnxLayeredTexture* texture, bool alphas) {
  ZnxFieldStream* s = c.mStream;
  if (!c.WriteObjectHeader(texture, "LayeredTexture", TextureKindName(texture))) return;
  s->BeginBlock();
  // 101 announces an Alphas list; 100 has none.
  s->WriteIntField("LayeredTexture", alphas ? 101 : 100);
  c.WriteObjectWithProgress(texture);
  const int32_t layers = texture->GetInputCount();
  s->BeginField("BlendModes");
  for (int32_t i = 0; i < layers; ++i) {
    // Each input writes one entry, defaulting to 0 if it is not filled, so the list length always
    // matches GetInputCount.
    int32_t mode = 0;
    texture->GetTextureBlendMode(i, mode);
    s->WriteInt(mode);
  }
  s->EndField();
  if (alphas) {
    s->BeginField("Alphas");
    for (int32_t i = 0; i < layers; ++i) {
      double alpha = 0.0;
      texture->GetTextureAlpha(i, alpha);
      s->WriteDouble(alpha);
    }
    s->EndField();
  }
  s->EndBlock();
  s->EndField();
}

}  // namespace

bool ZnxNativeWriterB::WriteFileTexture(ZnxFileTexture* texture) {
  if (texture) TextureWriteFile(*mCore, texture);
  return true;
}

bool ZnxNativeWriterB::WriteLayeredTexture(ZnxLayeredTexture* texture) {
  // Only 201200 and later get alphas; the 7100 layout (201100) writes version 100.
  if (texture) TextureWriteLayered(*mCore, texture, GetVersionNumber() > 201100);
  return true;
}

bool ZnxNativeWriterB::WriteProceduralTexture(ZnxProceduralTexture* texture) {
  // Returns true even when nothing is written; the section holds only version 100 and the object's
  // properties.
  if (!texture) return true;
  ZnxNativeWriterBCore& c = *mCore;
  if (!c.WriteObjectHeader(texture, "ProceduralTexture", TextureKindName(texture))) return true;
  c.mStream->BeginBlock();
  c.mStream->WriteIntField("ProceduralTexture", 100);
  c.WriteObjectWithProgress(texture);
  c.mStream->EndBlock();
  c.mStream->EndField();
  return true;
}

namespace {

// Thumbnail pixels go out as one byte array in the current layout and as one int per byte in
// the 6.x layout.
bool TextureWriteThumbnail(ZnxNativeWriteContext& c, ZnxThumbnail* thumbnail) {
  // A null thumbnail or a size of 0 writes nothing and returns false, unlike a refused header
  // below, which returns true.
  if (!thumbnail || thumbnail->GetSize() == 0) return false;
  ZnxFieldStream* s = c.mStream;
  // Only the bytes the buffer holds are read, whatever the size asks for.
  auto held = [](const ZnxThumbnail* t) {
    // For example, size 64 with format 0 asks for 64*64*3 = 12288 bytes, but if only 100 are
    // allocated, only 100 are written.
    return t->GetThumbnailImage() ? std::min(t->GetSizeInBytes(), t->GetAllocatedSizeInBytes()) : 0;
  };
  const uint64_t bytes = held(thumbnail);
  const ZnxThumbnail* t = ZnxObjectCast<ZnxThumbnail>(thumbnail->GetPageSource());
  // memcmp runs only once held(t) equals bytes and bytes > 0, so both buffers hold at least bytes
  // bytes.
  const bool differs = !t || t->GetDataFormat() != thumbnail->GetDataFormat() || t->GetSize() != thumbnail->GetSize() ||
                       held(t) != bytes ||
                       (bytes > 0 && std::memcmp(t->GetThumbnailImage(), thumbnail->GetThumbnailImage(), bytes) != 0);
  if (!c.WriteObjectHeader(thumbnail, "Thumbnail", TextureKindName(thumbnail))) return true;
  s->BeginBlock();
  s->WriteIntField("Version", 100);
  // A thumbnail identical to its source writes only Version and its properties.
  if (differs) {
    s->WriteIntField("Format", thumbnail->GetDataFormat());
    s->WriteIntField("Size", thumbnail->GetSize());
    s->WriteIntField("ImageEncoding", 0);
    if (bytes > 0) {
      s->BeginField("ImageData");
      if (c.IsSevenLayout()) {
        // Writes one byte array in the seven layout, or one int per byte otherwise.
        s->WriteUnsignedCharArray(static_cast<int64_t>(bytes), thumbnail->GetThumbnailImage());
      } else {
        const unsigned char* pixels = thumbnail->GetThumbnailImage();
        for (uint64_t i = 0; i < bytes; ++i) s->WriteInt(pixels[i]);
      }
      s->EndField();
    }
  }
  c.WriteObjectWithProgress(thumbnail);
  s->EndBlock();
  s->EndField();
  return true;
}

// The savable members of the class of the document (and of its sub-documents) by ascending
// reference depth, equal depths in the order found.
template <typename T, typename Write>
void TextureSixByDepth(ZnxDocument* document, Write write) {
  // Only savable objects reach write; the static_cast relies on the collector returning objects of
  // T's class.
  if (!document) return;
  ZnxCollectedObjects list;
  ZnxCollectObjectsOfClass(document, T::ClassId, list);
  for (const ZnxCollectedObject& entry : list)
    if (ZnxIsSavableObject(entry.mObject)) write(static_cast<T*>(entry.mObject));
}

}  // namespace

bool ZnxNativeWriterB::WriteThumbnail(ZnxThumbnail* thumbnail) { return TextureWriteThumbnail(*mCore, thumbnail); }

bool ZnxNativeWriterA::WriteTexture(ZnxFileTexture* texture) {
  if (texture) TextureWriteFile(mContext, texture);
  return true;
}

bool ZnxNativeWriterA::WriteLayeredTexture(ZnxLayeredTexture* texture) {
  // A document's layered textures have a step of their own after its textures: each is
  // written once per file.
  if (texture && mLayeredTexturesWritten.insert(texture).second) TextureWriteLayered(mContext, texture, false);
  return true;
}

bool ZnxNativeWriterA::WriteThumbnail(ZnxThumbnail* thumbnail) { return TextureWriteThumbnail(mContext, thumbnail); }

bool ZnxNativeWriterA::WriteTextures(ZnxDocument* document) {
  TextureSixByDepth<ZnxTexture>(document, [this](ZnxTexture* texture) {
    // Layered is tried first, so a layered texture never reaches WriteTexture; a texture that is
    // neither layered nor a file texture is skipped.
    if (ZnxLayeredTexture* layered = ZnxObjectCast<ZnxLayeredTexture>(texture))
      WriteLayeredTexture(layered);
    else if (ZnxFileTexture* file = ZnxObjectCast<ZnxFileTexture>(texture))
      WriteTexture(file);
  });
  return true;
}

// Walks the document's layered textures by source index; ones already written by WriteTextures are
// dropped by mLayeredTexturesWritten.
bool ZnxNativeWriterA::WriteLayeredTextures(ZnxDocument* document) {
  if (!document) return true;
  for (int32_t i = 0, n = document->GetSourceObjectCount<ZnxLayeredTexture>(); i < n; ++i) {
    ZnxLayeredTexture* texture = document->GetSourceObject<ZnxLayeredTexture>(i);
    if (texture && ZnxIsSavableObject(texture)) WriteLayeredTexture(texture);
  }
  return true;
}

bool ZnxNativeWriterA::WriteThumbnails(ZnxDocument* document) {
  // WriteThumbnail's result is ignored, so a size-0 thumbnail does not stop the walk.
  TextureSixByDepth<ZnxThumbnail>(document, [this](ZnxThumbnail* thumbnail) { WriteThumbnail(thumbnail); });
  return true;
}
