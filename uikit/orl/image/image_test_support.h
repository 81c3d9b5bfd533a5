#pragma once
// Test support for the image tag tests: a loader with the built-in image readers, and the
// pixels of a loaded movie's image, decoded into tightly packed rows.

#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/test_loader_fixture.h"
#include "uikit/orl/test_swf_image_writer.h"
#include "uikit/render/image/image_convert.h"
#include "uikit/render/image/image_file_handler.h"
#include "uikit/render/image/raw_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace Calyxa::Testing {

struct DecodedImage {
  bool Ok = false;
  uint32_t Width = 0, Height = 0, Channels = 0;
  std::vector<uint8_t> Pixels;
  const uint8_t* At(uint32_t x, uint32_t y) const { return Pixels.data() + (size_t(y) * Width + x) * Channels; }
};

inline DecodedImage DecodeImage(Render::Image* image) {
  DecodedImage out;
  if (!image) return out;
  const Render::ImageFormat format = image->GetFormat();
  out.Channels = format == Render::Format_R8G8B8 ? 3 : 4;
  const Render::ImageSize size = image->GetSize();
  Render::RawImage* raw = Render::RawImage::Create(format, 1, size, 0, nullptr, nullptr);
  if (!raw) return out;
  Render::ImageData& data = raw->GetData();
  out.Ok = image->Decode(&data, Render::CopyScanline, nullptr);
  out.Width = size.Width;
  out.Height = size.Height;
  out.Pixels.resize(size_t(size.Width) * size.Height * out.Channels);
  for (uint32_t y = 0; y < size.Height; ++y) {
    std::memcpy(out.Pixels.data() + size_t(y) * size.Width * out.Channels, data.Planes[0].Data + y * data.Planes[0].Pitch,
                size_t(size.Width) * out.Channels);
  }
  raw->Release();
  return out;
}

class ImageLoaderTest : public LoaderTestBase {
 protected:
  void SetUp() override {
    LoaderTestBase::SetUp();
    registry_ = new Render::ImageFileHandlerRegistry(true);
    loader_->SetState(State_ImageFileRegistry, registry_);
  }
  void TearDown() override {
    registry_->Release();
    LoaderTestBase::TearDown();
  }

  // The image resource of the id in a movie bound to completion, or null.
  static Orl::ImageResource* ImageOf(Orl::MovieDefImpl* def, uint32_t id) {
    Orl::CharacterLookup lookup;
    if (!def || !def->LookupCharacter(id, &lookup)) return nullptr;
    Orl::Resource* r = lookup.Entry.GetResource();
    if (!r || (r->GetResourceTypeCode() & 0xFF00) != Orl::ResourceType_Image) return nullptr;
    return static_cast<Orl::ImageResource*>(r);
  }
  // The decoded image of the id in the movie of `tags`.
  DecodedImage LoadAndDecode(const std::vector<SwfBytes>& tags, uint32_t id, uint32_t flags = 0) {
    Orl::MovieDefImpl* def = FromBytes(SwfMovieOf(tags), Orl::LoaderImpl::Load_WaitCompletion | flags);
    Orl::ImageResource* resource = ImageOf(def, id);
    DecodedImage out = resource ? DecodeImage(resource->GetImage()) : DecodedImage{};
    if (def) def->Release();
    return out;
  }

  Render::ImageFileHandlerRegistry* registry_ = nullptr;
};

}  // namespace Calyxa::Testing
