/*
 * Translates a Direct3D-style device context onto OpenGL's direct-state-access calls. The helpers
 * in the first namespace map compare, stencil and blend values to GL and push whole state
 * descriptions. GpuContext records the draw inputs (layout, vertex and index buffers, topology)
 * and applies them at each draw. Attach must come first: it creates the empty vertex array and a
 * persistently mapped ring, from which discarded dynamic constant buffers take their memory, then
 * resets everything through ClearState; Detach releases both. Constant buffers bind at points
 * found from a per-stage base plus a slot, and mBoundConstants remembers them so that Unmap can
 * rebind every point a streamed buffer sits at.
 */
#include "platform/gpu/gpu_context.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/gpu/gpu_texture_formats.h"

namespace {

// Each mapping helper returns the GL constant for one enumerator; the return after the switch is
// reached only by a value outside the enumerators and gives a neutral default.
GLenum GpuContextCompare(GpuCompare func) {
  switch (func) {
    case GpuCompare::kNever: return GL_NEVER;
    case GpuCompare::kLess: return GL_LESS;
    case GpuCompare::kEqual: return GL_EQUAL;
    case GpuCompare::kLessEqual: return GL_LEQUAL;
    case GpuCompare::kGreater: return GL_GREATER;
    case GpuCompare::kNotEqual: return GL_NOTEQUAL;
    case GpuCompare::kGreaterEqual: return GL_GEQUAL;
    case GpuCompare::kAlways: return GL_ALWAYS;
  }
  return GL_ALWAYS;
}

GLenum GpuContextStencilOp(GpuStencilOp op) {
  switch (op) {
    case GpuStencilOp::kKeep: return GL_KEEP;
    case GpuStencilOp::kZero: return GL_ZERO;
    case GpuStencilOp::kReplace: return GL_REPLACE;
    case GpuStencilOp::kIncrSat: return GL_INCR;
    case GpuStencilOp::kDecrSat: return GL_DECR;
    case GpuStencilOp::kInvert: return GL_INVERT;
    // Direct3D's increment and decrement wrap; GL's plain ones saturate.
    case GpuStencilOp::kIncrWrap: return GL_INCR_WRAP;
    case GpuStencilOp::kDecrWrap: return GL_DECR_WRAP;
  }
  return GL_KEEP;
}

GLenum GpuContextBlendFactor(GpuBlendFactor factor) {
  switch (factor) {
    case GpuBlendFactor::kZero: return GL_ZERO;
    case GpuBlendFactor::kOne: return GL_ONE;
    case GpuBlendFactor::kSrcAlpha: return GL_SRC_ALPHA;
    case GpuBlendFactor::kInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case GpuBlendFactor::kDestAlpha: return GL_DST_ALPHA;
    case GpuBlendFactor::kInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case GpuBlendFactor::kSrcColor: return GL_SRC_COLOR;
    case GpuBlendFactor::kInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case GpuBlendFactor::kDestColor: return GL_DST_COLOR;
    case GpuBlendFactor::kInvDestColor: return GL_ONE_MINUS_DST_COLOR;
  }
  return GL_ONE;
}

GLenum GpuContextBlendOp(GpuBlendOp op) {
  switch (op) {
    case GpuBlendOp::kAdd: return GL_FUNC_ADD;
    case GpuBlendOp::kSubtract: return GL_FUNC_SUBTRACT;
    case GpuBlendOp::kRevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case GpuBlendOp::kMin: return GL_MIN;
    case GpuBlendOp::kMax: return GL_MAX;
  }
  return GL_FUNC_ADD;
}

// Applies a whole depth-stencil description. With stencil off it returns before setting the
// stencil functions and write mask, so those keep their last values.
void GpuContextApplyDepthStencil(const GpuDepthStencilDesc& d, uint32_t stencilRef) {
  if (d.depthEnable) glEnable(GL_DEPTH_TEST);
  else glDisable(GL_DEPTH_TEST);
  glDepthFunc(GpuContextCompare(d.depthFunc));
  glDepthMask(d.depthWrite ? GL_TRUE : GL_FALSE);
  if (!d.stencilEnable) {
    glDisable(GL_STENCIL_TEST);
    return;
  }
  glEnable(GL_STENCIL_TEST);
  // The front and back faces get their own function and operations, but both share the reference
  // value and read mask passed in.
  const GpuStencilFace* faces[2] = {&d.front, &d.back};
  const GLenum glFaces[2] = {GL_FRONT, GL_BACK};
  for (int i = 0; i < 2; ++i) {
    glStencilFuncSeparate(glFaces[i], GpuContextCompare(faces[i]->func), static_cast<GLint>(stencilRef),
                          d.stencilReadMask);
    glStencilOpSeparate(glFaces[i], GpuContextStencilOp(faces[i]->fail),
                        GpuContextStencilOp(faces[i]->depthFail), GpuContextStencilOp(faces[i]->pass));
  }
  glStencilMask(d.stencilWriteMask);
}

void GpuContextApplyRasterizer(const GpuRasterizerDesc& d) {
  glPolygonMode(GL_FRONT_AND_BACK, d.wireframe ? GL_LINE : GL_FILL);
  if (d.cull == GpuCull::kNone) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(d.cull == GpuCull::kFront ? GL_FRONT : GL_BACK);
  }
  // With the upper-left clip origin GL decides facing as Direct3D does, from the winding in
  // clip space (checked by the layer's tests).
  glFrontFace(d.frontCounterClockwise ? GL_CCW : GL_CW);
  // Only the offset mode that matches the polygon mode is enabled, lines for wireframe and fill
  // otherwise. Both are disabled first, so a switch between wireframe and solid does not leave the
  // other mode on.
  if (d.depthBias != 0 || d.slopeScaledDepthBias != 0.0f) {
    GLenum mode = d.wireframe ? GL_POLYGON_OFFSET_LINE : GL_POLYGON_OFFSET_FILL;
    glDisable(GL_POLYGON_OFFSET_LINE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(mode);
    // glPolygonOffset takes the slope factor first and the constant bias second.
    glPolygonOffset(d.slopeScaledDepthBias, static_cast<float>(d.depthBias));
  } else {
    glDisable(GL_POLYGON_OFFSET_LINE);
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
  // With depthClip off, fragments beyond the near and far planes are clamped rather than clipped,
  // which is what depth clamp does.
  if (d.depthClip) glDisable(GL_DEPTH_CLAMP);
  else glEnable(GL_DEPTH_CLAMP);
  if (d.scissor) glEnable(GL_SCISSOR_TEST);
  else glDisable(GL_SCISSOR_TEST);
}

void GpuContextApplyBlend(const GpuBlendDesc& d) {
  // writeMask bits 1, 2, 4 and 8 select red, green, blue and alpha, so a mask of 5 writes only red
  // and blue. The mask is set even when blending is off.
  glColorMask((d.writeMask & 1) != 0, (d.writeMask & 2) != 0, (d.writeMask & 4) != 0,
              (d.writeMask & 8) != 0);
  if (!d.enable) {
    glDisable(GL_BLEND);
    return;
  }
  glEnable(GL_BLEND);
  glBlendEquationSeparate(GpuContextBlendOp(d.op), GpuContextBlendOp(d.opAlpha));
  glBlendFuncSeparate(GpuContextBlendFactor(d.src), GpuContextBlendFactor(d.dest),
                      GpuContextBlendFactor(d.srcAlpha), GpuContextBlendFactor(d.destAlpha));
}

}  // namespace

namespace {
// 8 << 20 is 8388608 bytes, an 8 MiB ring.
constexpr uint32_t kGpuContextRingSize = 8u << 20;
}  // namespace

void GpuContext::Attach(uint32_t frameFramebuffer, uint32_t pipeline) {
  mFrameFramebuffer = frameFramebuffer;
  mPipeline = pipeline;
  // Both objects are made only once; a second Attach only stores the new framebuffer and pipeline
  // names and resets state.
  if (!mEmptyLayout) glCreateVertexArrays(1, &mEmptyLayout);
  if (!mRing) {
    GLint uniformAlignment = 256, storageAlignment = 256;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &uniformAlignment);
    glGetIntegerv(GL_SHADER_STORAGE_BUFFER_OFFSET_ALIGNMENT, &storageAlignment);
    // Ring offsets are rounded to the larger of the two binding alignments, and to at least 16, so
    // any block can be bound as a uniform or a storage range. Alignments of 256 and 64 give 256.
    mRingAlignment = static_cast<uint32_t>(std::max({uniformAlignment, storageAlignment, 16}));
    glCreateBuffers(1, &mRing);
    // A persistent, coherent mapping stays mapped for the ring's life, and writes through
    // mRingMemory need no unmap or flush before draws read them.
    const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    glNamedBufferStorage(mRing, kGpuContextRingSize, nullptr, flags);
    mRingMemory = static_cast<uint8_t*>(glMapNamedBufferRange(mRing, 0, kGpuContextRingSize, flags));
    if (mRingMemory) {
      mRingSize = kGpuContextRingSize;
    } else {
      glDeleteBuffers(1, &mRing);
      mRing = 0;
    }
    mRingHead = 0;
  }
  ClearState();
}

void GpuContext::Detach() {
  if (mRing) {
    glUnmapNamedBuffer(mRing);
    glDeleteBuffers(1, &mRing);
  }
  mRing = 0;
  mRingMemory = nullptr;
  mRingSize = mRingHead = 0;
  if (mEmptyLayout) glDeleteVertexArrays(1, &mEmptyLayout);
  mEmptyLayout = 0;
  // The remembered constant bindings belong to the detached context and are forgotten along with
  // the ring.
  for (GpuBuffer*& b : mBoundConstants) b = nullptr;
  mFrameFramebuffer = mPipeline = 0;
}

void* GpuContext::StreamAllocate(uint32_t size, uint32_t& offset) {
  // A request larger than the whole ring can never fit and gets null; Map then falls back to
  // mapping the buffer itself.
  if (!mRingMemory || size > mRingSize) return nullptr;
  // Rounds the head up to the alignment: a head of 300 with alignment 256 gives (300 + 255) / 256
  // * 256 = 512.
  uint32_t start = (mRingHead + mRingAlignment - 1) / mRingAlignment * mRingAlignment;
  if (start + size > mRingSize) {
    // The ring wraps: everything written before may still be read by queued draws.
    GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (sync) {
      // Waits up to 10 seconds (10 * 10^9 ns) for the queued commands before the front of the ring
      // is reused. The flush bit makes sure the fence itself is sent to the GPU.
      glClientWaitSync(sync, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(10) * 1000000000u);
      glDeleteSync(sync);
    }
    start = 0;
  }
  mRingHead = start + size;
  offset = start;
  return mRingMemory + start;
}

// A target set through SetRenderTarget takes precedence; with none (0), drawing goes to the frame
// framebuffer given to Attach.
uint32_t GpuContext::CurrentFramebuffer() const { return mTarget ? mTarget : mFrameFramebuffer; }

// Puts GL and the cached inputs back to the defaults of each description. Attach runs it, so a
// fresh context and a reset one start out alike.
void GpuContext::ClearState() {
  mTarget = 0;
  if (mFrameFramebuffer) glBindFramebuffer(GL_FRAMEBUFFER, mFrameFramebuffer);
  GpuContextApplyDepthStencil(GpuDepthStencilDesc{}, 0);
  GpuContextApplyRasterizer(GpuRasterizerDesc{});
  GpuContextApplyBlend(GpuBlendDesc{});
  mLayout = mVertexBuffer = mIndexBuffer = 0;
  mIndexFormat = GpuIndexFormat::kUInt32;
  mStride = mOffset = 0;
  mTopology = GpuTopology::kTriangleList;
  // Every texture unit goes back to sampler slot 0 and every slot to no sampler, so the
  // unit-to-slot table agrees with what GL has bound.
  for (int32_t i = 0; i < kSamplerSlots; ++i) mSamplers[i] = 0;
  for (int32_t i = 0; i < kTextureSlots; ++i) {
    mUnitSamplerSlot[i] = 0;
    glBindTextureUnit(static_cast<GLuint>(i), 0);
    glBindSampler(static_cast<GLuint>(i), 0);
  }
  for (int32_t i = 0; i < kConstantPoints; ++i) {
    glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(i), 0);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(i), 0);
    mBoundConstants[i] = nullptr;
  }
  for (int32_t& base : mStageBase) base = 0;
  if (mPipeline) {
    // Every stage of the pipeline is emptied. glUseProgram(0) matters too, because a program bound
    // that way would take precedence over the bound pipeline.
    glUseProgramStages(mPipeline, GL_ALL_SHADER_BITS, 0);
    glBindProgramPipeline(mPipeline);
  }
  glUseProgram(0);
}

void GpuContext::ClearColor(float red, float green, float blue, float alpha) {
  glBindFramebuffer(GL_FRAMEBUFFER, CurrentFramebuffer());
  // GL's clear obeys the color write mask and the scissor test, so both are opened to clear the
  // whole target. They stay that way until the next blend or rasterizer state is set.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  const GLfloat color[4] = {red, green, blue, alpha};
  glClearNamedFramebufferfv(CurrentFramebuffer(), GL_COLOR, 0, color);
}

void GpuContext::ClearDepthStencil(bool depth, float depthValue, bool stencil, uint8_t stencilValue) {
  glBindFramebuffer(GL_FRAMEBUFFER, CurrentFramebuffer());
  glDisable(GL_SCISSOR_TEST);
  // Depth and stencil clears likewise obey their write masks, so each mask is opened for the part
  // being cleared; both at once go through the combined depth-stencil clear.
  if (depth && stencil) {
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearNamedFramebufferfi(CurrentFramebuffer(), GL_DEPTH_STENCIL, 0, depthValue, stencilValue);
  } else if (depth) {
    glDepthMask(GL_TRUE);
    glClearNamedFramebufferfv(CurrentFramebuffer(), GL_DEPTH, 0, &depthValue);
  } else if (stencil) {
    glStencilMask(0xFF);
    const GLint value = stencilValue;
    glClearNamedFramebufferiv(CurrentFramebuffer(), GL_STENCIL, 0, &value);
  }
}

void GpuContext::SetRenderTarget(GpuRenderTarget* target) {
  // A null target sends drawing back to the frame framebuffer.
  mTarget = target ? target->GetName() : 0;
  glBindFramebuffer(GL_FRAMEBUFFER, CurrentFramebuffer());
}

void GpuContext::SetViewport(const GpuViewport& viewport) {
  ++mCounts.viewports;
  mViewport = viewport;
  glViewportIndexedf(0, viewport.x, viewport.y, viewport.width, viewport.height);
  glDepthRangeIndexed(0, viewport.minDepth, viewport.maxDepth);
}

void GpuContext::SetDepthStencilState(GpuDepthStencilState* state, uint32_t stencilRef) {
  ++mCounts.depthStencilStates;
  GpuContextApplyDepthStencil(state ? state->GetDesc() : GpuDepthStencilDesc{}, stencilRef);
}

void GpuContext::SetRasterizerState(GpuRasterizerState* state) {
  ++mCounts.rasterStates;
  GpuContextApplyRasterizer(state ? state->GetDesc() : GpuRasterizerDesc{});
}

void GpuContext::SetBlendState(GpuBlendState* state) {
  ++mCounts.blendStates;
  GpuContextApplyBlend(state ? state->GetDesc() : GpuBlendDesc{});
}

// Stores the sampler in the slot and rebinds it on every texture unit mapped to that slot; units
// mapped to other slots keep their samplers.
void GpuContext::SetSampler(int32_t slot, GpuSampler* sampler) {
  if (slot < 0 || slot >= kSamplerSlots) return;
  mSamplers[slot] = sampler ? sampler->GetName() : 0;
  for (int32_t unit = 0; unit < kTextureSlots; ++unit) {
    if (mUnitSamplerSlot[unit] == slot) glBindSampler(static_cast<GLuint>(unit), mSamplers[slot]);
  }
}

// Maps a unit to a sampler slot and binds that slot's current sampler at once, so later SetSampler
// calls on the slot reach the unit as well.
void GpuContext::SetUnitSamplerSlot(int32_t unit, int32_t samplerSlot) {
  if (unit < 0 || unit >= kTextureSlots || samplerSlot < 0 || samplerSlot >= kSamplerSlots) return;
  mUnitSamplerSlot[unit] = samplerSlot;
  glBindSampler(static_cast<GLuint>(unit), mSamplers[samplerSlot]);
}

void GpuContext::SetTexture(int32_t slot, GpuTexture* texture) {
  if (slot < 0 || slot >= kTextureSlots) return;
  glBindTextureUnit(static_cast<GLuint>(slot), texture ? texture->GetName() : 0);
}

void GpuContext::SetConstantBuffer(GpuStage stage, int32_t slot, GpuBuffer* buffer) {
  if (slot < 0 || slot >= kConstantSlots) return;
  // The GL binding point is the stage's base plus the slot: with a base of 14, slot 2 binds point
  // 16. Points at or past kConstantPoints are ignored and not counted.
  const int32_t point = mStageBase[static_cast<int32_t>(stage)] + slot;
  if (point >= kConstantPoints) return;
  ++mCounts.constantBinds;
  mBoundConstants[point] = buffer;
  BindConstantSlot(point, buffer);
}

void GpuContext::SetStageConstantBase(GpuStage stage, int32_t base) {
  // A base is refused when the stage's full run of kConstantSlots points would pass the last
  // point.
  if (base < 0 || base > kConstantPoints - kConstantSlots) return;
  mStageBase[static_cast<int32_t>(stage)] = base;
}

// Uniform and storage targets share the point number. A streamed buffer binds its range in the
// ring at the offset its last discard took; any other buffer binds its own storage.
void GpuContext::BindConstantSlot(int32_t slot, GpuBuffer* buffer) {
  GLuint point = static_cast<GLuint>(slot);
  if (!buffer) {
    glBindBufferBase(GL_UNIFORM_BUFFER, point, 0);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, point, 0);
    return;
  }
  GLenum target = buffer->IsStorage() ? GL_SHADER_STORAGE_BUFFER : GL_UNIFORM_BUFFER;
  if (buffer->IsStreamed() && mRing) {
    glBindBufferRange(target, point, mRing, buffer->GetStreamOffset(), buffer->GetSize());
  } else {
    glBindBufferBase(target, point, buffer->GetName());
  }
}

// Input state is only recorded here; ApplyInput pushes it to GL at each draw.
void GpuContext::SetInputLayout(GpuInputLayout* layout) {
  ++mCounts.inputLayouts;
  mLayout = layout ? layout->GetName() : 0;
}

void GpuContext::SetVertexBuffer(GpuBuffer* buffer, uint32_t stride, uint32_t offset) {
  mVertexBuffer = buffer ? buffer->GetName() : 0;
  mStride = stride;
  mOffset = offset;
}

void GpuContext::SetIndexBuffer(GpuBuffer* buffer, GpuIndexFormat format) {
  mIndexBuffer = buffer ? buffer->GetName() : 0;
  mIndexFormat = format;
}

void GpuContext::SetTopology(GpuTopology topology) { mTopology = topology; }

// Replaces only the given stage in the pipeline, and a null program empties that stage. Without a
// pipeline from Attach nothing happens and nothing is counted.
void GpuContext::SetProgram(GpuStage stage, GpuProgram* program) {
  if (!mPipeline) return;
  ++mCounts.programs;
  GLbitfield bits = 0;
  switch (stage) {
    case GpuStage::kVertex: bits = GL_VERTEX_SHADER_BIT; break;
    case GpuStage::kHull: bits = GL_TESS_CONTROL_SHADER_BIT; break;
    case GpuStage::kDomain: bits = GL_TESS_EVALUATION_SHADER_BIT; break;
    case GpuStage::kPixel: bits = GL_FRAGMENT_SHADER_BIT; break;
  }
  glUseProgramStages(mPipeline, bits, program ? program->GetName() : 0);
}

void GpuContext::ApplyInput() {
  // With no layout the empty vertex array is used, so that a vertex array is always bound, as GL's
  // core profile requires. The vertex and index buffers are attached to the array object itself.
  GLuint vao = mLayout ? mLayout : mEmptyLayout;
  glBindVertexArray(vao);
  glVertexArrayVertexBuffer(vao, 0, mVertexBuffer, static_cast<GLintptr>(mOffset),
                            static_cast<GLsizei>(mStride));
  glVertexArrayElementBuffer(vao, mIndexBuffer);
  // Patch lists here always have 9 control points; other topologies leave GL_PATCH_VERTICES as it
  // was.
  if (mTopology == GpuTopology::kPatchList9) glPatchParameteri(GL_PATCH_VERTICES, 9);
}

uint32_t GpuContext::GlMode() const {
  switch (mTopology) {
    case GpuTopology::kLineList: return GL_LINES;
    case GpuTopology::kTriangleList: return GL_TRIANGLES;
    case GpuTopology::kPatchList9: return GL_PATCHES;
  }
  return GL_TRIANGLES;
}

void GpuContext::Draw(uint32_t vertexCount, uint32_t startVertex) {
  // An empty draw returns before any state is applied or counted.
  if (vertexCount == 0) return;
  ++mCounts.draws;
  ApplyInput();
  glDrawArrays(GlMode(), static_cast<GLint>(startVertex), static_cast<GLsizei>(vertexCount));
#ifndef NDEBUG
  CheckError("glDrawArrays");
#endif
}

void GpuContext::DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
  DrawIndexedInstanced(indexCount, 1, startIndex, baseVertex);
}

void GpuContext::DrawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount,
                                      uint32_t startIndex, int32_t baseVertex) {
  // Nothing is drawn without an index buffer, or with a zero count.
  if (indexCount == 0 || instanceCount == 0 || !mIndexBuffer) return;
  ++mCounts.draws;
  mCounts.instances += instanceCount;
  ApplyInput();
  const bool shortIndices = mIndexFormat == GpuIndexFormat::kUInt16;
  // GL takes the first index as a byte offset into the element buffer: startIndex 10 is byte 20
  // for 16-bit indices and byte 40 for 32-bit ones.
  const void* offset = reinterpret_cast<const void*>(uintptr_t{startIndex} * (shortIndices ? 2 : 4));
  glDrawElementsInstancedBaseVertex(GlMode(), static_cast<GLsizei>(indexCount), shortIndices ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                                    offset, static_cast<GLsizei>(instanceCount), baseVertex);
#ifndef NDEBUG
  CheckError("glDrawElementsInstancedBaseVertex");
#endif
}

void* GpuContext::Map(GpuBuffer* buffer, bool discard) {
  // Only dynamic buffers map. Discarding a constant buffer takes fresh ring memory instead of
  // waiting on the GPU, and the buffer keeps the offset for binding. When the ring cannot serve,
  // the buffer's own storage is mapped.
  if (!buffer || buffer->GetUsage() != GpuUsage::kDynamic) return nullptr;
  if (buffer->GetKind() == GpuBufferKind::kConstant) ++mCounts.constantMaps;
  if (discard && buffer->GetKind() == GpuBufferKind::kConstant && mRing) {
    uint32_t offset = 0;
    void* memory = StreamAllocate(buffer->GetSize(), offset);
    if (memory) {
      buffer->SetStreamOffset(offset);
      return memory;
    }
  }
  GLbitfield access = GL_MAP_WRITE_BIT;
  // A discard invalidates the old contents. Otherwise the write is unsynchronized, so the caller
  // must not overwrite data that queued draws still read.
  access |= discard ? GL_MAP_INVALIDATE_BUFFER_BIT : GL_MAP_UNSYNCHRONIZED_BIT;
  return glMapNamedBufferRange(buffer->GetName(), 0, buffer->GetSize(), access);
}

void GpuContext::Unmap(GpuBuffer* buffer) {
  if (!buffer) return;
  if (buffer->IsStreamed() && buffer->GetKind() == GpuBufferKind::kConstant && mRing) {
    // The new contents take effect in every slot the buffer is bound to, as after a
    // Direct3D discard.
    for (int32_t slot = 0; slot < kConstantPoints; ++slot) {
      if (mBoundConstants[slot] == buffer) BindConstantSlot(slot, buffer);
    }
    return;
  }
  glUnmapNamedBuffer(buffer->GetName());
}

void* GpuContext::MapRange(GpuBuffer* buffer, uint32_t offset, uint32_t size) {
  // The bounds check compares the size with GetSize() - offset instead of adding offset + size, so
  // the sum cannot wrap past 2^32.
  if (!buffer || buffer->GetUsage() != GpuUsage::kDynamic || size == 0 || offset > buffer->GetSize() ||
      size > buffer->GetSize() - offset) {
    return nullptr;
  }
  return glMapNamedBufferRange(buffer->GetName(), offset, size, GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
}

void GpuContext::UpdateBufferRange(GpuBuffer* buffer, uint32_t offset, const void* data, uint32_t size) {
  if (!buffer || !data || size == 0 || offset > buffer->GetSize() || size > buffer->GetSize() - offset) return;
  glNamedBufferSubData(buffer->GetName(), offset, size, data);
}

void GpuContext::UpdateBuffer(GpuBuffer* buffer, const void* data, uint32_t size) {
  if (!buffer || !data) return;
  // Data longer than the buffer is cut to the buffer's size.
  if (size > buffer->GetSize()) size = buffer->GetSize();
  if (buffer->GetKind() == GpuBufferKind::kConstant && buffer->GetUsage() == GpuUsage::kDynamic) {
    // Its contents live where the last discard put them.
    if (void* mapped = Map(buffer, true)) {
      std::memcpy(mapped, data, size);
      Unmap(buffer);
    }
    return;
  }
  glNamedBufferSubData(buffer->GetName(), 0, size, data);
}

void GpuContext::UpdateTexture(GpuTexture* texture, int32_t mip, const void* pixels, uint32_t rowPitch) {
  if (!texture || !pixels || mip < 0 || mip >= texture->GetMipLevels()) return;
  GpuTextureFormatInfo info = GpuTextureFormat(texture->GetFormat());
  if (info.compressed || info.bytes == 0 || texture->GetFormat() == GpuFormat::kDepth32F ||
      texture->GetTarget() != GL_TEXTURE_2D) {
    return;
  }
  // Mip sides halve and never drop below 1: a 100 by 30 texture is 3 by 1 at mip 5.
  int32_t width = texture->GetWidth() >> mip, height = texture->GetHeight() >> mip;
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The row pitch in bytes becomes a row length in pixels: 1024 bytes of 4-byte pixels gives 256.
  // Alignment 1 lets rows start at any byte.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(rowPitch / info.bytes));
  glTextureSubImage2D(texture->GetName(), mip, 0, 0, width, height, info.pixelFormat, info.pixelType, pixels);
  // The row length goes back to 0, so later uploads read tightly packed rows.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

namespace {

int32_t MipSide(int32_t side, int32_t mip) { return std::max(side >> mip, 1); }

}  // namespace

bool GpuContext::UpdateTextureRegion(GpuTexture* texture, int32_t mip, int32_t x, int32_t y, int32_t width, int32_t height,
                                     const void* data, uint32_t rowPitch) {
  if (!texture || !data || mip < 0 || mip >= texture->GetMipLevels() || texture->GetTarget() != GL_TEXTURE_2D) return false;
  const GpuTextureFormatInfo info = GpuTextureFormat(texture->GetFormat());
  const int32_t levelWidth = MipSide(texture->GetWidth(), mip), levelHeight = MipSide(texture->GetHeight(), mip);
  // The region must lie inside the level. Comparing with levelWidth - x keeps the sums from
  // overflowing.
  if (info.bytes == 0 || x < 0 || y < 0 || width < 1 || height < 1 || width > levelWidth - x || height > levelHeight - y) return false;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (info.compressed) {
    // Compressed sizes count 4 by 4 blocks, and info.bytes is the size of one block: a region 10
    // pixels wide is 3 blocks, which is 24 bytes with 8-byte blocks.
    const int32_t blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    const uint32_t rowBytes = uint32_t(blocksWide) * info.bytes;
    // A compressed region must start on a block corner.
    if ((x | y) & 3) return false;
    if (rowPitch == rowBytes) {
      glCompressedTextureSubImage2D(texture->GetName(), mip, x, y, width, height, info.internalFormat,
                                    GLsizei(rowBytes * uint32_t(blocksHigh)), data);
    } else {
      // GL's compressed unpack row length needs block sizes set; row by row is plainer.
      const auto* row = static_cast<const uint8_t*>(data);
      for (int32_t b = 0; b < blocksHigh; ++b, row += rowPitch) {
        const int32_t top = y + 4 * b;
        // Each call uploads one row of blocks, 4 pixels high except where the level ends: in a
        // level 10 high, the row at top 8 is 2 high.
        glCompressedTextureSubImage2D(texture->GetName(), mip, x, top, width, std::min(4, levelHeight - top), info.internalFormat,
                                      GLsizei(rowBytes), row);
      }
    }
    return true;
  }
  // Rows must hold whole pixels, because the pitch becomes a pixel count.
  if (rowPitch % info.bytes != 0) return false;
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(rowPitch / info.bytes));
  glTextureSubImage2D(texture->GetName(), mip, x, y, width, height, info.pixelFormat, info.pixelType, data);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  return true;
}

bool GpuContext::ReadTexture(GpuTexture* texture, int32_t mip, void* destination, uint32_t rowPitch, uint64_t bytes) {
  if (!texture || !destination || mip < 0 || mip >= texture->GetMipLevels() || texture->GetTarget() != GL_TEXTURE_2D) return false;
  const GpuTextureFormatInfo info = GpuTextureFormat(texture->GetFormat());
  if (info.compressed || info.bytes == 0 || rowPitch % info.bytes != 0) return false;
  const int32_t width = MipSide(texture->GetWidth(), mip), height = MipSide(texture->GetHeight(), mip);
  if (rowPitch < uint32_t(width) * info.bytes) return false;
  // The last row needs only its pixels, not a full pitch: 4 rows of 16 4-byte pixels at pitch 128
  // need 128 * 3 + 64 = 448 bytes.
  const uint64_t need = uint64_t(rowPitch) * uint64_t(height - 1) + uint64_t(width) * info.bytes;
  if (bytes < need) return false;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(rowPitch / info.bytes));
  glGetTextureSubImage(texture->GetName(), mip, 0, 0, 0, width, height, 1, info.pixelFormat, info.pixelType, GLsizei(bytes), destination);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  return true;
}

bool GpuContext::CopyTexture(GpuTexture* destination, int32_t destinationMip, GpuTexture* source, int32_t sourceMip) {
  if (!destination || !source || destinationMip < 0 || sourceMip < 0 || destinationMip >= destination->GetMipLevels() ||
      sourceMip >= source->GetMipLevels()) {
    return false;
  }
  const int32_t width = MipSide(source->GetWidth(), sourceMip), height = MipSide(source->GetHeight(), sourceMip);
  // The whole level is copied, so both levels must have the same size.
  if (width != MipSide(destination->GetWidth(), destinationMip) || height != MipSide(destination->GetHeight(), destinationMip)) return false;
  glCopyImageSubData(source->GetName(), source->GetTarget(), sourceMip, 0, 0, 0, destination->GetName(), destination->GetTarget(),
                     destinationMip, 0, 0, 0, width, height, 1);
  return true;
}

void GpuContext::SetTextureSampler(int32_t unit, GpuTexture* texture, GpuSampler* sampler) {
  if (unit < 0 || unit >= kTextureSlots) return;
  if (texture || sampler) ++mCounts.textureBinds;
  glBindTextureUnit(static_cast<GLuint>(unit), texture ? texture->GetName() : 0);
  // Without an explicit sampler, the unit takes the sampler of the slot it is mapped to.
  glBindSampler(static_cast<GLuint>(unit), sampler ? sampler->GetName() : mSamplers[mUnitSamplerSlot[unit]]);
}

void GpuContext::GenerateMips(GpuTexture* texture) {
  // A texture with a single level has no mips to build.
  if (texture && texture->GetMipLevels() > 1) glGenerateTextureMipmap(texture->GetName());
}

bool GpuContext::GetTargetInfo(GpuTargetInfo* out) const {
  if (!out) return false;
  *out = GpuTargetInfo{};
  const GLuint framebuffer = CurrentFramebuffer();
  // With no current framebuffer the result is false, and out stays zeroed.
  if (!framebuffer) return false;
  // The attachment's object type is read first: renderbuffers report their own size, and textures
  // report the size of the attached level.
  auto size = [framebuffer](GLenum attachment, GLint* width, GLint* height) {
    GLint type = GL_NONE, name = 0;
    glGetNamedFramebufferAttachmentParameteriv(framebuffer, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type == GL_NONE) return false;
    glGetNamedFramebufferAttachmentParameteriv(framebuffer, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    if (type == GL_RENDERBUFFER) {
      glGetNamedRenderbufferParameteriv(static_cast<GLuint>(name), GL_RENDERBUFFER_WIDTH, width);
      glGetNamedRenderbufferParameteriv(static_cast<GLuint>(name), GL_RENDERBUFFER_HEIGHT, height);
    } else {
      GLint level = 0;
      glGetNamedFramebufferAttachmentParameteriv(framebuffer, attachment, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL, &level);
      glGetTextureLevelParameteriv(static_cast<GLuint>(name), level, GL_TEXTURE_WIDTH, width);
      glGetTextureLevelParameteriv(static_cast<GLuint>(name), level, GL_TEXTURE_HEIGHT, height);
    }
    return true;
  };
  GLint width = 0, height = 0;
  // Color attachment 0 is required. The depth and stencil fields stay zero when those attachments
  // are absent.
  if (!size(GL_COLOR_ATTACHMENT0, &width, &height)) return false;
  out->width = width;
  out->height = height;
  GLint w = 0, h = 0;
  if (size(GL_DEPTH_ATTACHMENT, &w, &h)) {
    GLint bits = 0, type = GL_NONE;
    glGetNamedFramebufferAttachmentParameteriv(framebuffer, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &bits);
    glGetNamedFramebufferAttachmentParameteriv(framebuffer, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE, &type);
    out->depthBits = bits;
    out->depthFloat = type == GL_FLOAT;
  }
  if (size(GL_STENCIL_ATTACHMENT, &w, &h)) {
    GLint bits = 0;
    glGetNamedFramebufferAttachmentParameteriv(framebuffer, GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE, &bits);
    out->stencilBits = bits;
  }
  return true;
}

bool GpuContext::CheckError(const char* where) const {
  bool clean = true;
  // GL keeps more than one error flag and returns one per call, so the loop drains them all. Each
  // is printed, and any error makes the result false.
  for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
    std::fprintf(stderr, "GL error 0x%x after %s\n", error, where ? where : "a call");
    clean = false;
  }
  return clean;
}
