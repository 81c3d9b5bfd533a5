// Texture::Update: an image's pixels into the texture's own layout, rescaled and given software
// mips when the texture asks for them.

#include "uikit/render/image/image.h"
#include "uikit/render/image/image_convert.h"
#include "uikit/render/image/image_resampler.h"
#include "uikit/render/image/raw_image.h"
#include "uikit/render/image/texture.h"

namespace Calyxa::Render {

namespace {

// The temporaries of one update, released whichever way it ends.
struct UpdateTemporaries {
  RawImage* decoded = nullptr;
  RawImage* rescaled = nullptr;
  ~UpdateTemporaries() {
    if (decoded) decoded->Release();
    if (rescaled) rescaled->Release();
  }
};

// The resampler's kind for planes of `sourceFormat` going into `filter`'s pixels: a 4-byte kind
// fed with 3-byte rows (a raw image of code 3 or 4 kept as it is) reads them as 3-byte ones.
int32_t ResampleKind(uint32_t filter, ImageFormat sourceFormat, ImageFormat textureFormat) {
  if (filter == 0) filter = GetResamplePixelKind(textureFormat);
  const uint32_t code = FormatCode(sourceFormat);
  if (filter == ImageResampler::Kind_RGBA && (code == Format_R8G8B8 || code == Format_B8G8R8)) return ImageResampler::Kind_RGBToRGBA;
  return int32_t(filter);
}

}  // namespace

bool Texture::Update() {
  const ImageFormat format = GetImageFormat();
  const uint32_t levelsToFill = (use_ & ImageUse_GenMipmaps) ? 1 : mipLevels_;
  const bool rescale = (UpdateFlagBits & Update_Rescale) != 0;
  const bool build = (UpdateFlagBits & Update_SoftwareMips) != 0;
  uint32_t filter = 0;
  ImageFormat updateFormat = format;
  bool direct = false;
  GetUpdateFormats(rescale, build, format, &filter, &updateFormat, &direct);

  Lock::Locker lock(locks_ ? &locks_->TextureLock : nullptr);
  TextureManager* manager = GetManager();
  if (!image_ || (UpdateFlagBits & Update_WrapsDevice) || !manager || !format_) return false;
  const bool canMap = manager->CanMapFormat(format_);
  const ScanlineFunc converter = direct ? CopyScanline : format_->GetUploadConverter();
  const uint32_t planes = Render::GetPlaneCount(format);
  // Levels the result must hold: the software mips are built in it.
  const uint32_t resultLevels = build && mipLevels_ > levelsToFill ? mipLevels_ : levelsToFill;
  // Temporaries keep the texture's planes; a one-plane update format describes each of them.
  const ImageFormat tempFormat = Render::GetPlaneCount(updateFormat) == planes ? updateFormat : (format | Format_Converted);
  UpdateTemporaries temps;

  // A raw image already in the texture's layout and size goes up as it is: no copy on the way.
  if (image_->GetImageType() == ImageKind_Raw && canMap && !rescale && !build && converter == CopyScanline) {
    const ImageData& raw = static_cast<RawImage*>(image_)->GetData();
    const ImageSize size = GetSize();
    if (raw.Format == updateFormat && raw.Levels >= levelsToFill && raw.Planes[0].Data && raw.Planes[0].Width == size.Width &&
        raw.Planes[0].Height == size.Height) {
      ImageData view = raw;
      view.Levels = uint8_t(levelsToFill);
      UploadImageData(view);
      return true;
    }
  }

  // The source pixels, and whether they lie in the texture's mapped memory.
  ImageData source;
  ImageFormat sourceFormat = format;
  bool inMapping = false;
  const bool rawImage = image_->GetImageType() == ImageKind_Raw;
  if (rawImage && rescale) {
    // Already decoded: resampled straight from the image's own pixels.
    static_cast<RawImage*>(image_)->GetImageData(&source);
    sourceFormat = source.Format;
  } else {
    MappedTexture* mapping = nullptr;
    if ((rawImage || !rescale) && !direct && canMap && resultLevels == mipLevels_) mapping = manager->MapTextureAll(this);
    if (mapping) {
      source = mapping->Data;
      inMapping = true;
    } else {
      const ImageSize size{width_, height_};
      temps.decoded = RawImage::Create(tempFormat, rescale ? levelsToFill : resultLevels, size, 0, nullptr, nullptr);
      if (!temps.decoded) return false;
      source = temps.decoded->GetData();
      source.Format = format | Format_Converted;
    }
    if (!image_->Decode(&source, converter, nullptr)) {
      // The texture keeps what it showed; the caller learns that nothing new came in.
      if (inMapping) manager->UnmapTexture(this, false);
      return false;
    }
    // Levels past the first are found from the layout the pixels really have.
    if (!inMapping) source.Format = tempFormat;
    sourceFormat = updateFormat;
  }

  // Into the planes' size.
  ImageData result;
  if (rescale) {
    MappedTexture* mapping = !direct && canMap && !inMapping ? manager->MapTextureAll(this) : nullptr;
    if (mapping) {
      result = mapping->Data;
      inMapping = true;
    } else {
      if (inMapping) manager->UnmapTexture(this, false);
      inMapping = false;
      temps.rescaled = RawImage::Create(tempFormat, resultLevels, GetSize(), 0, nullptr, nullptr);
      if (!temps.rescaled) return false;
      result = temps.rescaled->GetData();
    }
    const int32_t kind = ResampleKind(filter, sourceFormat, format);
    for (uint32_t p = 0; p < planes; ++p) {
      ImagePlane s, d;
      source.GetPlane(0, p, &s);
      result.GetPlane(0, p, &d);
      ImageResampler::Resample(d.Data, int32_t(d.Width), int32_t(d.Height), int32_t(d.Pitch), s.Data, int32_t(s.Width), int32_t(s.Height),
                               int32_t(s.Pitch), kind);
    }
  } else {
    result = source;
  }

  // Into the texture's layout.
  if (!canMap) {
    for (uint32_t p = 0; p < planes; ++p) {
      TextureUpdateDesc desc;
      desc.Plane = p;
      result.GetPlane(0, p, &desc.Source);
      desc.Width = desc.Source.Width;
      desc.Height = desc.Source.Height;
      if (!UpdateRegions(&desc, 1, 0)) return false;
    }
    return true;
  }
  if (direct && !inMapping) {
    MappedTexture* mapping = manager->MapTextureAll(this);
    ImageData copy;
    if (mapping) {
      copy = mapping->Data;
    } else {
      RawImage* planesOfSize = RawImage::Create(tempFormat, resultLevels, GetSize(), 0, nullptr, nullptr);
      if (!planesOfSize) return false;
      if (temps.rescaled) temps.rescaled->Release();
      temps.rescaled = planesOfSize;
      copy = planesOfSize->GetData();
    }
    for (uint32_t p = 0; p < planes; ++p) {
      ImagePlane s, d;
      result.GetPlane(0, p, &s);
      copy.GetPlane(0, p, &d);
      if (s.Width == d.Width && s.Height == d.Height) d.ConvertFrom(s, sourceFormat, format_->GetUploadConverter(), result.Pal, nullptr);
    }
    result = copy;
    inMapping = mapping != nullptr;
  }

  // Software mips: each level halves the one before it.
  if (build) {
    for (uint32_t p = 0; p < planes; ++p) {
      for (uint32_t n = 1; n < mipLevels_ && n < resultLevels; ++n) {
        ImagePlane above, level;
        result.GetPlane(n - 1, p, &above);
        result.GetPlane(n, p, &level);
        level.Downsample(above, updateFormat);
      }
    }
  }

  if (inMapping) {
    manager->UnmapTexture(this, true);
  } else {
    result.Levels = uint8_t(resultLevels);
    UploadImageData(result);
  }
  return true;
}

}  // namespace Calyxa::Render
