#include "platform/gpu/gpu_device.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/window/platform_window.h"

GpuDevice::~GpuDevice() { Destroy(); }

bool GpuDevice::Create(PlatformWindow& window, int32_t width, int32_t height) {
  if (mContext) return true;
  if (!window.GetSdlWindow()) {
    mError = "no window";
    return false;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window.GetSdlWindow());
  if (!context) {
    mError = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
    return false;
  }
  mContext = context;
  mWindow = &window;
  if (epoxy_gl_version() < 45) {
    mError = "OpenGL 4.5 is not available";
    Destroy();
    return false;
  }
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &mMaxTextureSize);
  return CreateTargets(width, height);
}

void GpuDevice::Destroy() {
  if (!mContext) return;
  ReleaseTargets();
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(mContext));
  mContext = nullptr;
  mWindow = nullptr;
  mSwapInterval = -2;
}

void GpuDevice::ReleaseTargets() {
  if (!mContext) return;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (mFramebuffer) glDeleteFramebuffers(1, &mFramebuffer);
  if (mColor) glDeleteRenderbuffers(1, &mColor);
  if (mDepth) glDeleteRenderbuffers(1, &mDepth);
  mFramebuffer = mColor = mDepth = 0;
}

bool GpuDevice::CreateTargets(int32_t width, int32_t height) {
  if (!mContext) return false;
  ReleaseTargets();
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width > mMaxTextureSize || height > mMaxTextureSize) {
    mError = "frame size above the largest texture size";
    return false;
  }
  glCreateRenderbuffers(1, &mColor);
  glNamedRenderbufferStorage(mColor, GL_RGBA8, width, height);
  glCreateRenderbuffers(1, &mDepth);
  glNamedRenderbufferStorage(mDepth, GL_DEPTH_COMPONENT32F, width, height);
  glCreateFramebuffers(1, &mFramebuffer);
  glNamedFramebufferRenderbuffer(mFramebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mColor);
  glNamedFramebufferRenderbuffer(mFramebuffer, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mDepth);
  if (glCheckNamedFramebufferStatus(mFramebuffer, GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    mError = "glCheckNamedFramebufferStatus: the frame target is incomplete";
    ReleaseTargets();
    return false;
  }
  mWidth = width;
  mHeight = height;
  return true;
}

void GpuDevice::BeginFrame(float red, float green, float blue, float alpha) {
  if (!mFramebuffer) return;
  glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
  glViewport(0, 0, mWidth, mHeight);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(red, green, blue, alpha);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GpuDevice::ClearDepth() {
  if (!mFramebuffer) return;
  glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
  glDepthMask(GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
  glClearDepth(1.0);
  glClear(GL_DEPTH_BUFFER_BIT);
}

void GpuDevice::Present(bool sync) {
  if (!mContext || !mWindow) return;
  int32_t interval = sync ? 1 : 0;
  if (interval != mSwapInterval) {
    SDL_GL_SetSwapInterval(interval);
    mSwapInterval = interval;
  }
  if (mFramebuffer) {
    int w = mWidth, h = mHeight;
    SDL_GL_GetDrawableSize(mWindow->GetSdlWindow(), &w, &h);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mFramebuffer);
    // The frame's first row is its top (upper-left origin); the window's is its bottom.
    glBlitFramebuffer(0, 0, mWidth, mHeight, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
  }
  SDL_GL_SwapWindow(mWindow->GetSdlWindow());
}

bool GpuDevice::ReadBack(void* destination, uint32_t width, uint32_t height) {
  if (!mFramebuffer || !destination) return false;
  width = std::min(width, static_cast<uint32_t>(mWidth));
  height = std::min(height, static_cast<uint32_t>(mHeight));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, mFramebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Row 0 of the frame is stored first in GL's bottom-up order; with the upper-left origin
  // that row is the top of the picture, so the rows come out top first as read.
  glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA,
               GL_UNSIGNED_BYTE, destination);
  return glGetError() == GL_NO_ERROR;
}
