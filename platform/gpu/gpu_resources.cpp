/*
 * Implements the reference counting and GL clean-up of the GPU objects. Each GpuObject constructor
 * and destructor moves one process-wide atomic count of live objects, and Release deletes the
 * object once its count reaches zero, so the subclass destructors below run the glDelete call for
 * a nonzero name. A render target holds a reference on each of its textures for as long as it
 * lives. A fence wraps one GL sync object that Rearm replaces in place.
 */
#include "platform/gpu/gpu_resources.h"

#include <epoxy/gl.h>

#include <atomic>

namespace {
// Relaxed ordering is enough because the count is only read as a number and publishes no other
// data.
std::atomic<int32_t> gGpuResourcesLive{0};
}  // namespace

GpuObject::GpuObject() { gGpuResourcesLive.fetch_add(1, std::memory_order_relaxed); }

GpuObject::~GpuObject() { gGpuResourcesLive.fetch_sub(1, std::memory_order_relaxed); }

int32_t GpuObject::GetLiveCount() { return gGpuResourcesLive.load(std::memory_order_relaxed); }

// The count is copied into a local before the delete, so the return never reads a destroyed
// member.
int32_t GpuObject::Release() {
  int32_t left = --mRefs;
  if (left == 0) delete this;
  return left;
}

GpuBuffer::~GpuBuffer() {
  // Copied into a GLuint because the glDelete calls take a pointer to an array of names.
  GLuint name = mName;
  if (name) glDeleteBuffers(1, &name);
}

GpuTexture::~GpuTexture() {
  GLuint name = mName;
  if (name) glDeleteTextures(1, &name);
}

GpuRenderTarget::GpuRenderTarget(uint32_t framebuffer, GpuTexture* color, GpuTexture* depth)
    : mFramebuffer(framebuffer), mColor(color), mDepth(depth) {
  if (mColor) mColor->AddRef();
  if (mDepth) mDepth->AddRef();
}

GpuRenderTarget::~GpuRenderTarget() {
  GLuint name = mFramebuffer;
  if (name) glDeleteFramebuffers(1, &name);
  GpuRelease(mColor);
  GpuRelease(mDepth);
}

// The size comes from the colour texture, else from the depth texture, else 0.
int32_t GpuRenderTarget::GetWidth() const {
  return mColor ? mColor->GetWidth() : mDepth ? mDepth->GetWidth() : 0;
}

int32_t GpuRenderTarget::GetHeight() const {
  return mColor ? mColor->GetHeight() : mDepth ? mDepth->GetHeight() : 0;
}

GpuSampler::~GpuSampler() {
  GLuint name = mName;
  if (name) glDeleteSamplers(1, &name);
}

GpuProgram::~GpuProgram() {
  if (mName) glDeleteProgram(mName);
}

GpuInputLayout::~GpuInputLayout() {
  GLuint name = mName;
  if (name) glDeleteVertexArrays(1, &name);
}

bool GpuFence::IsSignalled() const {
  // A fence without a sync object counts as already passed.
  if (!mSync) return true;
  GLint status = GL_UNSIGNALED;
  glGetSynciv(static_cast<GLsync>(mSync), GL_SYNC_STATUS, 1, nullptr, &status);
  return status == GL_SIGNALED;
}

bool GpuFence::Wait() const {
  if (!mSync) return true;
  // The timeout is in nanoseconds (10 × 1,000,000,000 = 10 s); a timeout or GL_WAIT_FAILED gives
  // false.
  const GLenum result = glClientWaitSync(static_cast<GLsync>(mSync), GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(10) * 1000000000u);
  return result == GL_ALREADY_SIGNALED || result == GL_CONDITION_SATISFIED;
}

bool GpuFence::Rearm() {
  if (mSync) glDeleteSync(static_cast<GLsync>(mSync));
  mSync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  return mSync != nullptr;
}

GpuFence::~GpuFence() {
  if (mSync) glDeleteSync(static_cast<GLsync>(mSync));
}
