/*
 * Builds and shares primitive fills and gradient images. FillData factories describe a fill style,
 * and MakeFill and MakeMergedFill turn one or two styles into a PrimitiveFillKey, resolving images
 * and gradients to textures on the way. GetFill then returns the live fill with an equal key, or
 * makes a new one. The table key of each fill points at that fill's own key_, and a fill's
 * destructor removes its own entry, so the table holds only live fills without counting them.
 * Gradient images are cached the same way and report their destruction through
 * OnGradientImageDestroyed; when the manager dies first it detaches both kinds of object.
 */
#include "uikit/render/mesh/fill_manager.h"

#include "uikit/render/image/gradient_data.h"
#include "uikit/render/image/image.h"
#include "uikit/render/image/texture.h"
#include "uikit/render/mesh/vertex_format.h"

#include <new>

namespace Calyxa::Render {

namespace {

constexpr uint32_t kMissingTextureColor = 0xFFFF0000u;  // opaque red

}  // namespace

// Vertex-colour fills get FillType 1 and the position-only vertex format; every other kind gets
// the default format, which the factories below keep.
FillData::FillData(uint32_t kind) : Kind(kind) {
  if (kind == Kind_VertexColor) {
    FillType = 1;
    Format = GetPositionVertexFormat();
  } else {
    Format = GetDefaultVertexFormat();
  }
}

// Gradient and image fills both use FillType 6; a gradient fixes its sampler flags to 3, while an
// image takes the caller's.
FillData FillData::ForGradient(GradientData* gradient) {
  FillData data(Kind_Gradient);
  data.Gradient = gradient;
  data.FillType = 6;
  data.SamplerFlags = 3;
  return data;
}

FillData FillData::ForImage(Image* image, uint8_t samplerFlags) {
  FillData data(Kind_Image);
  data.Source = image;
  data.FillType = 6;
  data.SamplerFlags = samplerFlags;
  return data;
}

FillData FillData::ForColor(uint32_t color) {
  FillData data(Kind_SolidColor);
  data.Color = color;
  return data;
}

// The fill is passed through as is: MakeFill and MakeMergedFill only add a reference to it and
// never look it up in the table.
FillData FillData::ForReadyFill(PrimitiveFill* fill) {
  FillData data;
  data.Kind = Kind_Ready;
  data.Ready = fill;
  return data;
}

// Folds the sampler flags, the format's size (not its address), both texture pointers, the colour
// and the type into 32 bits with shifts and XOR, so distinct format objects of one size contribute
// alike.
uint32_t PrimitiveFillKey::Hash() const {
  const uint32_t formatSize = Format ? Format->Size : 0;
  const uint32_t t0 = uint32_t(reinterpret_cast<uintptr_t>(Textures[0]) >> 2);
  const uint32_t t1 = uint32_t(reinterpret_cast<uintptr_t>(Textures[1]));
  return ((((uint32_t(SamplerFlags[1]) << 2) ^ SamplerFlags[0]) << 2) ^ formatSize ^ t0 ^ Color ^ t1 ^ Type);
}

// Formats match when they are one object or when Equals holds, so a copied format still matches
// the shared one; a null format matches only another null.
bool PrimitiveFillKey::operator==(const PrimitiveFillKey& o) const {
  if (Type != o.Type || Color != o.Color || SamplerFlags[0] != o.SamplerFlags[0] || SamplerFlags[1] != o.SamplerFlags[1] ||
      Textures[0] != o.Textures[0] || Textures[1] != o.Textures[1]) {
    return false;
  }
  return Format == o.Format || (Format && o.Format && Format->Equals(*o.Format));
}

// The fill holds a reference on each texture in its key for its whole life; the destructor
// releases them.
PrimitiveFill::PrimitiveFill(const PrimitiveFillKey& key) : key_(key) {
  for (Texture* t : key_.Textures) {
    if (t) t->AddRef();
  }
}

// manager_ is null when the table add failed or the manager died first; otherwise the entry keyed
// by key_ must leave the table before key_ itself is gone.
PrimitiveFill::~PrimitiveFill() {
  if (manager_) manager_->RemoveFill(this);
  for (Texture* t : key_.Textures) {
    if (t) t->Release();
  }
}

FillManager::~FillManager() {
  // Fills and images that outlive the manager forget it.
  fills_.ForEach([](const PrimitiveFillKey*, PrimitiveFill* fill) { fill->manager_ = nullptr; });
  gradients_.ForEach([](const GradientKey&, GradientImage* image) { image->DetachCache(); });
}

void FillManager::RemoveFill(PrimitiveFill* fill) { fills_.Remove(&fill->key_); }

// The table is keyed by pointers, so lookup compares key contents through FillKeyEqual; a hit adds
// a reference for the caller.
PrimitiveFill* FillManager::GetFill(const PrimitiveFillKey& key) {
  if (PrimitiveFill** found = fills_.Get(&key)) {
    (*found)->AddRef();
    return *found;
  }
  // Made on the manager's heap, or on the global heap when none was given.
  PrimitiveFill* fill = new (heap_ ? heap_ : GlobalHeap) PrimitiveFill(key);
  if (!fill) return nullptr;
  // Only a fill that entered the table gets manager_, so only such a fill removes itself in its
  // destructor.
  if (!fills_.Add(&fill->key_, fill)) {
    // Unshared, but usable: it is simply not found by the next request.
    return fill;
  }
  fill->manager_ = this;
  return fill;
}

// A removal key carries the image and matches only that entry. A lookup key compares gradient
// contents, and the ratio counts only when the asked gradient morphs: equal non-morphing gradients
// at 0.5 and 0.75 share one image, while a morphing one at 0.5 and 0.50001 gets two.
bool FillManager::GradientKeyEqual::operator()(const GradientKey& stored, const GradientKey& asked) const {
  if (asked.Image) return stored.Image == asked.Image;
  if (!(*stored.Gradient == *asked.Gradient)) return false;
  return !asked.Gradient->GetMorphEnd() || stored.Ratio == asked.Ratio;
}

GradientImage* FillManager::GetGradientTexture(GradientData* gradient, float morphRatio) {
  if (!gradient) return nullptr;
  GradientKey key;
  key.Gradient = gradient;
  key.Ratio = morphRatio;
  // The hash is kept in the key and on the image, so OnGradientImageDestroyed can rebuild the same
  // key from the image alone.
  key.HashValue = gradient->Hash(morphRatio);
  if (GradientImage** found = gradients_.Get(key)) {
    (*found)->AddRef();
    return *found;
  }
  GradientImage* image = new (heap_ ? heap_ : GlobalHeap) GradientImage(this, gradient, morphRatio);
  if (!image) return nullptr;
  image->SetCacheHash(key.HashValue);
  key.Image = image;
  // An image that could not enter the table is detached from it, as the destructor does; the
  // caller still gets it.
  if (!gradients_.Add(key, image)) image->DetachCache();
  return image;
}

// A removal key: the stored hash finds the bucket, and Image makes GradientKeyEqual match this
// exact entry.
void FillManager::OnGradientImageDestroyed(GradientImage* image) {
  GradientKey key;
  key.Gradient = image->GetGradient();
  key.Ratio = image->GetMorphRatio();
  key.HashValue = image->GetCacheHash();
  key.Image = image;
  gradients_.Remove(key);
}

namespace {

// Replaces the slot's gradient image with the one for the gradient at the ratio.
GradientImage* RefreshGradientSlot(FillManager* manager, GradientData* gradient, float ratio, GradientImage** slot) {
  // The new image is fetched before the old one is released, so when both are the same cached
  // image its count never reaches zero in between. The slot then owns the reference
  // GetGradientTexture added; a null gradient leaves the slot empty.
  GradientImage* image = manager->GetGradientTexture(gradient, ratio);
  if (slot) {
    if (*slot) (*slot)->Release();
    *slot = image;
  }
  return image;
}

}  // namespace

// Each kind fills in its part of the key; all but Ready and Gradient end in the shared GetFill
// lookup after the switch.
PrimitiveFill* FillManager::MakeFill(const FillData& data, GradientImage** gradientSlot, TextureManager* textures, float morphRatio) {
  PrimitiveFillKey key;
  key.Format = data.Format;
  switch (data.Kind) {
    case FillData::Kind_VertexColor:
      key.Type = 1;
      break;
    case FillData::Kind_SolidColor:
      key.Type = 2;
      key.Color = data.Color;
      break;
    case FillData::Kind_FillType:
      key.Type = data.FillType;
      break;
    case FillData::Kind_FillTypeColor:
      key.Type = data.FillType;
      key.Color = data.Color;
      break;
    case FillData::Kind_Image: {
      // An image that gives no texture falls back to the opaque red solid fill, which is one
      // shared fill for every such case.
      Texture* texture = data.Source ? data.Source->GetTexture(textures) : nullptr;
      if (texture) {
        key.Type = data.FillType;
        key.SamplerFlags[0] = data.SamplerFlags;
        key.Textures[0] = texture;
      } else {
        key.Type = 2;
        key.Color = kMissingTextureColor;
      }
      break;
    }
    case FillData::Kind_Ready:
      // A ready fill bypasses the table; the caller gets an added reference to it.
      if (data.Ready) data.Ready->AddRef();
      return data.Ready;
    case FillData::Kind_Gradient: {
      GradientImage* image = RefreshGradientSlot(this, data.Gradient, morphRatio, gradientSlot);
      if (!image) return nullptr;
      key.Textures[0] = image->GetTexture(textures);
      key.Type = data.FillType;
      key.SamplerFlags[0] = data.SamplerFlags;
      PrimitiveFill* fill = GetFill(key);
      // Without a slot to keep it, the image lives as long as the fill's texture needs it.
      if (!gradientSlot) image->Release();
      return fill;
    }
    default:
      return nullptr;
  }
  return GetFill(key);
}

PrimitiveFill* FillManager::MakeMergedFill(uint32_t mergeFlags, const VertexFormat* format, const FillData& a, const FillData& b,
                                           GradientImage** slotA, GradientImage** slotB, TextureManager* textures, float morphRatio) {
  struct Style {
    uint32_t Kind;
    Texture* Tex;
    GradientImage* Owned;  // a gradient image without a slot, released at the end
  };
  // Maps a style to its merge-table kind. A type-with-colour style counts as a plain fill-type
  // style, and a gradient becomes an image style with its gradient image's texture. It fails only
  // when a gradient gives no image.
  auto resolve = [&](const FillData& data, GradientImage** slot, Style* out) -> bool {
    out->Kind = data.Kind == FillData::Kind_FillTypeColor ? uint32_t(FillData::Kind_FillType) : data.Kind;
    out->Tex = nullptr;
    out->Owned = nullptr;
    if (data.Kind == FillData::Kind_Gradient) {
      GradientImage* image = RefreshGradientSlot(this, data.Gradient, morphRatio, slot);
      if (!image) return false;
      if (!slot) out->Owned = image;
      out->Kind = FillData::Kind_Image;
      out->Tex = image->GetTexture(textures);
    } else if (data.Kind == FillData::Kind_Image) {
      out->Tex = data.Source ? data.Source->GetTexture(textures) : nullptr;
    }
    return true;
  };
  if (a.Kind == FillData::Kind_Ready) {
    // The provider made the fill, format included.
    if (a.Ready) a.Ready->AddRef();
    return a.Ready;
  }
  // Zeroed so that the releases at the end do nothing for a style that was never resolved, as when
  // resolving a fails.
  Style sa{}, sb{};
  PrimitiveFill* fill = nullptr;
  if (resolve(a, slotA, &sa) && resolve(b, slotB, &sb)) {
    struct Row {
      uint32_t KindA, KindB, Flags, Type;
    };
    static const Row kTable[] = {
        {3, 0, 0, 3}, {3, 0, 1, 4}, {4, 0, 0, 5}, {4, 0, 1, 6}, {4, 3, 2, 7},
        {4, 3, 3, 8}, {4, 4, 2, 9}, {4, 4, 3, 10}, {2, 0, 0, 2}, {1, 0, 0, 1},
    };
    uint32_t type = 0;
    for (const Row& row : kTable) {
      // A row must match a's kind and the flags exactly; b's kind counts only when flag bit 2 is
      // set. Two image styles with flags 2 hit the row that gives type 9, and a type-with-colour a
      // with flags 0 hits the row that gives type 3.
      if (row.KindA == sa.Kind && row.Flags == mergeFlags && (!(mergeFlags & 2) || row.KindB == sb.Kind)) {
        type = row.Type;
        break;
      }
    }
    if (type != 0) {
      PrimitiveFillKey key;
      key.Type = type;
      key.Format = format;
      // Types 3 and 4 carry a's colour only when a was a type-with-colour style; type 2 takes a's
      // colour.
      if ((type == 3 || type == 4) && a.Kind == FillData::Kind_FillTypeColor) key.Color = a.Color;
      if (type == 2) key.Color = a.Color;
      bool missing = false;
      if (type >= 5 && type <= 8) {
        key.Textures[0] = sa.Tex;
        key.SamplerFlags[0] = a.SamplerFlags;
        missing = !sa.Tex;
      } else if (type == 9 || type == 10) {
        key.Textures[0] = sa.Tex;
        key.Textures[1] = sb.Tex;
        key.SamplerFlags[0] = a.SamplerFlags;
        key.SamplerFlags[1] = b.SamplerFlags;
        missing = !sa.Tex || !sb.Tex;
      }
      // Any missing texture turns the whole fill into the opaque red solid with no textures or
      // flags, the same key MakeFill builds for a missing image texture, so both share one fill.
      if (missing) {
        key.Type = 2;
        key.Color = kMissingTextureColor;
        key.Textures[0] = key.Textures[1] = nullptr;
        key.SamplerFlags[0] = key.SamplerFlags[1] = 0;
      }
      fill = GetFill(key);
    }
  }
  // Gradient images resolved without a slot are released on every path, after GetFill; the fill
  // keeps its own reference on the texture.
  if (sa.Owned) sa.Owned->Release();
  if (sb.Owned) sb.Owned->Release();
  return fill;
}

}  // namespace Calyxa::Render
