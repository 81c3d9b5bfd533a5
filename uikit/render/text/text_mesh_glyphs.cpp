// Adding a glyph to a text's entries: as a prerendered font texture, a raster from the glyph
// cache (with its shadow), or an outline; and the image entries. The glyph cache's fallback
// mode decides for a glyph that gets no slot.

#include "uikit/render/text/text_mesh_provider.h"

#include "uikit/render/hal/hal.h"
#include "uikit/render/image/image.h"
#include "uikit/render/mesh/fill_manager.h"
#include "uikit/render/mesh/primitive_fill.h"
#include "uikit/render/text/glyph_cache.h"
#include "uikit/render/text/glyph_shape_mesh.h"
#include "uikit/render/text/packed_path_data.h"

#include <algorithm>
#include <cmath>

namespace Calyxa::Render {

// Looks up the raster glyph for key in the owner's cache. On a miss it creates one: an effect
// glyph when effect is asked for or the key has a blur on either axis, otherwise a plain raster
// glyph. Any node found or created is registered with the packer as used by this provider. Returns
// null with no owner or when creation fails.
GlyphNode* TextMeshProvider::FindOrMakeGlyph(const GlyphKey& key, const GlyphRequest& request, float size, bool effect) {
  if (!owner_) return nullptr;
  GlyphNode* node = owner_->FindRasterGlyph(key);
  if (!node) {
    const bool blurred = effect || key.BlurX || key.BlurY;
    node = blurred ? owner_->CreateEffectGlyph(request, key, size) : owner_->CreateRasterGlyph(request, key);
  }
  if (node) AddSlotUser(owner_->GetPacker().AddUser(node, this));
  return node;
}

// Chooses how one glyph record is drawn. It is a prerendered texture glyph when the font has one
// and the size is small enough; otherwise it is a raster entry from the glyph cache or an outline
// entry, plus an optional raster shadow. The shape taken from the owner is released at the end.
void TextMeshProvider::AddGlyph(RunState& run, const TextMeshRecord& record) {
  TextMeshFont* font = run.Font;
  if (!font) return;
  const TextMeshParams& params = *run.Params;
  const uint32_t fontFlags = font->GetFlags();
  const uint16_t index = record.GlyphIndex;
  // The glyph size in pixels, compared below with texture and slot heights; e.g. size 12 at pixel
  // scale 2 gives e = 24.
  const float e = pixelScale_ * run.Size;
  // A size that is not a finite positive number draws nothing (the advance still counts).
  if (!(e > 0) || !std::isfinite(e) || !std::isfinite(run.X) || !std::isfinite(run.Y)) return;
  const bool bold = (record.GlyphFlagBits & TextMeshRecord::Glyph_Bold) != 0;
  const bool italic = (record.GlyphFlagBits & TextMeshRecord::Glyph_Italic) != 0;

  // Prerendered glyphs draw small text; larger text is drawn as outlines, without shadow.
  bool vector = false;
  bool textureFallback = false;
  TextureGlyphInfo texture;
  if (font->GetTextureGlyph(index, &texture)) {
    const float factor = owner_ ? owner_->GetParams().TextureGlyphFactor : 1.0f;
    // The texture glyph wins when the font has no glyph shapes or e is at most factor times the
    // run's texture glyph height. With factor 1.5 and height 16, e = 24 uses the texture and e =
    // 25 goes on to outlines. With no owner the factor is 1.
    if ((fontFlags & TextMeshFont::Flag_NoGlyphShapes) || e <= factor * run.TextureGlyphHeight) {
      if (texture.Texture) AddTextureGlyph(run, texture);
      return;
    }
    // textureFallback also keeps the shadow from being drawn at the end.
    vector = textureFallback = true;
  }
  if (run.BuildFlags & Build_Solid) vector = true;

  GlyphRequest request;
  GlyphShape* shape = nullptr;
  // The outline level is bits 12-15 of the params flags; e.g. Flags 0x3000 gives level 3.
  const uint16_t outlineLevel = uint16_t((params.Flags >> 12) & 0xF);
  if (owner_) {
    shape = owner_->GetGlyphShape(&request, run.Handle, font->GetOutlineSource(), index, e,
                                  bold || (params.Flags & TextMeshParams::Flag_Bold), italic || (params.Flags & TextMeshParams::Flag_Italic),
                                  outlineLevel);
  }
  // The outline goes into the request, so raster creation and the path check before AddVectorEntry
  // both see it.
  if (shape) request.Shape = shape->Outline;

  GlyphKey key;
  key.FontHandle = run.Handle;
  key.GlyphIndex = index;
  uint16_t flags = params.Text.Flags;
  // Bits 0x4, 0x8, 0x10 and 0x200 are cleared. 0x8 and 0x10 are then set again from the bold and
  // italic state of the record or the params, and 0x4 may be set below.
  flags = uint16_t(flags & ~(0x8 | 0x10 | 0x200 | 0x4));
  if (bold || (params.Text.Flags & 0x8)) flags |= 0x8;
  if (italic || (params.Text.Flags & 0x10)) flags |= 0x10;
  key.Flags = flags;
  key.BlurX = params.Text.BlurX;
  key.BlurY = params.Text.BlurY;
  key.FilterValue = params.Text.Strength;
  const bool hasBitmap = request.Bitmap && request.BitmapSize;
  // RasterHeight is kept in 1/16 units, floored and clamped to 16 bits; e.g. a raster size of 20.3
  // gives 324.
  if (owner_) key.RasterHeight = uint16_t(std::clamp(std::floor(16 * owner_->GetRasterSize(key, e, hasBitmap)), 0.0f, 65535.0f));
  if (key.Flags & 0x400) vector = true;
  // Bit 0x4 is set for unblurred, non-snap-hinted glyphs with 0x1 on and 0x100 off, when three
  // times the glyph width at pixel size is under the slot height. With width 512 of 1024 units at
  // e = 24, 3·512·24/1024 = 36 < 48, so it is set. The bit narrows the raster entry and turns off
  // its snapping.
  if ((key.Flags & 0x1) && !(key.Flags & 0x100) && !(fontFlags & TextMeshFont::Flag_SnapHint) && !key.BlurX && !key.BlurY) {
    const float slot = owner_ ? float(owner_->GetParams().MaxSlotHeight) : 48.0f;
    const float nominal = font->GetNominalGlyphHeight();
    if (nominal > 0 && 3 * font->GetGlyphWidth(index) * e / nominal < slot) key.Flags |= 0x4;
  }
  // Bit 0x2 survives only if fitting is enabled and snapping is on. It also needs no bits in
  // 0xF000, both 0x1 and 0x2 set, e above 6, and a font with a layout or a device font.
  const bool fitAllowed = owner_ && owner_->GetParams().EnableFitting && snap_ && !(key.Flags & 0xF000) &&
                          (key.Flags & 0x3) == 0x3 && e > 6 && (fontFlags & (TextMeshFont::Flag_HasLayout | TextMeshFont::Flag_DeviceFont));
  if (!fitAllowed) key.Flags &= uint16_t(~0x2);

  bool drawShadow = true;
  // With ShadowOnly the glyph itself gets no raster entry, only its shadow.
  if (!vector && !params.ShadowOnly) {
    GlyphNode* node = FindOrMakeGlyph(key, request, e, false);
    if (node) {
      AddRasterEntry(run, node, Layer_Raster, (key.Flags & 0x4) ? 2.5f : 1.0f, 0, 0, run.Color);
    } else {
      // With no cache node, FallbackMode decides. Mode 1, also the default without an owner, drops
      // both glyph and shadow. Mode 2 draws a small box in the selection layer and no shadow.
      // Modes 3 and 4 draw the outline and keep the shadow. Mode 5 draws the outline only when
      // VectorFallback is on, else nothing. Any other mode keeps only the shadow.
      const uint32_t mode = owner_ ? owner_->GetParams().FallbackMode : 1;
      switch (mode) {
        case 1: drawShadow = false; break;
        case 2:
          drawShadow = false;
          if (Entry* box = NewEntry(Layer_Selection, owner_ ? owner_->GetFill(Layer_Selection, 0) : nullptr)) {
            box->Color = run.Color;
            // For size 16 at pen (100, 50) the box spans x 102–106 and y 40–48.
            box->X1 = run.X + 0.125f * run.Size, box->X2 = run.X + 0.375f * run.Size;
            box->Y1 = run.Y - 0.625f * run.Size, box->Y2 = run.Y - 0.125f * run.Size;
          }
          break;
        case 3:
        case 4: vector = true; break;
        case 5:
          if (owner_ && owner_->GetParams().VectorFallback) vector = true;
          else drawShadow = false;
          break;
        default: break;
      }
    }
  }
  if (vector) {
    if (OutlineHasPaths(request.Shape)) AddVectorEntry(run, index, key.Flags);
  }
  // The shadow needs a colour and an owner, and is skipped for texture glyphs drawn as outlines.
  // It builds its own flags from the shadow params, with 0x1, 0x2, 0x8 and 0x10 cleared before
  // bold and italic are reapplied. It is always made as an effect glyph.
  if (drawShadow && params.ShadowColor && !textureFallback && owner_) {
    GlyphKey shadow = key;
    shadow.Flags = uint16_t(params.Shadow.Flags & ~(0x1 | 0x2 | 0x8 | 0x10));
    if (bold || (params.Shadow.Flags & 0x8)) shadow.Flags |= 0x8;
    if (italic || (params.Shadow.Flags & 0x10)) shadow.Flags |= 0x10;
    shadow.BlurX = params.Shadow.BlurX;
    shadow.BlurY = params.Shadow.BlurY;
    shadow.FilterValue = params.Shadow.Strength;
    shadow.RasterHeight = uint16_t(std::clamp(std::floor(16 * owner_->GetEffectRasterSize(e, request.Bitmap)), 0.0f, 65535.0f));
    if (GlyphNode* node = FindOrMakeGlyph(shadow, request, e, true)) {
      AddRasterEntry(run, node, Layer_Shadow, 1.0f, params.ShadowOffsetX, params.ShadowOffsetY, params.ShadowColor);
    }
  }
  // The shape is released only after every use of request.Shape above.
  if (shape) shape->Release();
}

// Maps the node's raster rectangle into layout units and returns false when no entry is made.
// Nodes under 2 pixels in width or height are skipped. The +1 and −2 trim one raster pixel from
// each side. The node must have a slot, since its texture index picks the fill.
bool TextMeshProvider::AddRasterEntry(RunState& run, GlyphNode* node, uint16_t type, float factor, float dx, float dy,
                                      uint32_t color) {
  float x = run.X;
  const uint32_t fontFlags = FontFlagsOf(run.Font);
  // Snapping applies for snap-hinted fonts, or for keys with 0x1 set and 0x4 clear.
  if (snap_ && ((fontFlags & TextMeshFont::Flag_SnapHint) || ((node->Key.Flags & 0x1) && !(node->Key.Flags & 0x4)))) {
    x = SnapX(run, x);
  }
  const float w = node->Width, h = node->Height;
  if (w < 2 || h < 2) return false;
  const float e = pixelScale_ * run.Size;
  // Raster pixels to layout units: e·Scale / (RasterHeight/16) / pixelScale. For e 24, Scale 1,
  // RasterHeight 384 and pixel scale 2, k = 0.5. The 1e-5 floor guards a zero RasterHeight.
  const float k = e * node->Scale / std::max(float(node->Key.RasterHeight) / 16.0f, 1e-5f) / pixelScale_;
  // The horizontal scale is divided by factor, so factor 2.5 makes the entry 2.5 times narrower.
  const float kx = k / factor;
  const float ox = float(node->OriginX) / 16.0f, oy = float(node->OriginY) / 16.0f;
  Entry* entry = NewEntry(type, owner_ ? owner_->GetFill(type, node->Slot->GetTextureIndex()) : nullptr);
  if (!entry) return false;
  entry->X1 = (ox + 1) * kx + dx + x;
  entry->Y1 = (oy + 1) * k + dy + run.Y;
  entry->X2 = (w + ox + 1 - 2) * kx + dx + x;
  entry->Y2 = (h + oy + 1 - 2) * k + dy + run.Y;
  entry->TextureIndex = node->Slot->GetTextureIndex();
  entry->Color = color;
  entry->Node = node;
  return true;
}

// Draws a prerendered glyph scaled by size over texture glyph height. For height 16 and size 12, r
// = 0.75; then with width 256 and U1 − OriginU = 0.05, X1 lies 9.6 units from the pen. Without a
// fill manager, a HAL or a resolved texture, the entry is still made, with a null fill.
void TextMeshProvider::AddTextureGlyph(RunState& run, const TextureGlyphInfo& glyph) {
  const bool own = (FontFlagsOf(run.Font) & TextMeshFont::Flag_TextureGlyphFill) != 0;
  const uint16_t type = own ? Layer_TextureGlyphFill : Layer_TextureGlyph;
  PrimitiveFill* fill = nullptr;
  FillManager* fills = owner_ ? owner_->GetFillManager() : nullptr;
  HAL* hal = owner_ ? owner_->GetHal() : nullptr;
  if (fills && hal && glyph.Texture) {
    // Alpha-only textures (and the font's own fill) tint by the vertex colour.
    const bool tinted = own || glyph.AlphaOnly;
    PrimitiveFillKey key;
    // Tinted glyphs use type 12 with the glyph vertex format; others use type 11 with the textured
    // format.
    key.Type = tinted ? 12 : 11;
    key.SamplerFlags[0] = 3;
    key.Textures[0] = glyph.Texture->GetTexture(hal->GetTextureManager());
    key.Format = tinted ? GetGlyphVertexFormat() : GetTexturedVertexFormat();
    if (key.Textures[0]) fill = fills->GetFill(key);
  }
  if (own) flags_ |= Flag_TextureGlyphFill;
  const float r = run.TextureGlyphHeight > 0 ? run.Size / run.TextureGlyphHeight : 0.0f;
  const float W = float(glyph.Width), H = float(glyph.Height);
  Entry* e = NewEntry(type, fill);
  // The fill reference from GetFill is released right after NewEntry, whether or not an entry
  // resulted.
  if (fill) fill->Release();
  if (!e) return;
  e->X1 = (glyph.U1 - glyph.OriginU) * W * r + run.X;
  e->Y1 = (glyph.V1 - glyph.OriginV) * H * r + run.Y;
  e->X2 = (glyph.U2 - glyph.OriginU) * W * r + run.X;
  e->Y2 = (glyph.V2 - glyph.OriginV) * H * r + run.Y;
  e->Color = run.Color;
  e->TexGlyph = glyph;
}

// Records what a later outline pass needs: the font, with a reference added, plus index, key
// flags, size and pen. It relies on run.Font being non-null, which AddGlyph checks first.
void TextMeshProvider::AddVectorEntry(RunState& run, uint16_t glyphIndex, uint16_t keyFlags) {
  Entry* e = NewEntry(Layer_Vector, owner_ ? owner_->GetFill(Layer_Vector, 0) : nullptr);
  if (!e) return;
  e->Color = run.Color;
  e->Font = run.Font;
  run.Font->AddRef();
  e->GlyphIndex = glyphIndex;
  e->KeyFlags = keyFlags;
  e->FontSize = run.Size;
  e->PenX = run.X, e->PenY = run.Y;
  flags_ |= Flag_VectorGlyphs;
}

// An image entry uses an untinted textured fill and is placed from the pen, snapped when snapping
// is on. With Y 100, ScaleY 2, BaselineOffset 10 and image height 30, it spans y 80–140. The entry
// holds a reference to the image.
void TextMeshProvider::AddImage(RunState& run, const TextMeshRecord& record) {
  Image* image = record.Picture;
  if (!image) return;
  PrimitiveFill* fill = nullptr;
  FillManager* fills = owner_ ? owner_->GetFillManager() : nullptr;
  HAL* hal = owner_ ? owner_->GetHal() : nullptr;
  if (fills && hal) {
    PrimitiveFillKey key;
    key.Type = 11;
    key.SamplerFlags[0] = 3;
    key.Textures[0] = image->GetTexture(hal->GetTextureManager());
    key.Format = GetTexturedVertexFormat();
    if (key.Textures[0]) fill = fills->GetFill(key);
  }
  Entry* e = NewEntry(Layer_Image, fill);
  if (fill) fill->Release();
  if (!e) return;
  const float x = snap_ ? SnapX(run, run.X) : run.X;
  const ImageSize size = image->GetSize();
  e->X1 = x;
  e->Y1 = run.Y - record.ScaleY * record.BaselineOffset;
  e->X2 = e->X1 + float(size.Width) * record.ScaleX;
  e->Y2 = e->Y1 + float(size.Height) * record.ScaleY;
  e->Picture = image;
  image->AddRef();
}

}  // namespace Calyxa::Render
