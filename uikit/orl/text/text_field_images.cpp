// Images inside a text field's text: the image tags of HTML text resolved to render images
// (exported images of the movie, or image-protocol URLs the host opens), and the table of image
// substitutions that scripts register by name.

#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/log.h"
#include "uikit/orl/image/image_movie.h"
#include "uikit/orl/display/display_object.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/resource_binding.h"
#include "uikit/orl/resource.h"
#include "uikit/orl/text/image_desc.h"
#include "uikit/orl/text/text_field.h"
#include "uikit/orl/text/text_view.h"
#include "uikit/orl/text/tree_text_data.h"
#include "uikit/render/image/image.h"
#include "uikit/render/image/image_creator.h"

namespace Calyxa::Orl {

class ImageSubstitutionTable : public HeapObject {
 public:
  ~ImageSubstitutionTable() {
    Map.ForEach([](const String&, ImageDesc*& desc) { desc->Release(); });
    Map.Clear();
  }
  HashTable<String, ImageDesc*, StringHashNoCase> Map;
};

namespace {

constexpr LogMessageId kWarning{LogMessageId::Warning};

// The render image an export names, with a reference; null (with the reason logged) when there
// is none. Exports are looked up through the movie, which also finds those of the definitions
// that import this one; a field outside a movie sees its definition's own exports. An export
// that is not an image is skipped without a word.
Render::Image* ImageOfExport(MovieImpl* movie, MovieDefImpl* movieDef, const String& name, Log* fieldLog) {
  ResourceBindData bound;
  Resource* resource = nullptr;
  if (movie) {
    if (movie->FindExportedResource(movieDef, &bound, name)) resource = bound.GetResource();
    if (resource) resource->AddRef();
  } else {
    resource = movieDef->GetResource(name.ToCStr());
  }
  if (!resource) {
    Log::LogMessageById(fieldLog, kWarning, "ProcessImageTags: can't find a resource for export name '%s'\n",
                        name.ToCStr());
    return nullptr;
  }
  const uint32_t type = resource->GetResourceTypeCode();
  if (type < 256 || type > 511) {
    resource->Release();
    return nullptr;
  }
  Render::Image* image = static_cast<ImageResource*>(resource)->GetImage();
  if (image) image->AddRef();
  resource->Release();
  if (image) return image;
  // An image resource without its image: nothing here can create one without the creator.
  State* creator = movieDef->GetStateAddRef(State_ImageCreator);
  if (!creator) {
    Log::LogGlobalMessage(LogMessageId::Warning, "ImageCreator is null in ProcessImageTags");
    return nullptr;
  }
  creator->Release();
  Log::LogGlobalMessage(LogMessageId::Warning, "Image '%s' wasn't created in ProcessImageTags", name.ToCStr());
  return nullptr;
}

// The image of a protocol URL, when the host's image creator serves that URL.
Render::Image* ImageOfProtocol(MovieDefImpl* movieDef, const String& url) {
  auto* creator = static_cast<Render::ImageCreator*>(movieDef->GetStateAddRef(State_ImageCreator));
  if (!creator) {
    Log::LogGlobalMessage(LogMessageId::Warning, "Image resource creation failed - ImageCreator not installed");
    return nullptr;
  }
  Render::Image* image = nullptr;
  if (creator->AllowsImageProtocol(url)) {
    Render::ImageCreateInfo info;
    image = creator->LoadProtocolImage(info, url);
  }
  creator->Release();
  if (!image) Log::LogGlobalMessage(LogMessageId::Warning, "Image '%s' wasn't created in ProcessImageTags", url.ToCStr());
  return image;
}

}  // namespace

void TextField::ProcessImageTags(const ArrayBuf<ImageDesc*>& tags) {
  if (tags.GetSize() == 0) return;
  if (Render::TreeNode* node = GetRenderNode()) TreeTextData::InvalidateLayout(node);
  MovieDefImpl* movieDef = GetResourceMovieDef();
  if (!movieDef) return;
  for (size_t i = 0; i < tags.GetSize(); ++i) {
    ImageDesc* desc = tags[i];
    const String source = desc->Source;
    Render::Image* image = IsProtocolImage(source, nullptr, nullptr)
                               ? ImageOfProtocol(movieDef, source)
                               : ImageOfExport(GetMovieImpl(), movieDef, source, GetLog());
    if (!image) continue;
    const Render::Rect r = image->GetRect();
    const int64_t w = int64_t(r.x2) - r.x1;
    const int64_t h = int64_t(r.y2) - r.y1;
    // The scale below divides by the image's size: an empty image shows nothing.
    if (w <= 0 || h <= 0) {
      image->Release();
      continue;
    }
    desc->SetRenderImage(image);
    image->Release();
    if (desc->Width == 0) desc->Width = float(w * 20);
    if (desc->Height == 0) desc->Height = float(h * 20);
    desc->BaselineOffset = (float(h * 20) + float(desc->VSpace)) * 0.05f;
    Render::Matrix2x4& m = desc->Matrix;
    m.M[1][3] -= desc->BaselineOffset;
    const float sx = desc->Width / float(w);
    const float sy = desc->Height / float(h);
    for (float& v : m.M[0]) v *= sx;
    for (float& v : m.M[1]) v *= sy;
  }
  view_->SetFormatNeeded();
  SetNeedsLayoutUpdate();
}

bool TextField::SetImageSubstitution(const String& name, ImageDesc* desc) {
  if (!desc) return false;
  if (!imageSubstitutions_ && !(imageSubstitutions_ = new ImageSubstitutionTable)) return false;
  auto& map = imageSubstitutions_->Map;
  if (ImageDesc** present = map.Get(name)) {
    desc->AddRef();
    (*present)->Release();
    *present = desc;
    return true;
  }
  if (!map.Add(name, desc)) return false;
  desc->AddRef();
  return true;
}

void TextField::RemoveImageSubstitution(const String& name) {
  if (!imageSubstitutions_) return;
  ImageDesc** present = imageSubstitutions_->Map.Get(name);
  if (!present) return;
  ImageDesc* desc = *present;
  imageSubstitutions_->Map.Remove(name);
  desc->Release();
}

void TextField::ClearImageSubstitutions() {
  delete imageSubstitutions_;
  imageSubstitutions_ = nullptr;
}

ImageDesc* TextField::FindImageSubstitution(const String& name) const {
  if (!imageSubstitutions_) return nullptr;
  ImageDesc** present = imageSubstitutions_->Map.Get(name);
  return present ? *present : nullptr;
}

bool TextField::AddImageSubstitution(const ImageSubstitution& entry, const String& id) {
  if (!entry.Image || !view_->AddImageSubstitution(entry)) return false;
  if (!id.IsEmpty()) SetImageSubstitution(id, entry.Image);
  SetNeedsLayoutUpdate();
  return true;
}

bool TextField::UpdateImageSubstitution(const String& id, Render::Image* image) {
  ImageDesc* desc = FindImageSubstitution(id);
  if (!desc) return false;
  if (image) {
    desc->SetRenderImage(image);
  } else {
    for (size_t i = 0; i < view_->GetImageSubstitutionCount(); ++i) {
      const ImageSubstitution& s = view_->GetImageSubstitution(i);
      if (s.Image != desc) continue;
      view_->RemoveImageSubstitution(s.Text, s.Length);
      break;
    }
    RemoveImageSubstitution(id);
  }
  SetNeedsLayoutUpdate();
  return true;
}

namespace {

constexpr LogMessageId kSubstitutionReport{0x24000};
// The largest side a script's bitmap can have.
constexpr double kMaxSubstitutionPixels = 8191;

// UTF-8 to UTF-16 code units; false when the text has more than `capacity` of them or is not
// UTF-8.
bool ToUnits(const char* text, char16_t* out, size_t capacity, size_t* length) {
  size_t n = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    uint32_t c = *p++;
    int more = 0;
    if (c >= 0xF8) return false;
    if (c >= 0xF0) c &= 0x07, more = 3;
    else if (c >= 0xE0) c &= 0x0F, more = 2;
    else if (c >= 0xC0) c &= 0x1F, more = 1;
    else if (c >= 0x80) return false;
    for (; more > 0; --more) {
      if ((*p & 0xC0) != 0x80) return false;
      c = (c << 6) | (*p++ & 0x3F);
    }
    if (c >= 0x10000) {
      if (n + 2 > capacity) return false;
      c -= 0x10000;
      out[n++] = char16_t(0xD800 + (c >> 10));
      out[n++] = char16_t(0xDC00 + (c & 0x3FF));
    } else {
      if (n + 1 > capacity) return false;
      out[n++] = char16_t(c);
    }
  }
  *length = n;
  return true;
}

}  // namespace

bool TextField::ProceedImageSubstitution(const ImageSubstitutionRequest& request, int32_t index) {
  // Reports carry the field's instance name, empty when it has none.
  String name;
  if (!(GetFlags2() & Flag2_NoInstanceName)) {
    if (DisplayNameHandle* handle = GetNameHandle()) name = handle->Name.ToCStr();
  }
  auto report = [&](const char* why) {
    Log::LogMessageById(GetLog(), kSubstitutionReport, "%s.setImageSubstitutions() failed for #%d element - %s",
                        name.ToCStr(), int(index), why);
    return false;
  };
  if (!request.SubString) return report("subString should be specified");
  ImageSubstitution entry;
  size_t length = 0;
  if (!ToUnits(request.SubString, entry.Text, sizeof(entry.Text) / sizeof(entry.Text[0]), &length)) {
    return report("length of subString should not exceed 15 characters");
  }
  entry.Length = uint8_t(length);
  if (!request.Image) return report("'image' is not specified or not a BitmapData");
  const Render::Rect r = request.Image->GetRect();
  const int64_t w = int64_t(r.x2) - r.x1;
  const int64_t h = int64_t(r.y2) - r.y1;
  if (w <= 0 || h <= 0) return report("image has one zero dimension");
  if (length == 0) return report("subString should be specified");
  // Script numbers: a size or baseline that is negative, not a number or beyond the largest
  // image side is refused rather than laid out.
  const struct {
    bool has;
    double pixels;
    const char* why;
  } sizes[] = {
      {request.HasWidth, request.Width, "width should be from 0 to 8191 pixels"},
      {request.HasHeight, request.Height, "height should be from 0 to 8191 pixels"},
      {request.HasBaseLineX, request.BaseLineX, "baseLineX should be from 0 to 8191 pixels"},
      {request.HasBaseLineY, request.BaseLineY, "baseLineY should be from 0 to 8191 pixels"},
  };
  for (const auto& size : sizes) {
    if (size.has && !(size.pixels >= 0 && size.pixels <= kMaxSubstitutionPixels)) return report(size.why);
  }

  // Twips, from the image's own size unless the script gave them.
  const float width = request.HasWidth ? float(request.Width * 20) : float(w * 20);
  const float height = request.HasHeight ? float(request.Height * 20) : float(h * 20);
  const float baseX = request.HasBaseLineX ? float(request.BaseLineX * 20) : 0.0f;
  const float baseY = request.HasBaseLineY ? float(request.BaseLineY * 20) : float(h * 20 - 20);
  auto* desc = new ImageDesc;
  if (!desc) return false;
  desc->SetRenderImage(request.Image);
  desc->Width = width;
  desc->Height = height;
  desc->BaselineX = baseX * 0.05f;
  desc->BaselineOffset = baseY * 0.05f;
  Render::Matrix2x4& m = desc->Matrix;
  m.M[0][3] = -desc->BaselineX;
  m.M[1][3] = -desc->BaselineOffset;
  const float sx = width / float(w);
  const float sy = height / float(h);
  for (float& v : m.M[0]) v *= sx;
  for (float& v : m.M[1]) v *= sy;
  if (request.Id) SetImageSubstitution(String(request.Id), desc);
  entry.Image = desc;
  // A sub-string already in the view keeps its first image.
  view_->AddImageSubstitution(entry);
  desc->Release();
  SetNeedsLayoutUpdate();
  return true;
}

void TextField::ResetImageSubstitutions() {
  ClearImageSubstitutions();
  view_->ClearImageSubstitutions();
  view_->SetFormatNeeded();
  SetNeedsLayoutUpdate();
}

size_t TextField::GetImageSubstitutionCount() const {
  return imageSubstitutions_ ? imageSubstitutions_->Map.GetSize() : 0;
}

}  // namespace Calyxa::Orl
