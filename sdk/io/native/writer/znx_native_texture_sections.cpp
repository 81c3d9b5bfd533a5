// The 7.x sections of file, layered and procedural textures and of thumbnails.

#include <algorithm>
#include <cstring>

#include "sdk/io/native/writer/znx_native_writer_b.h"
#include "sdk/io/native/writer/znx_native_writer_b_core.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/scene/znx_thumbnail.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_layered_texture.h"
#include "sdk/shading/znx_procedural_texture.h"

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

const char* TextureKindName(const ZnxObject* object) {
  const char* kind = object->GetKindName();
  return kind ? kind : "";
}

// "Video::" and the media name without the name-space prefix up to its first "::".
ZnxString TextureMediaText(const ZnxString& media) {
  if (media.IsEmpty()) return ZnxString();
  const char* text = media.CStr();
  const char* separator = std::strstr(text, "::");
  ZnxString out = "Video::";
  out += separator ? separator + 2 : text;
  return out;
}

}  // namespace

bool ZnxNativeWriterB::WriteFileTexture(ZnxFileTexture* texture) {
  if (!texture) return true;
  ZnxNativeWriterBCore& c = *mCore;
  ZnxFieldStream* s = c.mStream;
  if (!c.WriteObjectHeader(texture, "Texture", TextureKindName(texture))) return true;
  s->BeginBlock();
  ZnxFileTexture* t = ZnxObjectCast<ZnxFileTexture>(texture->GetPageSource());
  // Texts compare byte by byte, numbers exactly (a NaN never equals).
  auto textDiffers = [&](const char* mine, const char* theirs) { return !t || std::strcmp(mine, theirs) != 0; };
  auto numberDiffers = [&](double mine, double theirs) { return !t || !(mine == theirs); };
  if (!t) s->WriteStringField("Type", texture->GetTextureType().CStr());
  s->WriteIntField("Version", 202);
  const ZnxString name = texture->GetNameWithNameSpacePrefix();
  if (!t || name != t->GetNameWithNameSpacePrefix()) s->WriteStringField("TextureName", name.CStr());
  c.WriteObjectWithProgress(texture);
  if (!t || texture->GetMediaName() != t->GetMediaName())
    s->WriteStringField("Media", TextureMediaText(texture->GetMediaName()).CStr());
  if (textDiffers(texture->GetFileName(), t ? t->GetFileName() : ""))
    s->WriteStringField("FileName", texture->GetFileName());
  if (textDiffers(texture->GetRelativeFileName(), t ? t->GetRelativeFileName() : ""))
    s->WriteStringField("RelativeFilename", texture->GetRelativeFileName());
  const ZnxVector2 translation = texture->GetUVTranslation();
  const ZnxVector2 scaling = texture->GetUVScaling();
  const ZnxVector2 zero;
  const ZnxVector2 tTranslation = t ? t->GetUVTranslation() : zero;
  const ZnxVector2 tScaling = t ? t->GetUVScaling() : zero;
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
  const bool cropDiffers = !t || crop[0] != t->GetCroppingLeft() || crop[1] != t->GetCroppingTop() ||
                           crop[2] != t->GetCroppingRight() || crop[3] != t->GetCroppingBottom();
  if (cropDiffers) {
    s->BeginField("Cropping");
    for (int32_t value : crop) s->WriteInt(value);
    s->EndField();
  }
  s->EndBlock();
  s->EndField();
  return true;
}

bool ZnxNativeWriterB::WriteLayeredTexture(ZnxLayeredTexture* texture) {
  if (!texture) return true;
  ZnxNativeWriterBCore& c = *mCore;
  ZnxFieldStream* s = c.mStream;
  if (!c.WriteObjectHeader(texture, "LayeredTexture", TextureKindName(texture))) return true;
  const bool alphas = GetVersionNumber() > 201100;
  s->BeginBlock();
  s->WriteIntField("LayeredTexture", alphas ? 101 : 100);
  c.WriteObjectWithProgress(texture);
  const int32_t layers = texture->GetInputCount();
  s->BeginField("BlendModes");
  for (int32_t i = 0; i < layers; ++i) {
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
  return true;
}

bool ZnxNativeWriterB::WriteProceduralTexture(ZnxProceduralTexture* texture) {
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

bool ZnxNativeWriterB::WriteThumbnail(ZnxThumbnail* thumbnail) {
  if (!thumbnail || thumbnail->GetSize() == 0) return false;
  ZnxNativeWriterBCore& c = *mCore;
  ZnxFieldStream* s = c.mStream;
  // Only the bytes the buffer holds are read, whatever the size asks for.
  auto held = [](const ZnxThumbnail* t) {
    return t->GetThumbnailImage() ? std::min(t->GetSizeInBytes(), t->GetAllocatedSizeInBytes()) : 0;
  };
  const uint64_t bytes = held(thumbnail);
  const ZnxThumbnail* t = ZnxObjectCast<ZnxThumbnail>(thumbnail->GetPageSource());
  const bool differs = !t || t->GetDataFormat() != thumbnail->GetDataFormat() || t->GetSize() != thumbnail->GetSize() ||
                       held(t) != bytes ||
                       (bytes > 0 && std::memcmp(t->GetThumbnailImage(), thumbnail->GetThumbnailImage(), bytes) != 0);
  if (!c.WriteObjectHeader(thumbnail, "Thumbnail", TextureKindName(thumbnail))) return true;
  s->BeginBlock();
  s->WriteIntField("Version", 100);
  if (differs) {
    s->WriteIntField("Format", thumbnail->GetDataFormat());
    s->WriteIntField("Size", thumbnail->GetSize());
    s->WriteIntField("ImageEncoding", 0);
    if (bytes > 0) {
      s->BeginField("ImageData");
      s->WriteUnsignedCharArray(static_cast<int64_t>(bytes), thumbnail->GetThumbnailImage());
      s->EndField();
    }
  }
  c.WriteObjectWithProgress(thumbnail);
  s->EndBlock();
  s->EndField();
  return true;
}
