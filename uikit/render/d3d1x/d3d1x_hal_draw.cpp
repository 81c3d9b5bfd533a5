// The back end's draws: primitives, complex meshes, solid clears, mask rectangles and screen
// quads.
#include "platform/gpu/gpu_context.h"
#include "uikit/render/color.h"
#include "uikit/render/d3d1x/d3d1x_hal.h"
#include "uikit/render/image/texture.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/primitive.h"
#include "uikit/render/mesh/primitive_fill.h"

#include <algorithm>

namespace Calyxa::Render::D3D1x {

namespace {

// The colour of the mask clear rectangles; they write only stencil or depth.
constexpr uint32_t kMaskColor = 0xFF00007F;
// The static program kind for every solid quad in this file (solid clears, mask rectangles and the
// profile quad), always bound with quad2_[1] as its vertex format.
constexpr uint32_t kScreenQuadKind = 0x80002;

}  // namespace

// Converts the packed colour through Orl::Color and sets the four floats at offset 0 of uniform
// slot `slot`, so batched draws can give each instance its own colour.
void HAL::SetColorUniform(uint32_t u, uint32_t color, uint32_t slot) {
  float c[4];
  Orl::Color(color).GetRGBAFloats(c);
  interface_.SetUniform(u, c, 4, 0, slot);
}

// Hands the item the render sync's pending fence, then drops the reference GetPendingFence
// returned. Without a sync or an item nothing happens.
void HAL::GivePendingFence(Render::MeshCacheItem* item) {
  if (!sync_ || !item) return;
  FenceHandle* fence = nullptr;
  sync_->GetPendingFence(&fence);
  item->SetFence(fence);
  if (fence) fence->Release();
}

// The batch count is ignored: callers pass vertices for all batches (6 * n for n mask rectangles),
// drawn from vertex 0 of the bound stream.
void HAL::drawPrimitive(uint32_t vertexCount, uint32_t batches) {
  (void)batches;
  if (context_) context_->Draw(vertexCount, 0);
}

// Only the index count, first index and base vertex reach the context; the vertex and mesh counts
// are ignored.
void HAL::drawIndexedPrimitive(uint32_t indexCount, uint32_t vertexCount, uint32_t meshCount, uint32_t firstIndex,
                               int32_t baseVertex) {
  (void)vertexCount, (void)meshCount;
  if (context_) context_->DrawIndexed(indexCount, firstIndex, baseVertex);
}

// meshCount becomes the instance count.
void HAL::drawIndexedInstanced(uint32_t indexCount, uint32_t vertexCount, uint32_t meshCount, uint32_t firstIndex,
                               int32_t baseVertex) {
  (void)vertexCount;
  if (context_) context_->DrawIndexedInstanced(indexCount, meshCount, firstIndex, baseVertex);
}

// Binds the mesh cache's instance quad buffer with a 12-byte stride; screen quads and mask
// rectangles draw six vertices per quad from it.
void HAL::setBatchUnitSquareVertexStream() {
  if (context_) context_->SetVertexBuffer(meshCache_.GetInstanceQuadBuffer(), 12, 0);
}

// The fence is given before the context check. Indices are bound as 16-bit and the stride is the
// batch format's size (0 without a format). IndexOffset counts bytes at two per index, so an
// offset of 600 gives first index 300.
uint32_t HAL::setVertexArray(PrimitiveBatch* batch, Render::MeshCacheItem* baseItem) {
  auto* item = static_cast<MeshCacheItem*>(baseItem);
  GivePendingFence(item);
  if (!context_) return 0;
  context_->SetIndexBuffer(item->IndexBuffer ? item->IndexBuffer->Buffer : nullptr, GpuIndexFormat::kUInt16);
  const uint32_t stride = batch && batch->Format ? batch->Format->Size : 0;
  context_->SetVertexBuffer(item->VertexBuffer ? item->VertexBuffer->Buffer : nullptr, stride, uint32_t(item->VertexOffset));
  return uint32_t(item->IndexOffset / 2);
}

// The companion (instanced) layout sets the stride when formatIndex is nonzero. The record's
// vertex offset adds to the item's, but the returned first index is the item's alone; callers add
// record.StartIndex.
uint32_t HAL::setVertexArray(const ComplexFillRecord& record, uint32_t formatIndex, Render::MeshCacheItem* baseItem) {
  auto* item = static_cast<MeshCacheItem*>(baseItem);
  GivePendingFence(item);
  if (!context_) return 0;
  const VertexFormat* format = formatIndex ? record.MappedCompanion : record.MappedFormat;
  context_->SetVertexBuffer(item->VertexBuffer ? item->VertexBuffer->Buffer : nullptr, format ? format->Size : 0,
                            uint32_t(item->VertexOffset + record.VertexOffset));
  context_->SetIndexBuffer(item->IndexBuffer ? item->IndexBuffer->Buffer : nullptr, GpuIndexFormat::kUInt16);
  return uint32_t(item->IndexOffset / 2);
}

void HAL::DrawProcessedPrimitive(Primitive* primitive, PrimitiveBatch* first, PrimitiveBatch* end) {
  GetEvents()->Begin(9, "HAL::DrawProcessedPrimitive");
  // Outside display, or without a primitive or context, nothing is drawn, fenced or moved.
  if (!(GetState() & HalState_InDisplay) || !primitive || !context_) {
    GetEvents()->End(9);
    return;
  }
  // The loop also stops at the primitive's own end and at a null batch, in case `end` is never
  // reached.
  PrimitiveBatch* const stop = end ? end : primitive->End();
  uint32_t index = 0;
  for (PrimitiveBatch* batch = first ? first : primitive->First(); batch && batch != stop && batch != primitive->End();
       batch = batch->GetNext(), ++index) {
    Render::MeshCacheItem* item = batch->GetCacheItem();
    // A batch without a cache item gets no draw, no fence and no list move.
    if (!item) continue;
    const bool hasEntries = batch->MeshCount > 0 && batch->StartIndex < primitive->GetEntryCount();
    uint32_t flags = GetFillFlags();
    if (hasEntries && primitive->GetEntry(batch->StartIndex).Matrix.Is3D()) flags |= 0x10;
    interface_.BeginUniforms();
    const int32_t type = batch->Type == PrimitiveBatch::Type_Merged ? 1 : batch->Type == PrimitiveBatch::Type_Instanced ? 2 : 0;
    const uint8_t* entries = hasEntries ? reinterpret_cast<const uint8_t*>(&primitive->GetEntry(batch->StartIndex)) : nullptr;
    // The mesh count is clamped to the entries left after StartIndex: MeshCount 10, 25 entries,
    // StartIndex 20 gives 5.
    const uint32_t count = hasEntries ? std::min<uint32_t>(batch->MeshCount, uint32_t(primitive->GetEntryCount() - batch->StartIndex)) : 0;
    const bool bound = shaders_.SetFill(primitive->GetFill(), &flags, type, batch->Format, count, GetMatrixState(), entries,
                                        sizeof(PrimitiveEntry), nullptr, &interface_);
    interface_.Finish();
    // Without a valid view the batch is neither drawn nor counted as skipped, but it is still
    // fenced and moved to the in-use list.
    if (GetState() & HalState_ViewValid) {
      if (bound && interface_.IsComplete() && interface_.HasInputLayout()) {
        // Blending follows bit 0x20 of the flags as SetFill left them.
        setAlphaStateSwitch((flags & 0x20) != 0);
        const uint32_t firstIndex = setVertexArray(batch, item);
        if (batch->IsInstanced()) {
          // Instanced batches use MeshCount as the instance count; otherwise all of the item's
          // indices go in one draw.
          drawIndexedInstanced(item->GetIndexCount(), item->GetVertexCount(), batch->MeshCount, firstIndex, 0);
        } else {
          drawIndexedPrimitive(item->GetIndexCount(), item->GetVertexCount(), item->GetMeshCount(), firstIndex, 0);
        }
      } else {
        CountSkip();
      }
    }
    // Fenced again after the draw, so the item carries the fence pending after its own draw.
    GivePendingFence(item);
    meshCache_.MoveToList(item, MeshCacheLists::List_InUse);
  }
  if (sync_) sync_->FlushPendingFence(1);
  GetEvents()->End(9);
}

void HAL::DrawProcessedComplexMeshes(ComplexMesh* mesh, const void* instances, unsigned count, unsigned stride, unsigned first) {
  GetEvents()->Begin(10, "HAL::DrawProcessedComplexMeshes");
  Render::MeshCacheItem* item = mesh ? mesh->GetCacheItem() : nullptr;
  // count <= first leaves no instances to draw.
  if (!(GetState() & HalState_InDisplay) || !item || !context_ || !instances || count <= first) {
    GetEvents()->End(10);
    return;
  }
  // Instances start at `first` with the caller's stride; n of them remain.
  const auto* entries = static_cast<const uint8_t*>(instances) + size_t(first) * stride;
  const uint32_t n = count - first;
  // The vertices sit in the provider's vertex box; the node's matrix places the shape.
  const Matrix2x4 meshMatrix = mesh->GetMeshMatrix();
  const Matrix2x4* fillMatrices = mesh->GetFillMatrices();
  const size_t fillMatrixCount = mesh->GetFillMatrixCount();
  ProfileModifier* modifier = GetProfileModifier();
  for (size_t r = 0; r < mesh->GetFillCount(); ++r) {
    const ComplexFillRecord& record = mesh->GetFillRecord(r);
    const bool instanced = n > 1 && shaders_.GetShaderLevel() >= 2 && record.MappedCompanion;
    // The batch size is BatchInstanceLimit (24 when that is 0), capped at n: with n 50 and limit
    // 0, m is 24 and draws hold 24, 24 and 2 instances.
    const uint32_t m = instanced ? std::min<uint32_t>(n, GetMeshCacheParams().BatchInstanceLimit ? GetMeshCacheParams().BatchInstanceLimit : 24) : 1;
    const uint32_t formatIndex = instanced ? 1 : 0;
    uint32_t flags = GetFillFlags();
    // The 3D bit is taken from the first instance and applies to the whole record.
    if (reinterpret_cast<const MatrixHandle*>(entries)->Is3D()) flags |= 0x10;
    // Any non-identity cxform (after the profile remap) sets 0x8 for the whole record; a
    // multiplied alpha below 1 also sets 0x20, which turns blending on.
    for (uint32_t k = 0; k < n; ++k) {
      Cxform cx = reinterpret_cast<const MatrixHandle*>(entries + size_t(k) * stride)->GetCxform();
      if (modifier) cx = modifier->RemapCxform(cx);
      if (!cx.IsIdentity()) {
        flags |= 0x8;
        if (cx.M[Cxform::Mult][3] < 1.0f) flags |= 0x20;
      }
    }
    const PrimitiveFill* fill = record.Fill;
    const uint32_t kind = shaders_.StaticShaderForFill(fill, &flags, instanced ? 2 : 0);
    const VertexFormat* format = instanced ? record.MappedCompanion : record.MappedFormat;
    const bool bound = interface_.SetStaticShader(kind, format);
    interface_.BeginUniforms();
    const uint32_t firstIndex = setVertexArray(record, formatIndex, item) + record.StartIndex;
    setAlphaStateSwitch((flags & 0x20) != 0 || ShaderManager::FillNeedsBlending(fill));
    const uint32_t type = fill ? fill->GetType() : 0;
    // Fill types below 5 take no texture, types 9 and 10 take two, the others one.
    const uint32_t textures = type < 5 ? 0 : (type == 9 || type == 10) ? 2 : 1;
    // Decided once per record; uniforms are still filled for skipped draws, so slots stay in step.
    const bool drawable = bound && interface_.IsComplete() && interface_.HasInputLayout() && (GetState() & HalState_ViewValid);
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t v = k % m;
      const MatrixHandle& instance = *reinterpret_cast<const MatrixHandle*>(entries + size_t(k) * stride);
      interface_.SetMatrixUniform(Uniform_mvp, meshMatrix, instance, GetMatrixState(), 0, v);
      // Fill types up to 2 use the fill colour as cxmul; others send the instance's own cxform
      // only when some cxform in the record is not identity.
      if (type <= 2 && fill) {
        SetColorUniform(Uniform_cxmul, fill->GetColor(), v);
      } else if (flags & 0x8) {
        const Cxform cx = instance.GetCxform();
        interface_.SetUniform(Uniform_cxmul, cx.M[Cxform::Mult], 4, 0, v);
        interface_.SetUniform(Uniform_cxadd, cx.M[Cxform::Add], 4, 0, v);
      }
      uint32_t stage = 0;
      for (uint32_t j = 0; j < textures && fill; ++j) {
        const uint32_t style = j == 0 ? record.StyleA : record.StyleB;
        if (fillMatrices && style < fillMatrixCount) interface_.SetUniform(Uniform_texgen, &fillMatrices[style].M[0][0], 8, 2 * j, v);
        if (Render::Texture* t = fill->GetTexture(j)) {
          interface_.SetTexture(Uniform_tex, t, fill->GetSamplerFlags(j), stage);
          // Stages advance by plane count, so a multi-plane texture takes consecutive stages.
          stage += t->GetPlaneCount();
        }
      }
      // A draw is issued when a slot run fills or at the last instance: with m 24 and n 50, after
      // k 23, 47 and 49. Without instancing m is 1, so each instance draws alone.
      const bool lastOfBatch = instanced ? (v == m - 1 || k == n - 1) : true;
      if (!lastOfBatch) continue;
      interface_.Finish();
      if (drawable) {
        if (instanced) {
          drawIndexedInstanced(record.IndexCount, record.VertexCount, v + 1, firstIndex, 0);
        } else {
          drawIndexedPrimitive(record.IndexCount, record.VertexCount, 1, firstIndex, 0);
        }
        CountStat(HalStats::Stat_ComplexMeshDraws);
      } else {
        CountSkip();
      }
      // Uniforms are reopened only while instances remain, keeping BeginUniforms and Finish
      // paired.
      if (k + 1 < n) interface_.BeginUniforms();
    }
  }
  // Fence, flush and the in-use move happen once for the whole mesh, after every record.
  GivePendingFence(item);
  if (sync_) sync_->FlushPendingFence(1);
  meshCache_.MoveToList(item, MeshCacheLists::List_InUse);
  GetEvents()->End(10);
}

void HAL::ClearSolidRectangle(const RectI& rect, uint32_t color, bool blend) {
  GetEvents()->Begin(5, "HAL::ClearSolidRectangle");
  if (!context_) {
    GetEvents()->End(5);
    return;
  }
  // The previous blend mode and its flags are saved here and restored at the end, with the raster
  // mode from GetRasterMode. Blend mode 1 is used when blending, 16 otherwise.
  applyRasterMode(0);
  const uint32_t mode = GetBlendMode();
  const bool premultiplied = premultiplied_, forceAlpha = forceAlpha_;
  applyBlendMode(blend ? 1 : 16, false, blend);
  if (ProfileModifier* modifier = GetProfileModifier()) color = modifier->RemapColor(color);
  Matrix2x4 r;
  r.SetIdentity();
  // r maps the unit square onto the rectangle; the width is computed in 64 bits so extreme
  // coordinates cannot overflow. For (10,20)-(110,70), r scales by 100 x 50 and moves by (10,20).
  r.M[0][0] = float(int64_t(rect.x2) - rect.x1);
  r.M[0][3] = float(rect.x1);
  r.M[1][1] = float(int64_t(rect.y2) - rect.y1);
  r.M[1][3] = float(rect.y1);
  Matrix2x4 m;
  m.SetToProduct(r, GetMatrixState() ? GetMatrixState()->Combined2D : r);
  // The check reads the blend index that applyBlendMode has just set.
  if (clearsWholeTarget(m, color)) {
    // The frame's background: a tile clear costs a software rasteriser next to nothing,
    // where the quad would shade and blend every pixel of the target.
    float c[4];
    Orl::Color(color).GetRGBAFloats(c);
    context_->ClearColor(c[0], c[1], c[2], c[3]);
  } else if (interface_.SetStaticShader(kScreenQuadKind, quad2_[1])) {
    interface_.BeginUniforms();
    interface_.SetUniform(Uniform_mvp, &m.M[0][0], 8, 0, 0);
    SetColorUniform(Uniform_cxmul, color, 0);
    interface_.Finish();
    if (interface_.IsComplete() && interface_.HasInputLayout()) drawScreenQuad();
    else CountSkip();
  } else {
    CountSkip();
  }
  applyBlendMode(mode, premultiplied, forceAlpha);
  applyRasterMode(GetRasterMode());
  GetEvents()->End(5);
}

bool HAL::clearsWholeTarget(const Matrix2x4& m, uint32_t color) const {
  // Only where the quad would leave exactly its colour in every pixel of the target: opaque,
  // under a blend row that then writes the source unchanged, without depth or stencil (a
  // clear neither tests nor writes them), over the whole target (a clear knows no viewport).
  if ((color >> 24) != 0xFF || dsMode_ != 1 || blendIndex_ >= kNoWriteBlend) return false;
  // Taking the row mod 20 treats ordinary (0-19) and premultiplied (20-39) sources alike.
  const uint32_t row = blendIndex_ % 20;
  const bool sourceKept = row == 0 || row == 1 || row == 18 || row == 5 || row == 6 || row == 7 || row == 13 || row == 14 ||
                          row == 16;
  // Any rotation or skew term rules out a clear.
  if (!sourceKept || m.M[0][1] != 0.0f || m.M[1][0] != 0.0f) return false;
  // The unit square's corners in clip space must reach past both edges on each axis.
  const float x0 = m.M[0][3], x1 = m.M[0][0] + m.M[0][3], y0 = m.M[1][3], y1 = m.M[1][1] + m.M[1][3];
  // A scale of 2 with offset -1 maps 0..1 to -1..1 and passes; a scale of 1.9 with offset -1
  // reaches only 0.9 and fails.
  if (std::min(x0, x1) > -1.0f || std::max(x0, x1) < 1.0f || std::min(y0, y1) > -1.0f || std::max(y0, y1) < 1.0f) return false;
  GpuTargetInfo info;
  if (!context_->GetTargetInfo(&info)) return false;
  const GpuViewport& v = lastViewport_;
  // The viewport must start at the origin and match the target's size exactly.
  return v.x == 0.0f && v.y == 0.0f && v.width == float(info.width) && v.height == float(info.height);
}

void HAL::drawMaskClearRectangles(const Matrix2x4* matrices, unsigned count) {
  GetEvents()->Begin(8, "HAL::drawMaskClearRectangles");
  // A failure counts one skip, however many rectangles there were.
  if (!context_ || !matrices || !interface_.SetStaticShader(kScreenQuadKind, quad2_[1]) || !interface_.HasInputLayout()) {
    if (count) CountSkip();
    GetEvents()->End(8);
    return;
  }
  interface_.BeginUniforms();
  setBatchUnitSquareVertexStream();
  // Depth masks (mode 6) compare equal depths and every drawn fragment lies at depth 0. With
  // reference 0 the rectangles reset a mask's areas (as the stencil's REPLACE 0 does) to the
  // far depth, so that only the mask shapes drawn afterwards pass, not their whole bounding
  // rectangles; another reference marks them, as a stencil reference does.
  const bool depthReset = dsMode_ == 6 && dsRef_ == 0;
  // Min and max depth set to 1 map every fragment to the far depth.
  if (depthReset) {
    GpuViewport far = lastViewport_;
    far.minDepth = far.maxDepth = 1.0f;
    context_->SetViewport(far);
  }
  ProfileModifier* modifier = GetProfileModifier();
  const uint32_t color = modifier ? modifier->RemapColor(kMaskColor) : kMaskColor;
  // The rectangles go in runs of kBatchSlots, one per uniform slot: with k slots, 2k + 1
  // rectangles draw k, k and 1.
  for (unsigned start = 0; start < count; start += ShaderTable::kBatchSlots) {
    const unsigned n = std::min<unsigned>(count - start, ShaderTable::kBatchSlots);
    for (unsigned i = 0; i < n; ++i) {
      interface_.SetUniform(Uniform_mvp, &matrices[start + i].M[0][0], 8, 0, i);
      SetColorUniform(Uniform_cxmul, color, i);
    }
    interface_.Finish();
    drawPrimitive(6 * n, n);
    if (start + n < count) interface_.BeginUniforms();
  }
  // The saved viewport is put back whether or not it was changed for the reset.
  if (depthReset) context_->SetViewport(lastViewport_);
  if (sync_) sync_->FlushPendingFence(1);
  GetEvents()->End(8);
}

// The caller must have bound the program and finished the uniforms; the render sync's pending
// fence is flushed after each quad.
void HAL::drawScreenQuad() {
  setBatchUnitSquareVertexStream();
  drawPrimitive(6, 1);
  if (sync_) sync_->FlushPendingFence(1);
}

// Draws a quad in white (or its profile remap) placed by the first entry's 2D matrix times the
// combined matrix; any missing piece counts one skip.
void HAL::drawProfileQuad(Primitive* primitive) {
  if (!context_ || !primitive || primitive->GetEntryCount() == 0 || !GetMatrixState() ||
      !interface_.SetStaticShader(kScreenQuadKind, quad2_[1])) {
    CountSkip();
    return;
  }
  ProfileModifier* modifier = GetProfileModifier();
  const uint32_t color = modifier ? modifier->RemapColor(0xFFFFFFFF) : 0xFFFFFFFF;
  interface_.BeginUniforms();
  Matrix2x4 mvp;
  mvp.SetToProduct(primitive->GetEntry(0).Matrix.GetMatrix2D(), GetMatrixState()->Combined2D);
  interface_.SetUniform(Uniform_mvp, &mvp.M[0][0], 8, 0, 0);
  SetColorUniform(Uniform_cxmul, color, 0);
  interface_.Finish();
  drawScreenQuad();
}

// which 0 sets the texture dimensions, 1 the mip levels; other values set nothing.
void HAL::setTextureInfoUniform(uint32_t which, uint32_t count, const float* values) {
  if (which == 0) interface_.SetUniform(Uniform_textureDims, values, count, 0, 0);
  else if (which == 1) interface_.SetUniform(Uniform_mipLevels, values, count, 0, 0);
}

}  // namespace Calyxa::Render::D3D1x
