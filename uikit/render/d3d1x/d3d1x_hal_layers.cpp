// The back end's layers: blend modes drawn through intermediate targets and composed by a
// program from the layer, the pixels below it and the layer mode's alpha target; filters drawn
// pass by pass between temporary targets, with their results kept for later frames.

#include "uikit/render/d3d1x/d3d1x_hal.h"

#include "platform/gpu/gpu_context.h"
#include "uikit/render/context/filter_set.h"
#include "uikit/render/color.h"
#include "uikit/render/d3d1x/d3d1x_texture.h"
#include "uikit/render/d3d1x/filter_passes.h"
#include "uikit/render/hal/queue_items.h"
#include "uikit/render/image/gradient_data.h"
#include "uikit/render/image/gradient_image.h"
#include "uikit/render/image/image.h"

#include <algorithm>
#include <cmath>

namespace Calyxa::Render::D3D1x {

namespace {

// Sampler indices handed to SetTexture: the linear one for filter sources, gradient ramps and
// placed filter results, the point one for layer copies, compositions and palettes.
constexpr uint32_t kSamplerClampLinear = 3;
constexpr uint32_t kSamplerClampPoint = 1;

// The texture matrix that maps the unit square onto the used rectangle of a target's texture.
Matrix2x4 TargetTexgen(const RenderTarget* target) {
  Matrix2x4 m;
  m.SetIdentity();
  const Render::Texture* t = target ? target->GetTexture() : nullptr;
  // Without a texture, or with a side of zero, the identity comes back, so the whole texture is
  // sampled and nothing divides by zero.
  if (!t || !t->GetWidth() || !t->GetHeight()) return m;
  const RectI& r = target->GetRect();
  // The scale is the used rectangle over the texture size, and the offset is its corner over the
  // same size: a rectangle from x 10 to 74 on a 128-wide texture gives a scale of 0.5 and an
  // offset of 10/128, about 0.078.
  const float sx = float(r.x2 - r.x1) / float(t->GetWidth()), sy = float(r.y2 - r.y1) / float(t->GetHeight());
  m.M[0][0] = sx, m.M[0][3] = float(r.x1) / float(t->GetWidth());
  m.M[1][1] = sy, m.M[1][3] = float(r.y1) / float(t->GetHeight());
  return m;
}

// Releases what the pointer holds and nulls it, so PopBlendMode can drop all three entry fields
// whether or not each was set.
template <typename T>
void DropLayerRef(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// Unpacks a colour word into four floats, in the order GetRGBAFloats writes them, for the filter
// colour uniforms.
void ColorFloats(uint32_t color, float* out) { Orl::Color(color).GetRGBAFloats(out); }

void SetInUseIf(RenderTarget* target, uint32_t use) {
  if (target) target->SetInUse(use);
}

// Marks which primitive's cache holds a target; a target without back-end data gets no mark.
void RecordOwner(RenderTarget* target, void* owner) {
  if (target && target->BackEndData) target->BackEndData->CachedOwner = owner;
}

}  // namespace

// With Config_FiltersIgnoreScale the filters see the identity, so blur sizes, shadow offsets and
// displacement scales stay in the filter's own units; otherwise drawFilter multiplies the display
// matrix's scale entries into them.
Matrix2x4 HAL::GetFilterScale() const {
  if (GetConfigFlags() & HalInitParams::Config_FiltersIgnoreScale) {
    Matrix2x4 id;
    id.SetIdentity();
    return id;
  }
  return GetDisplayMatrix();
}

void HAL::DrawableCopyback(Render::Texture* texture, const Matrix2x4& matrix, const Matrix2x4& textureMatrix) {
  // A missing texture or a program that fails to bind skips the draw and counts it.
  if (!texture || !interface_.SetStaticShader(0x3, quad5_[1])) {
    CountSkip();
    return;
  }
  interface_.BeginUniforms();
  // Eight floats are the two rows of the 2x4 matrix; the point sampler below copies the layer
  // texel for texel.
  interface_.SetUniform(Uniform_mvp, &matrix.M[0][0], 8, 0, 0);
  interface_.SetUniform(Uniform_texgen, &textureMatrix.M[0][0], 8, 0, 0);
  interface_.SetTexture(Uniform_tex, texture, kSamplerClampPoint, 0);
  interface_.Finish();
  drawScreenQuad();
}

void HAL::drawBlendModeLayer(BlendPrimitive* primitive, Render::Texture* layer, Render::Texture* destination, Render::Texture* alpha) {
  // Without a layer or a valid matrix state nothing is drawn, and no skip is counted.
  if (!primitive || !layer || !matrixStateOk()) return;
  const Matrix2x4 bounds = primitive->GetBoundsMatrix();
  // The bounds matrix maps the unit square onto the layer's pixel rectangle, so its scale entries
  // are the layer's width and height in pixels and its translation is the corner.
  const float w = bounds.M[0][0], h = bounds.M[1][1];
  const RenderTargetStackEntry* top = GetRenderTargetTop();
  // The corner of the view saved when the layer was pushed; the pixels below are read relative to
  // it.
  const float x0 = top ? float(top->SavedViewRect.x1) : 0.0f, y0 = top ? float(top->SavedViewRect.y1) : 0.0f;
  // Maps the unit square onto the first w x h texels of a texture that may be larger: a
  // 100-pixel-wide layer on a 128-wide texture gives 100/128, about 0.78.
  auto scaleOf = [w, h](const Render::Texture* t) {
    Matrix2x4 m;
    m.SetIdentity();
    m.M[0][0] = w / float(t->GetWidth());
    m.M[1][1] = h / float(t->GetHeight());
    return m;
  };
  // A mode missing from the table keeps this default kind.
  uint32_t kind = 0x80000;
  switch (primitive->Mode) {
    // Mode 2 composes only with an alpha target; without one, a plain textured program copies the
    // layer.
    case 2: kind = alpha ? 0x580001 : 0x103; break;
    case 5: kind = 0x580000; break;
    case 6: kind = 0x580010; break;
    case 7: kind = 0x580002; break;
    case 13: kind = 0x580008; break;
    case 14: kind = 0x580004; break;
    default: break;
  }
  if (!interface_.SetStaticShader(kind, quad5_[1])) {
    CountSkip();
    return;
  }
  interface_.BeginUniforms();
  const Matrix2x4& ndc = GetMatrixState()->GetNormalizedDeviceMatrix();
  interface_.SetUniform(Uniform_mvp, &ndc.M[0][0], 8, 0, 0);
  const Matrix2x4 l = scaleOf(layer);
  interface_.SetUniform(Uniform_texgen, &l.M[0][0], 8, 0, 0);
  // The plain program reads the layer as Uniform_tex, the composing ones as Uniform_srctex.
  interface_.SetTexture(kind == 0x103 ? Uniform_tex : Uniform_srctex, layer, kSamplerClampPoint, 0);
  if (destination) {
    Matrix2x4 d = scaleOf(destination);
    // The destination's offset is the layer's corner taken relative to the saved view: a layer at
    // x 40 over a view starting at 8, on a 256-wide destination, gives 32/256 = 0.125.
    d.M[0][3] = (bounds.M[0][3] - x0) / float(destination->GetWidth());
    d.M[1][3] = (bounds.M[1][3] - y0) / float(destination->GetHeight());
    // The destination and the alpha target share the second texture-matrix slot (offset 2).
    // PopBlendMode passes the destination only for modes other than 2, and passes the alpha only
    // from a second target, which PushBlendMode makes only for mode 2.
    interface_.SetUniform(Uniform_texgen, &d.M[0][0], 8, 2, 0);
    interface_.SetTexture(Uniform_dsttex, destination, kSamplerClampPoint, 0);
  }
  if (alpha) {
    const Matrix2x4 a = scaleOf(alpha);
    interface_.SetUniform(Uniform_texgen, &a.M[0][0], 8, 2, 0);
    interface_.SetTexture(Uniform_alphatex, alpha, kSamplerClampPoint, 0);
  }
  // The colour transform is applied while composing, so the placement afterwards writes the result
  // as it is.
  const Cxform cx = primitive->GetBoundsCxform();
  interface_.SetUniform(Uniform_cxmul, cx.M[Cxform::Mult], 4, 0, 0);
  interface_.SetUniform(Uniform_cxadd, cx.M[Cxform::Add], 4, 0, 0);
  interface_.Finish();
  drawScreenQuad();
}

void HAL::PushBlendMode(BlendPrimitive* primitive) {
  // Outside a display, or without a primitive, nothing is pushed.
  if (!(GetState() & HalState_InDisplay) || !primitive) return;
  GetEvents()->Begin(15, "HAL::PushBlendMode");
  const size_t n = blends_.GetSize();
  if (!blends_.Resize(n + 1)) return;
  // The slot is reset before use, so fields left by an earlier entry at this index do not carry
  // over.
  blends_[n] = BlendStackEntry{};
  // The entry keeps its own reference, which PopBlendMode drops after taking the entry off.
  primitive->AddRef();
  blends_[n].Primitive = primitive;
  // Modes of 20 and above are treated as mode 0 here.
  uint32_t a = primitive->Mode < 20 ? primitive->Mode : 0;
  // While a filter or blend result is being cached the content is not drawn, so a nested entry is
  // only recorded: no target and no state change.
  if (GetState() & (HalState_CachingFilter | HalState_CachingBlend)) return;
  if (BlendModeNeedsLayer(a)) {
    // A nonzero cache value means a result from an earlier frame can be placed again.
    if (primitive->Cache.GetValue() != 0) {
      // The content is skipped; the cached layer is placed at the pop.
      SetState(HalState_CachingBlend, true);
      // The depth marks which pop ends the caching: PopBlendMode ends it only when the stack
      // shrinks back to this depth.
      cachedLayerDepth_ = int32_t(n);
      GetQueueProcessor()->SkipCachedLayer = 1;
      return;
    }
    const Matrix2x4 b = primitive->GetBoundsMatrix();
    // Truncated to whole pixels: bounds 99.7 wide make a 99-pixel layer.
    const int32_t w = int32_t(b.M[0][0]), h = int32_t(b.M[1][1]), ox = int32_t(b.M[0][3]), oy = int32_t(b.M[1][3]);
    // The layer gets a depth-stencil buffer only when the primitive carries a mask to redraw into
    // it.
    RenderTarget* layer = CreateTempRenderTarget(w, h, primitive->HasMask != 0);
    if (layer) {
      blends_[n].Layer = layer;
      // The viewport over the bounds rectangle keeps the content in its display coordinates.
      PushRenderTarget(layer, Push_TargetViewport, RectI{ox, oy, ox + w, oy + h}, 0);
      // Mode 2 also gets a second target of the same size, which later alpha and erase entries
      // draw into; if it cannot be made, they are skipped.
      if (a == 2) blends_[n].Second = CreateTempRenderTarget(w, h, false);
      const uint32_t t = GetMaskStackTop();
      // An enclosing mask (a nonzero mask-stack top) keeps being tested inside the layer when the
      // layer has no mask of its own and its cache value is not 2.
      if (t != 0 && !primitive->HasMask && primitive->Cache.GetValue() != 2) applyDepthStencilMode(1, t);
      // A masked layer redraws its mask over the whole new target. It uses stencil with mode 2
      // when the target reports it (Caps[1]), otherwise depth with mode 6, then returns to mode 1
      // to test against the mask.
      if (primitive->HasMask && checkDepthStencilBufferCaps()) {
        const RenderTargetStackEntry* e = GetRenderTargetTop();
        applyDepthStencilMode(e && e->Caps[1] ? 2 : 6, t);
        drawMaskWholeTarget();
        applyDepthStencilMode(1, t);
      }
    }
    // Without a layer the content draws with the enclosing level's mode.
    a = layer ? 1 : GetBlendStackModeBelow(n);
  } else if (a == 11 || a == 12) {
    // The nearest enclosing mode-2 entry owns the alpha target; the search runs from just below
    // the new entry down to the bottom.
    BlendStackEntry* owner = nullptr;
    for (size_t i = n; i-- > 0;) {
      if (blends_[i].Primitive && blends_[i].Primitive->Mode == 2) {
        owner = &blends_[i];
        break;
      }
    }
    if (!owner || !owner->Second) {
      // Alpha and erase act on an enclosing layer; without one the content writes nothing.
      blends_[n].Skip = 1;
      // The skipped content draws with mode 19, and its pop restores mode 1.
      a = 19;
    } else {
      const Matrix2x4 b = owner->Primitive->GetBoundsMatrix();
      const int32_t w = int32_t(b.M[0][0]), h = int32_t(b.M[1][1]), ox = int32_t(b.M[0][3]), oy = int32_t(b.M[1][3]);
      // The first alpha or erase entry clears the owner's second target; later ones keep what
      // earlier ones wrote.
      const uint32_t flags = Push_TargetViewport | (owner->AlphaUsed ? uint32_t(Push_NoClear) : 0u);
      // The owner's bounds set the viewport, so the second target lines up texel for texel with
      // the owner's layer.
      PushRenderTarget(owner->Second, flags, RectI{ox, oy, ox + w, oy + h}, primitive->HasMask ? 0u : 0xFF000000u);
      owner->AlphaUsed = 1;
    }
  }
  // For a layer this is mode 1, and the layer's own mode is applied when it is composed at the
  // pop; alpha and erase writing into the owner's second target keep their own mode.
  applyBlendMode(a, false, (GetState() & HalState_InRenderTarget) != 0);
}

// At the bottom of the stack, or under an entry without a primitive, the result is 1:
// GetBlendStackModeBelow(0) is 1.
uint32_t HAL::GetBlendStackModeBelow(size_t index) const {
  return index > 0 && blends_[index - 1].Primitive ? blends_[index - 1].Primitive->Mode : 1;
}

void HAL::PopBlendMode() {
  // An empty stack pops nothing.
  if (!(GetState() & HalState_InDisplay) || blends_.GetSize() == 0) return;
  GetEvents()->End(15);
  // The entry is copied off before truncating; its references are dropped only at the end, after
  // the layer has been placed.
  BlendStackEntry e = blends_[blends_.GetSize() - 1];
  blends_.Truncate(blends_.GetSize() - 1);
  const uint32_t caching = GetState() & (HalState_CachingFilter | HalState_CachingBlend);
  // Nested entries of a cached layer were never drawn and are only dropped. With caching begun at
  // depth 2, popping the entry at index 3 leaves a size of 3, and 2 >= 3 fails, so that entry is
  // dropped. Popping index 2 leaves 2, and the cached layer is placed.
  if (!(GetState() & HalState_CachingFilter) && (!caching || cachedLayerDepth_ >= int32_t(blends_.GetSize()))) {
    const bool cachedWas = caching != 0;
    cachedLayerDepth_ = -1;
    // The mode of the entry now on top, applied again once this entry is done.
    uint32_t a = GetBlendStackMode();
    const uint32_t m = e.Primitive->Mode;
    if (BlendModeNeedsLayer(m)) {
      setAlphaStateSwitch(true);
      RenderTarget* place = nullptr;
      RenderTarget* composed = nullptr;
      // A cached layer is placed from the target stored in the primitive's cache; nothing was
      // drawn into a layer this frame.
      if (cachedWas) {
        RefCountBase* results[1] = {};
        e.Primitive->Cache.Get(results, 1);
        place = static_cast<RenderTarget*>(results[0]);
      } else if (e.Layer && (m != 2 || e.Second)) {
        // A mode-2 layer with no alpha or erase child and an identity colour transform needs no
        // composition.
        const bool plain = m == 2 && !e.AlphaUsed && e.Primitive->GetBoundsCxform().IsIdentity();
        // A layer to compose only records the pop, so the composed target can be pushed over it.
        PopRenderTarget(plain ? 0u : uint32_t(Push_RecordOnly));
        place = e.Layer;
        if (!plain) {
          const RenderTargetStackEntry* below = GetRenderTargetTop();
          Render::Texture* destination = below && below->Target ? below->Target->GetTexture() : nullptr;
          Render::Texture* alpha = e.AlphaUsed && e.Second ? e.Second->GetTexture() : nullptr;
          // Without the pixels below (the host's own target) the layer is placed as it is.
          if (destination || alpha) {
            // The composed target has the layer's buffer size and rectangle, so TargetTexgen
            // samples the same part of either.
            composed = CreateTempRenderTarget(e.Layer->GetBufferWidth(), e.Layer->GetBufferHeight(), false);
            if (composed) {
              const RectI& r = e.Layer->GetRect();
              composed->SetRect(r);
              PushRenderTarget(composed, Push_TargetViewport, RectI{0, 0, r.x2 - r.x1, r.y2 - r.y1}, 0);
              // Mode 16 writes the composed colour, alpha included, as it is.
              applyBlendMode(16, false, true);
              drawBlendModeLayer(e.Primitive, e.Layer->GetTexture(), m == 2 ? nullptr : destination, alpha);
              PopRenderTarget(0);
              place = composed;
            }
          }
          if (!composed) {
            // The pop above only recorded: the target below is bound, its view is set again.
            SetState(HalState_ViewValid, true);
            updateViewport();
          }
          // Without a composition the layer is still placed, as a plain layer, rather than lost.
        }
      } else if (e.Layer) {
        PopRenderTarget(0);
        place = e.Layer;
      }
      if (place && place->GetTexture() && GetMatrixState()) {
        Matrix2x4 matrix;
        matrix.SetToProduct(e.Primitive->GetBoundsMatrix(), GetMatrixState()->Combined2D);
        const Matrix2x4 texgen = TargetTexgen(place);
        applyMaskTestForLayer();
        // Mode-2 layers and uncomposed layers are placed with blend mode 2; other composed results
        // already hold the blend and go out with mode 16.
        applyBlendMode(m == 2 || !composed ? 2 : 16, true, (GetState() & HalState_InRenderTarget) != 0);
        DrawableCopyback(place->GetTexture(), matrix, texgen);
        // A freshly drawn result is stored with cache value 2, which PushBlendMode takes in a
        // later frame as a cached layer.
        if (!cachedWas) {
          RefCountBase* result = place;
          e.Primitive->Cache.Set(2, &result, 1);
          RecordOwner(place, e.Primitive);
        }
        // When composed, the layer itself is given back and the composed target is the one kept.
        if (composed) SetInUseIf(e.Layer, RenderTarget::Use_Released);
        SetInUseIf(e.Second, RenderTarget::Use_Released);
        // The placed target stays out of the pool for later frames.
        place->SetInUse(RenderTarget::Use_Kept);
      }
      // Drops the reference CreateTempRenderTarget returned; the layer and second target go with
      // the entry at the end.
      if (composed) composed->Release();
    } else if (m == 11 || m == 12) {
      // A skipped entry pushed no target, so there is none to pop, and mode 1 is applied instead
      // of the mode below.
      if (e.Skip) {
        a = 1;
      } else {
        PopRenderTarget(0);
      }
    }
    // This pop ends the caching begun at its push: the queue draws content again and both caching
    // flags are cleared.
    if (cachedWas) {
      GetQueueProcessor()->SkipCachedLayer = 0;
      SetState(HalState_CachingFilter | HalState_CachingBlend, false);
    }
    applyBlendMode(a, false, (GetState() & HalState_InRenderTarget) != 0);
  }
  // References are dropped whether or not anything was drawn, balancing PushBlendMode's AddRef.
  DropLayerRef(e.Primitive);
  DropLayerRef(e.Layer);
  DropLayerRef(e.Second);
}

void HAL::drawFilter(const Matrix2x4& matrix, const Cxform& cxform, const Filter& filter, RenderTarget* const* targets, const uint32_t* kinds,
                     uint32_t pass, uint32_t passCount, const VertexFormat* format) {
  // targets[0] is the pass's input and targets[2] the base kept for shadow-type filters;
  // targets[1] is not read here.
  RenderTarget* source = targets[0];
  RenderTarget* base = targets[2];
  Render::Texture* sourceTexture = source ? source->GetTexture() : nullptr;
  const uint32_t program = FilterProgramKind(kinds[pass]);
  if (!sourceTexture || !interface_.SetStaticShader(program, format)) {
    CountSkip();
    return;
  }
  const Matrix2x4 scale = GetFilterScale();
  interface_.BeginUniforms();
  interface_.SetUniform(Uniform_mvp, &matrix.M[0][0], 8, 0, 0);
  // Sampled linearly, as the blur passes read between texels.
  interface_.SetTexture(Uniform_tex, sourceTexture, kSamplerClampLinear, 0);
  const Matrix2x4 texgen = TargetTexgen(source);
  interface_.SetUniform(Uniform_texgen, &texgen.M[0][0], 8, 0, 0);
  const float sw = float(sourceTexture->GetWidth()), sh = float(sourceTexture->GetHeight());
  // The types from Blur to GradientBevel share the blur uniforms; the bounds rely on the enum's
  // order.
  if (filter.Type >= Filter::Type_Blur && filter.Type <= Filter::Type_GradientBevel) {
    interface_.SetUniform(Uniform_cxmul, cxform.M[Cxform::Mult], 4, 0, 0);
    interface_.SetUniform(Uniform_cxadd, cxform.M[Cxform::Add], 4, 0, 0);
    // One texel in texture coordinates (a 256-wide source gives 1/256); ComputeBlurSize may change
    // it along with fsize for this pass.
    float texscale[4] = {1.0f / sw, 1.0f / sh, 0, 0};
    float fsize[4] = {};
    ComputeBlurSize(filter, kinds[pass], pass, fsize, scale, texscale, passCount);
    interface_.SetUniform(Uniform_fsize, fsize, 4, 0, 0);
    interface_.SetUniform(Uniform_texscale, texscale, 4, 0, 0);
    // Only the program kinds in this range take the offset, base and colour uniforms below.
    if (program >= 0x280000 && program <= 0x2D3000) {
      // z tells the programs that draw both the hidden object and the knockout which it is.
      const bool hidden = (filter.Mode & Filter::Mode_HideObject) && !(filter.Mode & Filter::Mode_Knockout);
      // The filter's offset is scaled by -0.05 and the filter scale: OffsetX 100 at scale 1 gives
      // -5.
      const float offset[4] = {filter.OffsetX * -0.05f * scale.M[0][0], filter.OffsetY * -0.05f * scale.M[1][1], hidden ? 1.0f : 0.0f, 0};
      interface_.SetUniform(Uniform_offset, offset, 4, 0, 0);
      if (Render::Texture* baseTexture = base ? base->GetTexture() : nullptr) {
        // The base is sampled in its own texture space: a 256-wide source over a 512-wide base
        // gives 0.5. Without a base these uniforms are not set.
        const float srcScale[4] = {sw / float(baseTexture->GetWidth()), sh / float(baseTexture->GetHeight()), 0, 0};
        interface_.SetUniform(Uniform_srctexscale, srcScale, 4, 0, 0);
        interface_.SetTexture(Uniform_srctex, baseTexture, kSamplerClampLinear, 0);
      }
      float color[4];
      ColorFloats(filter.Color, color);
      interface_.SetUniform(Uniform_scolor, color, 4, 0, 0);
      if (filter.Type == Filter::Type_Bevel) {
        ColorFloats(filter.Color2, color);
        interface_.SetUniform(Uniform_scolor2, color, 4, 0, 0);
      }
      // The gradient kinds colour their effect from the gradient's ramp. The ramp's image is
      // kept for the next pass of the same gradient (a filter redrawn every frame makes it
      // once); a replaced one's texture goes once the GPU has drawn with it.
      if ((filter.Type == Filter::Type_GradientGlow || filter.Type == Filter::Type_GradientBevel) && filter.GetGradient()) {
        // A ramp for another gradient is released and a new one is made; the same gradient reuses
        // its image.
        if (filterRamp_ && filterRamp_->GetGradient() != filter.GetGradient()) {
          filterRamp_->Release();
          filterRamp_ = nullptr;
        }
        if (!filterRamp_) filterRamp_ = new GradientImage(nullptr, filter.GetGradient(), 0);
        if (Render::Texture* ramp = filterRamp_ ? filterRamp_->GetTexture(GetTextureManager()) : nullptr) {
          interface_.SetTexture(Uniform_gradtex, ramp, kSamplerClampLinear, 0);
        }
      }
    }
  } else if (filter.Type == Filter::Type_ColorMatrix) {
    // The colour transform's multipliers split into a scale for each colour channel and one for
    // alpha.
    const float r = cxform.M[Cxform::Mult][0], g = cxform.M[Cxform::Mult][1], b = cxform.M[Cxform::Mult][2], a = cxform.M[Cxform::Mult][3];
    const float channel[4] = {r, g, b, 1.0f};
    float mul[16], add[4];
    for (int row = 0; row < 4; ++row) {
      // Each row is multiplied column by column by the red, green and blue multipliers (the fourth
      // column by 1), and all of it by alpha.
      for (int k = 0; k < 4; ++k) mul[row * 4 + k] = filter.ColorMatrix[row * 4 + k] * channel[k] * a;
    }
    // The offsets are the addends plus the matrix's fifth column (entries 16 to 19), scaled the
    // same way, and all of it times alpha: with alpha 0.5, no addend, an offset of 0.2 and a
    // channel of 1, the result is 0.2 × 0.5 × 0.5 = 0.05.
    for (int k = 0; k < 4; ++k) add[k] = (cxform.M[Cxform::Add][k] + filter.ColorMatrix[16 + k] * channel[k] * a) * a;
    interface_.SetUniform(Uniform_cxmul, mul, 16, 0, 0);
    interface_.SetUniform(Uniform_cxadd, add, 4, 0, 0);
  } else if (filter.Type == Filter::Type_DisplacementMap) {
    // A map that is not an Image, or has no texture, sets no displacement uniforms.
    auto* map = dynamic_cast<Image*>(filter.GetDisplacementMap());
    Render::Texture* mapTexture = map ? map->GetTexture(GetTextureManager()) : nullptr;
    if (mapTexture) {
      // MapMode 0 samples the map with sampler 2, the others with sampler 3.
      interface_.SetTexture(Uniform_maptex, mapTexture, filter.MapMode == 0 ? 2 : 3, 0);
      const ImageSize is = map->GetSize();
      // A zero map size counts as 1, so the divisions below stay finite.
      const float mw = float(is.Width ? is.Width : 1), mh = float(is.Height ? is.Height : 1);
      auto component = [](uint32_t c, float* out) {
        for (int i = 0; i < 4; ++i) out[i] = 0;
        // A component flag picks one channel as a one-hot vector: 2 gives index 1, 4 gives index
        // 2, 8 gives index 3, and any other value gives index 0.
        out[c == 2 ? 1 : c == 4 ? 2 : c == 8 ? 3 : 0] = 1.0f;
      };
      float cx[4], cy[4];
      component(filter.ComponentX, cx);
      component(filter.ComponentY, cy);
      interface_.SetUniform(Uniform_compx, cx, 4, 0, 0);
      interface_.SetUniform(Uniform_compy, cy, 4, 0, 0);
      // The first two entries turn source texels into map texels, divided by the filter scale: a
      // 256-wide source over a 64-wide map at scale 1 gives 4. The last two are the map point over
      // the map size.
      const float mapScale[4] = {sw / mw / scale.M[0][0], sh / mh / scale.M[1][1], filter.MapPointX / mw, filter.MapPointY / mh};
      interface_.SetUniform(Uniform_mapScale, mapScale, 4, 0, 0);
      // The lookup's bounds are the source's own rectangle, whose texture may be larger; the
      // wrap mode shares its program with the clamp mode and is told apart by their sign.
      const RectI& area = source->GetRect();
      const float sign = filter.MapMode == 0 ? -1.0f : 1.0f;
      // The displacement scale in source texture units times the filter scale: ScaleX 10 on a
      // 256-wide source gives about 0.039.
      const float s[4] = {filter.ScaleX / sw * scale.M[0][0], filter.ScaleY / sh * scale.M[1][1], sign * float(area.x2) / sw,
                          sign * float(area.y2) / sh};
      interface_.SetUniform(Uniform_scale, s, 4, 0, 0);
      if (filter.MapMode == 3) {
        float color[4];
        ColorFloats(filter.MapColor, color);
        interface_.SetUniform(Uniform_boundColor, color, 4, 0, 0);
      }
    }
  }
  interface_.Finish();
  setBatchUnitSquareVertexStream();
  drawPrimitive(6, 1);
  if (sync_) sync_->FlushPendingFence(1);
}

void HAL::renderUncachedFilter(FilterStackEntry* entry) {
  FilterPrimitive* primitive = entry ? entry->Primitive : nullptr;
  FilterSet* set = primitive ? primitive->GetFilters() : nullptr;
  // Without filters, a layer target or a matrix state, nothing is drawn and the cache is left as
  // it was.
  if (!set || !entry->Target || !GetMatrixState()) return;
  RenderTarget* layer = entry->Target;
  RenderTarget* source = layer;
  RenderTarget* temp = nullptr;
  RenderTarget* base = nullptr;
  // The targets this pass made, released at the end (what the cache keeps, it counts).
  RenderTarget* made[4] = {};
  uint32_t madeCount = 0;
  // Each temporary has the size of the layer's rectangle; up to four are recorded for release at
  // the end.
  auto make = [&]() -> RenderTarget* {
    const RectI& r = layer->GetRect();
    RenderTarget* t = CreateTempRenderTarget(r.x2 - r.x1, r.y2 - r.y1, false);
    if (t && madeCount < 4) made[madeCount++] = t;
    return t;
  };
  setBatchUnitSquareVertexStream();
  applyDepthStencilMode(1, 0);
  Render::HAL::applyBlendMode(18, true, false);
  setAlphaStateSwitch(true);
  const Matrix2x4& ndc = GetMatrixState()->GetNormalizedDeviceMatrix();
  const Cxform identity;
  // GetFilterPasses fills these for each filter; after the loop, these and n describe the last
  // filter that was not null.
  uint32_t kinds[kMaxFilterPasses];
  uint32_t n = 0;
  const Filter* lastFilter = nullptr;
  bool stopped = false;
  const size_t count = set->GetFilterCount();
  for (size_t i = 0; i < count && !stopped; ++i) {
    const Filter* filter = set->GetFilter(i);
    if (!filter) continue;
    n = GetFilterPasses(*filter, GetFillFlags(), kinds);
    lastFilter = filter;
    // Shadow-type filters (DropShadow through GradientBevel, in enum order) keep their input as
    // the base that their later passes combine with.
    const bool shadow = filter->Type >= Filter::Type_DropShadow && filter->Type <= Filter::Type_GradientBevel;
    if (shadow) {
      // The previous base is given back unless it is the current source, which is still needed.
      if (base && base != source) SetInUseIf(base, RenderTarget::Use_Released);
      base = source;
    }
    for (uint32_t p = 0; p < n; ++p) {
      // The final pass of the final filter is not drawn offscreen: it goes to the display after
      // the loop, or is left for renderCachedFilter.
      const bool veryLast = i + 1 == count && p + 1 == n;
      if (veryLast) break;
      // If a temporary cannot be made, the chain stops and falls back to the unfiltered layer.
      if (!temp && !(temp = make())) {
        if (source != layer) SetInUseIf(source, RenderTarget::Use_Released);
        source = layer;
        stopped = true;
        break;
      }
      const RectI& tr = temp->GetRect();
      PushRenderTarget(temp, Push_TargetViewport, tr, 0);
      RenderTarget* targets[3] = {source, temp, base};
      drawFilter(ndc, identity, *filter, targets, kinds, p, n, quad5_[1]);
      RenderTarget* next = source;
      const bool followingIsVeryLast = i + 1 == count && p + 2 == n;
      // The base must not be drawn over, so the next pass gets a target of its own, unless that
      // next pass is the final one, which is drawn later from source and base.
      if (shadow && p == 0 && !followingIsVeryLast) {
        // The base must stay as it is: the next pass gets a target of its own.
        next = make();
        if (!next) {
          SetInUseIf(temp, RenderTarget::Use_Released);
          source = layer;
          PopRenderTarget(Push_RecordOnly);
          stopped = true;
          break;
        }
      }
      // Only records the pop; the next pass pushes its own target.
      PopRenderTarget(Push_RecordOnly);
      source = temp;
      // Ping-pong, never into the layer. With layer L and first temporary T1, pass 0 draws L into
      // T1 and temp becomes null, so pass 1 makes T2 and draws T1 into it; pass 2 then draws T2
      // back into T1.
      temp = next == layer ? nullptr : next;
    }
  }
  // Without a source, or when passes remain and no profile modifier is set, the cache is cleared
  // to value 0.
  if (!source || (n > 0 && !GetProfileModifier())) {
    primitive->Cache.Set(0, nullptr, 0);
  } else {
    RefCountBase* results[2] = {source, base};
    // With passes, the value is 1 and both source and base are kept, with the final pass redrawn
    // by renderCachedFilter. Without passes, the value is 2 with the source alone, placed as it
    // is.
    primitive->Cache.Set(n > 0 ? 1 : 2, results, n > 0 ? 2 : 1);
    RecordOwner(source, primitive);
    RecordOwner(base, primitive);
  }
  // This pop is not record-only, so the target below is bound again.
  PopRenderTarget(0);
  applyMaskTestForLayer();
  applyRasterModeImpl(GetRasterMode());
  const uint32_t mode = GetBlendMode();
  // The final pass draws straight to the display through the bounds matrix and the primitive's
  // colour transform, under the current blend mode. The mode is then set again for the enclosing
  // target.
  if (n > 0 && lastFilter) {
    Matrix2x4 matrix;
    matrix.SetToProduct(primitive->GetBoundsMatrix(), GetMatrixState()->Combined2D);
    Render::HAL::applyBlendMode(mode, true, true);
    RenderTarget* targets[3] = {source, temp, base};
    drawFilter(matrix, primitive->GetBoundsCxform(), *lastFilter, targets, kinds, n - 1, n, quad5_[1]);
    Render::HAL::applyBlendMode(mode, false, (GetState() & HalState_InRenderTarget) != 0);
  } else {
    // With no passes, the source stored as value 2 is placed by renderCachedFilter.
    renderCachedFilter(primitive);
  }
  SetInUseIf(source, RenderTarget::Use_Released);
  SetInUseIf(temp, RenderTarget::Use_Released);
  SetInUseIf(base, RenderTarget::Use_Released);
  for (uint32_t i = 0; i < madeCount; ++i) made[i]->Release();
  // One count for each filter in the set, null ones included.
  for (size_t i = 0; i < count; ++i) CountStat(HalStats::Stat_FiltersDrawn);
}

void HAL::renderCachedFilter(FilterPrimitive* primitive) {
  if (!primitive || !GetMatrixState()) return;
  setAlphaStateSwitch(true);
  FilterSet* set = primitive->GetFilters();
  // Value 1 holds a source and base with the final pass still to draw; value 2 holds a finished
  // result.
  const uint32_t state = primitive->Cache.GetValue();
  RefCountBase* results[2] = {};
  primitive->Cache.Get(results, 2);
  auto* first = static_cast<RenderTarget*>(results[0]);
  auto* second = static_cast<RenderTarget*>(results[1]);
  if (state == 1) {
    // The final pass belongs to the set's last filter, whose passes are computed again here.
    const Filter* last = set && set->GetFilterCount() ? set->GetFilter(set->GetFilterCount() - 1) : nullptr;
    uint32_t kinds[kMaxFilterPasses];
    const uint32_t n = last ? GetFilterPasses(*last, GetFillFlags(), kinds) : 0;
    const RectI r = first ? first->GetRect() : RectI{};
    RenderTarget* temp = first && n ? CreateTempRenderTarget(r.x2 - r.x1, r.y2 - r.y1, false) : nullptr;
    // If the pass cannot be drawn, the kept targets are given back and the cache is cleared, so a
    // later frame filters from scratch.
    if (!temp) {
      SetInUseIf(first, RenderTarget::Use_Released);
      SetInUseIf(second, RenderTarget::Use_Released);
      primitive->Cache.Set(0, nullptr, 0);
      return;
    }
    PushRenderTarget(temp, Push_TargetViewport, temp->GetRect(), 0);
    Render::HAL::applyBlendMode(1, true, true);
    RenderTarget* targets[3] = {first, temp, second};
    // Drawn through the normalized device matrix with an identity colour transform; the
    // primitive's own transform is applied when the result is placed.
    drawFilter(GetMatrixState()->GetNormalizedDeviceMatrix(), Cxform(), *last, targets, kinds, n - 1, n, quad5_[1]);
    PopRenderTarget(0);
    SetInUseIf(first, RenderTarget::Use_Released);
    SetInUseIf(second, RenderTarget::Use_Released);
    RefCountBase* result = temp;
    // The finished result replaces source and base as value 2, so later frames place it without
    // redrawing.
    primitive->Cache.Set(2, &result, 1);
    RecordOwner(temp, primitive);
    temp->Release();
    // With the value now 2, this call takes the placing path below.
    renderCachedFilter(primitive);
    return;
  }
  // Any other value, or a result without a texture, places nothing.
  if (state != 2 || !first || !first->GetTexture()) return;
  const uint32_t fill = GetFillFlags();
  // The kind follows the fill flags: bit 0x2 adds 0x40 and bit 0x1 adds 1, so both bits give
  // 0x144.
  uint32_t kind = 0x103 + ((fill & 0x2) ? 0x40 : 0) + ((fill & 0x1) ? 1 : 0);
  if (!interface_.SetStaticShader(kind, quad5_[1])) {
    CountSkip();
    return;
  }
  interface_.BeginUniforms();
  Matrix2x4 matrix;
  matrix.SetToProduct(primitive->GetBoundsMatrix(), GetMatrixState()->Combined2D);
  interface_.SetUniform(Uniform_mvp, &matrix.M[0][0], 8, 0, 0);
  const Matrix2x4 texgen = TargetTexgen(first);
  interface_.SetUniform(Uniform_texgen, &texgen.M[0][0], 8, 0, 0);
  const Cxform cx = primitive->GetBoundsCxform();
  interface_.SetUniform(Uniform_cxmul, cx.M[Cxform::Mult], 4, 0, 0);
  interface_.SetUniform(Uniform_cxadd, cx.M[Cxform::Add], 4, 0, 0);
  interface_.SetTexture(Uniform_tex, first->GetTexture(), kSamplerClampLinear, 0);
  interface_.Finish();
  applyRasterModeImpl(GetRasterMode());
  applyMaskTestForLayer();
  const uint32_t mode = GetBlendMode();
  // The result is drawn under the current blend mode, which is set again afterwards for the
  // enclosing target.
  Render::HAL::applyBlendMode(mode, true, true);
  setBatchUnitSquareVertexStream();
  drawPrimitive(6, 1);
  Render::HAL::applyBlendMode(mode, false, (GetState() & HalState_InRenderTarget) != 0);
  first->SetInUse(RenderTarget::Use_Kept);
  if (sync_) sync_->FlushPendingFence(1);
}

}  // namespace Calyxa::Render::D3D1x

namespace Calyxa::Render::D3D1x {

void HAL::setDrawableQuad(Render::Texture* const* textures, const Matrix2x4* textureMatrices, uint32_t count, Matrix2x4 matrix,
                          uint32_t flags) {
  const RenderTargetStackEntry* top = GetRenderTargetTop();
  // Without a target on the stack, a 1 x 1 rectangle is assumed, and each side is at least 1, so
  // the shift below never divides by zero.
  const RectI r = top && top->Target ? top->Target->GetRect() : RectI{0, 0, 1, 1};
  const float w = float(std::max(r.x2 - r.x1, 1)), h = float(std::max(r.y2 - r.y1, 1));
  // Flag 0x2 flips the quad vertically: the translation moves by the y column and the column is
  // negated, so y = 0 lands where y = 1 did.
  if (flags & 0x2) {
    matrix.M[0][3] += matrix.M[0][1];
    matrix.M[1][3] += matrix.M[1][1];
    matrix.M[0][1] = -matrix.M[0][1];
    matrix.M[1][1] = -matrix.M[1][1];
  }
  // Flag 0x1 moves the quad 1/w left and 1/h up: on a 64-pixel target that is 1/64, half a pixel
  // when the matrix spans the target over 2 device units.
  if (flags & 0x1) {
    matrix.M[0][3] -= 1.0f / w;
    matrix.M[1][3] += 1.0f / h;
  }
  interface_.SetUniform(Uniform_mvp, &matrix.M[0][0], 8, 0, 0);
  for (uint32_t i = 0; i < count; ++i) {
    // Texture i goes to unit i and its matrix to offset 2 × i, each matrix taking two rows.
    interface_.SetTexture(Uniform_tex, textures[i], kSamplerClampPoint, i);
    interface_.SetUniform(Uniform_texgen, &textureMatrices[i].M[0][0], 8, 2 * i, 0);
  }
}

void HAL::DrawableCxform(Render::Texture* texture, const Matrix2x4& textureMatrix, const Cxform& cxform) {
  GetEvents()->Begin(16, "HAL::DrawableCxform");
  if (!texture || !GetMatrixState() || !interface_.SetStaticShader(0x13, quad5_[1])) {
    CountSkip();
    // The event is closed on this path too, so each Begin has its End.
    GetEvents()->End(16);
    return;
  }
  interface_.BeginUniforms();
  setDrawableQuad(&texture, &textureMatrix, 1, GetMatrixState()->GetNormalizedDeviceMatrix(), 0);
  interface_.SetUniform(Uniform_cxmul, cxform.M[Cxform::Mult], 4, 0, 0);
  interface_.SetUniform(Uniform_cxadd, cxform.M[Cxform::Add], 4, 0, 0);
  interface_.Finish();
  drawScreenQuad();
  GetEvents()->End(16);
}

Render::Texture* HAL::CreatePaletteTexture(uint32_t channelMask, const uint32_t* colors) {
  Render::TextureManager* manager = GetTextureManager();
  if (!manager) return nullptr;
  // A 256 x 4 texture in the render-target format: one row for each channel, one texel for each
  // channel value.
  Render::Texture* palette = manager->CreateTexture(manager->GetRenderTargetFormat(), 1, {256, 4}, 0xC0, nullptr, nullptr);
  if (!palette) return nullptr;
  ImageData data;
  // If it cannot be mapped, the new texture is released and nothing is returned.
  if (!palette->Map(&data, 0, 1)) {
    palette->Release();
    return nullptr;
  }
  ImagePlane plane;
  data.GetPlane(0, 0, &plane);
  for (uint32_t row = 0; row < 4; ++row) {
    // Red, green, blue, alpha: their shifts in a colour word.
    const uint32_t shift = row == 3 ? 24 : 16 - 8 * row;
    // Each row starts at the plane's pitch, which may be wider than 256 texels.
    uint8_t* out = plane.Data + row * plane.Pitch;
    for (uint32_t i = 0; i < 256; ++i, out += 4) {
      // A channel in the mask, when a table is given, takes its 256 entries from that channel's
      // row of the table; any other channel gets the identity ramp in its own place, so row 0 at i
      // = 0x80 gives 0x00800000.
      const uint32_t c = (channelMask & (1u << row)) && colors ? colors[row * 256 + i] : i << shift;
      // Written as red, green, blue and alpha bytes, from the word's bits 16, 8, 0 and 24.
      out[0] = uint8_t(c >> 16), out[1] = uint8_t(c >> 8), out[2] = uint8_t(c), out[3] = uint8_t(c >> 24);
    }
  }
  palette->Unmap();
  return palette;
}

void HAL::DrawablePaletteMap(Render::Texture* texture, const Matrix2x4& textureMatrix, const Matrix2x4& matrix, uint32_t flags,
                             uint32_t channelMask, const uint32_t* colors) {
  GetEvents()->Begin(16, "HAL::DrawablePaletteMap");
  // A palette is made for each call and released once the quad is drawn.
  Render::Texture* palette = texture ? CreatePaletteTexture(channelMask, colors) : nullptr;
  if (!palette || !interface_.SetStaticShader(0x500000, quad5_[1])) {
    if (palette) palette->Release();
    CountSkip();
    GetEvents()->End(16);
    return;
  }
  interface_.BeginUniforms();
  setDrawableQuad(&texture, &textureMatrix, 1, matrix, flags);
  // The palette is bound as Uniform_srctex, beside the source that setDrawableQuad bound as
  // Uniform_tex.
  interface_.SetTexture(Uniform_srctex, palette, kSamplerClampPoint, 0);
  // Mode 16 writes the mapped colour, alpha included, as it is.
  Render::HAL::applyBlendMode(16, true, true);
  interface_.Finish();
  drawScreenQuad();
  palette->Release();
  GetEvents()->End(16);
}

}  // namespace Calyxa::Render::D3D1x
